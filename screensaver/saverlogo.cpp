// The screen saver's logo.
#include "screensaver/saverlogo.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>

#include "windows/toolbaricons.h"

namespace {

// A position moved by its step along one axis; an edge crossed puts it on the edge and turns the
// step round.
void Bounce(int &pos, int &step, int room) {
  // With a room of 440 (a window 640 wide), 438 moves to 443, is put back to 440 and the step
  // becomes -5, so the next position is 435.
  pos += step;
  if (pos < 0) {
    pos = 0;
    step = -step;
  } else if (pos > room) {
    // Keeps the position from going negative should the room ever be; Step itself calls this only
    // when the logo fits.
    pos = std::max(0, room);
    step = -step;
  }
}

}  // namespace

const QPixmap &SaverLogo::Image() {
  // Drawn once, on first use, and kept: a QPixmap needs the application object to exist, so this
  // cannot be a global.
  static const QPixmap image = [] {
    QPixmap logo(kSize);
    logo.fill(Qt::black);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon = ApplicationIcon().pixmap(QSize(112, 112));
    // Centred at (200 - 112) / 2 = 44; the icon ends at row 116, just above the text that starts
    // at 118.
    p.drawPixmap((kSize.width() - 112) / 2, 4, icon);
    QFont font = p.font();
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 118, kSize.width(), 40), Qt::AlignCenter, QStringLiteral("Quirvel"));
    return logo;
  }();
  return image;
}

void SaverLogo::Reset() {
  m_pos = QPoint(0, 0);
  m_step = QPoint(kStep, kStep);
}

QRect SaverLogo::Place(const QSize &window) const {
  // One short side is enough: a window of 300 x 100 gets the logo stretched over all of it.
  if (window.width() < kSize.width() || window.height() < kSize.height()) return QRect(QPoint(0, 0), window);
  return QRect(m_pos, kSize);
}

QRect SaverLogo::Step(const QSize &window) {
  // Taken before the move. Away from the edges the union with the new place is 205 x 165, which
  // also wipes the strip left behind.
  const QRect before = Place(window);
  if (window.width() >= kSize.width() && window.height() >= kSize.height()) {
    Bounce(m_pos.rx(), m_step.rx(), window.width() - kSize.width());
    Bounce(m_pos.ry(), m_step.ry(), window.height() - kSize.height());
  }
  return before.united(Place(window));
}

void SaverLogo::Paint(QPainter &painter, const QSize &window, const QRect &area) const {
  painter.fillRect(area, Qt::black);
  // Drawing into a rectangle scales the picture to it, which does the stretching for small
  // windows.
  painter.drawPixmap(Place(window), Image());
}
