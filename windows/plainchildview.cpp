// Plain album windows.
#include "windows/plainchildview.h"

PlainChildView::PlainChildView(bool listWindow, CDocument &document)
    : m_kind(listWindow ? tr("Album list") : tr("Album")) {
  setAlignment(Qt::AlignCenter);
  // The title is the album file's name: shown as it stands.
  setTextFormat(Qt::PlainText);
  document.AddView(this);
  connect(&document, &CDocument::titleChanged, this, [this] { refresh(); });
  refresh();
}

void PlainChildView::OnUpdate(CView *, std::intptr_t, void *) { refresh(); }

void PlainChildView::refresh() {
  setText(m_kind + QStringLiteral("\n") + (GetDocument() ? GetDocument()->GetTitle() : QString()));
}
