// The site the program gives its script engines: message boxes through the message service (so
// that tests answer them and nothing waits on a headless run), text prompts as a dialog run by
// the same service, and hooks the script host sets for the trace, the objects scripts may
// create and the errors of a run.
#pragma once

#include <functional>

#include "automation/scriptengine.h"

class MessageServiceScriptSite : public ScriptSite {
 public:
  // The caption of boxes whose script gives none.
  static QString defaultTitle() { return QStringLiteral("VBScript"); }

  int messageBox(const QString &prompt, int buttons, const QString &title) override;
  std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
  void trace(const QString &text) override;
  AutoObject createObject(const QString &progId) override;
  void scriptError(const ScriptError &error) override;

  std::function<void(const QString &)> onTrace;
  std::function<AutoObject(const QString &)> objectFactory;
  std::function<void(const ScriptError &)> onError;
};
