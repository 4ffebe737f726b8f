// The sheet-layout window's editing: selection and the tracker, the mouse and the keys, the
// context menu, new areas, deleting, ordering, zoom, and the area and layout dialogs.
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>

#include "core/app.h"
#include "platform/langfile.h"
#include "publishing/sheetareadlg.h"
#include "publishing/sheetlayoutdlg.h"
#include "publishing/sheetlayoutdraw.h"
#include "publishing/sheetlayoutview.h"
#include "resources/ids.h"
#include "slideshow/trackrect.h"
#include "windows/commands/commandrouter.h"
#include "windows/commands/commandtexts.h"
#include "windows/menulocalize.h"

namespace {

// The context menu: popup "SheetLayout" of menu 132.
constexpr int kContextMenu[] = {ids::ID_LAYOUT_PROPERTIES, ids::ID_TEXT_AREA,         ids::ID_PICTURE_AREA,
                                ids::ID_SHAPE_AREA,        ids::ID_AREA_PROPERTIES,   ids::ID_DELETE_AREA};

// New areas' sizes in sheet units: text, picture, shape.
SIZE NewAreaSize(int type) {
  // The default serves shape areas and also any type not named above.
  switch (type) {
    case SheetAreaType::Text: return SIZE{500, 100};
    case SheetAreaType::Picture: return SIZE{600, 400};
    default: return SIZE{400, 200};
  }
}

}  // namespace

// --- selection and the tracker ---

void CSheetLayoutView::RemoveTracker() {
  // Removes the frame only. m_pSelected stays set, so code that ends a selection calls
  // ClearSelection as well.
  if (m_tracker) viewport()->update();
  m_tracker.reset();
}

// Has to be called whenever the selected area is destroyed or the areas are replaced, since this
// is a bare pointer into the layout.
void CSheetLayoutView::ClearSelection() { m_pSelected = nullptr; }

// Takes window coordinates, so a tracker is valid only for the mapping it was made with: after a
// change of zoom, window size or the area's rectangle it must be remade or removed. An earlier
// tracker is destroyed along with any drag in progress.
void CSheetLayoutView::CreateTracker(const QRect &window) {
  m_tracker = std::make_unique<CTrackRect>(window, CTrackRect::solidLine | CTrackRect::hatchedBorder |
                                                       CTrackRect::resizeOutside);
  m_tracker->rcData = window;
  m_tracker->SetHandleSize(8);
  viewport()->update();
}

// Null is refused and leaves the present selection alone. Otherwise the area and its tracker are
// set together.
bool CSheetLayoutView::SelectArea(SheetArea *area) {
  if (!area) return false;
  m_pSelected = area;
  CreateTracker(SheetToWindow(area->rect));
  return true;
}

// Callers pass the result to FindArea or compare it with an area's ID. Without smallest the first
// hit in list order wins. With it, a text area of 500 by 100 (50000) wins over a picture area of
// 600 by 400 (240000) around it, whatever their order, so an area inside a larger one can still be
// picked.
int CSheetLayoutView::HitTestArea(QPoint window, bool smallest) const {
  const POINT p = WindowToSheet(window);
  const SheetArea *found = nullptr;
  std::int64_t foundSize = 0;
  for (const auto &area : m_layout.Areas()) {
    const RECT &r = area->rect;
    // The smaller and larger of each pair are used because an area's edges may be stored reversed.
    // The far edge is outside: an area from 100 to 600 is hit at 100 to 599.
    if (p.x < std::min(r.left, r.right) || p.x >= std::max(r.left, r.right) || p.y < std::min(r.top, r.bottom) ||
        p.y >= std::max(r.top, r.bottom))
      continue;
    if (!smallest) return area->nID;
    // Widened before subtracting, since both the difference and the product can exceed 32 bits.
    const std::int64_t size = std::abs(std::int64_t(r.right) - r.left) * std::abs(std::int64_t(r.bottom) - r.top);
    // The first among equals.
    if (!found || size < foundSize) {
      found = area.get();
      foundSize = size;
    }
  }
  return found ? found->nID : 0;
}

// --- the mouse ---

bool CSheetLayoutView::viewportEvent(QEvent *event) {
  // The view does its own painting and input; the scroll area only passes them on.
  return QAbstractScrollArea::viewportEvent(event);
}

void CSheetLayoutView::mousePressEvent(QMouseEvent *event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    // A right press during a drag gives the drag up. The area's own rectangle has not changed yet,
    // so there is nothing to restore.
    if (m_tracker && m_tracker->IsTracking()) {
      m_tracker->CancelTrack();
      viewport()->update();
      return;
    }
    // The area under the pointer is selected at the press, so that the context menu opened at the
    // release finds its commands enabled. A press on empty sheet keeps the selection.
    if (SheetArea *area = m_layout.FindArea(HitTestArea(point, true))) {
      SelectArea(area);
      viewport()->update();
    }
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // A press on the present tracker keeps its area, even where a smaller area lies under the point.
  if (!m_tracker || m_tracker->HitTest(point) == CTrackRect::hitNothing) {
    // Outside the tracker: the area under the point, which the press then moves at once.
    SheetArea *area = m_layout.FindArea(HitTestArea(point, true));
    // Empty sheet: the selection and its tracker stay.
    if (!area) return;
    SelectArea(area);
  }
  // There is a tracker by now: either the press hit the existing one or SelectArea has just made
  // one.
  m_tracker->BeginTrack(point, false);
  viewport()->update();
}

void CSheetLayoutView::mouseMoveEvent(QMouseEvent *event) {
  const QPoint point = event->position().toPoint();
  // Only the tracker follows the mouse; the area takes the new rectangle at the release.
  if (m_tracker && m_tracker->IsTracking()) {
    m_tracker->TrackTo(point);
    viewport()->update();
    return;
  }
  // Over the tracker's handles the cursor says which way they pull.
  const int hit = m_tracker ? m_tracker->HitTest(point) : CTrackRect::hitNothing;
  viewport()->setCursor(CTrackRect::CursorShapeFor(hit));
}

void CSheetLayoutView::mouseReleaseEvent(QMouseEvent *event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    ShowContextMenu(point);
    return;
  }
  if (event->button() != Qt::LeftButton || !m_tracker || !m_tracker->IsTracking()) return;
  // The release may come at a point that no move event reported, so the tracker is brought there
  // first.
  m_tracker->TrackTo(point);
  if (m_tracker->EndTrack() && m_pSelected) {
    // The tracker's rectangle back in sheet units. A window pixel spans several sheet units: an
    // edge the user did not move keeps its place, and a moved area keeps its size, so that
    // nothing creeps by a pixel's worth at each touch.
    const QRect before = SheetToWindow(m_pSelected->rect);
    // Pulling an edge past the opposite one turns the rectangle inside out; normalized puts the
    // edges back in order before they are compared.
    const QRect r = m_tracker->rcTrack.normalized();
    RECT &rect = m_pSelected->rect;
    const RECT old = rect;
    const POINT topLeft = WindowToSheet(r.topLeft());
    // The sum of position and width is the edge just past the last pixel, which is what a RECT's
    // right and bottom mean; QRect's own bottomRight would lie one pixel short.
    const POINT bottomRight = WindowToSheet(QPoint(r.x() + r.width(), r.y() + r.height()));
    // An unchanged pixel size means a move. With four sheet units to a pixel and the page at the
    // window's left edge, an area from 100 to 603 dropped at pixel 35 gets left 140 and right 140
    // + 503 = 643. Converting the right edge from pixels would have rounded the width.
    if (r.size() == before.size()) {
      rect = RECT{topLeft.x, topLeft.y, LONG(topLeft.x + (std::int64_t(old.right) - old.left)),
                  LONG(topLeft.y + (std::int64_t(old.bottom) - old.top))};
    } else {
      // Each edge is compared in pixels with where it was drawn before; only one that differs is
      // converted.
      if (r.left() != before.left()) rect.left = topLeft.x;
      if (r.top() != before.top()) rect.top = topLeft.y;
      if (r.x() + r.width() != before.x() + before.width()) rect.right = bottomRight.x;
      if (r.y() + r.height() != before.y() + before.height()) rect.bottom = bottomRight.y;
    }
    m_bModified = true;
    // Remade from the stored rectangle, so that the frame lies where the area is now drawn.
    CreateTracker(SheetToWindow(m_pSelected->rect));
    Redraw();
  }
  viewport()->update();
}

void CSheetLayoutView::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  // The dialog must not open with a drag still under way.
  if (m_tracker && m_tracker->IsTracking()) m_tracker->CancelTrack();
  SheetArea *area = m_layout.FindArea(HitTestArea(event->position().toPoint(), true));
  if (!area) return;
  SelectArea(area);
  OnAreaProperties();
}

// --- the keys ---

bool CSheetLayoutView::event(QEvent *event) {
  // The keys the window uses itself come to it before the main window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto *key = static_cast<QKeyEvent *>(event);
    // Other flags, such as the keypad's, are masked off so that they do not spoil the comparisons
    // below.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    switch (key->key()) {
      case Qt::Key_C:
      case Qt::Key_V:
      case Qt::Key_P:
        // Accepting this event makes Qt deliver the key as an ordinary press, which keyPressEvent
        // handles, and not as a shortcut. Ctrl must be the only modifier: Ctrl+Shift+C stays with
        // the shortcuts.
        if (ctrl) event->accept();
        break;
      case Qt::Key_Z:
        // Z zooms in and Shift+Z out; Ctrl+Z is left to the main window.
        if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) event->accept();
        break;
      case Qt::Key_Escape:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Menu: event->accept(); break;
      default: break;
    }
    if (event->isAccepted()) return true;
  }
  return QAbstractScrollArea::event(event);
}

// Qt asks this first for Tab and Backtab; on false it passes the key on to keyPressEvent.
bool CSheetLayoutView::focusNextPrevChild(bool) { return false; }  // Tab goes from area to area

void CSheetLayoutView::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
  // Printing and zooming go through the router by their command IDs, like the menu's; the other
  // keys act on the view directly.
  auto run = [](int id) { CommandRouter::Instance().Execute(id); };
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      const bool backwards = shift || event->key() == Qt::Key_Backtab;
      const int count = m_layout.AreaCount();
      if (count == 0) return;
      // Without a selection Tab starts at the first area and Shift+Tab at the last. With three
      // areas Tab goes through 0, 1 and 2, and a further Tab stays on 2 instead of starting over.
      int index = m_layout.IndexOf(m_pSelected);
      if (index < 0) index = backwards ? count - 1 : 0;
      else index += backwards ? -1 : 1;
      // At the end of the list nothing changes.
      if (index < 0 || index >= count) return;
      SelectArea(m_layout.AreaAt(index));
      Redraw();
      return;
    }
    case Qt::Key_Escape:
      // This also ends a drag in progress, and the area stays where it was because its rectangle
      // changes only at the release.
      RemoveTracker();
      ClearSelection();
      m_nDisplayMode = SheetDisplay::Editing;
      Redraw();
      return;
    case Qt::Key_C:
      if (ctrl && !shift) return CopyArea();
      break;
    case Qt::Key_V:
      if (ctrl && !shift) {
        // The key counts as handled even when the clipboard holds no area.
        PasteArea();
        return;
      }
      break;
    case Qt::Key_P:
      if (ctrl && !shift) return run(ids::ID_PRINT_ALBUM);
      break;
    case Qt::Key_Z:
      if (!ctrl) return run(shift ? ids::ID_UNZOOM : ids::ID_ZOOM);
      break;
    case Qt::Key_Menu: {
      // The middle of the selected area, so that the menu's test of the point can find that area;
      // without a selection, the mouse position.
      const QPoint at = m_pSelected ? SheetToWindow(m_pSelected->rect).center()
                                    : viewport()->mapFromGlobal(QCursor::pos());
      ShowContextMenu(at);
      return;
    }
    default: break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

// --- the context menu ---

QMenu *CSheetLayoutView::BuildContextMenu(QPoint window) {
  // The view is the parent, so a menu that nobody deletes goes with the window at the latest.
  auto *menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("SheetLayoutMenu"));
  // The commands that need a selected area are greyed unless the point is on it.
  const bool onSelection = m_pSelected && HitTestArea(window, true) == m_pSelected->nID;
  for (const int id : kContextMenu) {
    auto *action = menu->addAction(CommandMenuText(id));
    SetCommandId(action, id);
    CmdUI ui(id);
    // Asks for the command's state as seen from this view, whichever window is active.
    CommandRouter::Instance().UpdateCommandUIFrom(this, ui);
    const bool needsSelection = id == ids::ID_DELETE_AREA || id == ids::ID_AREA_PROPERTIES || id == ids::ID_MOVE_UP ||
                                id == ids::ID_MOVE_DOWN;
    // Both have to agree: the command's own state knows only that something is selected, not
    // whether the point is on it.
    action->setEnabled(ui.enabled && (!needsSelection || onSelection));
    connect(action, &QAction::triggered, this, [this, id] { CommandRouter::Instance().ExecuteFrom(this, id); });
  }
  LocalizeMenu(theApp.m_hLangDll.get(), menu, ids::MENU_BASE_LAYOUT);
  return menu;
}

void CSheetLayoutView::ShowContextMenu(QPoint window) {
  QMenu *menu = BuildContextMenu(window);
  // popup returns at once, so the menu must outlive this call; it deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(viewport()->mapToGlobal(window));
}

// --- area commands ---

void CSheetLayoutView::OnNewArea(int type) {
  // At the mouse; a mouse outside the sheet (over the tool bar) puts the area in its middle.
  POINT at = WindowToSheet(viewport()->mapFromGlobal(QCursor::pos()));
  // The two directions are tested separately. On a sheet 2100 wide, x = -50 becomes 1050, while a
  // y within the sheet is kept.
  if (at.x < 0 || at.x > m_layout.nWidth) at.x = m_layout.nWidth / 2;
  if (at.y < 0 || at.y > m_layout.nHeight) at.y = m_layout.nHeight / 2;
  const SIZE size = NewAreaSize(type);
  auto area = std::make_unique<SheetArea>();
  area->nType = type;
  // Added in 64 bits and capped, so that a huge position cannot wrap round. The sheet's edge is no
  // limit: a text area begun at 1800 on a sheet 2100 wide reaches 2300.
  area->rect = RECT{at.x, at.y, LONG(std::min<std::int64_t>(std::int64_t(at.x) + size.cx, INT32_MAX)),
                    LONG(std::min<std::int64_t>(std::int64_t(at.y) + size.cy, INT32_MAX))};
  // Text and shape areas begin with the layout's own defaults; a picture area keeps those of
  // SheetArea.
  if (type == SheetAreaType::Text) {
    area->sText = m_layout.strPictInfoDS;
    area->font = m_layout.lfPictInfo;
  } else if (type == SheetAreaType::Shape) {
    area->font = m_layout.lfPictInfo;
    // In a shape area this field holds the kind of shape.
    area->dwAlignment = SheetShape::Rectangle;
  }
  AddArea(std::move(area));
}

// Used for new and pasted areas alike. Whatever ID the area brought is replaced, because areas are
// found and deleted by ID and a duplicate would be ambiguous. The layout takes ownership, and the
// new area is not selected.
void CSheetLayoutView::AddArea(std::unique_ptr<SheetArea> area) {
  area->nID = m_layout.NextId();
  m_layout.AppendArea(std::move(area));
  RemoveTracker();
  ClearSelection();
  m_bModified = true;
  Redraw();
}

void CSheetLayoutView::OnDeleteArea() {
  if (m_pSelected) {
    // From here until ClearSelection m_pSelected points to an area that is gone, so nothing in
    // between may use it.
    m_layout.RemoveArea(m_pSelected->nID);
    m_bModified = true;
  }
  RemoveTracker();
  ClearSelection();
  Redraw();
}

// Up means towards the end of the list. The last area, or no selection, changes nothing and does
// not mark the layout modified. The selection stays, so the command can be repeated.
void CSheetLayoutView::OnMoveAreaUp() {
  const int index = m_layout.IndexOf(m_pSelected);
  if (index < 0 || index + 1 >= m_layout.AreaCount()) return;
  m_layout.SwapAreas(index, index + 1);
  m_bModified = true;
  Redraw();
}

void CSheetLayoutView::OnMoveAreaDown() {
  const int index = m_layout.IndexOf(m_pSelected);
  // Covers both no selection (below 0) and the first area, which has nothing before it.
  if (index <= 0) return;
  m_layout.SwapAreas(index, index - 1);
  m_bModified = true;
  Redraw();
}

void CSheetLayoutView::OnAreaProperties() {
  if (!m_pSelected) return;
  CAreaPropertiesDlg dialog(this, m_pSelected);
  if (dialog.DoModal() != QDialog::Accepted) return;
  // Tested again because the window can be resized while the dialog runs, and resizeEvent clears
  // the selection. The tracker is remade since the dialog may have changed the rectangle.
  if (m_pSelected) CreateTracker(SheetToWindow(m_pSelected->rect));
  m_bModified = true;
  Redraw();
}

void CSheetLayoutView::OnEditLayout() {
  // Done before the dialog opens, so the selection is gone even when it is cancelled.
  RemoveTracker();
  ClearSelection();
  CEditSheetLayoutDlg dialog(this);
  if (dialog.DoModal() != QDialog::Accepted) return;
  m_bModified = true;
  // The sheet's size may have changed, and with it the page rectangle and the scroll ranges.
  UpdateScrollSizes();
  Redraw();
}

void CSheetLayoutView::OnZoomIn() {
  ++m_nZoom;
  // The tracker was placed for the old zoom and would no longer surround its area.
  RemoveTracker();
  ClearSelection();
  UpdateScrollSizes();
  Redraw();
}

void CSheetLayoutView::OnZoomOut() {
  // Guards calls that do not pass the command's own enabling; the factor never goes below 1 here.
  if (m_nZoom < 2) return;
  --m_nZoom;
  RemoveTracker();
  ClearSelection();
  UpdateScrollSizes();
  Redraw();
}

void CSheetLayoutView::FlashArea(const SheetArea &area) {
  // Only the rectangle is kept, not the area, so the area may be deleted before the timer fires.
  m_flash = SheetToWindow(area.rect);
  // Painted at once, not queued, so that the inverted area shows before the caller goes on.
  viewport()->repaint();
  QTimer::singleShot(150, this, [this] {
    m_flash = QRect();
    viewport()->update();
  });
}
