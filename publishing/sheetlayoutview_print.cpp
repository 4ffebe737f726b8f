// The sheet-layout window's printing: Print album (the print dialog, then the pages), Print without
// the dialog, and the print preview, all through the layout on the session's printer.
#include <QtCore/QPointer>
#include <QtPrintSupport/QPrinter>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/messageservice.h"
#include "publishing/sheetlayoutdraw.h"
#include "publishing/sheetlayoutpages.h"
#include "publishing/sheetlayoutview.h"
#include "resources/ids.h"
#include "windows/printing/printerpageinfo.h"
#include "windows/printing/printjob.h"
#include "windows/printing/printpreviewdlg.h"

namespace {

// The printer's paper and the sheet may differ by half a millimetre.
constexpr int kPaperTolerance = 5;

}  // namespace

void CSheetLayoutView::OnPrintAlbum() {
  PrintLayout(false);
  m_nDisplayMode = SheetDisplay::Editing;
  viewport()->update();
}

bool CSheetLayoutView::PrintLayout(bool direct) {
  CQuirvelDoc *album = GetAlbum();
  if (!album || !HasAlbumAndNoShow()) return false;
  m_nDisplayMode = SheetDisplay::Printing;
  SIZE paper;
  RECT margins;
  if (GetPrinterPageInfo(paper, margins) &&
      (std::abs(std::int64_t(paper.cx) - m_layout.nWidth) > kPaperTolerance ||
       std::abs(std::int64_t(paper.cy) - m_layout.nHeight) > kPaperTolerance)) {
    const int answer = MessageService::show(theApp.LoadString(ids::IDS_SHEET_PAPER_MISMATCH),
                                            theApp.LoadString(ids::IDS_CAPTION_CAUTION),
                                            mb::MB_OKCANCEL | mb::MB_ICONWARNING, this);
    if (answer != mb::IDOK) {
      m_nDisplayMode = SheetDisplay::Editing;
      return false;
    }
  }
  SheetJobOptions options;
  options.printing = true;
  options.usePreprocessor = m_bUsePreprocessor;
  CSheetLayoutPrintPages pages(m_layout, album, options);
  if (pages.Pages() == 0) {
    // Picture areas without a picture to put in them: say so rather than print nothing.
    MessageService::show(theApp.LoadString(ids::IDS_SHEET_NO_PICTURES), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONINFORMATION, this);
    m_nDisplayMode = SheetDisplay::Editing;
    return false;
  }
  QPointer<CSheetLayoutView> self(this);
  PrintRange range;
  range.direct = direct;
  const PrintResult result = RunPrintJob(this, pages, album->GetTitle(), range);
  if (self) {
    m_nDisplayMode = SheetDisplay::Editing;
    viewport()->update();
  }
  return result == PrintResult::Printed;
}

void CSheetLayoutView::OnPrintPreview() {
  CQuirvelDoc *album = GetAlbum();
  if (!album || !HasAlbumAndNoShow()) return;
  m_nDisplayMode = SheetDisplay::Preview;
  SheetJobOptions options;
  options.qualityPreview = m_bQualityPreview;
  options.usePreprocessor = m_bUsePreprocessor;
  CSheetLayoutPrintPages pages(m_layout, album, options);
  QPointer<CSheetLayoutView> self(this);
  // The preview's Print button prints through the print command once the preview is gone.
  ShowPrintPreview(this, album->GetTitle(), pages, ApplicationPrinter(), [self] {
    if (self) self->OnCommand(ids::ID_FILE_PRINT);
  });
  if (self) {
    m_nDisplayMode = SheetDisplay::Editing;
    viewport()->update();
  }
}
