// The splitter bar.
#include "windows/controls/splitterbar.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "platform/appevents.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"

namespace {

// The tracker: two 1-pixel lines, 2 pixels apart, over the bar's length; the middle stays clear.
class SplitterTracker : public QWidget {
 public:
  SplitterTracker(QWidget *parent, bool vertical) : QWidget(parent), m_vertical(vertical) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(QColor(200, 200, 200));
    if (m_vertical) {
      p.drawLine(0, 0, 0, height() - 1);
      p.drawLine(2, 0, 2, height() - 1);
    } else {
      p.drawLine(0, 0, width() - 1, 0);
      p.drawLine(0, 2, width() - 1, 2);
    }
  }

 private:
  bool m_vertical;
};

}  // namespace

CSplitterBar::CSplitterBar(QWidget *parent) : QWidget(parent) {}

bool CSplitterBar::Create(const QRect &placeholder, QWidget *parent, int controlId) {
  if (!parent) return false;
  if (parentWidget() != parent) setParent(parent);
  QRect r = placeholder;
  if (r.height() > r.width()) {
    m_nOrientation = kVertical;
    r.setWidth(kThickness);
    setCursor(Qt::SizeHorCursor);
  } else {
    m_nOrientation = kHorizontal;
    r.setHeight(kThickness);
    setCursor(Qt::SizeVerCursor);
  }
  SetCtrlId(this, controlId);
  setGeometry(r);
  show();
  const QPoint c = Centre();
  m_nLower = m_nUpper = (m_nOrientation == kVertical) ? c.x() : c.y();
  m_bCallerRange = false;
  return true;
}

QPoint CSplitterBar::Centre() const { return mapToGlobal(QPoint(width() / 2, height() / 2)); }

void CSplitterBar::SetDragRange(int roomBefore, int roomAfter, int centre) {
  if (centre == -1) centre = (m_nOrientation == kVertical) ? Centre().x() : Centre().y();
  m_nLower = m_nRangeLower = centre - roomBefore;
  m_nUpper = m_nRangeUpper = centre + roomAfter;
  m_bCallerRange = true;
}

void CSplitterBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRect r = rect();
  // A raised frame, highlight top-left and shadow bottom-right, around a light panel.
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  const QRect inner = r.adjusted(1, 1, -1, -1);
  if (inner.width() <= 0 || inner.height() <= 0) return;
  p.setPen(QColor(200, 200, 200));
  p.setBrush(QColor(200, 220, 220));
  p.drawRect(inner.adjusted(0, 0, -1, -1));
}

void CSplitterBar::DrawTracker(int x, int y) {
  QWidget *host = parentWidget();
  if (!host) return;
  if (m_bTrackerShown) {
    if (m_pTracker) m_pTracker->hide();
    m_bTrackerShown = false;
    return;
  }
  const bool vertical = m_nOrientation == kVertical;
  if (!m_pTracker) m_pTracker = new SplitterTracker(host, vertical);
  const QPoint at = host->mapFromGlobal(QPoint(x, y));
  if (vertical) m_pTracker->setGeometry(at.x() - 1, pos().y(), 3, height());
  else m_pTracker->setGeometry(pos().x(), at.y() - 1, width(), 3);
  m_pTracker->raise();
  m_pTracker->show();
  m_bTrackerShown = true;
}

void CSplitterBar::mousePressEvent(QMouseEvent *event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !parentWidget()) return;
  event->accept();
  m_bTracking = true;
  // The drag stays inside the parent, and inside the caller's range when one was set.
  QWidget *parent = parentWidget();
  const bool vertical = m_nOrientation == kVertical;
  int lower = 0;
  int upper = vertical ? parent->width() : parent->height();
  if (m_bCallerRange) {
    const QPoint lo = parent->mapFromGlobal(QPoint(m_nRangeLower, m_nRangeLower));
    const QPoint hi = parent->mapFromGlobal(QPoint(m_nRangeUpper, m_nRangeUpper));
    lower = std::max(lower, vertical ? lo.x() : lo.y());
    upper = std::min(upper, vertical ? hi.x() : hi.y());
  }
  m_nLower = lower;
  m_nUpper = std::max(lower, upper);
  m_ptTracked = Centre();
  m_nStart = vertical ? m_ptTracked.x() : m_ptTracked.y();
  DrawTracker(m_ptTracked.x(), m_ptTracked.y());
}

void CSplitterBar::Track(const QPoint &globalPos) {
  QWidget *parent = parentWidget();
  DrawTracker(m_ptTracked.x(), m_ptTracked.y());
  QPoint p = parent->mapFromGlobal(globalPos);
  p.setX(std::clamp(p.x(), m_nLower, m_nUpper));
  p.setY(std::clamp(p.y(), m_nLower, m_nUpper));
  m_ptTracked = parent->mapToGlobal(p);
  DrawTracker(m_ptTracked.x(), m_ptTracked.y());
}

void CSplitterBar::mouseMoveEvent(QMouseEvent *event) {
  QWidget::mouseMoveEvent(event);
  if (m_bTracking && parentWidget()) {
    event->accept();
    Track(event->globalPosition().toPoint());
  }
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent *event) {
  if (m_bTracking && parentWidget() && event->button() == Qt::LeftButton) {
    Track(event->globalPosition().toPoint());
    DrawTracker(m_ptTracked.x(), m_ptTracked.y());
    m_bTracking = false;
    QWidget *parent = parentWidget();
    QWidget *owner = m_pOwner ? m_pOwner.data() : parent;
    const bool vertical = m_nOrientation == kVertical;
    const QPoint inOwner = owner->mapFromGlobal(m_ptTracked);
    const QPoint inParent = parent->mapFromGlobal(m_ptTracked);
    if (vertical) move(inParent.x() - width() / 2, y());
    else move(x(), inParent.y() - height() / 2);
    SplitterNotify n;
    n.from = this;
    n.idFrom = GetCtrlId(this).value_or(0);
    n.code = ids::SPN_SPLITTERMOVED;
    n.newPosition = vertical ? inOwner.x() : inOwner.y();
    n.delta = (vertical ? m_ptTracked.x() : m_ptTracked.y()) - m_nStart;
    // Sent, not posted: the owner reads the notification before the bar can go away.
    AppMessageEvent e(msg::WM_NOTIFY, std::uintptr_t(n.idFrom), 0, QVariant::fromValue(n));
    QCoreApplication::sendEvent(owner, &e);
    emit splitterMoved(n.idFrom, n.code, n.newPosition, n.delta);
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}
