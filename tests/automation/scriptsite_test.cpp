// The program's script site: MsgBox reaches the message service with the script's buttons, icon
// and caption and gives back the answer; InputBox is a dialog the service runs, Cancel giving
// Empty; CreateObject reaches the factory the host sets. Also replays the fuzz targets' seeds and finds.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>

#include "automation/scriptsite.h"
#include "platform/messageservice.h"
#include "tests/automation/scripttesthelpers.h"
#include "tests/support/testsupport.h"
#include "tests/fuzz/vbscript_fuzz_driver.h"
#include "tests/fuzz/vbscriptrun_fuzz_driver.h"

namespace {

TEST(MessageServiceScriptSite, BoxesAndPromptsGoThroughTheMessageService) {
  QList<MessageRequest> shown;
  ScopedMessageHandler boxes([&](const MessageRequest &r) {
    shown << r;
    return mb::IDRETRY;
  });
  QStringList labels;
  QList<Qt::TextFormat> formats;
  int dialogs = 0;
  ScopedDialogHandler prompts([&](QDialog &d) {
    auto *input = qobject_cast<QInputDialog *>(&d);
    if (!input) return int(QDialog::Rejected);
    labels << input->labelText();
    for (const QLabel *label : input->findChildren<QLabel *>()) formats << label->textFormat();
    if (dialogs++ == 1) return int(QDialog::Rejected);
    input->setTextValue(input->textValue() + QStringLiteral("!"));
    return int(QDialog::Accepted);
  });
  MessageServiceScriptSite site;
  site.objectFactory = [](const QString &id) {
    return id == QStringLiteral("Quirvel.Item") ? AutoObject(new fakeauto::FakeItem(QStringLiteral("from host"), {}, 0, 0))
                                                : AutoObject();
  };
  auto engine = createVbScriptEngine();
  engine->setSite(&site);
  ASSERT_TRUE(engine->addCode(QStringLiteral(R"(
Function Main()
  Dim a, b, c
  a = MsgBox("Try again?", vbRetryCancel + vbExclamation)
  b = InputBox("Title of the <b>album</b>", "New album", "Holidays")
  c = InputBox("Cancelled")
  Main = a & "|" & b & "|" & IsEmpty(c) & "|" & CreateObject("Quirvel.Item").sName
End Function)")));
  ASSERT_TRUE(engine->run());
  AutoVariant r;
  ASSERT_TRUE(engine->callRoutine(QStringLiteral("Main"), {}, &r)) << engine->lastError().text().toStdString();
  EXPECT_EQ(r.toString(), QStringLiteral("4|Holidays!|True|from host"));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].text, QStringLiteral("Try again?"));
  EXPECT_EQ(shown[0].caption, MessageServiceScriptSite::defaultTitle());
  EXPECT_EQ(shown[0].type, mb::MB_RETRYCANCEL | mb::MB_ICONWARNING);
  EXPECT_EQ(labels, QStringList({QStringLiteral("Title of the <b>album</b>"), QStringLiteral("Cancelled")}));
  // A script's prompt is the script's text: shown as it stands, never as rich text.
  EXPECT_EQ(formats, QList<Qt::TextFormat>({Qt::PlainText, Qt::PlainText}));
}

QList<QByteArray> seeds(const char *target) {
  QList<QByteArray> inputs;
  const QDir dir(::testing_support::sourceDir() + QStringLiteral("/tests/fuzz/seeds/") + QString::fromLatin1(target));
  for (const QString &name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) inputs << f.readAll();
  }
  return inputs;
}

TEST(VbScriptFuzzSeeds, ReadAndRunWithoutFault) {
  const QList<QByteArray> parsed = seeds("vbscript");
  QList<QByteArray> run = seeds("vbscriptrun");
  EXPECT_GE(parsed.size(), 2);
  EXPECT_GE(run.size(), 2);
  for (const QByteArray &in : parsed)
    EXPECT_EQ(vbscript_fuzz::run(reinterpret_cast<const std::uint8_t *>(in.constData()), std::size_t(in.size())), QString())
        << in.toStdString();
  // Inputs that once failed.
  const QByteArray finds[] = {
      QByteArray("FA(A)(A)= os= os"),  // an assignment to the result of a call of a call
  };
  for (const QByteArray &in : finds) run << in;
  for (const QByteArray &in : run)
    EXPECT_EQ(vbscriptrun_fuzz::run(reinterpret_cast<const std::uint8_t *>(in.constData()), std::size_t(in.size())),
              QString())
        << in.toStdString();
}

}  // namespace
