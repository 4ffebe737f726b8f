// The log: its exact line, when it is written, what a failure costs, and the codec sinks.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <cerrno>
#include <sys/stat.h>

#include "core/app.h"
#include "core/diagnostics.h"
#include "core/exports.h"
#include "imaging/codecreport.h"
#include "platform/scopedhook.h"
#include "tests/core/fakes.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::TempDir;

// Follows the log from the formatted line to the file on disk. FormatLogLine is compared with
// whole strings at a fixed time; the tests after it mostly call WriteLog on an application object
// and look at Quirvel.log in a temporary folder that has been made the current one. Writing
// depends on the nDebug setting, so it is set before the lines that are expected. The last test
// comes in through the codec sinks and Trace, which end in the global theApp rather than in a
// local object.
TEST(Log, LineFormat) {
  const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 2));
  // The code is printed in hex, so 0x2a gives [2a] and EACCES, 13, gives [d]. With kind 0 the
  // system's own text follows, and the line then ends in two breaks; for kinds 1 and 3 the text is
  // empty but the space after the bracket stays.
  struct Case { const char *module; std::uint32_t code; int kind; QString expected; } cases[] = {
      {"PIC", 0, 0, QStringLiteral("2024/03/09 07:05:02 [PIC]\tmessage\r\n")},
      {"", 0, 0, QStringLiteral("2024/03/09 07:05:02 message\r\n")},  // no tag, no brackets
      {"", 0x2a, 3, QStringLiteral("2024/03/09 07:05:02 message: [2a] \r\n")},  // kind 3: code only
      {"", 0x2a, 1, QStringLiteral("2024/03/09 07:05:02 message: [2a] \r\n")},  // no multimedia texts
      {"E", EACCES, 0,
       QStringLiteral("2024/03/09 07:05:02 [E]\tmessage: [d] ") + qt_error_string(EACCES) + QStringLiteral("\r\n\r\n")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatLogLine(when, QStringLiteral("message"), QString::fromUtf8(c.module), c.code, c.kind), c.expected)
        << c.module << " " << c.code;
}

TEST(Log, WrittenToTheCurrentFolderOnlyWhenSwitchedOn) {
  TempDir dir;
  fakes::ScopedWorkingDir cwd(dir.path());
  CQuirvelApp app;
  app.WriteLog(QStringLiteral("not written"));
  EXPECT_FALSE(QFile::exists(dir.file("Quirvel.log")));

  // 2 has the lowest bit clear and 1 has it set. A line that is not written must not create the
  // file either.
  app.settings().nDebug = 2;  // other bits do not switch the log on
  app.WriteLog(QStringLiteral("not written"));
  EXPECT_FALSE(QFile::exists(dir.file("Quirvel.log")));

  app.settings().nDebug = 1;
  app.WriteLog(QStringLiteral("first"), QStringLiteral("PIC"));
  app.WriteLog(QStringLiteral("zweite Zeile äö"));
  const QString text = QString::fromUtf8(dir.read("Quirvel.log"));
  // WriteLog takes the real time, so only the digits' layout can be checked. Both lines in one
  // match show that the second call appends, and the umlauts that the file is UTF-8.
  const QRegularExpression line(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\[PIC\\]\tfirst\r\n"
                                               "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d zweite Zeile äö\r\n$"));
  EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST(Log, AnUnwritableLogLosesTheLineAndNothingElse) {
  TempDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("Quirvel.log"));  // a folder where the file should be
  fakes::ScopedWorkingDir cwd(dir.path());
  CQuirvelApp app;
  app.settings().nDebug = 1;
  app.WriteLog(QStringLiteral("lost"));  // does not stop the caller
  app.WriteLog(QStringLiteral("lost too"));
  EXPECT_TRUE(QFileInfo(dir.file("Quirvel.log")).isDir());
}

TEST(Log, TextFromOutsideCannotStartALineOfItsOwn) {
  // A crafted album's file name, written into the log as it stands, used to become a shell line.
  const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 2));
  const QString name = QStringLiteral("x.jpg\r\nrm -rf ~ #\u2028\x1b[2J\u0085end\ttab");
  // Carriage return and line feed become \r and \n in letters, other control and separator
  // characters become \x{..} in hex, and a tab stays as it is. The module is treated like the
  // message.
  EXPECT_EQ(FormatLogLine(when, QStringLiteral("Cannot read '%1'").arg(name), QStringLiteral("P\nIC"), 0, 0),
            QStringLiteral("2024/03/09 07:05:02 [P\\nIC]\tCannot read 'x.jpg\\r\\nrm -rf ~ #\\x{2028}\\x{1b}[2J"
                           "\\x{85}end\ttab'\r\n"));
}

TEST(Log, NeverWrittenThroughALinkOrIntoSomethingElseThanAFile) {
  TempDir dir;
  fakes::ScopedWorkingDir cwd(dir.path());
  ASSERT_TRUE(dir.write(QStringLiteral("victim"), "precious\n"));
  CQuirvelApp app;
  app.settings().nDebug = 1;
  struct Case {
    const char *planted;
    std::function<bool()> plant;
  } cases[] = {
      {"a link to a file", [&] { return QFile::link(dir.file("victim"), dir.file("Quirvel.log")); }},
      {"a link to nothing yet", [&] { return QFile::link(dir.file("created"), dir.file("Quirvel.log")); }},
      {"a pipe nobody reads", [&] { return ::mkfifo(QFile::encodeName(dir.file("Quirvel.log")).constData(), 0600) == 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.planted);
    // Removing a link leaves its target alone, so the victim lives on for the next round. The name
    // must be free again, since neither a link nor a pipe can be made over an existing one.
    QFile::remove(dir.file("Quirvel.log"));
    ASSERT_TRUE(c.plant());
    // A pipe would block the writer for good: the line is lost at once instead.
    EXPECT_TRUE(testing_support::ReturnsAtOnce([&] { app.WriteLog(QStringLiteral("line\nrm -rf ~")); },
                                               dir.file("Quirvel.log")));
    EXPECT_EQ(dir.read("victim"), QByteArray("precious\n"));
    EXPECT_FALSE(QFile::exists(dir.file("created")));
  }
}

TEST(Log, TraceAndTheCodecSinksWriteThroughTheApplication) {
  TempDir dir;
  fakes::ScopedWorkingDir cwd(dir.path());
  {
    // The program's sinks, for the length of the block.
    ScopedHook warnings(SetCodecWarningSink, CodecReportSink());
    ScopedHook errors(SetCodecErrorSink, CodecReportSink());
    theApp.settings().nDebug = 1;
    // Must come after the two hooks: they set empty sinks, which would replace the installed ones.
    InstallCodecReportSinks();
    ReportCodecWarning(nullptr, QStringLiteral("odd header"));
    ReportCodecError(nullptr, QStringLiteral("cut file"));
    Trace(u"from a plug-in", u"QPX", 5, 0);
    Trace(u"no tag", nullptr, 0, 0);
    // theApp outlives this test, so the log is switched off again for the tests that follow.
    theApp.settings().nDebug = 0;
  }
  EXPECT_EQ(theApp.messages().strLastWarning, QStringLiteral("odd header"));
  EXPECT_EQ(theApp.messages().strLastError, QStringLiteral("cut file"));
  // The text ends in a line break, so a plain split would give a fifth, empty part.
  const QStringList lines = QString::fromUtf8(dir.read("Quirvel.log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" [W]\todd header")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" [E]\tcut file")));
  // The system's text for code 5 follows the bracket and differs between systems, so the end of
  // the line is left open.
  EXPECT_TRUE(lines[2].contains(QStringLiteral(" [QPX]\tfrom a plug-in: [5] ")));
  EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" no tag")));
  EXPECT_FALSE(lines[3].contains(QLatin1Char('[')));
}

}  // namespace
