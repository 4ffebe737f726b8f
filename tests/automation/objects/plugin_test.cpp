// A plug-in in the same process reaches the object model through the exported GetAppDispatch and
// the C++ dispatch interface.
#include <QtCore/QLibrary>

#include "core/albumdoc.h"
#include "core/exports.h"
#include "tests/automation/objects/objectstest.h"

namespace objects_test {
namespace {

class PluginDispatch : public ObjectsFixture {};

TEST_F(PluginDispatch, PluginCallsMembersThroughGetAppDispatch) {
  InstallAutomationObjects();
  // The exported function hands out the same object as the program's own entry point.
  AutoDispatch *own = GetAppDispatch();
  void *exported = ::GetAppDispatch(0);
  EXPECT_EQ(exported, static_cast<void *>(own));
  own->release();

  QLibrary plugin(::testing_support::binaryDir() + QStringLiteral("/test-plugins/dispatch_test_plugin.so"));
  ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
  using Checks = int (*)(char *, int);
  auto checks = reinterpret_cast<Checks>(plugin.resolve("DispatchChecks"));
  ASSERT_NE(checks, nullptr);
  QByteArray buffer(4096, '\0');
  checks(buffer.data(), int(buffer.size()));
  const QString report = QString::fromUtf8(buffer.constData());
  EXPECT_EQ(report.toStdString(),
            "type=Application\nnbAlbum=1\nalbum=Album\ndefault=from plug-in\nnbPicture=3\npicture=b\n"
            "byText=c\nunknown=438\ncount=450\naddref=1");
  EXPECT_EQ(album->sAlbumTitle, QStringLiteral("from plug-in"));
  EXPECT_EQ(album->GetPictureByIndex(1)->sComment, QStringLiteral("set by plug-in"));
  plugin.unload();
}

}  // namespace
}  // namespace objects_test
