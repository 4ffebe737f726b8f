// Off-screen surfaces on QImage.
#include "imaging/surface.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtGui/QPainter>
#include <cstring>

#include "imaging/qimagebridge.h"

namespace {

// Creates QImage-backed surfaces, draws packed bitmaps into them and finds pixel values for colour
// keys. The colour transform and the log sink are shared by the whole process under one mutex.
// Code that uses them copies them while holding it and calls the copy after releasing it, so a
// callback may install a replacement without deadlocking. Surfaces have no lock of their own, and
// even a colour lookup briefly changes one.
QMutex g_lock;
SurfaceColorTransform g_settings;
std::function<void(const QString &, const QString &)> g_log;

// The raw bits of pixel (0, 0), as many as the format has.
std::uint32_t rawFirstPixel(const QImage &image) {
  const uchar *p = image.constScanLine(0);
  const int bytes = image.depth() / 8;
  // Starting from zero matters: a 16-bit format fills only two bytes, and the rest must not hold
  // stray bits.
  std::uint32_t v = 0;
  std::memcpy(&v, p, std::size_t(std::clamp(bytes, 1, 4)));
  if (image.depth() < 8) v &= (1u << image.depth()) - 1;
  return v;
}

void writeFirstPixel(QImage &image, std::uint32_t v) {
  std::memcpy(image.scanLine(0), &v, std::size_t(std::clamp(image.depth() / 8, 1, 4)));
}

}  // namespace

SurfaceColorTransform SetSurfaceColorSettings(SurfaceColorTransform transform) {
  QMutexLocker lock(&g_lock);
  std::swap(g_settings, transform);
  return transform;
}

std::function<void(const QString &, const QString &)> SetSurfaceLogSink(
    std::function<void(const QString &tag, const QString &text)> sink) {
  QMutexLocker lock(&g_lock);
  std::swap(g_log, sink);
  return sink;
}

std::unique_ptr<DrawSurface> CreateOffscreenSurface(int width, int height, bool videoMemory, QImage::Format format) {
  auto surface = std::make_unique<DrawSurface>();
  // A rejected size leaves the image null, just as a failed allocation does, so both end in the
  // logged failure below.
  if (width > 0 && height > 0 && DIBSizeIsSane(width, height, 32)) surface->image = QImage(width, height, format);
  if (surface->image.isNull()) {
    std::function<void(const QString &, const QString &)> log;
    {
      QMutexLocker lock(&g_lock);
      log = g_log;
    }
    if (log) log(QStringLiteral("FSV"), QStringLiteral("Cannot create Offscreen surface (%1 x %2)").arg(width).arg(height));
    return nullptr;
  }
  // QImage leaves new pixels uninitialised.
  surface->image.fill(Qt::black);
  surface->videoMemory = videoMemory;
  return surface;
}

SurfaceResult BlitDIBToSurface(DrawSurface *surface, HDIB dib, const SurfaceColorTransform &colorSpace,
                               bool useColorSettings, const RECT *source, const RECT *dest) {
  if (!surface || surface->image.isNull() || !dib) return kSurfaceFail;
  QImage picture = DIBToQImage(dib);
  if (picture.isNull()) return kSurfaceFail;
  if (colorSpace) {
    colorSpace(picture);
  } else if (useColorSettings) {
    SurfaceColorTransform settings;
    {
      QMutexLocker lock(&g_lock);
      settings = g_settings;
    }
    if (settings) settings(picture);
  }
  const QRect src = source ? QRect(source->left, source->top, source->width(), source->height()) : picture.rect();
  const QRect dst = dest ? QRect(dest->left, dest->top, dest->width(), dest->height())
                         : QRect(0, 0, picture.width(), picture.height());
  QPainter painter(&surface->image);
  // Source mode overwrites the surface's pixels instead of blending by the picture's alpha;
  // drawImage scales when src and dst differ in size.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(dst, picture, src);
  return kSurfaceOk;
}

std::uint32_t MatchSurfaceColor(DrawSurface *surface, COLORREF colour) {
  if (!surface || surface->image.isNull()) return kNoSurfacePixel;
  QImage &image = surface->image;
  if (colour == CLR_NONE) return rawFirstPixel(image);
  // Let the surface's own format turn the colour into a pixel, then put the old pixel back.
  const std::uint32_t saved = rawFirstPixel(image);
  image.setPixelColor(0, 0, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
  // On a 5-6-5 surface pure red reads back as 0xF800 on a little-endian machine. Read it before
  // the saved pixel is restored.
  const std::uint32_t value = rawFirstPixel(image);
  writeFirstPixel(image, saved);
  return value;
}

SurfaceResult SetSurfaceColorKey(DrawSurface *surface, COLORREF colour, std::uint32_t pixel) {
  if (!surface || surface->image.isNull()) return kSurfaceFail;
  // With CLR_NONE the key is whatever pixel (0, 0) holds now, so draw the picture first; later
  // drawing leaves the stored key as it is.
  if (pixel == kNoSurfacePixel) pixel = MatchSurfaceColor(surface, colour);
  surface->colorKey = pixel;
  surface->hasColorKey = true;
  return kSurfaceOk;
}
