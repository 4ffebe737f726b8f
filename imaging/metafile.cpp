// Reading metafiles and placing them: recognising the kind, checking the header, walking the
// records once to find where they validly end, working out the rectangle the picture occupies,
// and playing it into a painter or a packed bitmap.
#include "imaging/metafile.h"

#include "imaging/qimagebridge.h"

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <unistd.h>

#include "imaging/codecreport.h"
#include "imaging/emfplayer.h"
#include "imaging/metafilebitmap.h"
#include "imaging/openfile.h"
#include "imaging/wmfplayer.h"

using namespace metafile;

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::uint32_t kEnhancedSignature = 0x464D4520u;  // " EMF"
constexpr std::size_t kPlaceableHeaderBytes = 22;
constexpr std::size_t kWindowsHeaderBytes = 18;
constexpr std::size_t kEnhancedHeaderMinBytes = 88;

}  // namespace

struct QuirvelMetafile {
  QByteArray bytes;              // the whole file
  MetafileKind kind = MetafileKind::None;
  std::size_t recordsAt = 0;     // the records after the header, as far as they are valid
  std::size_t recordsSize = 0;
  QRectF box;                    // reference-space rectangle that maps onto the destination
  MetafileDC::Placement placement;  // mapping set up before the first record
  MetafileHeader header;

  RecordView records() const {
    return RecordView(reinterpret_cast<const unsigned char *>(bytes.constData()) + recordsAt, recordsSize);
  }
};

namespace {

void play(const QuirvelMetafile &mf, MetafileDC &dc) {
  if (mf.kind == MetafileKind::Enhanced) PlayEmfRecords(dc, mf.records());
  else PlayWmfRecords(dc, mf.records());
}

// Where drawing goes when the picture is played with its own reference space unmapped.
QRectF measureDrawing(const QuirvelMetafile &mf) {
  MetafileDC::Placement placement = mf.placement;
  placement.toDevice = QTransform();
  MetafileDC dc(nullptr, placement, PlaybackLimits{kMaxMetafileRecords, kMaxMetafilePlayMillis});
  play(mf, dc);
  return dc.measuredBounds();
}

RECT toRect(const QRectF &r) {
  RECT out;
  out.left = LONG(std::floor(r.left()));
  out.top = LONG(std::floor(r.top()));
  out.right = LONG(std::ceil(r.right()));
  out.bottom = LONG(std::ceil(r.bottom()));
  return out;
}

QString walkWarning(const RecordWalk &walk) {
  if (walk.damaged)
    return QStringLiteral("The metafile is damaged: a record reaches past the end of the file. The picture is shown "
                          "as far as it could be read.");
  if (walk.tooMany)
    return QStringLiteral("The metafile holds more than %1 records; only the first %1 are shown.")
        .arg(kMaxMetafileRecords);
  return {};
}

// A Windows metafile starting at `at`: header, records, and the rectangle its drawing occupies.
bool setUpWindows(QuirvelMetafile &mf, std::size_t at, std::size_t available, QString *error, QString *warning) {
  const RecordView all(reinterpret_cast<const unsigned char *>(mf.bytes.constData()), mf.bytes.size());
  const RecordView head = all.sub(at, available);
  if (!head.has(0, kWindowsHeaderBytes) || (head.u16(0) != 1 && head.u16(0) != 2) || head.u16(2) < 9) {
    *error = QStringLiteral("The Windows metafile header is damaged.");
    return false;
  }
  // The header gives the file's size in words; a size that does not fit is not trusted.
  std::size_t size = std::size_t(head.u32(6)) * 2;
  if (size < kWindowsHeaderBytes || size > available) size = available;
  const std::size_t headerBytes = std::min<std::size_t>(std::size_t(head.u16(2)) * 2, size);
  const RecordWalk walk = WalkRecords(head.sub(headerBytes, size - headerBytes), RecordCursor::Format::Windows,
                                      kMaxMetafileRecords);
  mf.recordsAt = at + headerBytes;
  mf.recordsSize = walk.validBytes;
  mf.header.records = walk.count;
  *warning = walkWarning(walk);

  // The picture fills its window: the player keeps the viewport, the records move the window.
  MetafileDC::Placement &p = mf.placement;
  p.viewportFixed = true;
  p.mapMode = MM_ANISOTROPIC;
  QPointF origin, extent;
  if (mf.kind == MetafileKind::Placeable) {
    const QRectF bbox = QRectF(QPointF(all.s16(6), all.s16(8)), QPointF(all.s16(10), all.s16(12))).normalized();
    origin = bbox.topLeft();
    extent = QPointF(bbox.width(), bbox.height());
    const int inch = all.u16(14);
    if (inch > 0) p.pixelsPerMmX = p.pixelsPerMmY = inch / 25.4;
  } else {
    FindWmfWindow(mf.records(), &origin, &extent);
  }
  if (extent.x() != 0 && extent.y() != 0) {
    p.windowOrg = origin;
    p.windowExt = extent;
    p.viewportExt = QPointF(std::abs(extent.x()), std::abs(extent.y()));
    mf.box = QRectF(0, 0, std::abs(extent.x()), std::abs(extent.y()));
    mf.header.bounds = toRect(QRectF(origin, origin + extent).normalized());
    return true;
  }
  // No window: the picture is where its drawing is.
  const QRectF drawn = measureDrawing(mf);
  mf.box = drawn.isEmpty() ? QRectF(0, 0, 1, 1) : drawn;
  mf.header.bounds = toRect(mf.box);
  return true;
}

bool setUpEnhanced(QuirvelMetafile &mf, QString *error, QString *warning) {
  const RecordView all(reinterpret_cast<const unsigned char *>(mf.bytes.constData()), mf.bytes.size());
  const std::uint32_t headerSize = all.u32(4);
  if (all.u32(0) != 1 || headerSize < kEnhancedHeaderMinBytes || headerSize > all.size()) {
    *error = QStringLiteral("The enhanced metafile header is damaged.");
    return false;
  }
  MetafileHeader &h = mf.header;
  h.bounds = RECT{all.s32(8), all.s32(12), all.s32(16), all.s32(20)};
  h.frame = RECT{all.s32(24), all.s32(28), all.s32(32), all.s32(36)};
  h.deviceSize = SIZE{all.s32(72), all.s32(76)};
  h.deviceMillimeters = SIZE{all.s32(80), all.s32(84)};

  const RecordWalk walk = WalkRecords(all.from(headerSize), RecordCursor::Format::Enhanced, kMaxMetafileRecords);
  mf.recordsAt = headerSize;
  mf.recordsSize = walk.validBytes;
  h.records = walk.count;
  *warning = walkWarning(walk);

  // The reference device's resolution, from micrometres when the header carries them.
  MetafileDC::Placement &p = mf.placement;
  double mmX = h.deviceMillimeters.cx, mmY = h.deviceMillimeters.cy;
  if (headerSize >= 108 && all.s32(100) > 0 && all.s32(104) > 0) {
    mmX = all.s32(100) / 1000.0;
    mmY = all.s32(104) / 1000.0;
  }
  if (h.deviceSize.cx > 0 && h.deviceSize.cy > 0 && mmX > 0 && mmY > 0) {
    p.pixelsPerMmX = std::clamp(h.deviceSize.cx / mmX, 0.01, 10000.0);
    p.pixelsPerMmY = std::clamp(h.deviceSize.cy / mmY, 0.01, 10000.0);
  }
  // The frame (0.01 mm) in reference pixels is what maps onto the destination; without a usable
  // frame the bounds (inclusive pixels), and without those the drawing itself.
  const QRectF frame(QPointF(h.frame.left * p.pixelsPerMmX / 100.0, h.frame.top * p.pixelsPerMmY / 100.0),
                     QPointF(h.frame.right * p.pixelsPerMmX / 100.0, h.frame.bottom * p.pixelsPerMmY / 100.0));
  if (h.frame.right > h.frame.left && h.frame.bottom > h.frame.top) {
    mf.box = frame;
  } else if (h.bounds.right >= h.bounds.left && h.bounds.bottom >= h.bounds.top) {
    mf.box = QRectF(QPointF(h.bounds.left, h.bounds.top), QPointF(h.bounds.right + 1.0, h.bounds.bottom + 1.0));
  } else {
    const QRectF drawn = measureDrawing(mf);
    mf.box = drawn.isEmpty() ? QRectF(0, 0, 1, 1) : drawn;
  }
  return true;
}

void report(const QString &path, const QString &text) {
  ReportCodecError(nullptr, path.isEmpty() ? text : path + QStringLiteral(": ") + text);
}

}  // namespace

bool LooksLikeMetafile(const unsigned char *head, std::size_t n, MetafileKind *kind) {
  const RecordView v(head, n);
  MetafileKind found = MetafileKind::None;
  if (v.has(0, 4) && v.u32(0) == kPlaceableKey) found = MetafileKind::Placeable;
  else if (v.has(0, 44) && v.u32(0) == 1 && v.u32(40) == kEnhancedSignature) found = MetafileKind::Enhanced;
  else if (v.has(0, 6) && (v.u16(0) == 1 || v.u16(0) == 2) && v.u16(2) == 9 && (v.u16(4) == 0x100 || v.u16(4) == 0x300))
    found = MetafileKind::Windows;
  if (kind) *kind = found;
  return found != MetafileKind::None;
}

HENHMETAFILE LoadMetafileFromBytes(const unsigned char *data, std::size_t size, QString *error, QString *warning) {
  QString errorText, warningText;
  if (!error) error = &errorText;
  if (!warning) warning = &warningText;
  error->clear();
  warning->clear();
  if (std::int64_t(size) > kMaxMetafileFileBytes) {
    *error = QStringLiteral("The metafile is too large to be read.");
    return nullptr;
  }
  const RecordView v(data, size);
  MetafileKind kind = MetafileKind::None;
  LooksLikeMetafile(data, size, &kind);
  // Enhanced metafiles are known by the signature alone, as the system knows them; the header is
  // checked next.
  if (v.has(0, 44) && v.u32(40) == kEnhancedSignature) kind = MetafileKind::Enhanced;
  if (kind == MetafileKind::None) {
    *error = QStringLiteral("The file is not a Windows metafile or an enhanced metafile.");
    return nullptr;
  }
  auto mf = std::make_unique<QuirvelMetafile>();
  mf->bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
  mf->kind = kind;
  mf->header.kind = kind;
  mf->header.bytes = size;
  bool ok;
  if (kind == MetafileKind::Enhanced) {
    ok = setUpEnhanced(*mf, error, warning);
  } else if (kind == MetafileKind::Placeable) {
    mf->header.unitsPerInch = v.u16(14);
    ok = size > kPlaceableHeaderBytes && setUpWindows(*mf, kPlaceableHeaderBytes, size - kPlaceableHeaderBytes, error, warning);
    if (!ok && error->isEmpty()) *error = QStringLiteral("The Windows metafile header is damaged.");
    // The bounds a placeable metafile states are its own, whatever its window says.
    mf->header.bounds = RECT{std::min(v.s16(6), v.s16(10)), std::min(v.s16(8), v.s16(12)),
                             std::max(v.s16(6), v.s16(10)), std::max(v.s16(8), v.s16(12))};
  } else {
    ok = setUpWindows(*mf, 0, size, error, warning);
  }
  if (!ok) return nullptr;
  return mf.release();
}

HENHMETAFILE ReadMetafile(MetafilePictureFields &picture, const QString &path) {
  // Regular files only: a pipe named by an album would otherwise block the open.
  QString why;
  const int fd = OpenPictureFile(path, &why);
  QFile file;
  if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) {
      why = file.errorString();
      ::close(fd);
    }
    report(path, QStringLiteral("The metafile cannot be opened: %1").arg(why));
    return nullptr;
  }
  if (file.size() > kMaxMetafileFileBytes) {
    report(path, QStringLiteral("The metafile is too large to be read (%1 MB; at most %2 MB).")
                     .arg(file.size() >> 20)
                     .arg(kMaxMetafileFileBytes >> 20));
    return nullptr;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() != file.size()) {
    report(path, QStringLiteral("The metafile cannot be read: %1").arg(file.errorString()));
    return nullptr;
  }
  QString error, warning;
  HENHMETAFILE mf = LoadMetafileFromBytes(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                          std::size_t(bytes.size()), &error, &warning);
  if (!mf) {
    report(path, error);
    return nullptr;
  }
  if (!warning.isEmpty()) report(path, warning);
  picture.status |= kPictureBitsAreMetafile;
  if (mf->kind == MetafileKind::Placeable) {
    // The bounding box's size (or, for an empty box, the size of what is drawn).
    const SIZE size = MetafilePictureSize(mf);
    picture.width = size.cx;
    picture.height = size.cy;
  }
  return mf;
}

HENHMETAFILE DuplicateMetafile(HENHMETAFILE metafile) {
  if (!metafile) return nullptr;
  return new QuirvelMetafile(*metafile);
}

void DeleteMetafile(HENHMETAFILE metafile) { delete metafile; }

MetafileHeader GetMetafileHeader(HENHMETAFILE metafile) { return metafile ? metafile->header : MetafileHeader{}; }

SIZE MetafilePictureSize(HENHMETAFILE metafile) {
  if (!metafile) return SIZE{1, 1};
  const RECT &b = metafile->header.bounds;
  std::int64_t w = std::int64_t(b.right) - b.left, h = std::int64_t(b.bottom) - b.top;
  // Bounds that say nothing: the size of the rectangle the picture occupies.
  if (w <= 0 || h <= 0) {
    w = std::llround(metafile->box.width());
    h = std::llround(metafile->box.height());
  }
  // A larger size keeps its proportions within the largest picture this program holds.
  const std::int64_t longest = std::max(w, h);
  if (longest > kMaxDibDimension) {
    w = std::llround(double(w) * kMaxDibDimension / double(longest));
    h = std::llround(double(h) * kMaxDibDimension / double(longest));
  }
  return SIZE{LONG(std::max<std::int64_t>(w, 1)), LONG(std::max<std::int64_t>(h, 1))};
}

SIZE MetafileRenderSize(HENHMETAFILE metafile, int width, int height) {
  double w = width, h = height;
  if (width <= 0 || height <= 0) {
    const SIZE natural = MetafilePictureSize(metafile);
    w = natural.cx;
    h = natural.cy;
  }
  const double longest = std::max(w, h);
  if (longest > kMaxMetafileRenderDimension) {
    w = w * kMaxMetafileRenderDimension / longest;
    h = h * kMaxMetafileRenderDimension / longest;
  }
  return SIZE{LONG(std::max(1.0, std::round(w))), LONG(std::max(1.0, std::round(h)))};
}

bool PlayMetafile(QPainter &painter, HENHMETAFILE metafile, const QRectF &dest) {
  if (!metafile || dest.isEmpty() || !painter.isActive()) return false;
  const QRectF &box = metafile->box;
  const QTransform outer = painter.combinedTransform();
  MetafileDC::Placement placement = metafile->placement;
  placement.toDevice = QTransform::fromTranslate(-box.x(), -box.y()) *
                       QTransform::fromScale(dest.width() / box.width(), dest.height() / box.height()) *
                       QTransform::fromTranslate(dest.x(), dest.y()) * outer;
  const QRectF area = outer.mapRect(dest);
  placement.clip = QRegion(area.toAlignedRect());
  // A painter that already clips (a window's exposed part, a page's printable part) keeps doing so.
  if (painter.hasClipping()) placement.clip &= outer.map(painter.clipRegion());
  MetafileDC dc(&painter, placement, PlaybackLimits{kMaxMetafileRecords, kMaxMetafilePlayMillis});
  play(*metafile, dc);
  return true;
}

HDIB RenderMetafileToDIB(HENHMETAFILE metafile, int width, int height, COLORREF background) {
  if (!metafile) return nullptr;
  const SIZE size = MetafileRenderSize(metafile, width, height);
  QImage image(size.cx, size.cy, QImage::Format_RGB32);
  if (image.isNull()) return nullptr;
  image.fill(background == CLR_NONE ? QColor(Qt::white)
                                     : QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
  {
    QPainter painter(&image);
    PlayMetafile(painter, metafile, QRectF(0, 0, size.cx, size.cy));
  }
  return QImageToDIB(image, 24);
}
