// What the application object's scripting members (Trace, ClearTrace, sScriptFile) ask of the
// script window of the calling script. The script host installs the hooks; without them the
// members do nothing and sScriptFile is empty, as for a script without a window.
#pragma once

#include <QtCore/QString>
#include <functional>

struct ScriptWindowHooks {
  // A line of text for the trace list: colour (an RGB value) and icon number, -1 for the default.
  std::function<void(const QString &text, int colour, int icon)> trace;
  std::function<void()> clearTrace;
  std::function<QString()> scriptFile;
};

void SetScriptWindowHooks(ScriptWindowHooks hooks);
