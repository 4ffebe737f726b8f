// Command texts from the string tables.
#include "windows/commands/commandtexts.h"

#include "core/app.h"
#include "resources/ids.h"

namespace {

// The prompt-and-tip string of a command ("prompt\ntip").
QString PromptString(int id) {
  // Both ends count, so this covers 51 ids; a later id falls through to its own string.
  if (id >= ids::ID_CUSTOM_TOOL_FIRST && id <= ids::ID_CUSTOM_TOOL_FIRST + 50)
    return theApp.LoadString(ids::IDS_CUSTOM_TOOL_PROMPT);
  return theApp.LoadString(id + ids::PROMPT_OFFSET);
}

}  // namespace

QString CommandMenuText(int id) { return id > 0 ? theApp.LoadString(id) : QString(); }

QString CommandPrompt(int id) {
  if (id <= 0) return QString();
  // Without a line break the whole string is the prompt, while CommandToolTip returns an empty
  // text for it.
  return PromptString(id).section(QLatin1Char('\n'), 0, 0);
}

QString CommandToolTip(int id) {
  if (id <= 0) return QString();
  const QString s = PromptString(id);
  const qsizetype nl = s.indexOf(QLatin1Char('\n'));
  // For "Open\nTip" the break is at 4, so the tip starts at 5.
  return nl < 0 ? QString() : s.mid(nl + 1);
}
