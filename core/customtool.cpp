// Reading and writing the custom tools of the profile.
#include "core/customtool.h"
#include "core/customtoolwrite.h"

#include "core/app.h"
#include "platform/profilestore.h"

// Tools travel between a list in memory and numbered entries of one profile section, and the
// joystick command map is then sized to the tool count. Reading splits each command entry into
// type and command at the first bar, and writing joins them again. Script text is held on one
// line, with character 127 for each line break, while a path (type 1) passes unchanged. Command
// ids follow the position in the resulting list, so a skipped entry leaves no gap.
QList<CustomTool> ReadCustomTools() {
  const ProfileStore &profile = ProfileStore::instance();
  const QString section = QStringLiteral("CustomTools");
  const int count = std::clamp(profile.readInt(section, QStringLiteral("Count"), 0), 0, kMaxCustomTools);
  QList<CustomTool> tools;
  for (int n = 0; n < count; ++n) {
    const QString command = profile.readString(section, QStringLiteral("Cmd_%1").arg(n));
    const qsizetype bar = command.indexOf(QLatin1Char('|'));
    if (bar < 0) continue;
    CustomTool tool;
    tool.nType = ProfileStore::parseInt(command.left(bar));
    tool.sCommand = command.mid(bar + 1);
    if (tool.nType != 1) tool.sCommand.replace(QChar(127), QStringLiteral("\r\n"));
    tool.sCaption = profile.readString(section, QStringLiteral("Caption_%1").arg(n));
    tool.nVirtKey = std::uint16_t(profile.readInt(section, QStringLiteral("VirtualKeyCode_%1").arg(n), 0));
    tool.nModifiers = std::uint16_t(profile.readInt(section, QStringLiteral("Modifiers_%1").arg(n), 0));
    tool.nCmdId = ids::ID_CUSTOM_TOOL_FIRST + int(tools.size());
    tools.append(tool);
  }
  return tools;
}

bool WriteCustomTools(const QList<CustomTool> &tools) {
  ProfileStore &profile = ProfileStore::instance();
  const QString section = QStringLiteral("CustomTools");
  // The section is written whole: tools removed since leave no entries behind.
  profile.removeSection(section);
  bool ok = profile.writeString(section, QStringLiteral("Count"), QString::number(tools.size()));
  for (int n = 0; n < tools.size(); ++n) {
    const CustomTool &tool = tools[n];
    QString command = tool.sCommand;
    // CR LF pairs go first, so that each becomes one character 127; only then are lone LFs
    // replaced. Both kinds read back as CR LF.
    if (tool.nType != 1) command.replace(QStringLiteral("\r\n"), QString(QChar(127))).replace(QLatin1Char('\n'), QChar(127));
    // The write stands left of "&& ok", so later entries are still written after a failure.
    ok = profile.writeString(section, QStringLiteral("Caption_%1").arg(n), tool.sCaption) && ok;
    ok = profile.writeString(section, QStringLiteral("VirtualKeyCode_%1").arg(n), QString::number(tool.nVirtKey)) && ok;
    ok = profile.writeString(section, QStringLiteral("Modifiers_%1").arg(n), QString::number(tool.nModifiers)) && ok;
    ok = profile.writeString(section, QStringLiteral("Cmd_%1").arg(n), QString::number(tool.nType) + u'|' + command) && ok;
  }
  return ok;
}

void FitJoystickMapToTools(int toolCount) {
  constexpr int kFixedCommands = 17;
  std::vector<JoyCommand> &map = theApp.input().pJoyCommands;
  if (map.empty()) return;  // not read yet: it is read with the tools of the profile
  const std::size_t size = std::size_t(kFixedCommands + std::clamp(toolCount, 0, kMaxCustomTools));
  const std::size_t old = map.size();
  map.resize(size);
  // Growing from 2 to 4 tools takes the size from 19 to 21, and entries 19 and 20 get commands 102
  // and 103. When the map shrinks, the loop does not run.
  for (std::size_t i = std::max<std::size_t>(old, kFixedCommands); i < size; ++i)
    map[i] = JoyCommand{int(100 + i - kFixedCommands), 0};
  theApp.input().nJoyCommands = int(size);
}
