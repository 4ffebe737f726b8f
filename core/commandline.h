// The program's command line: the framework's part (the file to open, "automation" and
// "embedding" when an automation client started the program) and the program's own switches.
//
// A switch is written with "-" or "/" before its name, or as the bare name; names match without
// case. Because a path on this system begins with "/", an argument that begins with "/" is a
// switch only when the rest is a known switch name; "/home/a.alb" is a file. The value that
// follows "tab", "script" or "multi" belongs to its switch and is never taken as the file to open.
// The first remaining argument is the file to open; "null" (exactly) opens nothing.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct CommandLineInfo {
  enum ShellCommand { FileNew, FileOpen, FileNothing };

  ShellCommand m_nShellCommand = FileNew;
  QString m_strFileName;
  bool m_bRunAutomated = false;  // "automation"
  bool m_bRunEmbedded = false;   // "embedding"
  // Arguments written as switches whose names nobody knows; they are ignored.
  QStringList m_unknownSwitches;
  // Plain arguments after the file to open; they are ignored.
  QStringList m_extraArguments;

  // With viewer, the album viewer's switches: no "maxwnd", and "addfolder" and "addfoldernoth",
  // each with the folder after it.
  void Parse(const QStringList &arguments, bool viewer = false);
  // Index of the switch's first occurrence in the argument list, 0 when it is not there.
  int SwitchIndex(const QString &name) const;
  bool HasSwitch(const QString &name) const { return SwitchIndex(name) != 0; }
  // The argument after the switch (its value), or an empty text when none follows or the next
  // argument is another switch.
  QString SwitchValue(const QString &name) const;
  bool StartedByAutomation() const { return m_bRunAutomated || m_bRunEmbedded; }

  // The program's own switches (or the viewer's) and the framework's, lower case.
  static const QStringList &OwnSwitches(bool viewer = false);
  static const QStringList &FrameworkSwitches();

 private:
  QStringList m_arguments;
  QHash<QString, QString> m_values;
};

// Index of the first argument (from the second on) equal to the switch without case, after one
// leading "-" or "/"; 0 when there is none.
int FindCommandLineSwitch(const QStringList &arguments, const QString &name);
