// The album windows until the thumbnail view, the list window and the sheet-layout view exist: a
// child window of the main frame that shows which kind of window it is and its document's title.
// Closing the last window of a document asks to save it and closes it.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiSubWindow>

#include "core/docview.h"

class PlainChildView : public QLabel, public CView {
  Q_OBJECT
 public:
  PlainChildView(const QString &kind, CDocument &document);
  void OnUpdate(CView *sender, std::intptr_t hint, void *hintObject) override;
  QWidget *GetWidget() override { return this; }
  void OnDocumentClosing() override;

 private:
  void refresh();
  QString m_kind;
};

// The frame around one view: asks the document before the last of its windows closes.
class PlainChildFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  explicit PlainChildFrame(PlainChildView *view);
  PlainChildView *View() const { return m_view; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  PlainChildView *m_view;
};
