// One run of a program in its own folders.
#include "tests/support/programrun.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace testing_support {

// Runs a program with its settings, data, cache and temporary folders redirected below one root,
// then reads back what it wrote there. Start takes the program path and bus address as they stand,
// so CopyProgram, UseProgram and UseBus must come before it. The waiting methods poll the log or
// the error output until the text appears, the process ends or the time bound passes.
ProgramRun::ProgramRun(QString program, QString logName, const QByteArray &settings)
    : m_program(std::move(program)), m_logName(std::move(logName)) {
  for (const char *folder : {"work", "runtime", "tmp", "cache"}) QDir(root.path()).mkpath(QLatin1String(folder));
  // XDG_RUNTIME_DIR must be open to its owner alone (mode 0700), or Qt complains on the error
  // output that tests read.
  QFile::setPermissions(root.file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!settings.isNull()) root.write("config/Corvantis/Quirvel.ini", settings);
}

// A test that fails halfway leaves its program running; it is killed and waited for while the root
// folder still exists.
ProgramRun::~ProgramRun() {
  if (process.state() == QProcess::NotRunning) return;
  process.kill();
  process.waitForFinished();
}

QString ProgramRun::CopyProgram() {
  QDir(root.path()).mkpath(QStringLiteral("bin"));
  const QString copy = root.file(QStringLiteral("bin/") + QFileInfo(m_program).fileName());
  EXPECT_TRUE(QFile::copy(m_program, copy));
  m_program = copy;
  return copy;
}

void ProgramRun::Start(const QStringList &arguments, const QString &platform) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.file("config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root.file("data"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), root.file("cache"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file("runtime"));
  env.insert(QStringLiteral("TMPDIR"), root.file("tmp"));
  if (!m_bus.isEmpty()) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(root.file("work"));
  process.start(m_program, arguments);
  ASSERT_TRUE(process.waitForStarted(kStartTimeoutMs)) << process.errorString().toStdString();
}

QString ProgramRun::Log() const { return QString::fromUtf8(root.read(QStringLiteral("work/") + m_logName)); }

QString ProgramRun::Profile() const { return QString::fromUtf8(root.read("config/Corvantis/Quirvel.ini")); }

QString ProgramRun::Errors() {
  // Reading drains the channel, so the text gathers in m_errors; otherwise a line seen by one poll
  // would be gone at the next.
  m_errors += QString::fromLocal8Bit(process.readAllStandardError());
  return m_errors;
}

bool ProgramRun::WaitForLog(const QString &text) {
  // An early exit also ends the wait, so the log is searched once more: a program that logs the
  // text and then quits still gives true.
  return QTest::qWaitFor([&] { return Log().contains(text) || process.state() == QProcess::NotRunning; },
                         kStartTimeoutMs) &&
         Log().contains(text);
}

bool ProgramRun::WaitForErrors(const QString &text) {
  return QTest::qWaitFor([&] { return Errors().contains(text) || process.state() == QProcess::NotRunning; },
                         kStartTimeoutMs) &&
         Errors().contains(text);
}

int ProgramRun::Terminate() {
  process.terminate();
  if (!process.waitForFinished(kStartTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  Errors();
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int ProgramRun::WaitForExit() {
  // A time-out leaves the program running, for Terminate or the destructor to end.
  if (!process.waitForFinished(kStartTimeoutMs)) return -1;
  Errors();
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace testing_support
