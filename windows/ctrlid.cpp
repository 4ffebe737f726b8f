// Control ids of widgets.
#include "windows/ctrlid.h"

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

// Keeps a number on a widget as a dynamic property and searches by it, down the tree in
// FindControl and up through the parents in ControlAt.
void SetCtrlId(QWidget *widget, int id) {
  if (widget) widget->setProperty(kCtrlIdProperty, id);
}

std::optional<int> GetCtrlId(const QObject *object) {
  if (!object) return std::nullopt;
  const QVariant v = object->property(kCtrlIdProperty);
  bool ok = false;
  const int id = v.toInt(&ok);
  if (!v.isValid() || !ok) return std::nullopt;
  // Ids are 16-bit: 65535 and -1 both mean "no id of its own".
  return (id & 0xFFFF) == 0xFFFF ? -1 : id;
}

QWidget *FindControl(const QWidget *root, int id) {
  if (!root) return nullptr;
  const QList<QWidget *> all = root->findChildren<QWidget *>();
  for (QWidget *w : all) {
    // An empty optional equals no number, so widgets without the property never match, even for
    // -1.
    if (GetCtrlId(w) == id) return w;
  }
  return nullptr;
}

QWidget *ControlAt(QWidget *widget, const QWidget *root) {
  for (QWidget *w = widget; w; w = w->parentWidget()) {
    // Presence counts, not value: -1 also ends the climb.
    if (GetCtrlId(w)) return w;
    if (w == root) break;
  }
  return nullptr;
}
