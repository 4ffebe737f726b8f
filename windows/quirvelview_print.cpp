// The thumbnail view's printing commands: Print in the program's print mode, Print album, the print
// preview and the poster of the current picture. One program-wide mode decides what the next job
// prints: album pages, or the poster chosen in the picture print setup. Nothing prints while a
// show runs.
#include <QtCore/QPointer>
#include <QtPrintSupport/QPrinter>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "windows/printing/albumpages.h"
#include "windows/printing/posterpages.h"
#include "windows/printing/postersetupdlg.h"
#include "windows/printing/printjob.h"
#include "windows/printing/printpreviewdlg.h"
#include "windows/quirvelview.h"

void CQuirvelView::MapPrintCommands() {
  using namespace ids;
  auto noShow = [this](CmdUI &ui) { ui.Enable(NoShowRunning() && m_pAlbum); };
  m_commands.On(ID_FILE_PRINT, [this] { OnFilePrint(); }, noShow);
  m_commands.On(ID_PRINT_ALBUM, [this] { OnPrintAlbum(); }, noShow);
  m_commands.On(ID_FILE_PRINT_PREVIEW, [this] { OnPrintPreview(); }, noShow);
  m_commands.On(ID_PRINT_POSTER, [this] { OnPrintPoster(); },
                [this](CmdUI &ui) { ui.Enable(NoShowRunning() && GetPictureAt(m_nCurrent) != nullptr); });
}

std::unique_ptr<PrintPages> CQuirvelView::MakePrintPages() {
  if (theApp.printing().bPrintAlbum) return std::make_unique<CAlbumPrintPages>(*this);
  MyPicture *picture = GetPictureAt(m_nCurrent);
  // No picture to make a poster of: the next job prints album pages again.
  if (!picture) theApp.printing().bPrintAlbum = true;
  return std::make_unique<CPosterPrintPages>(picture);
}

bool CQuirvelView::RunPrint(bool direct, int first, int last) {
  if (!m_pAlbum) return false;
  const bool poster = !theApp.printing().bPrintAlbum;
  std::unique_ptr<PrintPages> pages = MakePrintPages();
  QPointer<CQuirvelView> self(this);
  // The screen is not drawn while the job is prepared and printed.
  m_bNoDraw = true;
  PrintRange range;
  range.direct = direct;
  range.first = first;
  range.last = last;
  const PrintResult result = RunPrintJob(this, *pages, m_pAlbum->GetTitle(), range);
  if (!self) return result == PrintResult::Printed;
  m_bNoDraw = false;
  Invalidate();
  if (result == PrintResult::NothingToPrint && poster && !direct)
    MessageService::show(theApp.LoadString(ids::IDS_POSTER_NOTHING_FITS), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, this);
  return result == PrintResult::Printed;
}

void CQuirvelView::OnFilePrint() {
  if (!NoShowRunning()) return;
  RunPrint(false, 1, 0);
  theApp.printing().bPrintAlbum = true;
}

void CQuirvelView::OnPrintAlbum() {
  if (!NoShowRunning()) return;
  theApp.printing().bPrintAlbum = true;
  RunPrint(false, 1, 0);
}

bool CQuirvelView::PrintAlbumPages(int first, int last) {
  if (!NoShowRunning()) return false;
  theApp.printing().bPrintAlbum = true;
  return RunPrint(true, first, last);
}

void CQuirvelView::ShowPreview() {
  if (!m_pAlbum) return;
  std::unique_ptr<PrintPages> pages = MakePrintPages();
  QPointer<CQuirvelView> self(this);
  // The preview's Print button prints through the Print command, in the mode previewed.
  ShowPrintPreview(this, m_pAlbum->GetTitle(), *pages, ApplicationPrinter(), [self] {
    if (self) self->OnCommand(ids::ID_FILE_PRINT);
  });
  if (self) Invalidate();
}

void CQuirvelView::OnPrintPreview() {
  if (!NoShowRunning()) return;
  ShowPreview();
}

void CQuirvelView::OnPrintPoster() {
  if (!NoShowRunning()) return;
  MyPicture *picture = GetPictureAt(m_nCurrent);
  if (!picture) return;
  if (!picture->loadBits(false, true, false) || !picture->hDIB) {
    MessageService::show(
        theApp.LoadString(ids::IDS_CANNOT_LOAD_FILE).arg(picture->getFilePath(), theApp.messages().strLastError),
        theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  theApp.printing().bPrintAlbum = false;
  QPointer<CQuirvelView> self(this);
  int result = ids::kPosterResultCancel;
  {
    CPosterPrintSetupDlg dialog(this, picture);
    dialog.DoModal();
    result = dialog.Result();
  }
  if (result == ids::kPosterResultPreview) {
    // The mode stays poster after the preview, until one of the resets (Print, Print album,
    // a save) makes it album pages again.
    if (self && NoShowRunning()) self->ShowPreview();
    return;
  }
  if (result == ids::kPosterResultPrint && self && NoShowRunning()) self->RunPrint(false, 1, 0);
  theApp.printing().bPrintAlbum = true;
}
