// The sheet-layout window: its life cycle, its commands, the editing display, the layout's files
// and the one-area clipboard form.
#include "publishing/sheetlayoutview.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QScrollBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/xmldocument.h"
#include "platform/messageservice.h"
#include "imaging/dibrender.h"
#include "publishing/sheetlayoutdraw.h"
#include "resources/ids.h"
#include "slideshow/trackrect.h"
#include "windows/childframe.h"
#include "windows/printing/printerpageinfo.h"
#include "windows/widgethelpers.h"

namespace {

// Only the low byte of the slideshow mode counts as a running show; bits above it are masked off,
// so a value such as 0x100 still reads as no show.
bool NoShowRunning() { return (theApp.slideshow().nSlideshowMode & 0xFF) == 0; }

// May be null, so both helpers below test it before use.
RecentFileList *RecentLayouts() { return theApp.recent().pLayoutMRU.get(); }

// An index outside the list gives an empty string. The menu entries use that to grey themselves,
// and OnRecentLayout uses it to do nothing.
QString RecentLayout(int index) {
  const RecentFileList *list = RecentLayouts();
  return list && index >= 0 && index < list->Files().size() ? list->Files()[index] : QString();
}

void AddToRecentLayouts(const QString &path) {
  if (RecentFileList *list = RecentLayouts()) {
    list->Add(path);
    list->WriteList();
  }
}

}  // namespace

// The commands are mapped and the sheet gets its paper, margins and text defaults here. What
// depends on the window's size and its frame waits for OnInitialUpdate, because neither need be
// ready during construction.
CSheetLayoutView::CSheetLayoutView(CDocument &document, QWidget *parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("SheetLayoutView"));
  document.AddView(this);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Moves without a button pressed give the tracker's handles their cursors.
  viewport()->setMouseTracking(true);
  // paintEvent fills the whole viewport itself, so a background filled beforehand would only be
  // painted over.
  viewport()->setAutoFillBackground(false);
  MapCommands();
  // The sheet is the printer's paper with its unprintable margins; without a printer the sheet
  // keeps its size and gets margins of its own.
  SIZE paper{m_layout.nWidth, m_layout.nHeight};
  // The paper size goes in holding the layout's own size and may come back changed, so it has to
  // be copied back afterwards. The margins are written straight into the layout.
  GetPrinterPageInfo(paper, m_layout.rcMargins);
  m_layout.nWidth = paper.cx;
  m_layout.nHeight = paper.cy;
  m_layout.SetTextDefaults();
  // A window that is never shown still gets its title, from the event loop.
  QTimer::singleShot(0, this, [this] { OnInitialUpdate(); });
}

// Defined here and not in the header, where CTrackRect is only declared: the unique_ptr holding
// the tracker needs the complete type to delete it.
CSheetLayoutView::~CSheetLayoutView() = default;

// The factory gives null for a document that is not an album, so such a document gets no
// sheet-layout view.
void CSheetLayoutView::Install() {
  SetChildViewFactory(kSheetLayoutWindow, [](CDocument &document) -> CView * {
    return document.AsAlbum() ? new CSheetLayoutView(document) : nullptr;
  });
}

// Null without a document, or with one that is not an album; callers have to test it.
CQuirvelDoc *CSheetLayoutView::GetAlbum() const { return GetDocument() ? GetDocument()->AsAlbum() : nullptr; }

// Sender and hint are ignored: whatever changed in the album, the whole viewport is painted again.
void CSheetLayoutView::OnUpdate(CView *, std::intptr_t, void *) { viewport()->update(); }

void CSheetLayoutView::OnDocumentClosing() { RemoveTracker(); }

// Answering No lets the window close. A cancelled or failed save also comes back from SaveModified
// as IDCANCEL and so keeps the window open.
bool CSheetLayoutView::SaveModifiedView() { return SaveModified() != mb::IDCANCEL; }

bool CSheetLayoutView::HasAlbumAndNoShow() const { return GetAlbum() && NoShowRunning(); }

// Pairs each command with its handler and with the callback that greys or checks it. OnCommand
// dispatches through this map. The handlers still test their own conditions, since some are also
// called directly, as OnAreaProperties is by a double click.
void CSheetLayoutView::MapCommands() {
  using namespace ids;
  auto always = [](CmdUI &ui) { ui.Enable(true); };
  auto selected = [this](CmdUI &ui) { ui.Enable(m_pSelected != nullptr); };
  auto printable = [this](CmdUI &ui) { ui.Enable(HasAlbumAndNoShow()); };
  m_commands.On(ID_LOAD_LAYOUT, [this] { OnLoadLayout(); }, always);
  m_commands.On(ID_SAVE_LAYOUT, [this] { SaveLayout(false); }, always);
  m_commands.On(ID_SAVE_LAYOUT_AS, [this] { SaveLayout(true); }, always);
  // The distance from the first ID is the index in the recent list: ID_RECENT_LAYOUTS + 2 stands
  // for the third file.
  m_commands.OnRange(
      ID_RECENT_LAYOUTS, ID_RECENT_LAYOUTS_LAST, [this](int id) { OnRecentLayout(id); },
      [](CmdUI &ui) { ui.Enable(!RecentLayout(ui.id - ID_RECENT_LAYOUTS).isEmpty()); });
  m_commands.On(ID_LAYOUT_PROPERTIES, [this] { OnEditLayout(); }, always);
  m_commands.On(ID_TEXT_AREA, [this] { OnNewArea(SheetAreaType::Text); }, always);
  m_commands.On(ID_PICTURE_AREA, [this] { OnNewArea(SheetAreaType::Picture); }, always);
  m_commands.On(ID_SHAPE_AREA, [this] { OnNewArea(SheetAreaType::Shape); }, always);
  m_commands.On(ID_DELETE_AREA, [this] { OnDeleteArea(); }, selected);
  m_commands.On(ID_AREA_PROPERTIES, [this] { OnAreaProperties(); }, selected);
  m_commands.On(ID_MOVE_UP, [this] { OnMoveAreaUp(); }, selected);
  m_commands.On(ID_MOVE_DOWN, [this] { OnMoveAreaDown(); }, selected);
  m_commands.On(ID_ZOOM, [this] { OnZoomIn(); }, always);
  // The same limit as the guard in OnZoomOut: factor 1 is the sheet fitted into the window.
  m_commands.On(ID_UNZOOM, [this] { OnZoomOut(); }, [this](CmdUI &ui) { ui.Enable(m_nZoom > 1); });
  // This switch and the next are settings of the window, not of the layout: flipping them neither
  // marks the layout modified nor repaints.
  m_commands.On(
      ID_QUALITY_PREVIEW, [this] { m_bQualityPreview = !m_bQualityPreview; },
      [this](CmdUI &ui) {
        ui.Enable(true);
        ui.SetCheck(m_bQualityPreview);
      });
  m_commands.On(
      ID_USE_PREPROCESSOR, [this] { m_bUsePreprocessor = !m_bUsePreprocessor; },
      [this](CmdUI &ui) {
        ui.Enable(true);
        ui.SetCheck(m_bUsePreprocessor);
      });
  m_commands.On(ID_PRINT_ALBUM, [this] { OnPrintAlbum(); }, printable);
  m_commands.On(ID_FILE_PRINT, [this] { PrintLayout(false); }, printable);
  m_commands.On(ID_FILE_PRINT_DIRECT, [this] { PrintLayout(true); }, printable);
  m_commands.On(ID_FILE_PRINT_PREVIEW, [this] { OnPrintPreview(); }, printable);
}

// --- life cycle ---

void CSheetLayoutView::OnInitialUpdate() {
  // Reached both from showEvent and from the timer set in the constructor; whichever comes first
  // does the work and the other finds the flag set.
  if (m_bInitialized) return;
  m_bInitialized = true;
  UpdateFrameTitle();
  RecalcPage();
  UpdateScrollSizes();
}

void CSheetLayoutView::showEvent(QShowEvent *event) {
  QAbstractScrollArea::showEvent(event);
  OnInitialUpdate();
}

void CSheetLayoutView::focusInEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusInEvent(event);
  // The album's picture status is not this window's: the status text is left empty.
  if (g_pMainFrame) g_pMainFrame->SetStatusInfoText(QString());
}

// The name starts after the later of the last slash and the last backslash. For "C:\a/b.slt" these
// are at 4 and 2, so the name is taken from 5: "b.slt". With neither, both searches give -1 and
// the whole string is used.
void CSheetLayoutView::UpdateFrameTitle() {
  CChildFrame *frame = CChildFrame::FrameOf(this);
  if (!frame) return;
  QString name = m_strPath.mid(std::max(m_strPath.lastIndexOf(QLatin1Char('/')), m_strPath.lastIndexOf(QLatin1Char('\\'))) + 1);
  if (m_strPath.isEmpty()) name = QStringLiteral("-");
  frame->SetTitleFormat(ids::IDS_SHEET_LAYOUT_TITLE, name);
  frame->OnUpdateFrameTitle();
}

// For changes that listeners must hear of as well; a plain viewport update only repaints. The
// update is queued, so several in one handler end in one paint.
void CSheetLayoutView::Redraw() {
  viewport()->update();
  emit layoutChanged();
}

// --- geometry and painting ---

QPoint CSheetLayoutView::ScrollOffset() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Built anew at each call from the current scroll position and sheet size, but from the page
// rectangle of the last RecalcPage. After a change of zoom, window or sheet size, RecalcPage has
// to run before any conversion.
SheetMapping CSheetLayoutView::WindowMapping() const {
  SheetMapping mapping;
  mapping.page = m_rcPage;
  mapping.offset = ScrollOffset();
  mapping.width = m_layout.nWidth;
  mapping.height = m_layout.nHeight;
  return mapping;
}

QRect CSheetLayoutView::SheetToWindow(const RECT &rect) const { return WindowMapping().ToDevice(rect); }

POINT CSheetLayoutView::WindowToSheet(QPoint window) const { return WindowMapping().ToSheet(window); }

void CSheetLayoutView::RecalcPage() {
  m_rcPage = EditingPageRect(viewport()->size(), m_nZoom, m_layout.nWidth, m_layout.nHeight);
}

void CSheetLayoutView::UpdateScrollSizes() {
  // Zoomed in, the page with a border of 12 pixels round it scrolls; fitted, nothing does.
  const bool zoomed = m_nZoom > 1;
  // The policies are set before the viewport is measured, because scroll bars that appear take
  // their room from it.
  setHorizontalScrollBarPolicy(zoomed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(zoomed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  RecalcPage();
  const QSize client = viewport()->size();
  // The 24 is the 12-pixel border on both sides. A page 1000 pixels wide in a viewport of 600
  // gives a width of 1024 and a scroll range of 0 to 424. Fitted, the width equals the viewport's
  // and the range is 0 to 0, which also brings an old scroll position back to 0.
  const int width = zoomed ? int(m_rcPage.right - m_rcPage.left) + 24 : client.width();
  const int height = zoomed ? int(m_rcPage.bottom - m_rcPage.top) + 24 : client.height();
  horizontalScrollBar()->setRange(0, std::max(0, width - client.width()));
  verticalScrollBar()->setRange(0, std::max(0, height - client.height()));
  horizontalScrollBar()->setPageStep(client.width());
  verticalScrollBar()->setPageStep(client.height());
  // A twentieth of the window, but at least 1: below 20 pixels the division gives 0 and the arrows
  // would not move anything.
  horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 20));
  verticalScrollBar()->setSingleStep(std::max(1, client.height() / 20));
}

// The tracker's rectangle belongs to the old mapping, so it is dropped, not converted, and the
// selection goes with it. Scroll bars appearing or vanishing on a zoom resize the viewport and can
// lead here too.
void CSheetLayoutView::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollSizes();
  RemoveTracker();
  ClearSelection();
}

void CSheetLayoutView::scrollContentsBy(int dx, int dy) {
  // The tracker lies in window coordinates: it moves with the contents.
  if (m_tracker) m_tracker->rcTrack.translate(dx, dy);
  viewport()->update();
}

void CSheetLayoutView::paintEvent(QPaintEvent *) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  // The sheet's size may have changed since the last paint, so the page is worked out first; the
  // mapping below copies it.
  RecalcPage();
  const SheetMapping mapping = WindowMapping();
  // Without a usable mapping only the window background is painted.
  if (!mapping.IsValid()) return;
  const QPoint scroll = ScrollOffset();
  // A RECT's right and bottom lie just outside it, while a QRect made from two points includes
  // both. Left 12 and right 112 thus become pixels 12 to 111, a width of 100.
  const QRect page = QRect(QPoint(m_rcPage.left, m_rcPage.top), QPoint(m_rcPage.right - 1, m_rcPage.bottom - 1))
                         .translated(-scroll);
  // The sheet's shadow, then the white sheet with a black outline.
  painter.setPen(Qt::black);
  painter.setBrush(QColor(0x60, 0x60, 0x60));
  painter.drawRect(page.translated(5, 5));
  painter.setBrush(Qt::white);
  painter.drawRect(page);
  painter.setBrush(Qt::NoBrush);
  DrawSheetMargins(painter, m_layout, mapping);
  SheetDrawContext context;
  context.mode = SheetDisplay::Editing;
  // Smooth scaling follows the album's own stretch mode; without an album the context keeps its
  // default.
  if (const CQuirvelDoc *album = GetAlbum()) context.smooth = album->nStretchMode == HALFTONE;
  DrawSheetAreas(painter, m_layout, mapping, context);
  DrawSheetLinks(painter, m_layout, mapping);
  if (m_tracker) m_tracker->Draw(painter);
  // Comes last so that it inverts everything drawn before it, the tracker included. Difference
  // with white turns each channel into 255 minus itself, so the shadow's 0x60 becomes 0x9F.
  // FlashArea sets the rectangle and its timer empties it again.
  if (!m_flash.isNull()) {
    // The flashed area inverted, as a white fill drawn by exclusive or.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(m_flash, Qt::white);
  }
}

// --- the layout's file ---

bool CSheetLayoutView::WriteLayout(QString &target, bool toText) {
  // With toText, target receives the text; otherwise it names the file to write. Only the file can
  // fail, and the user is told here, so callers need no message of their own.
  if (toText) {
    target = m_layout.WriteText();
    return true;
  }
  QString error;
  if (m_layout.WriteFile(target, &error)) return true;
  MessageService::show(theApp.LoadString(ids::IDS_SHEET_SAVE_FAILED).arg(target, error),
                       theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
  return false;
}

bool CSheetLayoutView::ReadLayout(const QString &source, bool fromText) {
  // The file is read into a layout of its own: one that cannot be read leaves this one whole.
  SheetLayout loaded = m_layout.CopyWithoutAreas();
  // The layout read into starts with the present fields but no areas, so a field that the source
  // does not hold keeps its present value.
  QString error;
  const bool read = fromText ? loaded.ReadText(source, &error) : loaded.ReadFile(source, &error);
  if (!read) {
    MessageService::show(
        theApp.LoadString(ids::IDS_SHEET_LOAD_FAILED).arg(fromText ? QString() : source, error),
        theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
    return false;
  }
  // The selection points into the areas that the move below replaces, so it has to go first or it
  // would be left dangling. The path and the modified flag are left to the caller.
  RemoveTracker();
  ClearSelection();
  m_layout = std::move(loaded);
  return true;
}

// True only when the file has been written. Cancelling the dialog, a folder that cannot be made
// and a failed write all give false, which SaveModified turns into a cancel.
bool CSheetLayoutView::SaveLayout(bool askName) {
  QString path = m_strPath;
  if (path.isEmpty() || askName) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(FileDialogNameFilters(theApp.LoadString(ids::IDS_SHEET_LAYOUT_FILTER)));
    if (!m_strPath.isEmpty()) dialog.setDirectory(QFileInfo(m_strPath).absolutePath());
    if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first();
    if (path.isEmpty()) return false;
    // Whatever was typed, the file is a layout file.
    const QFileInfo info(path);
    // "sheet" becomes "sheet.slt" and "sheet.txt" becomes "sheet.slt" too. Only the last suffix is
    // replaced: "a.b.txt" gives "a.b.slt".
    path = info.suffix().isEmpty() ? path + QStringLiteral(".slt")
                                   : info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".slt");
    m_strPath = path;
    UpdateFrameTitle();
  }
  // The folder has to exist before the file is written; when it cannot be made, the save ends here
  // with a reason of its own.
  if (!CreateDirectoryPath(path, true)) {
    MessageService::show(theApp.LoadString(ids::IDS_SHEET_SAVE_FAILED).arg(path, theApp.LoadString(ids::IDS_SHEET_NO_FOLDER)),
                         theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
    return false;
  }
  // WriteLayout has already shown the error. The recent list and the modified flag change only
  // after a successful write.
  if (!WriteLayout(path, false)) return false;
  AddToRecentLayouts(path);
  m_bModified = false;
  emit layoutChanged();
  return true;
}

int CSheetLayoutView::SaveModified() {
  // Nothing to save counts as saved, so callers need to test only for IDCANCEL.
  if (!m_bModified) return mb::IDYES;
  const int answer = MessageService::show(theApp.LoadString(ids::IDS_SHEET_LAYOUT_MODIFIED),
                                          theApp.LoadString(ids::IDS_CAPTION_CAUTION),
                                          mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION, this);
  if (answer == mb::IDYES) {
    // A save that was cancelled or failed must not let the caller go on and discard the changes.
    if (!SaveLayout(false)) return mb::IDCANCEL;
    m_bModified = false;
    return mb::IDYES;
  }
  if (answer == mb::IDNO) {
    m_bModified = false;
    return mb::IDNO;
  }
  // Any answer other than Yes or No counts as a cancel and leaves the flag set.
  return mb::IDCANCEL;
}

// The path, title, flag and recent list follow only after a successful read; a failed one leaves
// the window with its former layout and name.
bool CSheetLayoutView::LoadLayoutFrom(const QString &path) {
  if (!ReadLayout(path, false)) return false;
  m_strPath = path;
  UpdateFrameTitle();
  m_bModified = false;
  AddToRecentLayouts(path);
  Redraw();
  // The layout opens at once in the print preview.
  QTimer::singleShot(0, this, [this] {
    // Queued so that the loading command finishes before the preview opens. The condition is
    // tested when the call runs, not when it is queued, and with the view as its context the call
    // is dropped if the window has gone by then.
    if (HasAlbumAndNoShow()) OnCommand(ids::ID_FILE_PRINT_PREVIEW);
  });
  return true;
}

void CSheetLayoutView::OnLoadLayout() {
  RemoveTracker();
  ClearSelection();
  // Nothing is replaced until the question is answered and a file has been read, so backing out
  // here or in the dialog keeps the layout, though no longer the selection.
  if (SaveModified() == mb::IDCANCEL) return;
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(FileDialogNameFilters(theApp.LoadString(ids::IDS_SHEET_LAYOUT_FILTER)));
  if (!m_strPath.isEmpty()) dialog.setDirectory(QFileInfo(m_strPath).absolutePath());
  if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  if (path.isEmpty()) return;
  LoadLayoutFrom(path);
  viewport()->update();
}

void CSheetLayoutView::OnRecentLayout(int id) {
  RemoveTracker();
  ClearSelection();
  if (SaveModified() == mb::IDCANCEL) return;
  const QString path = RecentLayout(id - ids::ID_RECENT_LAYOUTS);
  // An entry that is no longer in the list loads nothing.
  if (path.isEmpty()) return;
  LoadLayoutFrom(path);
}

// --- the clipboard ---

void CSheetLayoutView::CopyArea() {
  // With nothing selected the clipboard keeps what it holds. Otherwise the area goes there as
  // plain text, in the one-area form that PasteArea reads.
  if (!m_pSelected) return;
  CXmlDocument doc;
  m_pSelected->WriteXml(doc, true);
  QGuiApplication::clipboard()->setText(doc.GetText());
}

// The area is read into an object of its own and handed to the layout by AddArea only when
// complete; on failure it is destroyed here and the layout is neither changed nor marked modified.
bool CSheetLayoutView::PasteArea() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return false;
  CXmlDocument doc;
  auto area = std::make_unique<SheetArea>();
  // Text that is not a one-area document changes nothing.
  if (!doc.SetText(text) || !area->ReadXml(doc)) return false;
  // A pasted area always gets a new ID; its link is kept as it was.
  AddArea(std::move(area));
  return true;
}
