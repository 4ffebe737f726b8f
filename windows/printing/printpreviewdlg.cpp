// The print preview window: a bar of buttons above the preview widget, which shows the sheets the
// document drew on the printer, one or two side by side.
#include "windows/printing/printpreviewdlg.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "core/app.h"
#include "resources/ids.h"

namespace {

// Zoom steps as multiples of the scale at which whole pages fill the window.
constexpr double kZoomSteps[] = {1.0, 1.5, 2.0, 3.0, 4.0};
// The zoom level kept by the dialog is an index into these steps, so it runs from 0 to 4. Level 0
// is shown in the widget's own fit mode, so its factor 1.0 is never multiplied in.
constexpr int kZoomLevels = int(std::size(kZoomSteps));
const QString kPlacement = QStringLiteral("PrintPreview");

}  // namespace

// The document and the printer are held by reference and must outlive the dialog. Pages are not
// counted or drawn here but in OnInitDialog, so until then the page count is 0.
CPrintPreviewDlg::CPrintPreviewDlg(QWidget *parent, const QString &title, PrintPages &pages, QPrinter &printer)
    : CMyDialog(ids::IDD_PRINT_PREVIEW, parent), m_pages(pages), m_printer(printer), m_strTitle(title) {
  setObjectName(QStringLiteral("printPreview"));
  setWindowTitle(theApp.LoadString(ids::IDS_PREVIEW_CAPTION).arg(title));
  setSizeGripEnabled(true);
  auto button = [this](int textId, const char *name) {
    auto *b = new QPushButton(theApp.LoadString(textId), this);
    b->setObjectName(QLatin1String(name));
    // In a dialog a push button is an auto-default one unless told otherwise, and Enter would then
    // press it.
    b->setAutoDefault(false);
    return b;
  };
  m_print = button(ids::IDS_PREVIEW_PRINT, "print");
  m_next = button(ids::IDS_PREVIEW_NEXT, "next");
  m_prev = button(ids::IDS_PREVIEW_PREV, "previous");
  m_twoPages = button(ids::IDS_PREVIEW_TWO_PAGES, "twoPages");
  m_zoomIn = button(ids::IDS_PREVIEW_ZOOM_IN, "zoomIn");
  m_zoomOut = button(ids::IDS_PREVIEW_ZOOM_OUT, "zoomOut");
  m_close = button(ids::IDS_PREVIEW_CLOSE, "close");
  m_pageText = new QLabel(this);
  m_pageText->setObjectName(QStringLiteral("pageText"));

  auto *bar = new QHBoxLayout;
  for (QWidget *w : {m_print, m_next, m_prev, m_twoPages, m_zoomIn, m_zoomOut, m_close}) bar->addWidget(w);
  bar->addSpacing(12);
  bar->addWidget(m_pageText, 1);

  m_preview = new QPrintPreviewWidget(&m_printer, this);
  m_preview->setObjectName(QStringLiteral("pages"));
  m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
  m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
  // The widget asks for the sheets through this signal, so it has to be connected before
  // OnInitDialog calls updatePreview.
  connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &CPrintPreviewDlg::PaintAll);
  // Scrolling the preview moves the current page too.
  connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] {
    // Only the buttons and the text follow: moving the view again from here would scroll it on
    // and on.
    const int shown = std::max(0, m_preview->currentPage() - 1);
    // The dialog's own moves are ignored, and so is scrolling in two-page view, where the current
    // page must stay the first of its spread.
    if (m_bApplying || m_nPages <= 0 || m_bTwoPages || shown == m_nPage) return;
    m_nPage = std::min(shown, m_nPages - 1);
    UpdateButtons();
  });

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(m_preview, 1);
  resize(900, 700);

  connect(m_print, &QPushButton::clicked, this, &CPrintPreviewDlg::Print);
  connect(m_next, &QPushButton::clicked, this, &CPrintPreviewDlg::NextPage);
  connect(m_prev, &QPushButton::clicked, this, &CPrintPreviewDlg::PrevPage);
  connect(m_twoPages, &QPushButton::clicked, this, [this] { SetTwoPages(!m_bTwoPages); });
  connect(m_zoomIn, &QPushButton::clicked, this, &CPrintPreviewDlg::ZoomIn);
  connect(m_zoomOut, &QPushButton::clicked, this, &CPrintPreviewDlg::ZoomOut);
  connect(m_close, &QPushButton::clicked, this, &CPrintPreviewDlg::reject);
}

// Saved on destruction, so the placement is kept whichever button ended the preview.
CPrintPreviewDlg::~CPrintPreviewDlg() { SavePlacement(kPlacement); }

bool CPrintPreviewDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  RestorePlacement(kPlacement);
  // Counted before updatePreview, because PaintAll draws exactly this many pages. A negative count
  // becomes 0, which leaves paging, zooming and printing disabled.
  m_nPages = std::max(0, m_pages.PageCount(m_printer));
  m_nPage = 0;
  // The sheets are drawn now, once; the widget keeps them for paging and zooming.
  m_preview->updatePreview();
  UpdateControls();
  return true;
}

void CPrintPreviewDlg::PaintAll(QPrinter *printer) {
  QPainter painter(printer);
  for (int page = 0; page < m_nPages; ++page) {
    if (page > 0) printer->newPage();
    // Whatever transform, clip or pen one page sets is undone before the next one is drawn.
    painter.save();
    m_pages.PaintPage(painter, *printer, page);
    painter.restore();
  }
}

namespace {

// Two pages side by side are shown as a book's spreads: the first page alone, then pages 2 and 3,
// 4 and 5, ... (counted from 0 here: 0, then 1-2, 3-4, ...).
int SpreadStart(int page) { return page <= 0 ? 0 : page - (page + 1) % 2; }
// The result may lie past the last page, so callers compare it with the page count. With two
// pages, 0 gives 1, and both 1 and 2 give 3.
int NextShown(int page, bool two) { return two ? (page == 0 ? 1 : SpreadStart(page) + 2) : page + 1; }
// With two pages, 3 gives 1, and 1 gives -1, which is raised to 0, the first page alone.
int PreviousShown(int page, bool two) { return two ? std::max(0, SpreadStart(page) - 2) : std::max(0, page - 1); }
// The last page on view, cut off at the end of the document: with 4 pages the spread starting at 3
// would end at 4 and is limited to 3, so the text names a single page.
int LastShown(int page, bool two, int pages) {
  return std::min(pages - 1, two && page > 0 ? SpreadStart(page) + 1 : page);
}

}  // namespace

void CPrintPreviewDlg::NextPage() {
  const int next = NextShown(m_nPage, m_bTwoPages);
  if (next < m_nPages) m_nPage = next;
  UpdateControls();
}

void CPrintPreviewDlg::PrevPage() {
  m_nPage = PreviousShown(m_nPage, m_bTwoPages);
  UpdateControls();
}

void CPrintPreviewDlg::SetTwoPages(bool two) {
  m_bTwoPages = two;
  // Page 4 moves back to 3, the start of its spread. Returning to one page stays on that start.
  if (two) m_nPage = SpreadStart(m_nPage);
  m_preview->setViewMode(two ? QPrintPreviewWidget::FacingPagesView : QPrintPreviewWidget::SinglePageView);
  // Whole pages fit at another scale in the other view, so a fit factor measured before no longer
  // applies.
  m_nZoom = 0;
  UpdateControls();
}

void CPrintPreviewDlg::ZoomIn() {
  // Measured only when leaving level 0, as later the widget's factor already includes a step. With
  // a fit of 0.4 the levels give 0.6, 0.8, 1.2 and 1.6.
  if (m_nZoom == 0) m_fitFactor = m_preview->zoomFactor();
  m_nZoom = std::min(kZoomLevels - 1, m_nZoom + 1);
  UpdateControls();
}

void CPrintPreviewDlg::ZoomOut() {
  m_nZoom = std::max(0, m_nZoom - 1);
  UpdateControls();
}

// Only notes the choice and closes the dialog; ShowPrintPreview runs the print command afterwards.
void CPrintPreviewDlg::Print() {
  if (m_nPages <= 0) return;
  m_bPrint = true;
  done(QDialog::Accepted);
}

void CPrintPreviewDlg::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_PageDown: NextPage(); return;
    case Qt::Key_PageUp: PrevPage(); return;
    case Qt::Key_Plus: ZoomIn(); return;
    case Qt::Key_Minus: ZoomOut(); return;
    default: CMyDialog::keyPressEvent(event);
  }
}

void CPrintPreviewDlg::UpdateControls() {
  UpdateButtons();
  if (m_nPages <= 0) return;
  // Changing zoom or page can make the widget report a change. The flag keeps that handler from
  // overwriting the current page with a position passed through on the way.
  m_bApplying = true;
  if (m_nZoom == 0) {
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
  } else {
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(m_fitFactor * kZoomSteps[m_nZoom]);
  }
  // The widget counts pages from 1, the dialog from 0.
  m_preview->setCurrentPage(m_nPage + 1);
  m_bApplying = false;
}

void CPrintPreviewDlg::UpdateButtons() {
  const bool any = m_nPages > 0;
  m_print->setEnabled(any);
  // Tests the same target NextPage would take: in two-page view at page 1, a document of 3 pages
  // has no next spread, one of 4 does.
  m_next->setEnabled(any && NextShown(m_nPage, m_bTwoPages) < m_nPages);
  m_prev->setEnabled(any && m_nPage > 0);
  m_twoPages->setEnabled(any);
  m_twoPages->setText(theApp.LoadString(m_bTwoPages ? ids::IDS_PREVIEW_ONE_PAGE : ids::IDS_PREVIEW_TWO_PAGES));
  m_zoomIn->setEnabled(any && m_nZoom < kZoomLevels - 1);
  m_zoomOut->setEnabled(any && m_nZoom > 0);
  m_preview->setVisible(any);
  if (!any)
    m_pageText->setText(theApp.LoadString(ids::IDS_PREVIEW_NO_PAGES));
  else if (const int last = LastShown(m_nPage, m_bTwoPages, m_nPages); last > m_nPage)
    m_pageText->setText(theApp.LoadString(ids::IDS_PREVIEW_PAGES).arg(m_nPage + 1).arg(last + 1).arg(m_nPages));
  else
    m_pageText->setText(theApp.LoadString(ids::IDS_PREVIEW_PAGE).arg(m_nPage + 1).arg(m_nPages));
}

// True means only that Print was pressed, even if no command was given; it does not tell whether
// anything was printed.
bool ShowPrintPreview(QWidget *parent, const QString &title, PrintPages &pages, QPrinter &printer,
                      const std::function<void()> &printCommand) {
  bool print = false;
  {
    CPrintPreviewDlg dialog(parent, title, pages, printer);
    dialog.DoModal();
    print = dialog.PrintChosen();
  }
  // The preview is gone before printing starts, as the print dialog may follow.
  if (print && printCommand) printCommand();
  return print;
}
