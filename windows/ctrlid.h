// Control ids of widgets. Dialog texts, help and notifications find a control by a number that the
// language file, the help pages and the callers share; a widget carries it as the dynamic property
// "ctrlId". A control without an id of its own carries -1 (65535 is read as -1).
#pragma once

#include <optional>

class QObject;
class QWidget;

inline constexpr const char *kCtrlIdProperty = "ctrlId";

void SetCtrlId(QWidget *widget, int id);
// The widget with its control id set, for building dialogs in one line.
template <typename W>
W *WithCtrlId(W *widget, int id) {
  SetCtrlId(widget, id);
  return widget;
}
// The widget's control id as a signed 16-bit value, or none when it has no id property.
std::optional<int> GetCtrlId(const QObject *object);
// The first widget below root (depth first, in child order) with that control id, or null.
QWidget *FindControl(const QWidget *root, int id);
// The widget itself or its nearest ancestor up to (and not beyond) root that has a control id.
QWidget *ControlAt(QWidget *widget, const QWidget *root);
