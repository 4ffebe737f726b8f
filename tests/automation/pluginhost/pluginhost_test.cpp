// The plug-in host on its own: the checks a library passes or fails and why, the folder rule, the
// profile's list at first and later starts, the absent entries, the program's functions found
// through the host handle, and the plug-in objects scripts get.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <dlfcn.h>
#include <sys/stat.h>

#include "automation/autovariant.h"
#include "automation/objects/autoobjects.h"
#include "automation/pluginhost/hostexports.h"
#include "automation/pluginhost/pluginhost.h"
#include "automation/pluginhost/qpxlibrary.h"
#include "core/app.h"
#include "core/xtensionlist.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::ScopedProfile;
using testing_support::TempDir;

// The folder the tests' plug-ins are built into, and one of them.
QString BuiltFolder() { return testing_support::binaryDir() + QStringLiteral("/test-plugins/qpx"); }
// Tests that load in place pass `BuiltFolder()` as the plug-in folder too, because a library is
// accepted only from the folder named in the second argument.
QString Built(const QString &name) { return BuiltFolder() + QLatin1Char('/') + name + QStringLiteral(".so"); }

// Fixture for tests that work on the program-wide `theApp`: its plug-in list, its failures and its
// version. None of these is reset between tests by itself, so whatever a test puts there has to be
// undone in `TearDown`.
class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The version is pinned because the checks compare it and print it: "It needs Quirvel 99.0 or
    // later; this is Quirvel 1.0." would otherwise change with the program's own version.
    m_version = theApp.m_strVersion;
    theApp.m_strVersion = QStringLiteral("1.0");
  }
  void TearDown() override {
    // The list owns its plug-ins. Deleting them leaves dangling pointers in it, hence the clear
    // that follows. `TearDown` runs before the fixture's members are destroyed, so the plug-ins go
    // while the scoped profile is still in place.
    qDeleteAll(theApp.m_plugins);
    theApp.m_plugins.clear();
    theApp.m_pluginFailures.clear();
    theApp.m_strVersion = m_version;
    // One test moves into a temporary folder that is gone by now, so the folder saved at
    // construction is restored.
    QDir::setCurrent(m_cwd);
  }
  // A copy of a built plug-in in a folder of the test, under its own name or another.
  static QString CopyInto(const TempDir &dir, const QString &name, const QString &as = QString()) {
    // `as` may contain a subfolder, as in "sub/QPX_Probe", which must exist already. `QFile::copy`
    // neither creates folders nor overwrites a file, so a second copy into the same folder needs
    // another name.
    const QString target = dir.file((as.isEmpty() ? name : as) + QStringLiteral(".so"));
    EXPECT_TRUE(QFile::copy(Built(name), target)) << target.toStdString();
    return target;
  }
  // The default is a text that no test writes, so a key that was never written can be told from
  // one holding a value.
  static QString Stored(const QString &section, const QString &key) {
    return theApp.GetProfileString(section, key, QStringLiteral("<none>"));
  }
  static QStringList Names(const QList<QuirvelXtension *> &list) {
    QStringList names;
    for (QuirvelXtension *x : list) names << x->m_strName;
    return names;
  }

  ScopedProfile profile;
  // `m_cwd` is taken when the fixture is built, before a test body can change the current folder;
  // `m_version` is filled in `SetUp`.
  QString m_version, m_cwd = QDir::currentPath();
};

TEST_F(PluginHost, ChecksAcceptPluginsAndRefuseBrokenLibrariesWithTheirReason) {
  const struct {
    const char *file;
    // This is the name the library reports, which need not be its file name: QPX_Stereo.so reports
    // QPX_Duospec.
    const char *name;       // loaded: its name; refused: null
    // Every accepted flag word has the bit 0x1000. The refused QPX_OldProtocol reports 49, which
    // is 0x31, so that bit is missing and the reason prints both values.
    std::uint32_t flags;
    const char *reason;     // refused: the reason
  } cases[] = {
      {"QPX_Probe", "QPX_Probe", 0x1031, nullptr},
      {"QPX_Stereo", "QPX_Duospec", 0x1020, nullptr},
      {"QPX_Minimal", "QPX_Minimal", 0x1000, nullptr},
      {"QPX_NoStrings", nullptr, 0, "It is not a Quirvel extension: it has no QPX_GetString entry."},
      {"QPX_NotAPlugin", nullptr, 0, "It is not a Quirvel extension: it has no QPX_GetString entry."},
      {"QPX_WrongSignature", nullptr, 0, "It is not a Quirvel extension: its signature is \"QPX - Quirvel Extension\"."},
      {"QPX_NewerHost", nullptr, 0, "It needs Quirvel 99.0 or later; this is Quirvel 1.0."},
      {"QPX_OldProtocol", nullptr, 0,
       "It is not made for this version of the extension interface: its flag word 49 lacks 0x1000."},
  };
  for (const auto &c : cases) {
    const QString file = QString::fromLatin1(c.file);
    // The constructor does the whole job of checking, loading and initialising; the result is read
    // from the object afterwards. Each library is released at the end of its pass through the
    // loop.
    QpxLibrary library(Built(file), BuiltFolder());
    EXPECT_EQ(library.IsLoaded(), c.name != nullptr) << c.file;
    EXPECT_EQ(library.m_strPath, Built(file));
    if (c.name) {
      EXPECT_EQ(library.m_strName, QString::fromLatin1(c.name));
      EXPECT_EQ(library.m_nFlags, c.flags) << c.file;
      EXPECT_EQ(library.MinVersion(), QStringLiteral("1.0"));
      EXPECT_EQ(library.LoadText(6), QStringLiteral("Records what the program asks of it."));
      // Text 8 is empty in all three accepted plug-ins, and an empty text does not count as a load
      // error.
      EXPECT_TRUE(library.LoadText(8).isEmpty());
      EXPECT_TRUE(library.m_strLoadError.isEmpty());
      // QPX_Init ran, once the checks had passed; it reached the profile through the program.
      EXPECT_EQ(Stored(QStringLiteral("QPX_Test"), library.m_strName), QStringLiteral("init"));
    } else {
      // `reason` is set in every row without a name, so the comparison with a `char` pointer never
      // meets null here.
      EXPECT_EQ(library.m_strLoadError.toStdString(), c.reason);
      EXPECT_TRUE(library.LoadText(4).isEmpty());
    }
  }
  // A refused library was unloaded before anything of it ran.
  for (const char *name : {"QPX_WrongSignature", "QPX_NewerHost", "QPX_OldProtocol"})
    EXPECT_EQ(Stored(QStringLiteral("QPX_Test"), QString::fromLatin1(name)), QStringLiteral("<none>")) << name;
}

TEST_F(PluginHost, OnlyLibrariesOfThePluginFolderLoad) {
  TempDir folder, elsewhere;
  // `CopyInto` does not create folders, so the subfolder has to be there before the copy into it.
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sub")));
  // Both misplaced copies are of a library that loads elsewhere in this test, so only their place
  // can be the cause of the refusal.
  const QString outside = CopyInto(elsewhere, QStringLiteral("QPX_Probe"));
  const QString inSubfolder = CopyInto(folder, QStringLiteral("QPX_Probe"), QStringLiteral("sub/QPX_Probe"));
  // The literal is split after \x7f because the E of ELF is a hexadecimal digit and would be read
  // as part of the escape. The file starts like a real library, so it passes the folder and file
  // checks and fails only in the loader.
  ASSERT_TRUE(folder.write(QStringLiteral("QPX_Garbage.so"), QByteArray("\x7f" "ELF but not really", 18)));
  const QString pipe = folder.file(QStringLiteral("QPX_Pipe.so"));
  // Opening a pipe for reading blocks until a writer appears. If the file type were checked only
  // after the load, this test would hang rather than fail.
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString notInFolder = QStringLiteral("It is not in the plug-in folder %1: extensions load from there only.")
                                  .arg(folder.path());
  const struct {
    // The path with dots begins with the folder's own path, so a comparison of text alone would
    // accept it. Resolved, "sub/.." returns to the folder and the next ".." goes to its parent,
    // from where the path enters the other temporary folder. This relies on both temporary folders
    // having the same parent.
    QString path, reason;
  } cases[] = {
      {outside, notInFolder},
      {inSubfolder, notInFolder},
      {folder.path() + QStringLiteral("/sub/../../") + QFileInfo(elsewhere.path()).fileName() + QStringLiteral("/QPX_Probe.so"),
       notInFolder},
      {QStringLiteral("QPX_Probe.so"), notInFolder},  // a bare name is never looked up anywhere
      {pipe, QStringLiteral("It is not a file.")},    // and the loader is not held up by it
      {folder.file(QStringLiteral("QPX_Missing.so")), QStringLiteral("It is not a file.")},
  };
  for (const auto &c : cases) {
    // The rows also fix the order of the checks: the outside library is a real file yet gets the
    // folder reason, while the missing file inside the folder gets "It is not a file."
    QpxLibrary library(c.path, folder.path());
    EXPECT_FALSE(library.IsLoaded()) << c.path.toStdString();
    EXPECT_EQ(library.m_strLoadError, c.reason) << c.path.toStdString();
  }
  QpxLibrary garbage(folder.file(QStringLiteral("QPX_Garbage.so")), folder.path());
  EXPECT_FALSE(garbage.IsLoaded());
  // Only the start is compared, since the rest of the reason comes from the system's loader and
  // its wording varies.
  EXPECT_TRUE(garbage.m_strLoadError.startsWith(QStringLiteral("It cannot be loaded as a library: ")))
      << garbage.m_strLoadError.toStdString();
  EXPECT_FALSE(garbage.m_strLoadError.contains(folder.path())) << "the reason does not repeat the path";
  // The same library in the folder loads.
  EXPECT_TRUE(QpxLibrary(CopyInto(folder, QStringLiteral("QPX_Probe")), folder.path()).IsLoaded());
  // The copy needs a new name because QPX_Probe.so is already in the folder. It would load if the
  // folder were given, so the empty folder argument alone makes it fail.
  EXPECT_FALSE(QpxLibrary(CopyInto(folder, QStringLiteral("QPX_Probe"), QStringLiteral("QPX_Other")), QString()).IsLoaded())
      << "without a plug-in folder nothing loads";
}

TEST_F(PluginHost, VersionsCompareNumberByNumber) {
  const struct {
    const char *host, *wanted;
    // Compared as text, "10.0" would come before "9.0" and "1.5" after "1.10"; as numbers, 10 is
    // above 9 and 5 below 10. A missing part ranks lowest, so 2.3 does not meet 2.3.1. An empty
    // wanted version is met by any host, and spaces around it are ignored.
    bool meets;
  } cases[] = {{"1.0", "1.0", true},  {"1.0", "", true},      {"10.0", "9.0", true}, {"1.0", "2.3.2", false},
               {"2.3", "2.3.1", false}, {"2.3.2", "2.3", true}, {"1.5", "1.10", false}, {"2.0", " 1.5 ", true}};
  for (const auto &c : cases)
    EXPECT_EQ(HostVersionMeets(QString::fromLatin1(c.host), QString::fromLatin1(c.wanted)), c.meets)
        << c.host << " for " << c.wanted;
}

TEST_F(PluginHost, FirstStartScansTheFolderAndWritesTheList) {
  TempDir folder, current;
  const QString minimal = CopyInto(folder, QStringLiteral("QPX_Minimal"));
  const QString probe = CopyInto(folder, QStringLiteral("QPX_Probe"));
  const QString wrong = CopyInto(folder, QStringLiteral("QPX_WrongSignature"));
  CopyInto(folder, QStringLiteral("QPX_Probe"), QStringLiteral("Probe"));  // not named as plug-ins are
  // A plug-in lying in the current folder is never picked up.
  CopyInto(current, QStringLiteral("QPX_Stereo"));
  ASSERT_TRUE(QDir::setCurrent(current.path()));
  // Two entries of an earlier list are planted to show that the scan replaces them rather than
  // adding to them.
  theApp.WriteProfileString(QStringLiteral("QPX_U"), QStringLiteral("Qpx_1"), QStringLiteral("/old/QPX_Old.so"));
  theApp.WriteProfileString(QStringLiteral("QPX_U"), QStringLiteral("Qpx_2"), QStringLiteral("/old/QPX_Older.so"));

  // The last argument marks a first start. The result is 2, the number of plug-ins loaded and
  // listed; the refused library is not counted.
  EXPECT_EQ(LoadXtensions(theApp.m_plugins, folder.path(), true), 2);
  EXPECT_EQ(Names(theApp.m_plugins), (QStringList{"QPX_Minimal", "QPX_Probe"}));
  // Only the refused library is a failure. Probe.so is a loadable library too, but its name keeps
  // it out of the scan, so it shows up in neither list.
  ASSERT_EQ(theApp.m_pluginFailures.size(), 1);
  EXPECT_EQ(theApp.m_pluginFailures[0].path, wrong);
  EXPECT_TRUE(theApp.m_pluginFailures[0].reason.contains(QStringLiteral("signature")));
  EXPECT_EQ(ReadXtensionList(), (QStringList{minimal, probe}));
  // Two old entries were overwritten by two new ones, so no third may exist.
  EXPECT_EQ(Stored(QStringLiteral("QPX_U"), QStringLiteral("Qpx_3")), QStringLiteral("<none>"));
}

TEST_F(PluginHost, LaterStartsLoadTheListAndKeepIt) {
  TempDir folder, elsewhere;
  const QString probe = CopyInto(folder, QStringLiteral("QPX_Probe"));
  CopyInto(folder, QStringLiteral("QPX_Minimal"));  // in the folder, but not listed
  const QString outside = CopyInto(elsewhere, QStringLiteral("QPX_Stereo"));
  // One entry of each kind: outside the folder, loadable, and missing from the disk. The order
  // matters, as the failures are expected in list order.
  const QStringList listed = {outside, probe, folder.file(QStringLiteral("QPX_Gone.so"))};
  for (int i = 0; i < listed.size(); ++i)
    theApp.WriteProfileString(QStringLiteral("QPX_U"), QStringLiteral("Qpx_%1").arg(i + 1), listed[i]);
  // After a gap nothing more is read.
  theApp.WriteProfileString(QStringLiteral("QPX_U"), QStringLiteral("Qpx_5"), CopyInto(folder, QStringLiteral("QPX_Stereo")));

  // The result counts the entries read from the list, not the plug-ins loaded: 3 were read, 1
  // loaded and 2 failed. QPX_Minimal lies in the folder but stays unloaded because no entry names
  // it.
  EXPECT_EQ(LoadXtensions(theApp.m_plugins, folder.path(), false), 3);
  EXPECT_EQ(Names(theApp.m_plugins), QStringList{"QPX_Probe"});
  ASSERT_EQ(theApp.m_pluginFailures.size(), 2);
  EXPECT_EQ(theApp.m_pluginFailures[0].path, outside);
  EXPECT_TRUE(theApp.m_pluginFailures[0].reason.startsWith(QStringLiteral("It is not in the plug-in folder")));
  // Failed entries are kept as well, so they are tried again at the next start.
  EXPECT_EQ(ReadXtensionList(), listed) << "the list stays as it was";

  // With the first entry empty the list is empty.
  qDeleteAll(theApp.m_plugins);
  // Emptied so that the last check sees only what the second call adds.
  theApp.m_plugins.clear();
  // The entries Qpx_2 and Qpx_3 still hold their paths; reading ends at the empty first one and
  // never gets to them.
  theApp.WriteProfileString(QStringLiteral("QPX_U"), QStringLiteral("Qpx_1"), QString());
  EXPECT_EQ(LoadXtensions(theApp.m_plugins, folder.path(), false), 0);
  EXPECT_TRUE(theApp.m_plugins.isEmpty());
}

TEST_F(PluginHost, TheProgramsFunctionsAreFoundThroughTheHostHandle) {
  std::size_t count = 0;
  const HostExport *exports = HostExports(&count);
  ASSERT_GT(count, 0u);
  QStringList names;
  for (std::size_t i = 0; i < count; ++i) {
    names << QString::fromLatin1(exports[i].name);
    // `dlsym` sees only symbols in the dynamic symbol table. A function listed in the table but
    // not exported by the program gives null here and fails under its name.
    EXPECT_EQ(dlsym(HostInstanceHandle(), exports[i].name), exports[i].address) << exports[i].name;
  }
  EXPECT_TRUE(names.contains(QStringLiteral("qpxAddPicture")) && names.contains(QStringLiteral("ReDrawDoc")));
  // The probe bound every function it uses.
  QpxLibrary probe(Built(QStringLiteral("QPX_Probe")), BuiltFolder());
  ASSERT_TRUE(probe.IsLoaded());
  EXPECT_EQ(probe.Execute(QStringLiteral("exports?")), 1);
  // An empty text is still an answer: it differs from `std::nullopt`, which a plug-in without the
  // result entry gives.
  EXPECT_EQ(probe.GetResultText(), QString());
}

// QPX_Minimal lacks the optional entries, so each call must return a fixed value without calling
// into the library. The values differ by entry: -1 for `PostLoadFile` and `Setup`, null for
// `ProcessPicture`, 0 for the others that return a number.
TEST_F(PluginHost, AbsentEntriesAnswerTheirAbsentValues) {
  QpxLibrary minimal(Built(QStringLiteral("QPX_Minimal")), BuiltFolder());
  ASSERT_TRUE(minimal.IsLoaded());
  QEvent event(QEvent::User);
  EXPECT_EQ(minimal.PostLoadFile(nullptr, nullptr, QStringLiteral("/a.jpg")), -1);
  EXPECT_EQ(minimal.ProcessPicture(nullptr, nullptr, QStringLiteral("/a.jpg"), nullptr), nullptr);
  EXPECT_EQ(minimal.BeforeShow(nullptr, nullptr, QStringLiteral("/a.jpg"), 2), 0);
  EXPECT_EQ(minimal.Execute(QStringLiteral("mode=?")), 0);
  EXPECT_EQ(minimal.GetResultText(), std::nullopt);
  EXPECT_EQ(minimal.FilterMessage(nullptr, &event), 0);
  // There is no result to compare; the call only has to return.
  minimal.ProcessIdle();
  EXPECT_EQ(minimal.GetState(), 0);
  EXPECT_EQ(minimal.Setup(nullptr), -1);
  EXPECT_FALSE(minimal.HasSetup());
  // A refused library answers the same, and is never called.
  QpxLibrary refused(Built(QStringLiteral("QPX_OldProtocol")), BuiltFolder());
  EXPECT_EQ(refused.Execute(QStringLiteral("log?")), 0);
  EXPECT_EQ(refused.PostLoadFile(nullptr, nullptr, QString()), -1);
}

// Scripts reach the loaded plug-ins through the application's GetQPX and GetQPXByNum.
TEST_F(PluginHost, ScriptsDriveLoadedPluginsThroughTheirObjects) {
  // Comes before `GetAppDispatch`, which must give an object afterwards.
  InstallAutomationObjects();
  // `release` hands the plug-ins to the list, and `TearDown` deletes them. Their order sets the
  // numbers used below: QPX_Minimal is 0 and QPX_Probe is 1.
  theApp.m_plugins << LoadXtension(Built(QStringLiteral("QPX_Minimal")), BuiltFolder()).release()
                   << LoadXtension(Built(QStringLiteral("QPX_Probe")), BuiltFolder()).release();
  AutoDispatch *app = GetAppDispatch();
  ASSERT_NE(app, nullptr);
  // Looks up the member's id by name and then invokes that id, so the test depends on the names
  // scripts use and not on the ids.
  auto call = [](AutoDispatch *object, const char *name, std::vector<AutoVariant> args = {}) {
    return object->invoke(object->memberId(QString::fromLatin1(name)), autoinvoke::kMethod, args);
  };
  auto get = [](AutoDispatch *object, const char *name) {
    return object->invoke(object->memberId(QString::fromLatin1(name)), autoinvoke::kPropertyGet, {});
  };
  EXPECT_EQ(get(app, "nbQPX").toLong(), 2);
  const AutoObject probe = call(app, "GetQPX", {AutoVariant(QStringLiteral("QPX_Probe"))}).toObject();
  ASSERT_TRUE(probe);
  EXPECT_EQ(get(probe.get(), "Name").toString(), QStringLiteral("QPX_Probe"));
  EXPECT_EQ(get(probe.get(), "nType").toLong(), 0x1031);
  // The state comes from the plug-in itself; QPX_Minimal, which has no such entry, shows 0 further
  // down.
  EXPECT_EQ(get(probe.get(), "nState").toLong(), 7);
  EXPECT_TRUE(call(probe.get(), "Execute", {AutoVariant(QStringLiteral("mode=?"))}).boolValue());
  // `GetResult` belongs to the `Execute` before it, so the two must stay in this order.
  EXPECT_EQ(call(probe.get(), "GetResult").toString(), QStringLiteral("14"));
  EXPECT_FALSE(call(probe.get(), "Execute", {AutoVariant(QStringLiteral("frobnicate"))}).boolValue());
  EXPECT_EQ(call(probe.get(), "Setup").toLong(), 3);
  // Asked after `Setup`, because the probe's log has to contain that call already.
  EXPECT_TRUE(call(probe.get(), "Execute", {AutoVariant(QStringLiteral("log?"))}).boolValue());
  EXPECT_TRUE(call(probe.get(), "GetResult").toString().contains(QStringLiteral("setup 1 ")))
      << "the set-up entry gets the host handle";

  const AutoObject minimal = call(app, "GetQPXByNum", {AutoVariant(0)}).toObject();
  ASSERT_TRUE(minimal);
  EXPECT_EQ(get(minimal.get(), "nState").toLong(), 0);
  EXPECT_FALSE(call(minimal.get(), "Execute", {AutoVariant(QStringLiteral("mode=?"))}).boolValue());
  // A script cannot tell a missing result from an empty one: the absent value reaches it as an
  // empty text.
  EXPECT_EQ(call(minimal.get(), "GetResult").toString(), QString());
  EXPECT_EQ(call(minimal.get(), "Setup").toLong(), -1);
  // Names match exactly.
  EXPECT_FALSE(call(app, "GetQPX", {AutoVariant(QStringLiteral("qpx_probe"))}).toObject());
  // Numbers start at 0, so with two plug-ins 2 is the first one out of range. It gives an empty
  // object, as an unknown name does.
  EXPECT_FALSE(call(app, "GetQPXByNum", {AutoVariant(2)}).toObject());
  // `app` is a plain pointer, so its reference is given back by hand; the two `AutoObject` values
  // release theirs when the test ends, before `TearDown` deletes the plug-ins.
  app->release();
}

}  // namespace
