// One run of a program of the system in its own folders, as the desktop would start it,
// offscreen: root/config (profile), root/data (desktop data), root/cache, root/runtime, root/tmp
// (TMPDIR), root/work (current folder, where the log goes), root/bin (a copy of the program, when
// asked). The main program's and the album viewer's tests start theirs through it.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "tests/support/testsupport.h"

namespace testing_support {

class ProgramRun {
 public:
  // The program, the name of its log, and the profile it starts with (none for a null text).
  ProgramRun(QString program, QString logName, const QByteArray &settings);
  ~ProgramRun();

  // A copy of the program in root/bin, so that a language file can lie beside it; it is what
  // Start runs from then on.
  QString CopyProgram();
  // Runs another program file (a copy elsewhere, a self-running album) in the same folders.
  void UseProgram(const QString &path) { m_program = path; }

  void Start(const QStringList &arguments, const QString &platform = QStringLiteral("offscreen"));
  // The session bus the program is started on (empty: the test's own).
  void UseBus(const QString &address) { m_bus = address; }

  QString Log() const;
  QString Profile() const;
  QString Errors();
  // Waits for the text in the log or on the error output; false when the program ended first or
  // the time ran out.
  bool WaitForLog(const QString &text);
  bool WaitForErrors(const QString &text);
  // Sends SIGTERM and returns the exit code of a normal exit (-1 for a crash or a time-out).
  int Terminate();
  int WaitForExit();

  static constexpr int kStartTimeoutMs = 30000;

  TempDir root;
  QProcess process;

 private:
  QString m_program;
  QString m_logName;
  QString m_errors;
  QString m_bus;
};

}  // namespace testing_support
