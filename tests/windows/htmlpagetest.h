// Helpers of the tests that show pages on the browser engine: a value of the page read through its
// own script, and a click where an element of the page lies, as a user clicks.
#pragma once

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <memory>
#include <optional>

#include "windows/htmlview/htmlview.h"

namespace html_test {

// The value of a script expression, through JSON; empty when the page did not answer in time.
inline QJsonObject Evaluate(CHtmlView *view, const QString &expression) {
  auto value = std::make_shared<std::optional<QVariant>>();
  view->RunScript(QStringLiteral("JSON.stringify(%1)").arg(expression), [value](const QVariant &v) { *value = v; });
  if (!QTest::qWaitFor([&] { return value->has_value(); }, 15000)) return QJsonObject();
  return value->has_value() ? QJsonDocument::fromJson((*value)->toString().toUtf8()).object() : QJsonObject();
}

// A left click in the middle of the element with this id (near its left end for a wide one).
inline bool ClickElement(CHtmlView *view, const QString &id) {
  const QJsonObject at = Evaluate(view, QStringLiteral(
      "(function () { var r = document.getElementById('%1').getBoundingClientRect();"
      " return {x: Math.round(r.left + Math.min(r.width / 2, 20)), y: Math.round(r.top + r.height / 2)}; })()").arg(id));
  if (at.isEmpty() || !view->PageWidget()) return false;
  QWidget *page = view->PageWidget()->focusProxy() ? view->PageWidget()->focusProxy() : view->PageWidget();
  QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier,
                    QPoint(at.value(QStringLiteral("x")).toInt(), at.value(QStringLiteral("y")).toInt()));
  return true;
}

}  // namespace html_test
