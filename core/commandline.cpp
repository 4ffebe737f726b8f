// Parsing of the program's command line.
#include "core/commandline.h"

// Sorts a program's arguments into a file to open, switches, switch values and ignored leftovers.
// Parse walks the list once from index 1, as entry 0 is the program itself, and lets switchName
// tell switches from plain arguments using the two name lists. It keeps the list and the values it
// found, so SwitchIndex and SwitchValue find nothing until Parse has run.
const QStringList &CommandLineInfo::OwnSwitches(bool viewer) {
  static const QStringList names{QStringLiteral("nolang"), QStringLiteral("loadlastalbum"), QStringLiteral("maxwnd"),
                                 QStringLiteral("auto"),   QStringLiteral("multi"),         QStringLiteral("tab"),
                                 QStringLiteral("play"),   QStringLiteral("playrnd"),       QStringLiteral("script")};
  static const QStringList viewerNames{QStringLiteral("nolang"), QStringLiteral("loadlastalbum"), QStringLiteral("auto"),
                                       QStringLiteral("multi"),  QStringLiteral("tab"),           QStringLiteral("play"),
                                       QStringLiteral("playrnd"), QStringLiteral("script"),       QStringLiteral("addfolder"),
                                       QStringLiteral("addfoldernoth")};
  return viewer ? viewerNames : names;
}

const QStringList &CommandLineInfo::FrameworkSwitches() {
  static const QStringList names{QStringLiteral("automation"), QStringLiteral("embedding")};
  return names;
}

namespace {

// The switch name an argument stands for (lower case), or empty for a plain argument.
QString switchName(const QString &a, bool viewer) {
  const QStringList &own = CommandLineInfo::OwnSwitches(viewer);
  // A leading "-" makes a switch even of an unknown name, so such an argument never becomes the
  // file; a lone "-" stays plain.
  if (a.size() > 1 && a.startsWith(QLatin1Char('-'))) return a.mid(1).toLower();
  if (a.size() > 1 && a.startsWith(QLatin1Char('/'))) {
    const QString rest = a.mid(1).toLower();
    if (own.contains(rest) || CommandLineInfo::FrameworkSwitches().contains(rest)) return rest;
    return QString();
  }
  // A file named like a switch, such as "play", is taken for the switch; "./play" is a file.
  if (own.contains(a.toLower())) return a.toLower();
  return QString();
}

}  // namespace

void CommandLineInfo::Parse(const QStringList &arguments, bool viewer) {
  *this = CommandLineInfo();
  // Must precede the loop, where SwitchIndex searches this copy.
  m_arguments = arguments;
  bool haveFile = false;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString &a = arguments[i];
    const QString name = switchName(a, viewer);
    if (name.isEmpty()) {
      if (!haveFile) {
        // A flag rather than a test of the name, since an empty argument also takes the file's
        // place.
        haveFile = true;
        m_strFileName = a;
        m_nShellCommand = a == QLatin1String("null") ? FileNothing : FileOpen;
      } else {
        m_extraArguments << a;
      }
      continue;
    }
    if (!OwnSwitches(viewer).contains(name) && !FrameworkSwitches().contains(name)) {
      m_unknownSwitches << a;
      continue;
    }
    // With "-tab 3 -tab 5" the value stays 3; the 5 is still consumed below, so it cannot become
    // the file.
    const bool first = SwitchIndex(name) == i;
    if (name == QLatin1String("automation")) m_bRunAutomated = true;
    if (name == QLatin1String("embedding")) m_bRunEmbedded = true;
    // The value of a switch that takes one belongs to it and is not a file to open; another
    // switch is never a value.
    if (i + 1 >= arguments.size() || !switchName(arguments[i + 1], viewer).isEmpty()) continue;
    const QString &next = arguments[i + 1];
    // "multi 4 a.alb" gives multi the value 4, while "multi a.alb" leaves a.alb to be opened.
    const bool takes = name == QLatin1String("tab") || name == QLatin1String("script") ||
                       name == QLatin1String("addfolder") || name == QLatin1String("addfoldernoth") ||
                       (name == QLatin1String("multi") && !next.isEmpty() && next[0].isDigit());
    if (!takes) continue;
    if (first) m_values.insert(name, next);
    ++i;
  }
}

// A value is never a switch name, so the plain lookup finds exactly the switches Parse saw.
int CommandLineInfo::SwitchIndex(const QString &name) const { return FindCommandLineSwitch(m_arguments, name); }

// Empty also for a switch given without a value; HasSwitch tells the two apart.
QString CommandLineInfo::SwitchValue(const QString &name) const { return m_values.value(name.toLower()); }

// Index 0 is never searched, so 0 can mean not found.
int FindCommandLineSwitch(const QStringList &arguments, const QString &name) {
  for (int i = 1; i < arguments.size(); ++i) {
    QString a = arguments[i];
    if (a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/'))) a.remove(0, 1);
    if (a.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return 0;
}
