// What the stereo plug-in's dialogs share: control ids on the widgets (the program's dialog
// localiser and the tests find controls by them), and the one way they run modally.
#pragma once

#include <QtWidgets/QWidget>
#include <functional>

class QDialog;

namespace duospec {

// The widget with its control id.
template <typename W>
W *WithId(W *widget, int id) {
  widget->setProperty("ctrlId", id);
  return widget;
}
// The first child with that control id, or null.
QWidget *FindById(const QWidget *root, int id);

// Runs a dialog modally; the tests that link the plug-in's code put a handler in place of the
// user (it returns the dialog's result).
int RunModal(QDialog &dialog);
void SetModalHandler(std::function<int(QDialog &)> handler);

}  // namespace duospec
