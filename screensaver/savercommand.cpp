// The screen saver's command line.
#include "screensaver/savercommand.h"

namespace {

// A window number in decimal; nothing when the text is none.
std::optional<quint64> WindowNumber(const QString &text) {
  bool ok = false;
  // Base 10 is fixed, so "0x1A" or an empty text fails the conversion and yields no window rather
  // than window 0.
  const quint64 n = text.trimmed().toULongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

}  // namespace

bool IsSaverSwitch(const QString &argument, QChar letter) {
  QString s = argument;
  // Only one leading sign comes off: "--show" becomes "-show", whose first character is a dash, so
  // it matches no letter.
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('/'))) s.remove(0, 1);
  return !s.isEmpty() && s.at(0).toLower() == letter.toLower();
}

SaverCommand ParseSaverCommand(const QStringList &arguments) {
  SaverCommand command;
  if (arguments.isEmpty()) return command;
  const QString first = arguments.first();
  // The long switches are compared whole and with case, unlike the letter switches below.
  if (first == QLatin1String("--watch")) {
    command.kind = SaverCommand::Kind::Watch;
  } else if (first == QLatin1String("--install")) {
    command.kind = SaverCommand::Kind::Install;
  } else if (IsSaverSwitch(first, QLatin1Char('c'))) {
    // "c:<window>" names the owner in the same argument.
    const qsizetype colon = first.indexOf(QLatin1Char(':'));
    // The kind is already Configure from the member's default. "/c:1234" gives window 1234, while
    // "/c" and "/c:" both leave the window empty.
    if (colon >= 0) command.window = WindowNumber(first.mid(colon + 1));
  } else if (IsSaverSwitch(first, QLatin1Char('p'))) {
    command.kind = SaverCommand::Kind::Preview;
    if (arguments.size() > 1) command.window = WindowNumber(arguments.at(1));
  } else if (IsSaverSwitch(first, QLatin1Char('s'))) {
    command.kind = SaverCommand::Kind::Show;
  }
  return command;
}
