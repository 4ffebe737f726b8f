// Reaching the controls of a sheet's pages by their control ids, as the sheet tests drive them.
#pragma once

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include "windows/ctrlid.h"

namespace sheet_controls {

// The control with that id, of that kind; a failure when there is none.
template <typename W>
W *Find(QWidget *page, int id) {
  auto *w = qobject_cast<W *>(FindControl(page, id));
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

// Replaces an edit's text as typing would.
inline void Type(QWidget *page, int id, const QString &text) {
  QWidget *w = FindControl(page, id);
  if (auto *edit = qobject_cast<QLineEdit *>(w)) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
    plain->setPlainText(text);
  } else {
    ADD_FAILURE() << "no edit " << id;
  }
}

}  // namespace sheet_controls
