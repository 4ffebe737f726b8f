// How a user selects, browses and rearranges the pictures of the thumbnail view: clicks with Ctrl
// and Shift, the caption band that starts a rename, the flag box, dragging the selected pictures
// to a new place (insertion marker, automatic scrolling) or out of the view into other programs,
// the keyboard with the custom tools' hot keys, and the navigation operations.
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <optional>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/appevents.h"
#include "platform/logfont.h"
#include "platform/progress.h"
#include "resources/ids.h"
#include "windows/commands/commandrouter.h"
#include "windows/commands/longloop.h"
#include "windows/quirvelview.h"
#include "windows/viewdrag.h"
#include "windows/virtualkeys.h"

namespace {

// The two cursors of a move: one sheet, or a small stack of them.
QCursor MoveCursor(bool several) {
  static const QCursor single = [] {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(8, 8, 12, 12);
    p.drawLine(0, 0, 6, 6);
    return QCursor(pixmap, 0, 0);
  }();
  static const QCursor stack = [] {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    for (int i = 2; i >= 0; --i) p.drawRect(8 + 3 * i, 6 + 3 * i, 10, 10);
    p.drawLine(0, 0, 6, 6);
    return QCursor(pixmap, 0, 0);
  }();
  return several ? stack : single;
}

}  // namespace

bool CQuirvelView::RepaintAllowed() const {
  // While a show covers the view its cells are not repainted.
  const auto *show = qobject_cast<const QWidget *>(theApp.slideshow().pFullScreenWnd.data());
  return NoShowRunning() || !show || !show->isVisible() ||
         !show->geometry().intersects(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

MyPicture *CQuirvelView::PictureAt(const QPoint &pos, bool wrap, bool *pastEnd) const {
  if (pastEnd) *pastEnd = false;
  const std::int64_t pitch = Pitch();
  const std::int64_t x = pos.x(), y = std::int64_t(pos.y()) + verticalScrollBar()->value();
  if (x < 0 || y < 0) return nullptr;
  std::int64_t column = x / pitch, row = y / pitch;
  if (column >= m_nColumns) {
    if (!wrap) return nullptr;
    column = 0;
    ++row;
  }
  const std::int64_t position = row * m_nColumns + column;
  if (position > INT32_MAX) return nullptr;
  MyPicture *picture = GetPictureAt(int(position));
  if (!picture && pastEnd && position >= GetPictureCount()) *pastEnd = true;
  return picture;
}

QRect CQuirvelView::CaptionBand(const QRect &box) const {
  if (!m_pAlbum || box.isNull()) return QRect();
  // A font chosen by character height carries that height (negative); any other is measured.
  const LOGFONT &font = m_pAlbum->fontThumbnail;
  const int height = font.lfHeight < 0 ? -font.lfHeight : QFontMetrics(LogFontToQFont(font)).height();
  const int bottom = box.top() + box.height();
  const int top = bottom - 4 - height;
  return QRect(box.left(), top, box.width(), bottom - top);
}

// --- the mouse ---

void CQuirvelView::mousePressEvent(QMouseEvent *event) {
  // The mouse's extra buttons browse the selected pictures.
  if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
    if (event->button() == Qt::BackButton)
      GoToPreviousPicture(false, true);
    else
      GoToNextPicture(false, true);
    event->accept();
    return;
  }
  if (event->button() == Qt::RightButton && m_pAlbum) {
    // The release opens the picture menu, for a press that began here.
    m_bRightDown = true;
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton || !m_pAlbum) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  if (theApp.slideshow().pFullScreenWnd && (event->buttons() & Qt::RightButton)) {
    PostCommandMessage(theApp.slideshow().pFullScreenWnd, ids::ID_QUIT_SLIDESHOW);
    return;
  }
  const QPoint pos = event->position().toPoint();
  MyPicture *picture = PictureAt(pos, false, nullptr);
  m_ptPress = pos;
  m_pPressed = PictureHandle(picture);
  m_pDropMarker = PictureHandle();
  m_bDropAfter = false;
  m_bDragging = false;
  if (!picture) return;
  const int position = GetPictureIndex(picture);
  MyPicture *previous = GetPictureAt(m_nCurrent);
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (modifiers & Qt::ControlModifier) {
    picture->nViewFlags ^= 1u;
    m_nCurrent = position;
  } else if (modifiers & Qt::ShiftModifier) {
    // The current picture is the anchor and stays current.
    SelectOnly(nullptr);
    const int from = std::min(position, m_nCurrent), to = std::max(position, m_nCurrent);
    for (int i = std::max(0, from); i <= to; ++i)
      if (MyPicture *p = GetPictureAt(i)) p->nViewFlags |= 1u;
    Invalidate();
  } else {
    const QRect box = GetThumbnailRect(nullptr, position);
    if (picture->IsSelected()) {
      const QRect band = CaptionBand(box);
      if (pos.y() >= band.top() && pos.y() <= band.bottom()) {
        SelectOnly(picture);
        m_nCurrent = position;
        RepaintPicture(previous);
        StartRename(picture, band);
        return;
      }
    } else {
      SelectOnly(nullptr);
      picture->nViewFlags |= 1u;
    }
    const int w = box.width() / 8;
    if (QRect(box.left() + box.width() - w, box.top(), w, w).contains(pos)) {
      picture->lStatus ^= PictureStatus::Ticked;
      m_pAlbum->SetModifiedFlag(true);
    }
    m_nCurrent = position;
  }
  RepaintPicture(picture);
  RepaintPicture(previous);
  m_bTracking = true;
  m_bMultiDrag = m_walk.GetSelectedCount() > 1;
  ShowPictureStatus(GetPictureAt(m_nCurrent));
}

void CQuirvelView::mouseMoveEvent(QMouseEvent *event) {
  if (!m_bTracking) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (!m_bDragging) {
    const int distance = QApplication::startDragDistance();
    if (std::abs(pos.x() - m_ptPress.x()) <= distance && std::abs(pos.y() - m_ptPress.y()) <= distance) return;
    m_bDragging = true;
  }
  // Leaving the view sideways takes the pictures out of it, to another program or window.
  if (pos.x() < 0 || pos.x() >= viewport()->width()) {
    StartOutsideDrag();
    return;
  }
  viewport()->setCursor(MoveCursor(m_bMultiDrag));
  TrackMove(pos);
}

void CQuirvelView::TrackMove(const QPoint &position) {
  QPoint pos = position;
  const int height = viewport()->height();
  int distance = 0;
  if (pos.y() < 0)
    distance = pos.y();
  else if (pos.y() > height)
    distance = pos.y() - height;
  if (distance != 0) {
    // The pointer goes back to the edge and the view scrolls the more the farther it went.
    pos.setY(distance < 0 ? 0 : height);
    QCursor::setPos(viewport()->mapToGlobal(pos));
    QScrollBar *bar = verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + distance * std::max(1, height / 12));
    if (bar->value() != before) viewport()->repaint();
  }
  bool pastEnd = false;
  MyPicture *target = PictureAt(pos, true, &pastEnd);
  bool after = false;
  if (!target && pastEnd) {
    target = m_walk.GetLastPicture();
    after = true;
  }
  SetDropMarker(target, after);
}

void CQuirvelView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton) {
    const bool pressedHere = m_bRightDown;
    m_bRightDown = false;
    if (pressedHere && !m_bTracking && NoShowRunning()) {
      const QPoint pos = event->position().toPoint();
      if (MyPicture *picture = PictureAt(pos, false, nullptr)) OpenPictureMenu(picture, viewport()->mapToGlobal(pos));
    }
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton || !m_bTracking) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  const bool dragged = m_bDragging;
  MyPicture *pressed = m_pPressed.get();
  EndTracking();
  if (m_nCurrent == -1) return;
  bool pastEnd = false;
  MyPicture *target = PictureAt(event->position().toPoint(), true, &pastEnd);
  bool after = false;
  if (!target && pastEnd) {
    target = m_walk.GetLastPicture();
    after = true;
  }
  SetDropMarker(nullptr, false);
  if (!target) return;
  if (target == pressed) {
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) SelectOnly(target);
    return;
  }
  // A press that never became a drag moves nothing, even when it ended over the next cell.
  if (dragged) MoveSelectedPictures(target, after);
}

void CQuirvelView::mouseDoubleClickEvent(QMouseEvent *event) {
  // A double click shows the picture (View picture); it is no second press.
  if (event->button() == Qt::LeftButton && PictureAt(event->position().toPoint(), false, nullptr))
    CommandRouter::Instance().ExecuteFrom(this, ids::ID_VIEW_PICTURE);
  event->accept();
}

void CQuirvelView::EndTracking() {
  m_bTracking = false;
  m_bDragging = false;
  m_pPressed = PictureHandle();
  viewport()->unsetCursor();
  if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
}

void CQuirvelView::MoveSelectedPictures(MyPicture *target, bool after) {
  // The album viewer keeps the album's order.
  if (!m_pAlbum || !target || theApp.IsViewer()) return;
  // The visible selected pictures in album order; each keeps its place relative to the others.
  QList<MyPicture *> moving;
  for (int i = 0, n = GetPictureCount(); i < n; ++i)
    if (MyPicture *p = GetPictureAt(i); p->IsSelected() && p != target) moving << p;
  MyPicture *anchor = target;
  // One reorder for the whole move, not a removal and an addition per picture.
  std::optional<PictureChangeBatch> batch(std::in_place, *m_pAlbum);
  for (MyPicture *p : moving) {
    p->nViewFlags = (p->nViewFlags & ~1u) | 2u;
    m_pAlbum->UnlinkPicture(p);
    m_pAlbum->InsertPicture(p, anchor, after);
    if (after) anchor = p;
  }
  batch.reset();
  if (moving.isEmpty()) return;
  for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext)
    if (p->nViewFlags & 2u) p->nViewFlags = (p->nViewFlags & ~2u) | 1u;
  m_visible.Invalidate();
  const int position = GetPictureIndex(moving.front());
  if (position >= 0) m_nCurrent = position;
  Invalidate();
  UpdateAllViews(UpdateHint::ListChanged);
  ShowPictureStatus(GetPictureAt(m_nCurrent));
}

void CQuirvelView::StartOutsideDrag() {
  m_bTracking = false;
  SetDropMarker(nullptr, false);
  viewport()->unsetCursor();
  if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
  QList<MyPicture *> pictures;
  for (int i = 0, n = GetPictureCount(); i < n; ++i)
    if (MyPicture *p = GetPictureAt(i); p->IsSelected()) pictures << p;
  if (pictures.isEmpty()) {
    m_bDragging = false;
    return;
  }
  // The view takes no drop while its own pictures are dragged out of it.
  m_bDragging = true;
  RunPictureDrag(this, pictures);
  m_bDragging = false;
  m_pPressed = PictureHandle();
}

// --- the keyboard ---

bool CQuirvelView::RunCustomToolKey(QKeyEvent *event) {
  const int tool = CustomToolForKey(*event);
  if (tool < 0) return false;
  // Run exactly as the tool's own menu command runs it.
  m_bInCustomTool = true;
  CommandRouter::Instance().ExecuteFrom(this, ids::ID_CUSTOM_TOOL_FIRST + tool);
  m_bInCustomTool = false;
  return true;
}

void CQuirvelView::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
  theApp.input().nLastKey = (VirtualKeyFromEvent(*event) & 0xFFFF) | (shift ? 1 << 16 : 0) | (ctrl ? 1 << 17 : 0) |
                      ((modifiers & Qt::AltModifier) ? 1 << 18 : 0);
  if (!m_bInCustomTool && RunCustomToolKey(event)) {
    event->accept();
    return;
  }
  CommandRouter &router = CommandRouter::Instance();
  event->accept();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      router.ExecuteFrom(this, ctrl && shift ? ids::ID_OPEN_ASSOCIATED : ctrl ? ids::ID_EDIT_PICTURE : ids::ID_VIEW_PICTURE);
      break;
    case Qt::Key_Escape:
      if (LongLoop::IsRunning() && !theApp.busy().bAbort)
        theApp.busy().bAbort = true;  // a long loop is pumping messages: it stops at its next item
      else if (theApp.slideshow().pFullScreenWnd && g_pMainFrame)
        PostCommandMessage(g_pMainFrame->GetMessageTarget(), ids::ID_QUIT_SLIDESHOW);
      else
        UnloadPictures();
      break;
    case Qt::Key_PageUp: GoUpRows(m_nRowsVisible, shift); break;
    case Qt::Key_PageDown: GoDownRows(m_nRowsVisible, shift); break;
    case Qt::Key_Home: GoToFirstPicture(shift); break;
    case Qt::Key_End: GoToLastPicture(shift); break;
    case Qt::Key_Left: GoToPreviousPicture(shift, ctrl); break;
    case Qt::Key_Right: GoToNextPicture(shift, ctrl); break;
    case Qt::Key_Up: GoUpRows(1, shift); break;
    case Qt::Key_Down: GoDownRows(1, shift); break;
    case Qt::Key_Delete: router.ExecuteFrom(this, ctrl && shift ? ids::ID_DELETE_FILE : ids::ID_DELETE); break;
    // The album menu's keys of Next and Previous.
    case Qt::Key_Space:
      if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        router.ExecuteFrom(this, ids::ID_NEXT_PICTURE);
      break;
    case Qt::Key_B:
      if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        router.ExecuteFrom(this, ids::ID_PREVIOUS_PICTURE);
      break;
    // Keys with a command of their own in the main window's key table (Shift+S, Ctrl+T, Ctrl+V, F2)
    // reach their command through it; the view only sees them when that table did not take them.
    case Qt::Key_S:
      if (shift) router.ExecuteFrom(this, ids::ID_SLIDESHOW);
      break;
    case Qt::Key_T:
      if (ctrl) router.ExecuteFrom(this, ids::ID_SELECT_ALL);
      break;
    case Qt::Key_V:
      if (ctrl) router.ExecuteFrom(this, ids::ID_PASTE_IMAGE);
      break;
    case Qt::Key_F2: router.ExecuteFrom(this, ids::ID_RENAME); break;
    case Qt::Key_Menu:
      // The picture menu of the current picture, at the middle of its cell.
      if (MyPicture *current = GetPictureAt(m_nCurrent); current && NoShowRunning())
        OpenPictureMenu(current, viewport()->mapToGlobal(GetThumbnailRect(current).center()));
      break;
    default:
      // Not the view's: the main window may know the key.
      event->ignore();
      break;
  }
  SetStatusMessageText(QStringLiteral("OK"));
}

// --- selection commands ---

void CQuirvelView::SelectAll() {
  SelectOnly(nullptr);
  for (int i = 0, n = GetPictureCount(); i < n; ++i) GetPictureAt(i)->nViewFlags |= 1u;
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  Redraw();
}

void CQuirvelView::InvertSelection() {
  for (int i = 0, n = GetPictureCount(); i < n; ++i) GetPictureAt(i)->nViewFlags ^= 1u;
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  Redraw();
}

void CQuirvelView::SelectFlagged() {
  for (int i = 0, n = GetPictureCount(); i < n; ++i) {
    MyPicture *p = GetPictureAt(i);
    p->nViewFlags = (p->nViewFlags & ~1u) | ((p->lStatus & PictureStatus::Ticked) ? 1u : 0u);
  }
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  Redraw();
}

// --- navigation ---

void CQuirvelView::ExtendSelection(int from, int to, bool deselectSelected) {
  const int step = from <= to ? 1 : -1;
  for (int i = from;; i += step) {
    if (MyPicture *p = GetPictureAt(i)) {
      if (deselectSelected && p->IsSelected())
        p->nViewFlags &= ~1u;
      else
        p->nViewFlags |= 1u;
      RepaintPicture(p);
    }
    if (i == to) break;
  }
}

void CQuirvelView::GoToFirstPicture(bool extend) { GoToEnd(false, extend); }

void CQuirvelView::GoToLastPicture(bool extend) {
  if (GetPictureAt(m_nCurrent) == m_walk.GetLastPicture()) return;
  GoToEnd(true, extend);
}

void CQuirvelView::GoToEnd(bool last, bool extend) {
  const int target = last ? GetPictureCount() - 1 : 0;
  MyPicture *picture = GetPictureAt(target);
  if (!picture) return;
  const int old = m_nCurrent;
  SetCurrentPicture(picture);
  // Extending selects the pictures from the old current one towards the end, the end excluded.
  if (extend && old >= 0 && old != target)
    ExtendSelection(old, last ? target - 1 : 1, false);
  else if (!extend)
    SelectOnly(nullptr);
  picture->nViewFlags |= 1u;
  ShowPictureStatus(picture);
  RepaintPicture(picture);
  RepaintPicture(GetPictureAt(old));
  EnsureVisible(picture);
}

void CQuirvelView::GoToNextPicture(bool extend, bool selectedOnly) { StepPicture(+1, extend, selectedOnly); }
void CQuirvelView::GoToPreviousPicture(bool extend, bool selectedOnly) { StepPicture(-1, extend, selectedOnly); }

void CQuirvelView::StepPicture(int direction, bool extend, bool selectedOnly) {
  MyPicture *base = GetPictureAt(m_nCurrent);
  if (direction > 0 && !base) {
    // Forwards from nowhere starts at the first picture; backwards from nowhere goes nowhere.
    base = m_walk.GetFirstPicture();
    if (!base) return;
    m_nCurrent = 0;
  }
  if (!base || (direction < 0 && m_nCurrent < 1)) return;
  MyPicture *target = direction > 0 ? (selectedOnly ? m_walk.GetNextSelected(base) : m_walk.GetNextPicture(base))
                                    : (selectedOnly ? m_walk.GetPrevSelected(base) : m_walk.GetPrevPicture(base));
  if (!target) {
    ShowPictureStatus(base);
    return;
  }
  const bool wasSelected = target->IsSelected();
  m_nCurrent = selectedOnly ? GetPictureIndex(target) : m_nCurrent + direction;
  if (!extend && !selectedOnly) SelectOnly(nullptr);
  target->nViewFlags |= 1u;
  RepaintPicture(target);
  EnsureVisible(target);
  // Moving back over a selection shrinks it.
  if (extend && wasSelected && base->IsSelected()) base->nViewFlags &= ~1u;
  RepaintPicture(base);
  ShowPictureStatus(target);
}

void CQuirvelView::GoDownRows(int rows, bool extend) { MoveRows(std::max(rows, 1), extend); }
void CQuirvelView::GoUpRows(int rows, bool extend) { MoveRows(-std::max(rows, 1), extend); }

void CQuirvelView::MoveRows(int rows, bool extend) {
  const int count = GetPictureCount();
  if (count == 0 || (rows > 0 && m_nCurrent >= count - 1) || (rows < 0 && m_nCurrent <= 0)) return;
  const int old = std::clamp(m_nCurrent, 0, count - 1);
  const int target = int(std::clamp<std::int64_t>(std::int64_t(old) + std::int64_t(rows) * m_nColumns, 0, count - 1));
  MyPicture *picture = GetPictureAt(target);
  // The pictures passed over, up to the one before the target.
  if (extend && target != old)
    ExtendSelection(old, rows > 0 ? target - 1 : target + 1, picture->IsSelected());
  else if (!extend)
    SelectOnly(nullptr);
  m_nCurrent = target;
  picture->nViewFlags |= 1u;
  ShowPictureStatus(picture);
  RepaintPicture(picture);
  RepaintPicture(GetPictureAt(old));
  EnsureVisible(picture);
}

void CQuirvelView::MapNavigationCommands() {
  using namespace ids;
  // Each is usable when it leads somewhere: Next past the last picture or Select all in an empty
  // album would do nothing at all.
  const auto whenPictures = [this](CmdUI &ui) { ui.Enable(GetPictureCount() > 0); };
  const auto whenNext = [this](CmdUI &ui) {
    MyPicture *base = GetPictureAt(m_nCurrent);
    ui.Enable(base ? m_walk.GetNextPicture(base) != nullptr : GetPictureCount() > 1);
  };
  const auto whenPrevious = [this](CmdUI &ui) { ui.Enable(m_nCurrent >= 1 && GetPictureAt(m_nCurrent)); };
  m_commands.On(ID_FIRST_PICTURE, [this] { GoToFirstPicture(false); }, whenPictures);
  m_commands.On(ID_LAST_PICTURE, [this] { GoToLastPicture(false); }, whenPictures);
  for (int id : {ID_NEXT_PICTURE, ID_NEXT_PICTURE2}) m_commands.On(id, [this] { GoToNextPicture(false, false); }, whenNext);
  for (int id : {ID_PREVIOUS_PICTURE, ID_PREVIOUS_PICTURE2})
    m_commands.On(id, [this] { GoToPreviousPicture(false, false); }, whenPrevious);
  m_commands.On(ID_ROW_DOWN, [this] {
    if (!theApp.slideshow().pFullScreenWnd) GoDownRows(1, false);
  });
  m_commands.On(ID_ROW_UP, [this] {
    if (!theApp.slideshow().pFullScreenWnd) GoUpRows(1, false);
  });
  m_commands.On(ID_SELECT_ALL, [this] { SelectAll(); }, whenPictures);
  m_commands.On(ID_INVERT_SELECTION, [this] { InvertSelection(); }, whenPictures);
  // Selecting the flagged pictures changes something only where a picture's selection and its
  // flag differ.
  m_commands.On(ID_SELECT_FLAGGED, [this] { SelectFlagged(); }, [this](CmdUI &ui) {
    bool differs = false;
    for (int i = 0, n = GetPictureCount(); i < n && !differs; ++i) {
      const MyPicture *p = GetPictureAt(i);
      differs = p->IsSelected() != bool(p->lStatus & PictureStatus::Ticked);
    }
    ui.Enable(differs);
  });
}
