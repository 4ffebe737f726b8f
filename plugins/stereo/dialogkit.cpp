// Control ids and modal runs of the plug-in's dialogs.
#include "plugins/stereo/dialogkit.h"

#include <QtWidgets/QDialog>

namespace duospec {

namespace {
// A function-local static, so the handler exists before its first use.
std::function<int(QDialog &)> &modalHandler() {
  static std::function<int(QDialog &)> handler;
  return handler;
}
}  // namespace

QWidget *FindById(const QWidget *root, int id) {
  if (!root) return nullptr;
  // Searches at every depth but skips root itself; the validity test keeps id 0 from matching
  // widgets without the property.
  for (QWidget *w : root->findChildren<QWidget *>())
    if (w->property("ctrlId").isValid() && w->property("ctrlId").toInt() == id) return w;
  return nullptr;
}

int RunModal(QDialog &dialog) { return modalHandler() ? modalHandler()(dialog) : dialog.exec(); }

void SetModalHandler(std::function<int(QDialog &)> handler) { modalHandler() = std::move(handler); }

}  // namespace duospec
