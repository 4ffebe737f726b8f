// The view of an album window whose kind of view is not part of this program: it names the kind
// of window and its album's title. The thumbnail view and the list window register their own
// views (SetChildViewFactory); until they are there, album windows show this one.
#pragma once

#include <QtWidgets/QLabel>

#include "core/docview.h"

class PlainChildView : public QLabel, public CView {
  Q_OBJECT
 public:
  PlainChildView(bool listWindow, CDocument &document);
  void OnUpdate(CView *sender, std::intptr_t hint, void *hintObject) override;
  QWidget *GetWidget() override { return this; }

 private:
  void refresh();
  QString m_kind;
};
