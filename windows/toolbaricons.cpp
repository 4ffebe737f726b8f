// The toolbar images, drawn in a 16 x 15 grid. Shapes are strokes and fills only (no text), so
// they look the same whatever fonts the system has.
#include "windows/toolbaricons.h"

#include <QtGui/QIcon>
#include <QtGui/QIconEngine>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtCore/QThreadPool>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "resources/resources.h"

namespace {

const QColor kOutline(64, 64, 64);
const QColor kPaper(255, 255, 255);
const QColor kFolder(240, 196, 72);
const QColor kFolderDark(184, 138, 32);
const QColor kGreen(40, 140, 52);
const QColor kRed(208, 44, 44);
const QColor kBlue(36, 96, 196);
const QColor kSky(150, 200, 240);
const QColor kGrass(88, 160, 72);

QPen Pen(const QColor &color, qreal width = 1.0) {
  QPen pen(color, width);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// A sheet of paper with its top-right corner folded.
void Page(QPainter &p, qreal left, qreal top, qreal right, qreal bottom) {
  const qreal fold = 3;
  QPainterPath path;
  path.moveTo(left, top);
  path.lineTo(right - fold, top);
  path.lineTo(right, top + fold);
  path.lineTo(right, bottom);
  path.lineTo(left, bottom);
  path.closeSubpath();
  p.setPen(Pen(kOutline));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawPolyline(QPolygonF({QPointF(right - fold, top), QPointF(right - fold, top + fold), QPointF(right, top + fold)}));
}

void Folder(QPainter &p, bool open) {
  p.setPen(Pen(kFolderDark));
  p.setBrush(kFolder);
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(5.5, 3.5);
  back.lineTo(7, 5);
  back.lineTo(13.5, 5);
  back.lineTo(13.5, 12.5);
  back.lineTo(1.5, 12.5);
  back.closeSubpath();
  p.drawPath(back);
  if (open) {
    p.setBrush(kFolder.lighter(115));
    p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15, 7.5), QPointF(13.5, 12.5), QPointF(1.5, 12.5)}));
  }
}

void Plus(QPainter &p, qreal cx, qreal cy) {
  p.setPen(Pen(kGreen, 2.2));
  p.drawLine(QPointF(cx - 3, cy), QPointF(cx + 3, cy));
  p.drawLine(QPointF(cx, cy - 3), QPointF(cx, cy + 3));
}

void Cross(QPainter &p, qreal left, qreal top, qreal right, qreal bottom, qreal width) {
  p.setPen(Pen(kRed, width));
  p.drawLine(QPointF(left, top), QPointF(right, bottom));
  p.drawLine(QPointF(right, top), QPointF(left, bottom));
}

// A magnifying glass with its lens centred at (cx, cy).
void Magnifier(QPainter &p, qreal cx, qreal cy, qreal r) {
  p.setPen(Pen(kOutline, 2.0));
  p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.7, cy + r * 1.7));
  p.setPen(Pen(kOutline, 1.2));
  p.setBrush(QColor(210, 232, 250));
  p.drawEllipse(QPointF(cx, cy), r, r);
}

// A landscape picture in a frame.
void Landscape(QPainter &p, const QRectF &r) {
  p.setPen(Pen(kOutline));
  p.setBrush(kSky);
  p.drawRect(r);
  p.setPen(Qt::NoPen);
  p.setBrush(kGrass);
  p.drawPolygon(QPolygonF({QPointF(r.left() + 0.5, r.bottom() - 0.5), QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45),
                           QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.7),
                           QPointF(r.left() + r.width() * 0.8, r.top() + r.height() * 0.55), QPointF(r.right() - 0.5, r.bottom() - 0.5)}));
  p.setBrush(QColor(250, 210, 40));
  p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.3), r.width() * 0.1, r.width() * 0.1);
}

// The outline of a sheet-layout area: a dashed rectangle.
void Area(QPainter &p) {
  QPen pen = Pen(kOutline);
  pen.setStyle(Qt::DashLine);
  pen.setDashPattern({2, 1.5});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(1.5, 1.5, 12, 11));
}

void Arrow(QPainter &p, bool up) {
  p.setPen(Pen(kBlue.darker(130)));
  p.setBrush(kBlue);
  const qreal y0 = up ? 1.5 : 13.5, y1 = up ? 7.5 : 7.5, y2 = up ? 13.5 : 1.5;
  p.drawPolygon(QPolygonF({QPointF(8, y0), QPointF(14, y1), QPointF(10.5, y1), QPointF(10.5, y2), QPointF(5.5, y2),
                           QPointF(5.5, y1), QPointF(2, y1)}));
}

void QuestionMark(QPainter &p, qreal cx, qreal top, const QColor &color) {
  p.setPen(Pen(color, 1.8));
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(cx - 2.5, top + 2.5);
  path.cubicTo(cx - 2.5, top - 0.5, cx + 3, top - 0.5, cx + 2.5, top + 2.5);
  path.cubicTo(cx + 2.2, top + 4.2, cx, top + 4.2, cx, top + 6.5);
  p.drawPath(path);
  p.drawPoint(QPointF(cx, top + 9));
}

void DrawImage(QPainter &p, int image) {
  switch (image) {
    case 0:  // New
      Page(p, 3.5, 1.5, 12.5, 13.5);
      break;
    case 1:  // Open
      Folder(p, true);
      break;
    case 2: {  // Save
      p.setPen(Pen(kBlue.darker(150)));
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 12), 1, 1);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4, 1.5, 8, 5));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(4.5, 9, 7, 4.5));
      break;
    }
    case 3: {  // Print album
      p.setPen(Pen(kOutline));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(QColor(190, 190, 190));
      p.drawRoundedRect(QRectF(1.5, 6.5, 13, 5), 1, 1);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 10.5, 7, 3.5));
      p.setPen(Pen(kGreen));
      p.drawPoint(QPointF(12.5, 8.5));
      break;
    }
    case 4:  // Add files
      Page(p, 1.5, 1.5, 9.5, 12.5);
      Plus(p, 11.5, 10.5);
      break;
    case 5:  // Add folder
      Folder(p, false);
      Plus(p, 11.5, 10.5);
      break;
    case 6:  // Delete
      Cross(p, 3, 2.5, 13, 12.5, 2.6);
      break;
    case 7:  // Find
      Magnifier(p, 6.5, 6, 4);
      break;
    case 8: {  // Find next
      Magnifier(p, 5.5, 5.5, 3.5);
      p.setPen(Pen(kBlue, 1.6));
      p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
      p.drawPolyline(QPolygonF({QPointF(12.5, 10), QPointF(14.5, 12), QPointF(12.5, 14)}));
      break;
    }
    case 9:  // View picture
      Landscape(p, QRectF(1.5, 2.5, 13, 10));
      break;
    case 10: {  // Start slideshow
      p.setPen(Pen(kGreen.darker(140)));
      p.setBrush(kGreen);
      p.drawPolygon(QPolygonF({QPointF(4, 1.5), QPointF(13.5, 7.5), QPointF(4, 13.5)}));
      break;
    }
    case 11:  // Quit slideshow
      p.setPen(Pen(kRed.darker(140)));
      p.setBrush(kRed);
      p.drawRoundedRect(QRectF(3, 2.5, 10, 10), 1, 1);
      break;
    case 12: {  // About
      p.setPen(Pen(kBlue.darker(140)));
      p.setBrush(kBlue);
      p.drawEllipse(QPointF(8, 7.5), 6.5, 6.5);
      p.setPen(Pen(kPaper, 2.0));
      p.drawPoint(QPointF(8, 4));
      p.drawLine(QPointF(8, 6.8), QPointF(8, 11));
      break;
    }
    case 13: {  // Context help: pointer and question mark
      p.setPen(Pen(kOutline));
      p.setBrush(kPaper);
      p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(1.5, 11.5), QPointF(4, 9), QPointF(5.8, 13), QPointF(7.3, 12.2),
                               QPointF(5.6, 8.5), QPointF(8.5, 8.5)}));
      QuestionMark(p, 12, 2, kBlue);
      break;
    }
    case 14:  // Print preview
      Page(p, 1.5, 1.5, 11.5, 13.5);
      Magnifier(p, 8.5, 8, 3);
      break;
    case 15: {  // Edit layout properties: a sheet with its areas
      Page(p, 2.5, 1.5, 13.5, 13.5);
      p.setPen(Pen(kBlue));
      p.setBrush(kSky);
      p.drawRect(QRectF(4.5, 4.5, 6, 3.5));
      p.setPen(Pen(kOutline));
      p.drawLine(QPointF(4.5, 10), QPointF(11.5, 10));
      p.drawLine(QPointF(4.5, 11.8), QPointF(9.5, 11.8));
      break;
    }
    case 16: {  // Text area
      Area(p);
      p.setPen(Pen(kBlue, 1.6));
      p.drawPolyline(QPolygonF({QPointF(4.5, 11), QPointF(7.5, 3.5), QPointF(10.5, 11)}));
      p.drawLine(QPointF(5.7, 8.3), QPointF(9.3, 8.3));
      break;
    }
    case 17:  // Picture area
      Area(p);
      Landscape(p, QRectF(4, 4, 8, 6.5));
      break;
    case 18: {  // Area properties
      Area(p);
      p.setPen(Pen(kOutline));
      for (qreal y : {4.5, 7.5, 10.5}) {
        p.setBrush(kBlue);
        p.drawRect(QRectF(4, y - 0.8, 1.6, 1.6));
        p.drawLine(QPointF(7, y), QPointF(11.5, y));
      }
      break;
    }
    case 19:  // Move upwards
      Arrow(p, true);
      break;
    case 20:  // Move downwards
      Arrow(p, false);
      break;
    case 21:  // Delete area
      Area(p);
      Cross(p, 5, 4.5, 11, 10.5, 2.0);
      break;
    case 22:  // Zoom
    case 23: {  // Unzoom
      Magnifier(p, 6.5, 6, 4.5);
      p.setPen(Pen(kOutline, 1.4));
      p.drawLine(QPointF(4.5, 6), QPointF(8.5, 6));
      if (image == 22) p.drawLine(QPointF(6.5, 4), QPointF(6.5, 8));
      break;
    }
    case 24: {  // Shape area
      Area(p);
      p.setPen(Pen(kBlue));
      p.setBrush(kSky);
      p.drawEllipse(QRectF(4, 4, 8, 6));
      break;
    }
    case 25: {  // List / Thumbnail view: thumbnails on the left, list lines on the right
      p.setPen(Pen(kOutline));
      p.setBrush(kSky);
      for (qreal x : {1.5, 5.0})
        for (qreal y : {2.5, 6.5, 10.5}) p.drawRect(QRectF(x, y, 2.5, 2.5));
      p.setPen(Pen(kBlue, 1.2));
      for (qreal y : {3.8, 7.8, 11.8}) p.drawLine(QPointF(9.5, y), QPointF(14.5, y));
      break;
    }
    default:
      break;
  }
}

QImage Render(int scale, const std::function<void(QPainter &)> &draw) {
  QImage image(kToolbarImageWidth * scale, kToolbarImageHeight * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);
  draw(p);
  return image;
}

QIcon IconOf(const std::array<QImage, 2> &scales) {
  QIcon icon;
  for (int i = 0; i < 2; ++i) {
    QPixmap pixmap = QPixmap::fromImage(scales[std::size_t(i)]);
    pixmap.setDevicePixelRatio(i + 1);
    icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon IconOf(const std::function<void(QPainter &)> &draw) { return IconOf({Render(1, draw), Render(2, draw)}); }

// Pictures are made on any thread; pixmaps (what icons hold) only on the window thread, from them.
using ToolbarImages = std::vector<std::array<QImage, 2>>;  // by image number, at 1x and 2x
using ApplicationImages = std::vector<QImage>;             // every size of the program's icon

std::array<QImage, 2> DrawToolbarImage(int image) {
  const auto draw = [image](QPainter &p) { DrawImage(p, image); };
  return {Render(1, draw), Render(2, draw)};
}

ApplicationImages ReadApplicationImages() {
  ApplicationImages sizes;
  for (const EmbeddedFile &file : quirvelApplicationIcons()) {
    QImage image;
    if (file.name.endsWith(QLatin1String(".png")) && image.loadFromData(file.data, "PNG")) sizes.push_back(std::move(image));
  }
  return sizes;
}

// The two are made apart, each on a worker of its own, so that neither waits for the other.
struct Preparation {
  std::once_flag started;
  std::shared_future<ToolbarImages> toolbar;
  std::shared_future<ApplicationImages> application;
};

Preparation &ThePreparation() {
  static Preparation preparation;
  return preparation;
}

// Images prepared in the background, once they are there; null when nobody started them.
template <typename T>
const T *Prepared(const std::shared_future<T> &future) {
  return future.valid() ? &future.get() : nullptr;
}

template <typename T, typename Make>
std::shared_future<T> StartOnWorker(Make make) {
  auto task = std::make_shared<std::packaged_task<T()>>(std::move(make));
  std::shared_future<T> future = task->get_future().share();
  QThreadPool::globalInstance()->start([task] { (*task)(); });
  return future;
}

// An icon whose pixmaps are made from prepared images the first time they are asked for, on the
// window thread: a window given it before then does not wait for the images, only its showing does.
class PreparedIconEngine : public QIconEngine {
 public:
  explicit PreparedIconEngine(std::function<QIcon()> make) : m_shared(std::make_shared<Shared>(Shared{std::move(make), {}})) {}
  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return icon().availableSizes(mode, state); }
  QIconEngine *clone() const override { return new PreparedIconEngine(*this); }
  QString key() const override { return QStringLiteral("QuirvelPrepared"); }

 private:
  struct Shared {
    std::function<QIcon()> make;
    std::optional<QIcon> icon;
  };
  const QIcon &icon() {
    if (!m_shared->icon) m_shared->icon = m_shared->make();
    return *m_shared->icon;
  }
  std::shared_ptr<Shared> m_shared;  // shared by the copies Qt makes of the icon
};

}  // namespace

QImage ToolbarImage(int image, int scale) {
  if (image < 0 || image >= kToolbarImageCount || scale < 1) return QImage();
  return Render(scale, [image](QPainter &p) { DrawImage(p, image); });
}

QIcon ToolbarIcon(int image) {
  if (image < 0 || image >= kToolbarImageCount) return QIcon();
  if (const ToolbarImages *prepared = Prepared(ThePreparation().toolbar)) return IconOf((*prepared)[std::size_t(image)]);
  return IconOf(DrawToolbarImage(image));
}

QIcon ComputedKeywordIcon() {
  // A small gear-like star: the keyword's pictures are worked out by a script.
  return IconOf([](QPainter &p) {
    p.setPen(Pen(kBlue.darker(140)));
    p.setBrush(QColor(250, 200, 60));
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      const qreal r = (i % 2) ? 2.8 : 6.2;
      const qreal a = M_PI / 2 + i * M_PI / 5;
      star << QPointF(8 + r * std::cos(a), 7.5 - r * std::sin(a));
    }
    p.drawPolygon(star);
  });
}

QIcon CloseIcon() {
  // A red cross: the window closes.
  return IconOf([](QPainter &p) {
    p.setPen(Pen(kRed.darker(120), 2.4));
    p.drawLine(QPointF(3.5, 3), QPointF(12.5, 12));
    p.drawLine(QPointF(12.5, 3), QPointF(3.5, 12));
  });
}

QIcon ApplicationIcon() {
  // The icon of the desktop entry, in every size it is rendered in: read once, since the program,
  // its main window and every album window show it.
  static const QIcon icon(new PreparedIconEngine([] {
    QIcon sizes;
    const ApplicationImages *prepared = Prepared(ThePreparation().application);
    for (const QImage &image : prepared ? *prepared : ReadApplicationImages())
      sizes.addPixmap(QPixmap::fromImage(image));
    return sizes;
  }));
  return icon;
}

void PrepareIconsInBackground() {
  Preparation &p = ThePreparation();
  std::call_once(p.started, [&p] {
    p.toolbar = StartOnWorker<ToolbarImages>([] {
      ToolbarImages images;
      for (int i = 0; i < kToolbarImageCount; ++i) images.push_back(DrawToolbarImage(i));
      return images;
    });
    // Reading the icon also loads the toolkit's picture-format plug-ins, which the tool bars' own
    // images (the extension arrow) would otherwise wait for on the window thread.
    p.application = StartOnWorker<ApplicationImages>(ReadApplicationImages);
  });
}
