// The time-scale control's mouse, keyboard and tooltips: hit testing, selecting a point or placing
// the cursor with a click, dragging a point (to whole tenths of a second, kept between its
// neighbours, locked points staying put, Shift taking the later points along) and Esc cancelling.
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>
#include <algorithm>

#include "platform/appevents.h"
#include "slideshow/timescalewnd.h"
#include "windows/widgethelpers.h"

namespace {

// Tooltips stay up as long as the pointer rests on what they describe.
constexpr int kTooltipShowTime = 32767;

}  // namespace

int CTimeScaleWnd::HitTest(int x, int y) {
  const TimeScaleGeometry &g = Geometry();
  const int axisY = g.AxisY();
  if (y > axisY && y <= axisY + m_nTextHeight) {
    const bool cursorShown = m_nCursorTime >= m_nStartTime && m_nCursorTime <= m_nEndTime;
    if (cursorShown && std::abs(x - g.TimeToX(m_nCursorTime)) <= m_nTextHeight / 4) return kHitCursor;
    return kHitBand;
  }
  for (int i = 0; i < GetPointCount(); ++i)
    if (m_points[size_t(i)]->rcLabel.contains(x, y)) return kHitPoint + i;
  return kHitNothing;
}

QString CTimeScaleWnd::TooltipText(const QPoint &pos) {
  const int hit = HitTest(pos.x(), pos.y());
  if (hit == kHitCursor) return FormatScaleTime(m_nCursorTime);
  if (hit < kHitPoint) return QString();
  const TimeScalePoint &point = *m_points[size_t(hit - kHitPoint)];
  QString text = FormatScaleTime(point.nTime);
  if (!point.sInfo.isEmpty()) text += QLatin1Char('\n') + point.sInfo;
  return text;
}

int CTimeScaleWnd::DragTime(int x) const {
  // The label follows the pointer where it was grabbed; its point takes the time under its centre.
  return m_geometry.XToTime(m_nDragOffset + x);
}

bool CTimeScaleWnd::DragTimeAllowed(int index, int time) const {
  const TimeScalePoint *point = GetPoint(index);
  if (!point || point->IsLocked() || time < m_nStartTime || time > m_nEndTime) return false;
  if (!m_bKeepOrder) return true;
  if (const TimeScalePoint *prev = GetPoint(index - 1); prev && time < prev->nTime) return false;
  if (const TimeScalePoint *next = GetPoint(index + 1); next && time > next->nTime) return false;
  return true;
}

void CTimeScaleWnd::CancelPress() {
  m_bButtonDown = false;
  m_bDragging = false;
  m_bGhost = false;
  m_nSelectedIndex = -1;
  unsetCursor();
  update();
}

void CTimeScaleWnd::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // The points and the cursor stay as they are while the cursor runs.
  if (m_bPlaying) return;
  QToolTip::hideText();
  const QPoint pos = event->position().toPoint();
  m_ptPress = pos;
  m_nSelectedIndex = -1;
  m_bButtonDown = true;
  m_bDragging = false;
  m_bGhost = false;

  const int hit = HitTest(pos.x(), pos.y());
  if (hit == kHitBand) {
    m_nCursorTime = std::clamp(m_geometry.XToTime(pos.x()), m_nStartTime, std::max(m_nStartTime, m_nEndTime));
    MarkDirty();
    return;
  }
  if (hit < kHitPoint) return;
  const int index = hit - kHitPoint;
  TimeScalePoint &point = *m_points[size_t(index)];
  m_nSelectedIndex = index;
  m_nDragOffset = m_geometry.TimeToX(point.nTime) - pos.x();
  if (point.bSelected) return;
  for (const auto &p : m_points) p->bSelected = 0;
  point.bSelected = 1;
  update();
  PostNotify(std::uintptr_t(m_nCtrlId & 0xFFFF) | (std::uintptr_t(kNotifySelected) << 16), msg::WM_COMMAND, index,
             point.nTime);
  emit pointSelected(index, point.nTime);
}

void CTimeScaleWnd::mouseMoveEvent(QMouseEvent *event) {
  if (!m_bButtonDown) return;
  const QPoint pos = event->position().toPoint();
  if (!m_bDragging) {
    const int distance = QApplication::startDragDistance();
    if (std::abs(pos.x() - m_ptPress.x()) <= distance && std::abs(pos.y() - m_ptPress.y()) <= distance) return;
    m_bDragging = true;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (m_nSelectedIndex < 0) {
    setCursor(Qt::ForbiddenCursor);  // nothing under the press to drag
    return;
  }
  setCursor(shift ? Qt::SplitHCursor : Qt::SizeHorCursor);
  Geometry();
  const int time = DragTime(pos.x());
  if (!DragTimeAllowed(m_nSelectedIndex, time)) return;
  if (m_bGhost && time == m_nGhostTime) return;
  m_bGhost = true;
  m_nGhostTime = time;
  update();
}

void CTimeScaleWnd::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton || !m_bButtonDown) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  const bool dragged = m_bDragging && m_nSelectedIndex >= 0;
  const int index = m_nSelectedIndex;
  CancelPress();
  if (!dragged) return;

  TimeScalePoint *point = GetPoint(index);
  Geometry();
  int time = DragTime(event->position().toPoint().x());
  if (!point || point->IsLocked() || time < m_nStartTime || time > m_nEndTime) return;
  if (m_bKeepOrder) {
    // A point stops at its neighbour's time.
    if (const TimeScalePoint *prev = GetPoint(index - 1)) time = std::max(time, prev->nTime);
    if (const TimeScalePoint *next = GetPoint(index + 1)) time = std::min(time, next->nTime);
  }
  if (time == point->nTime) return;

  const bool withLater = event->modifiers() & Qt::ShiftModifier;
  if (withLater) {
    // This point and every later one move by the same distance; the range grows to hold them.
    const int delta = time - point->nTime;
    for (int i = index; i < GetPointCount(); ++i) {
      TimeScalePoint &p = *m_points[size_t(i)];
      p.nTime += delta;
      m_nEndTime = std::max(m_nEndTime, p.nTime);
    }
  } else {
    point->nTime = time;
  }
  MarkDirty();
  PostNotify(std::uintptr_t(m_nCtrlId & 0xFFFF) + (withLater ? kMovedWithLaterPoints : 0), msg::WM_TIMESCALEPOINT, index, time);
  emit pointMoved(index, time, withLater);
}

void CTimeScaleWnd::keyPressEvent(QKeyEvent *event) {
  // Esc cancels a press or a drag; otherwise it is the dialog's.
  if (event->key() == Qt::Key_Escape && m_bButtonDown) {
    CancelPress();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

bool CTimeScaleWnd::event(QEvent *event) {
  if (event->type() != QEvent::ToolTip) return QFrame::event(event);
  auto *help = static_cast<QHelpEvent *>(event);
  const QString text = m_bButtonDown ? QString() : TooltipText(help->pos());
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  const int hit = HitTest(help->pos().x(), help->pos().y());
  const QRect area = hit == kHitCursor ? CursorRect(m_nCursorTime) : m_points[size_t(hit - kHitPoint)]->rcLabel;
  QToolTip::showText(help->globalPos(), PlainToolTip(text), this, area, kTooltipShowTime);
  return true;
}
