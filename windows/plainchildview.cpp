// Plain album windows.
#include "windows/plainchildview.h"

#include <QtGui/QCloseEvent>

PlainChildView::PlainChildView(const QString &kind, CDocument &document) : m_kind(kind) {
  setAlignment(Qt::AlignCenter);
  document.AddView(this);
  connect(&document, &CDocument::titleChanged, this, [this] { refresh(); });
  connect(&document, &CDocument::modifiedChanged, this, [this] { refresh(); });
  refresh();
}

void PlainChildView::OnUpdate(CView *, std::intptr_t, void *) { refresh(); }

void PlainChildView::refresh() {
  const QString title = GetDocument() ? GetDocument()->GetTitle() : QString();
  setText(m_kind + QStringLiteral("\n") + title);
  if (QWidget *frame = parentWidget()) {
    while (frame && !qobject_cast<QMdiSubWindow *>(frame)) frame = frame->parentWidget();
    if (frame) frame->setWindowTitle(title + (GetDocument() && GetDocument()->IsModified() ? QStringLiteral(" *") : QString()));
  }
}

void PlainChildView::OnDocumentClosing() {
  // The document goes: its windows go with it, without asking again.
  QWidget *frame = parentWidget();
  while (frame && !qobject_cast<QMdiSubWindow *>(frame)) frame = frame->parentWidget();
  if (frame) frame->deleteLater();
}

PlainChildFrame::PlainChildFrame(PlainChildView *view) : m_view(view) {
  setWidget(view);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(view->GetDocument() ? view->GetDocument()->GetTitle() : QString());
}

void PlainChildFrame::closeEvent(QCloseEvent *event) {
  CDocument *doc = m_view->GetDocument();
  if (doc && doc->GetViews().size() == 1) {
    if (!doc->CanCloseFrame()) {
      event->ignore();
      return;
    }
    doc->OnCloseDocument();
  }
  QMdiSubWindow::closeEvent(event);
}
