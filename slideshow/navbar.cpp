// The navigation bar's buttons, dragging and repainting.
#include "slideshow/navbar.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

#include "resources/ids.h"
#include "windows/commands/commandtexts.h"

namespace {

// Only the bar's top edge drags it; below it the buttons take the presses.
constexpr int kDragStrip = 2;
constexpr int kRedrawDelayMs = 100;
constexpr QSize kImageSize(16, 18);

enum class Glyph { Automatic, Quit, Previous, Next, About };

// The button images: drawn, as small as the bar, in the bar's text colour.
QIcon GlyphIcon(Glyph glyph) {
  QPixmap pixmap(kImageSize);
  // A new QPixmap holds undefined pixels, so it is cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x20, 0x20));
  QPainterPath path;
  switch (glyph) {
    case Glyph::Automatic:  // play and pause
      path.addPolygon(QPolygonF({QPointF(2, 3), QPointF(9, 9), QPointF(2, 15)}));
      p.drawPath(path);
      p.drawRect(QRectF(10, 3, 2, 12));
      p.drawRect(QRectF(13, 3, 2, 12));
      break;
    case Glyph::Quit:
      // The brush fills the other shapes without an outline, but lines show only with a pen, so
      // the cross sets one.
      p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2.5));
      p.drawLine(QPointF(3, 4), QPointF(13, 14));
      p.drawLine(QPointF(13, 4), QPointF(3, 14));
      break;
    case Glyph::Previous:
      path.addPolygon(QPolygonF({QPointF(12, 3), QPointF(4, 9), QPointF(12, 15)}));
      p.drawPath(path);
      break;
    case Glyph::Next:
      path.addPolygon(QPolygonF({QPointF(4, 3), QPointF(12, 9), QPointF(4, 15)}));
      p.drawPath(path);
      break;
    case Glyph::About: {
      QFont font = p.font();
      font.setBold(true);
      // The size is in pixels, not points, so the mark fits the 18-pixel image whatever the
      // screen's resolution.
      font.setPixelSize(14);
      p.setFont(font);
      p.setPen(QColor(0x20, 0x20, 0x20));
      p.drawText(QRect(QPoint(0, 0), kImageSize), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
  }
  return QIcon(pixmap);
}

QFrame *Separator(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

CNavBar::CNavBar(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("NavBar"));
  setWindowTitle(QStringLiteral("NavBar"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  auto *layout = new QHBoxLayout(this);
  // The top margin keeps the buttons off the drag strip: with a strip of 2 it is 3, so presses at
  // y 0 and 1 reach the bar itself.
  layout->setContentsMargins(2, kDragStrip + 1, 2, 2);
  layout->setSpacing(1);
  struct ButtonRow {
    int id;
    Glyph glyph;
    bool checkable;
    bool separatorAfter;
  };
  const ButtonRow rows[] = {
      {ids::ID_AUTOMATIC_SLIDESHOW2, Glyph::Automatic, true, false},
      {ids::ID_QUIT_SLIDESHOW, Glyph::Quit, false, true},
      {ids::ID_PREVIOUS_PICTURE, Glyph::Previous, false, false},
      {ids::ID_NEXT_PICTURE, Glyph::Next, false, true},
      {ids::ID_APP_ABOUT, Glyph::About, false, false},
  };
  for (const ButtonRow &row : rows) {
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("NavBarButton%1").arg(row.id));
    // Button() finds a button by this property, so a button without it would be missed by
    // UpdateButtons and SetAutomaticChecked.
    button->setProperty("commandId", row.id);
    button->setIcon(GlyphIcon(row.glyph));
    button->setIconSize(kImageSize);
    button->setCheckable(row.checkable);
    button->setAutoRaise(true);
    // A click must not take the keyboard focus from the window the bar floats over.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(ToolTipText(row.id));
    // The slot outlives the local rows array, so it captures a copy of the number.
    const int id = row.id;
    connect(button, &QToolButton::clicked, this, [this, id] { emit command(id); });
    layout->addWidget(button);
    if (row.separatorAfter && row.id != ids::ID_APP_ABOUT) layout->addWidget(Separator(this));
  }
  m_redraw.setSingleShot(true);
  m_redraw.setInterval(kRedrawDelayMs);
  connect(&m_redraw, &QTimer::timeout, this, &CNavBar::RedrawAll);
  adjustSize();
}

// Qt hides a widget when its parent changes, so the bar stays hidden here unless show is set. It
// is raised above its siblings, and Show(true) uses one of the remaining repaints if there are
// any.
bool CNavBar::CreateNavBar(QWidget *owner, CNavBar &bar, bool show) {
  bar.setParent(owner);
  bar.move(20, 20);
  bar.adjustSize();
  bar.raise();
  if (show) bar.Show(true);
  return owner != nullptr;
}

QToolButton *CNavBar::Button(int commandId) const {
  for (QToolButton *button : findChildren<QToolButton *>())
    if (button->property("commandId").toInt() == commandId) return button;
  return nullptr;
}

QString CNavBar::ToolTipText(int commandId) { return CommandPrompt(commandId).left(79); }

// With one picture the automatic button is unchecked as well as disabled, even if automatic is
// true: order 1 gives several = false, and false && true is false.
void CNavBar::UpdateButtons(int showOrder, bool automatic) {
  const bool several = showOrder >= 2;
  for (int id : {ids::ID_AUTOMATIC_SLIDESHOW2, ids::ID_PREVIOUS_PICTURE, ids::ID_NEXT_PICTURE})
    if (QToolButton *button = Button(id)) button->setEnabled(several);
  SetAutomaticChecked(several && automatic);
}

// setChecked does not emit clicked, the signal the commands hang on, so updating the button from
// here cannot send the command back to the window.
void CNavBar::SetAutomaticChecked(bool checked) {
  if (QToolButton *button = Button(ids::ID_AUTOMATIC_SLIDESHOW2)) button->setChecked(checked);
}

// From the initial count of 5, five showings repaint at once and bring it to 0; later showings are
// plain until a hide at 0 refills it with 3. A hide at 2 leaves the 2.
void CNavBar::Show(bool show, int repaints) {
  if (repaints != -1) m_nRepaints = repaints;
  if (show && m_nRepaints > 0) {
    --m_nRepaints;
    setVisible(true);
    raise();
    RedrawAll();
    // Must follow RedrawAll, which stops this timer.
    if (m_nRepaints == 0) m_redraw.start();
    return;
  }
  if (!show && m_nRepaints == 0) m_nRepaints = 3;
  setVisible(show);
  if (show) raise();
}

void CNavBar::RedrawAll() {
  // A delayed repaint still waiting is dropped, since this one does its work.
  m_redraw.stop();
  repaint();
  // repaint() draws immediately, unlike update(), and each child gets its own call so that the
  // buttons and separators are drawn over whatever was painted there.
  for (QWidget *child : findChildren<QWidget *>()) child->repaint();
}

void CNavBar::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kDragStrip) {
    m_bDragBar = true;
    m_ptDragStart = event->position().toPoint();
    // The grab keeps the moves coming when the pointer leaves the thin strip; mouseReleaseEvent
    // gives it back.
    grabMouse();
    return;
  }
  QFrame::mousePressEvent(event);
}

void CNavBar::mouseMoveEvent(QMouseEvent *event) {
  if (!m_bDragBar) {
    QFrame::mouseMoveEvent(event);
    return;
  }
  // The bar's corner follows the mouse, keeping the distance from the point it was taken by.
  const QPoint inParent = mapToParent(event->position().toPoint());
  // Example: the bar at (20, 20) is taken at (5, 1). The mouse moves to (15, 11) in the bar, which
  // is (35, 31) in the parent, so the corner goes to (30, 30).
  move(inParent - m_ptDragStart);
  // Each move restarts the timer, so the full repaint waits until the drag pauses for 100 ms.
  m_redraw.start();
}

void CNavBar::mouseReleaseEvent(QMouseEvent *event) {
  if (m_bDragBar && event->button() == Qt::LeftButton) {
    m_bDragBar = false;
    releaseMouse();
    m_redraw.start();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}
