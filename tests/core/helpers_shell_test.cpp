// Opening files with the desktop's programs and starting programs: always an argument list,
// never a shell.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include "core/helpers.h"
#include "platform/scopedhook.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::TempDir;

// Points the desktop's configuration and data folders at a private folder for a scope.
class ScopedDesktop {
 public:
  // Each variable is saved before it is overwritten, together with whether it was set, because
  // qgetenv gives an empty array both for an unset variable and for an empty one. The destructor
  // needs the difference to put the environment back as it was.
  ScopedDesktop() {
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"})
      m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file("config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.file("etc")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.file("data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.file("share")));
    // With no desktop named, lists meant for one desktop, such as gnome-mimeapps.list, take no
    // part in the lookup.
    qunsetenv("XDG_CURRENT_DESKTOP");
    // The file types themselves are the system's (shared-mime-info); its programs are not seen.
    QDir().mkpath(dir.file("share"));
    // The link can only be made once its parent folder exists, so mkpath has to come first.
    QFile::link(QStringLiteral("/usr/share/mime"), dir.file("share/mime"));
  }
  // The body runs before the members are destroyed, so the variables stop naming the private
  // folders while dir still exists.
  ~ScopedDesktop() {
    for (const Saved &s : m_saved) {
      if (s.wasSet) qputenv(s.name, s.value);
      else qunsetenv(s.name);
    }
  }
  // The entry goes under the folder XDG_DATA_HOME names. The id is its file name, which is also
  // how mimeapps.list refers to it, and exec is written as given, field codes included.
  void installProgram(const QString &id, const QString &exec, const QString &mimeTypes) {
    dir.write("data/applications/" + id, ("[Desktop Entry]\nType=Application\nName=T\nExec=" + exec +
                                          "\nMimeType=" + mimeTypes + "\n").toUtf8());
  }
  TempDir dir;

 private:
  struct Saved { const char *name; QByteArray value; bool wasSet; };
  QList<Saved> m_saved;
};

// Records the programs that would be started.
class StartRecorder {
 public:
  // One entry for each start: the program first, then its arguments, so a test compares the
  // complete argument list at once.
  QList<QStringList> started;

 private:
  // Returning true makes the caller see a successful start although nothing runs. The hook
  // captures this, so a recorder has to stay where it was built. Being declared after started, the
  // hook is destroyed before the list it writes to.
  ScopedHook<ProgramStarter> m_starter{SetProgramStarter, [this](const QString &program, const QStringList &arguments) {
    started << (QStringList{program} + arguments);
    return true;
  }};
};

TEST(ShellHelpers, OpenArgumentsPutThePathInAsOneArgument) {
  // The path holds blanks, both kinds of quotes and characters a shell would act on. It must come
  // out as one unchanged list element in each case, even when it is joined to a switch as in
  // --open=%u.
  const QString path = QStringLiteral("/tmp/a b;$(rm -rf x) 'q\".txt");
  struct Case { const char *command; QStringList expected; } cases[] = {
      {"viewer %f", {"viewer", path}},
      {"viewer %U --flag", {"viewer", path, "--flag"}},
      {"\"/opt/my viewer/bin\" --open=%u", {"/opt/my viewer/bin", "--open=" + path}},
      {"viewer %1", {"viewer", path}},
      {"viewer", {"viewer", path}},                       // no place named: appended
      {"viewer %i %c %k %f", {"viewer", path}},           // other field codes are dropped
      {"viewer 100%% %F", {"viewer", "100%", path}},
      {"viewer \"quoted \\\"arg\\\"\" %f", {"viewer", "quoted \"arg\"", path}},
  };
  for (const Case &c : cases) EXPECT_EQ(BuildOpenArguments(QString::fromUtf8(c.command), path), c.expected) << c.command;
}

TEST(ShellHelpers, TheDefaultProgramOfTheFileTypeOpensTheFile) {
  ScopedDesktop desktop;
  StartRecorder recorder;
  desktop.installProgram("textviewer.desktop", "/usr/bin/textviewer --new %f", "text/plain;");
  desktop.installProgram("other.desktop", "/usr/bin/other %f", "text/plain;");
  // The first default has no desktop entry, so the lookup must pass on to the second. The other
  // program also handles text/plain and must not be taken instead.
  desktop.dir.write("config/mimeapps.list", "[Default Applications]\ntext/plain=missing.desktop;textviewer.desktop;\n");

  QString command;
  // The command keeps its %f here; the path is put in when ShellOpenFile builds the arguments.
  ASSERT_TRUE(GetShellOpenCommand(QStringLiteral("text/plain"), &command));
  EXPECT_EQ(command, QStringLiteral("/usr/bin/textviewer --new %f"));

  const QString file = desktop.dir.file("notes with blanks.txt");
  desktop.dir.write("notes with blanks.txt", "hello");
  EXPECT_TRUE(ShellOpenFile(file, false));
  ASSERT_EQ(recorder.started.size(), 1);
  EXPECT_EQ(recorder.started[0], (QStringList{"/usr/bin/textviewer", "--new", file}));

  // A trailing switch after the last blank is dropped from the command.
  desktop.installProgram("switch.desktop", "/usr/bin/editor -x", "text/x-test-switch;");
  // For "/usr/bin/editor -x" the part after the last blank is a switch and goes. In "--new %f"
  // above, the last part is the field code, so that command stayed whole.
  ASSERT_TRUE(GetShellOpenCommand(QStringLiteral("text/x-test-switch"), &command));
  EXPECT_EQ(command, QStringLiteral("/usr/bin/editor"));
}

TEST(ShellHelpers, WithoutAProgramForTheTypeOpeningFails) {
  ScopedDesktop desktop;
  StartRecorder recorder;
  EXPECT_FALSE(ShellOpenFile(desktop.dir.file("a.txt"), false));       // no program for text
  EXPECT_FALSE(ShellOpenFile(desktop.dir.file("noextension"), false));  // no extension at all
  // A null output pointer is accepted when no program is found.
  EXPECT_FALSE(GetShellOpenCommand(QStringLiteral("image/x-none"), nullptr));
  EXPECT_TRUE(recorder.started.isEmpty());
}

TEST(ShellHelpers, ThroughTheDesktopLinksStayLinksAndPathsBecomeFiles) {
  QList<QUrl> opened;
  {
    // The hook lives only for this block, and the opened links are checked after it has ended.
    ScopedHook opener(SetUrlOpener, [&](const QUrl &url) {
      opened << url;
      return true;
    });
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("mailto:someone@example.org?subject=x"), true));
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("/tmp/a b.jpg"), true));
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("https://example.org/x?y=1"), true));
    // An empty path fails before it reaches the opener, which is why three links are counted below
    // and not four.
    EXPECT_FALSE(ShellOpenFile(QString(), true));
  }
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(opened[1], QUrl::fromLocalFile(QStringLiteral("/tmp/a b.jpg")));
  EXPECT_EQ(opened[2].host(), QStringLiteral("example.org"));
}

TEST(ShellHelpers, RunProgramStartsWithoutAShell) {
  {
    StartRecorder recorder;
    // RunProgram answers 32 for a start that succeeded and 0 for one that failed. Quotes group
    // words and are removed, while ";rm" is just one more argument.
    EXPECT_EQ(RunProgram(QStringLiteral("\"/opt/a b/tool\" one \"two three\" ;rm")), 32);
    ASSERT_EQ(recorder.started.size(), 1);
    EXPECT_EQ(recorder.started[0], (QStringList{"/opt/a b/tool", "one", "two three", ";rm"}));
    EXPECT_EQ(RunProgram(QString()), 0);
  }
  // For real: the program runs detached, and a program that is not there fails.
  TempDir dir;
  const QString marker = dir.file("made by touch");
  // The recorder went with its block, so this starts a real process. The quotes keep the blanks of
  // the marker's name inside one argument.
  EXPECT_EQ(RunProgram(QStringLiteral("touch \"%1\"").arg(marker)), 32);
  // The program is detached and RunProgram does not wait for it, so the file is polled for, up to
  // ten seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000));
  EXPECT_EQ(RunProgram(QStringLiteral("/nonexistent/program")), 0);
}

}  // namespace
