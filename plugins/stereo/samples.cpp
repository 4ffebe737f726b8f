// Drawing the sample scene for each eye.
#include "plugins/stereo/samples.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace duospec {

namespace {

constexpr int kEyeWidth = 160, kEyeHeight = 120;

// One eye's view: each thing is drawn shifted by its disparity, half to each side, so that near
// things stand out of the screen and far ones lie behind it.
QImage eyeView(bool leftEye) {
  QImage image(kEyeWidth, kEyeHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kEyeHeight);
  sky.setColorAt(0, QColor(70, 130, 200));
  sky.setColorAt(0.65, QColor(190, 215, 240));
  sky.setColorAt(0.66, QColor(90, 150, 70));
  sky.setColorAt(1, QColor(50, 110, 40));
  p.fillRect(image.rect(), sky);
  const auto shift = [leftEye](double disparity) { return leftEye ? disparity / 2 : -disparity / 2; };

  // Far hills.
  QPainterPath hills;
  hills.moveTo(-10 + shift(-4), 80);
  hills.cubicTo(30 + shift(-4), 50, 60 + shift(-4), 55, 90 + shift(-4), 75);
  hills.cubicTo(120 + shift(-4), 50, 150 + shift(-4), 60, 175 + shift(-4), 80);
  hills.lineTo(175, 82);
  hills.lineTo(-10, 82);
  p.fillPath(hills, QColor(110, 140, 110));
  // A house in the middle distance.
  const double house = shift(2);
  p.fillRect(QRectF(95 + house, 58, 34, 26), QColor(200, 170, 120));
  QPainterPath roof;
  roof.moveTo(91 + house, 60);
  roof.lineTo(112 + house, 44);
  roof.lineTo(133 + house, 60);
  roof.closeSubpath();
  p.fillPath(roof, QColor(160, 50, 40));
  p.fillRect(QRectF(107 + house, 70, 9, 14), QColor(90, 60, 40));
  // A tree nearer.
  const double tree = shift(7);
  p.fillRect(QRectF(40 + tree, 62, 7, 30), QColor(100, 70, 40));
  p.setBrush(QColor(40, 120, 50));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(43.5 + tree, 55), 18, 16);
  // A ball in front of the screen.
  const double ball = shift(14);
  QRadialGradient shine(QPointF(72 + ball, 92), 14, QPointF(68 + ball, 88));
  shine.setColorAt(0, QColor(255, 230, 120));
  shine.setColorAt(1, QColor(220, 120, 20));
  p.setBrush(shine);
  p.drawEllipse(QPointF(72 + ball, 95), 13, 13);
  return image;
}

}  // namespace

QImage SamplePair() {
  QImage pair(2 * kEyeWidth, kEyeHeight, QImage::Format_RGB32);
  QPainter p(&pair);
  p.drawImage(0, 0, eyeView(true));
  p.drawImage(kEyeWidth, 0, eyeView(false));
  return pair;
}

QImage SampleAnaglyph() {
  const QImage left = eyeView(true), right = eyeView(false);
  QImage anaglyph(kEyeWidth, kEyeHeight, QImage::Format_RGB32);
  for (int y = 0; y < kEyeHeight; ++y)
    for (int x = 0; x < kEyeWidth; ++x) {
      const QRgb l = left.pixel(x, y), r = right.pixel(x, y);
      anaglyph.setPixel(x, y, qRgb(qRed(l), qGreen(r), qBlue(r)));
    }
  return anaglyph;
}

}  // namespace duospec
