// Video frames drawn into a back buffer: every YUV layout the drawer reads itself (against the
// frame's colours worked out sample by sample), and one it leaves to Qt (against Qt's own
// conversion), at the frame's size (placed at odd places, hanging over each edge of the buffer),
// scaled, and through a painter that is moved; the pixels around the rectangle stay as they were;
// and the colour matrices of the colour spaces and ranges a frame may name.
#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtGui/QPainter>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>
#include <cmath>
#include <cstdlib>

#include "slideshow/media/videoframedraw.h"

namespace {

constexpr QRgb kBackground = 0xFF204060;

// A frame of that layout whose bytes are all different-looking (within the video range).
QVideoFrame PatternFrame(QVideoFrameFormat::PixelFormat layout, QSize size) {
  QVideoFrame frame{QVideoFrameFormat(size, layout)};
  EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
  for (int plane = 0; plane < frame.planeCount(); ++plane) {
    uchar *bytes = frame.bits(plane);
    for (int i = 0; i < frame.mappedBytes(plane); ++i)
      bytes[i] = uchar(16 + (std::uint32_t(i + plane * 7919) * 2654435761u >> 13) % 220);
  }
  frame.unmap();
  return frame;
}

// A frame of one colour, in planar 4:2:0.
QVideoFrame FlatFrame(int y, int u, int v, QVideoFrameFormat::ColorSpace space, QVideoFrameFormat::ColorRange range) {
  QVideoFrameFormat format(QSize(4, 4), QVideoFrameFormat::Format_YUV420P);
  format.setColorSpace(space);
  format.setColorRange(range);
  QVideoFrame frame(format);
  EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? 4 : 2;
    for (int row = 0; row < rows; ++row)
      memset(frame.bits(plane) + row * frame.bytesPerLine(plane), plane == 0 ? y : plane == 1 ? u : v,
             frame.bytesPerLine(plane));
  }
  frame.unmap();
  return frame;
}

// The frame as standard definition's matrix makes it, read sample by sample from its planes (Qt
// 6.4's own conversion of planar 4:2:2 writes past its picture, so it cannot serve).
QImage Reference(const QVideoFrame &source) {
  QVideoFrame frame(source);
  EXPECT_TRUE(frame.map(QVideoFrame::ReadOnly));
  const auto layout = frame.pixelFormat();
  const bool interleaved = layout == QVideoFrameFormat::Format_NV12 || layout == QVideoFrameFormat::Format_NV21;
  const bool halfHeight = layout != QVideoFrameFormat::Format_YUV422P;
  QImage image(frame.size(), QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const int cy = halfHeight ? y / 2 : y, cx = x / 2;
      int u, v;
      if (interleaved) {
        const uchar *pair = frame.bits(1) + cy * frame.bytesPerLine(1) + cx * 2;
        u = layout == QVideoFrameFormat::Format_NV12 ? pair[0] : pair[1];
        v = layout == QVideoFrameFormat::Format_NV12 ? pair[1] : pair[0];
      } else {
        const int uPlane = layout == QVideoFrameFormat::Format_YV12 ? 2 : 1;
        u = frame.bits(uPlane)[cy * frame.bytesPerLine(uPlane) + cx];
        v = frame.bits(3 - uPlane)[cy * frame.bytesPerLine(3 - uPlane) + cx];
      }
      const double l = 1.164 * (frame.bits(0)[y * frame.bytesPerLine(0) + x] - 16);
      auto c = [](double value) { return qBound(0, int(std::lround(value)), 255); };
      image.setPixel(x, y, qRgb(c(l + 1.596 * (v - 128)), c(l - 0.392 * (u - 128) - 0.813 * (v - 128)),
                                c(l + 2.017 * (u - 128))));
    }
  frame.unmap();
  return image;
}

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The pixels where two buffers differ by more than the tolerance, as text (empty when none).
std::string Differences(const QImage &got, const QImage &want, int tolerance) {
  QStringList first;
  int count = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if (!Near(got.pixel(x, y), want.pixel(x, y), tolerance) && ++count <= 5)
        first << QStringLiteral("(%1,%2)").arg(x).arg(y);
  return count ? QStringLiteral("%1 pixels, first %2").arg(count).arg(first.join(QLatin1Char(' '))).toStdString()
               : std::string();
}

TEST(VideoFrameDraw, EveryLayoutAndPlacementShowsTheFramesColours) {
  struct Layout {
    const char *name;
    QVideoFrameFormat::PixelFormat format;
    bool ours;
  } layouts[] = {
      {"I420", QVideoFrameFormat::Format_YUV420P, true}, {"YV12", QVideoFrameFormat::Format_YV12, true},
      {"NV12", QVideoFrameFormat::Format_NV12, true},    {"NV21", QVideoFrameFormat::Format_NV21, true},
      {"4:2:2", QVideoFrameFormat::Format_YUV422P, true}, {"UYVY, Qt's", QVideoFrameFormat::Format_UYVY, false},
  };
  const QSize bufferSize(40, 30);
  struct Placement {
    const char *name;
    QSize frame;
    QRect rect;  // empty size: the frame's own
    QPoint shift;  // the painter's translation
  } placements[] = {
      {"own size at an odd place", {10, 6}, {3, 5, 0, 0}, {}},
      {"over the left and top edges", {10, 6}, {-3, -1, 0, 0}, {}},
      {"over the right and bottom edges", {10, 6}, {35, 27, 0, 0}, {}},
      {"wholly outside", {10, 6}, {50, 5, 0, 0}, {}},
      {"scaled up", {10, 6}, {4, 4, 25, 15}, {}},
      {"scaled down", {10, 6}, {1, 1, 5, 3}, {}},
      {"through a moved painter", {10, 6}, {1, 1, 0, 0}, {5, 7}},
  };
  for (const Layout &layout : layouts) {
    EXPECT_EQ(VideoFrameDrawer::ConvertsItself(layout.format), layout.ours) << layout.name;
    for (const Placement &p : placements) {
      SCOPED_TRACE(std::string(layout.name) + ", " + p.name);
      const QVideoFrame frame = PatternFrame(layout.format, p.frame);
      const QImage reference =
          layout.ours ? Reference(frame) : frame.toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(reference.size(), p.frame);
      const QRect rect = p.rect.isEmpty() ? QRect(p.rect.topLeft(), p.frame) : p.rect;

      QImage want(bufferSize, QImage::Format_RGB32);
      want.fill(kBackground);
      {
        QPainter painter(&want);
        painter.translate(p.shift);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect, reference);
      }
      QImage got(bufferSize, QImage::Format_RGB32);
      got.fill(kBackground);
      VideoFrameDrawer drawer;
      {
        QPainter painter(&got);
        painter.translate(p.shift);
        ASSERT_TRUE(drawer.Draw(frame, painter, rect));
      }
      EXPECT_EQ(Differences(got, want, 3), "");
      // A second frame through the same drawer (its kept picture reused) draws the same.
      {
        QPainter painter(&got);
        painter.translate(p.shift);
        ASSERT_TRUE(drawer.Draw(frame, painter, rect));
      }
      EXPECT_EQ(Differences(got, want, 3), "");
    }
  }
}

TEST(VideoFrameDraw, TheFrameNamesItsColourMatrixAndRange) {
  struct Case {
    const char *name;
    int y, u, v;
    QVideoFrameFormat::ColorSpace space;
    QVideoFrameFormat::ColorRange range;
    QRgb expected;
  } cases[] = {
      {"red, standard definition", 81, 90, 240, QVideoFrameFormat::ColorSpace_BT601, QVideoFrameFormat::ColorRange_Video,
       qRgb(255, 0, 0)},
      {"no colour space named: standard definition", 81, 90, 240, QVideoFrameFormat::ColorSpace_Undefined,
       QVideoFrameFormat::ColorRange_Unknown, qRgb(255, 0, 0)},
      {"red, high definition", 63, 102, 240, QVideoFrameFormat::ColorSpace_BT709, QVideoFrameFormat::ColorRange_Video,
       qRgb(255, 0, 0)},
      {"green, high definition", 173, 42, 26, QVideoFrameFormat::ColorSpace_BT709, QVideoFrameFormat::ColorRange_Video,
       qRgb(0, 255, 0)},
      {"blue, ultra high definition", 29, 240, 119, QVideoFrameFormat::ColorSpace_BT2020,
       QVideoFrameFormat::ColorRange_Video, qRgb(0, 0, 255)},
      {"video-range black and white clip", 10, 128, 128, QVideoFrameFormat::ColorSpace_BT601,
       QVideoFrameFormat::ColorRange_Video, qRgb(0, 0, 0)},
      {"above video-range white", 245, 128, 128, QVideoFrameFormat::ColorSpace_BT601,
       QVideoFrameFormat::ColorRange_Video, qRgb(255, 255, 255)},
      {"full-range grey", 100, 128, 128, QVideoFrameFormat::ColorSpace_BT601, QVideoFrameFormat::ColorRange_Full,
       qRgb(100, 100, 100)},
      {"full-range red", 76, 85, 255, QVideoFrameFormat::ColorSpace_BT601, QVideoFrameFormat::ColorRange_Full,
       qRgb(254, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QImage buffer(4, 4, QImage::Format_RGB32);
    buffer.fill(kBackground);
    VideoFrameDrawer drawer;
    QPainter painter(&buffer);
    ASSERT_TRUE(drawer.Draw(FlatFrame(c.y, c.u, c.v, c.space, c.range), painter, QRect(0, 0, 4, 4)));
    painter.end();
    const QRgb got = buffer.pixel(2, 2);
    EXPECT_TRUE(Near(got, c.expected, 3)) << qRed(got) << "," << qGreen(got) << "," << qBlue(got);
  }
}

TEST(VideoFrameDraw, NothingIsDrawnWithoutAFrameOrARectangle) {
  QImage buffer(8, 8, QImage::Format_RGB32);
  buffer.fill(kBackground);
  VideoFrameDrawer drawer;
  QPainter painter(&buffer);
  EXPECT_FALSE(drawer.Draw(QVideoFrame(), painter, QRect(0, 0, 8, 8)));
  EXPECT_FALSE(drawer.Draw(PatternFrame(QVideoFrameFormat::Format_YUV420P, {4, 4}), painter, QRect(2, 2, 0, 0)));
  painter.end();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(buffer.pixel(x, y), kBackground);
}

}  // namespace
