// Script boxes and prompts through the message service.
#include "automation/scriptsite.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>

#include "platform/messageservice.h"

// Answers a script engine's requests: boxes and prompts go through MessageService, whose result
// becomes the script's answer, while trace lines, object creation and errors go to the hooks
// onTrace, objectFactory and onError. With its hook unset, a trace line or error is dropped and
// createObject gives an empty AutoObject.
int MessageServiceScriptSite::messageBox(const QString &prompt, int buttons, const QString &title) {
  return MessageService::show(prompt, title.isEmpty() ? defaultTitle() : title, unsigned(buttons));
}

std::optional<QString> MessageServiceScriptSite::inputBox(const QString &prompt, const QString &title,
                                                          const QString &defaultText) {
  QInputDialog dialog;
  dialog.setWindowTitle(title.isEmpty() ? defaultTitle() : title);
  dialog.setLabelText(prompt);
  // The prompt is the script's: shown as it stands, never as rich text.
  for (QLabel *label : dialog.findChildren<QLabel *>()) label->setTextFormat(Qt::PlainText);
  dialog.setTextValue(defaultText);
  // Cancel gives nullopt, so the caller can tell it from OK on an empty field.
  if (MessageService::runModal(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

void MessageServiceScriptSite::trace(const QString &text) {
  if (onTrace) onTrace(text);
}

AutoObject MessageServiceScriptSite::createObject(const QString &progId) {
  return objectFactory ? objectFactory(progId) : AutoObject();
}

void MessageServiceScriptSite::scriptError(const ScriptError &error) {
  if (onError) onError(error);
}
