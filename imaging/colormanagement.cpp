// Profiles, transforms and the colour space of packed bitmaps, through Little CMS 2.
#include "imaging/colormanagement.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>

#include <cstring>
#include <mutex>
#include <vector>

#include <lcms2.h>

#include "imaging/codecreport.h"
#include "imaging/openfile.h"
#include "platform/messageservice.h"

const QString kSrgbProfileName = QStringLiteral("sRGB Color Space Profile.ICM");

namespace {

// 64 MiB. The limit also keeps a profile's length within the 32-bit count that Little CMS takes.
constexpr qint64 kMaxProfileBytes = 64 << 20;

// Colour-space types of the longer bitmap headers.
constexpr DWORD kCalibratedRgb = 0;
constexpr DWORD kSrgbSpace = 0x73524742;     // 'sRGB'
constexpr DWORD kWindowsSpace = 0x57696E20;  // 'Win '
constexpr DWORD kLinkedProfile = 0x4C494E4B; // 'LINK'
constexpr DWORD kEmbeddedProfile = 0x4D424544;  // 'MBED'
constexpr std::size_t kV4HeaderSize = 108;
constexpr std::size_t kV5HeaderSize = 124;

// Library errors take the same route as codec errors: to the capture of the thread that made the
// call, if there is one, otherwise to the error sink.
void logLcmsError(cmsContext, cmsUInt32Number, const char *text) { ReportCodecError(nullptr, QString::fromLocal8Bit(text)); }

// The handler is global to the library, so one installation serves all threads. Each way of making
// a profile calls this first, so that errors while opening it are already reported.
void installLcmsLog() {
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler(logLcmsError); });
}

// Copies the bytes because a header field inside a block need not be aligned for a direct DWORD
// read.
DWORD readDword(const unsigned char *p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Profile folders

QStringList ColorProfileFolders() {
  // The order is the search order: the user's folders come before the system's, so a user's
  // profile hides a system one of the same name. Unset or empty variables get the defaults of the
  // XDG base directory specification.
  QStringList folders;
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
  folders << dataHome + QStringLiteral("/icc") << QDir::homePath() + QStringLiteral("/.color/icc");
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) folders << dir + QStringLiteral("/color/icc");
  folders << QStringLiteral("/var/lib/colord/icc");
  folders.removeDuplicates();
  return folders;
}

// Lists bare file names, each once, since ResolveColorProfile() finds only the first file of a
// name anyway.
QStringList ListColorProfiles() {
  QStringList names;
  for (const QString &folder : ColorProfileFolders()) {
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.icc"), QStringLiteral("*.icm"),
                                                            QStringLiteral("*.ICC"), QStringLiteral("*.ICM")},
                                                           QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &f : files)
      if (!names.contains(f.fileName())) names << f.fileName();
  }
  names.sort(Qt::CaseInsensitive);
  // The sRGB name goes to the top whether or not such a file is installed, because byName() can
  // supply that profile without a file.
  names.removeAll(kSrgbProfileName);
  names.prepend(kSrgbProfileName);
  return names;
}

// Returns an empty string when nothing is found. An absolute path is taken as it stands if it
// names a file; the folders are searched only for plain names.
QString ResolveColorProfile(const QString &name) {
  if (name.isEmpty()) return {};
  if (QFileInfo(name).isAbsolute()) return QFileInfo(name).isFile() ? name : QString();
  // A plain file name only: a name from a bitmap or the settings never leaves the folders.
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")) return {};
  for (const QString &folder : ColorProfileFolders()) {
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Profiles

ColorProfile::ColorProfile() { installLcmsLog(); }
ColorProfile::~ColorProfile() {
  if (m_handle) cmsCloseProfile(m_handle);
}
// Moving empties the source, so that exactly one object closes the handle.
ColorProfile::ColorProfile(ColorProfile &&other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
ColorProfile &ColorProfile::operator=(ColorProfile &&other) noexcept {
  if (this != &other) {
    if (m_handle) cmsCloseProfile(m_handle);
    m_handle = other.m_handle;
    other.m_handle = nullptr;
  }
  return *this;
}

ColorProfile ColorProfile::srgb() {
  installLcmsLog();
  return ColorProfile(cmsCreate_sRGBProfile());
}

// A file found under the name wins, even for the sRGB name; the built-in profile is the fallback
// for that name and for an empty one. Any other unknown name gives an invalid profile.
ColorProfile ColorProfile::byName(const QString &name) {
  const QString path = ResolveColorProfile(name);
  if (!path.isEmpty()) return fromFile(path);
  if (name.isEmpty() || name.compare(kSrgbProfileName, Qt::CaseInsensitive) == 0) return srgb();
  return ColorProfile();
}

ColorProfile ColorProfile::fromFile(const QString &path) {
  QFile file;
  // Read through a size check: a profile name could name a device or a huge file.
  if (!OpenPictureFile(file, path, nullptr) || file.size() > kMaxProfileBytes) return ColorProfile();
  return fromMemory(file.readAll());
}

ColorProfile ColorProfile::fromMemory(const QByteArray &bytes) {
  installLcmsLog();
  if (bytes.isEmpty() || bytes.size() > kMaxProfileBytes) return ColorProfile();
  // Little CMS makes its own copy of a block opened for reading, so the bytes may go away after
  // this call.
  return ColorProfile(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

// Each row of xyY is one colorant (red, green, blue) as x, y and Y. The white point is fixed at
// 6504 K, the colour temperature of D65.
ColorProfile ColorProfile::fromPrimaries(const double xyY[3][3], const double gamma[3]) {
  installLcmsLog();
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{xyY[0][0], xyY[0][1], xyY[0][2]},
                                     {xyY[1][0], xyY[1][1], xyY[1][2]},
                                     {xyY[2][0], xyY[2][1], xyY[2][2]}};
  cmsToneCurve *curves[3] = {};
  // A gamma of zero or less is replaced by 1.0, a linear curve.
  for (int i = 0; i < 3; ++i) curves[i] = cmsBuildGamma(nullptr, gamma[i] > 0 ? gamma[i] : 1.0);
  // The profile keeps copies of the curves, so they are freed below whether or not it could be
  // made.
  cmsHPROFILE profile = curves[0] && curves[1] && curves[2] ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
  for (cmsToneCurve *c : curves)
    if (c) cmsFreeToneCurve(c);
  return ColorProfile(profile);
}

ColorProfile ColorProfile::withEndPoints(const ColorProfile &endPoints, double gamma) {
  installLcmsLog();
  // Written as a negation so that NaN is refused as well.
  if (!(gamma > 0)) return ColorProfile();
  // The colorants a profile holds are already adapted to D50, so the new space is built on D50
  // too: no second adaptation moves them.
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  // Fails for a missing profile, one that is not RGB, or one without usable colorant tags. The sum
  // test keeps the conversion to xyY from dividing by zero.
  auto readPrimaries = [&tags](cmsHPROFILE profile, cmsCIExyYTRIPLE *primaries) {
    cmsCIExyY *out[3] = {&primaries->Red, &primaries->Green, &primaries->Blue};
    for (int i = 0; i < 3; ++i) {
      const auto *xyz = profile && cmsGetColorSpace(profile) == cmsSigRgbData
                            ? static_cast<const cmsCIEXYZ *>(cmsReadTag(profile, tags[i])) : nullptr;
      if (!xyz || xyz->X + xyz->Y + xyz->Z <= 0) return false;
      cmsXYZ2xyY(out[i], xyz);
    }
    return true;
  };
  cmsCIExyYTRIPLE primaries;
  // End points that cannot be read are replaced by those of sRGB, so the result then differs from
  // sRGB only in its curve and white point.
  if (!readPrimaries(endPoints.handle(), &primaries)) {
    const ColorProfile standard = srgb();
    if (!readPrimaries(standard.handle(), &primaries)) return ColorProfile();
  }
  cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
  if (!curve) return ColorProfile();
  // One curve serves all three channels and is therefore freed once.
  cmsToneCurve *curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
  cmsFreeToneCurve(curve);
  return ColorProfile(profile);
}

bool ColorProfile::isRgb() const { return m_handle && cmsGetColorSpace(m_handle) == cmsSigRgbData; }
bool ColorProfile::isGrey() const { return m_handle && cmsGetColorSpace(m_handle) == cmsSigGrayData; }

// ---------------------------------------------------------------------------------------------
// Transforms

namespace {

class Transform {
 public:
  // Leaves the handle null when a profile is missing or invalid or the library refuses the pair;
  // callers must test the object before run() or runRows(). A missing or invalid proof profile
  // does not fail, it just gives a transform without proofing.
  Transform(const ColorTransformPlan &plan, cmsUInt32Number inFormat, cmsUInt32Number outFormat, cmsUInt32Number flags) {
    if (!plan.source || !plan.destination || !plan.source->isValid() || !plan.destination->isValid()) return;
    if (plan.proof && plan.proof->isValid())
      m_handle = cmsCreateProofingTransform(plan.source->handle(), inFormat, plan.destination->handle(), outFormat,
                                            plan.proof->handle(), cmsUInt32Number(plan.intent),
                                            cmsUInt32Number(plan.proofIntent), flags | cmsFLAGS_SOFTPROOFING);
    else
      m_handle = cmsCreateTransform(plan.source->handle(), inFormat, plan.destination->handle(), outFormat,
                                    cmsUInt32Number(plan.intent), flags);
  }
  ~Transform() {
    if (m_handle) cmsDeleteTransform(m_handle);
  }
  Transform(const Transform &) = delete;
  Transform &operator=(const Transform &) = delete;
  explicit operator bool() const { return m_handle != nullptr; }
  void run(const void *in, void *out, cmsUInt32Number pixels) const { cmsDoTransform(m_handle, in, out, pixels); }
  // Input and output share one stride, which suits the in-place use here. The stride counts the
  // padding at the end of a row, while pixels does not. The two zeros are plane strides, which
  // interleaved pixels do not need.
  void runRows(const void *in, void *out, cmsUInt32Number pixels, cmsUInt32Number rows, cmsUInt32Number stride) const {
    cmsDoTransformLineStride(m_handle, in, out, pixels, rows, stride, stride, 0, 0);
  }

 private:
  cmsHTRANSFORM m_handle = nullptr;
};

// 16-bit pixels: 5-5-5, or 5-6-5 when the masks say so.
bool is565(const DIBLayout &l) {
  return l.compression == BI_BITFIELDS && l.masks[0] == 0xF800 && l.masks[1] == 0x7E0 && l.masks[2] == 0x1F;
}

// Changes the block in place. Pictures of up to 8 bits have only their colour table converted, as
// their pixels are indexes into it; deeper ones have every pixel converted. False means the layout
// or the profile pair is not supported.
bool transformPixels(const DIBLayout &l, unsigned char *base, const ColorTransformPlan &plan) {
  const bool grey = plan.source->isGrey();
  unsigned char *bits = base + l.bitsOffset;
  if (l.bitCount <= 8) {
    // Tables behind a 12-byte header have three bytes per entry (blue, green, red); the others
    // have a fourth byte.
    const bool triples = l.headerSize == sizeof(BITMAPCOREHEADER);
    unsigned char *table = base + l.tableOffset;
    const std::size_t entry = triples ? 3 : 4;
    if (grey) {
      // A grey profile describes the grey levels: the red component of each entry.
      Transform t(plan, TYPE_GRAY_8, TYPE_BGR_8, 0);
      if (!t) return false;
      std::vector<unsigned char> levels(std::size_t(l.colorCount)), out(std::size_t(l.colorCount) * 3);
      // Index 2 is the red byte of a blue, green, red entry. The levels are gathered first because
      // the transform reads one byte per colour but writes three.
      for (int i = 0; i < l.colorCount; ++i) levels[std::size_t(i)] = table[std::size_t(i) * entry + 2];
      t.run(levels.data(), out.data(), cmsUInt32Number(l.colorCount));
      // Copies three bytes only, so the fourth byte of a longer entry keeps its value.
      for (int i = 0; i < l.colorCount; ++i) std::memcpy(table + std::size_t(i) * entry, out.data() + 3 * std::size_t(i), 3);
      return true;
    }
    Transform t(plan, triples ? TYPE_BGR_8 : TYPE_BGRA_8, triples ? TYPE_BGR_8 : TYPE_BGRA_8,
                triples ? 0 : cmsFLAGS_COPY_ALPHA);
    if (!t) return false;
    t.run(table, table, cmsUInt32Number(l.colorCount));
    return true;
  }
  // A grey source cannot describe pixels that hold three components.
  if (grey) return false;
  const cmsUInt32Number w = cmsUInt32Number(l.width), h = cmsUInt32Number(l.height);
  switch (l.bitCount) {
    case 24: {
      Transform t(plan, TYPE_BGR_8, TYPE_BGR_8, 0);
      if (!t) return false;
      t.runRows(bits, bits, w, h, cmsUInt32Number(l.rowBytes));
      return true;
    }
    case 32: {
      // The transform reads bytes as blue, green, red, alpha, so masks that put the colours
      // elsewhere are refused.
      if (l.compression == BI_BITFIELDS && !(l.masks[0] == 0xFF0000 && l.masks[1] == 0xFF00 && l.masks[2] == 0xFF)) return false;
      Transform t(plan, TYPE_BGRA_8, TYPE_BGRA_8, cmsFLAGS_COPY_ALPHA);
      if (!t) return false;
      t.runRows(bits, bits, w, h, cmsUInt32Number(l.rowBytes));
      return true;
    }
    case 16: {
      const bool six = is565(l);
      // Pixels without masks count as 5-5-5. Masks must describe exactly 5-6-5 or 5-5-5, the two
      // layouts unpacked below.
      if (l.compression == BI_BITFIELDS && !six &&
          !(l.masks[0] == 0x7C00 && l.masks[1] == 0x3E0 && l.masks[2] == 0x1F))
        return false;
      Transform t(plan, TYPE_BGR_8, TYPE_BGR_8, 0);
      if (!t) return false;
      // Little CMS gets 8-bit components here, so each row is widened into this buffer, converted
      // and packed again.
      std::vector<unsigned char> row(std::size_t(w) * 3);
      for (cmsUInt32Number y = 0; y < h; ++y) {
        unsigned char *p = bits + std::size_t(y) * l.rowBytes;
        for (cmsUInt32Number x = 0; x < w; ++x) {
          // The low byte comes first in the pixel.
          const unsigned v = p[2 * x] | (p[2 * x + 1] << 8);
          unsigned char *q = row.data() + 3 * std::size_t(x);
          if (six) {
            // Moves each component to the top of its byte. Pure green 0x07E0 gives (0x07E0 >> 3) &
            // 0xFC = 252, and packing turns it back: 252 >> 2 = 63, 63 << 5 = 0x07E0.
            q[2] = static_cast<unsigned char>((v >> 8) & 0xF8);
            q[1] = static_cast<unsigned char>((v >> 3) & 0xFC);
          } else {
            // Red and green sit one bit lower in 5-5-5, and green has five bits. Pure red 0x7C00
            // gives 0x7C00 >> 7 = 248, and packing gives 31 << 10 = 0x7C00.
            q[2] = static_cast<unsigned char>((v >> 7) & 0xF8);
            q[1] = static_cast<unsigned char>((v >> 2) & 0xF8);
          }
          q[0] = static_cast<unsigned char>((v << 3) & 0xF8);
        }
        t.run(row.data(), row.data(), w);
        for (cmsUInt32Number x = 0; x < w; ++x) {
          const unsigned char *q = row.data() + 3 * std::size_t(x);
          const unsigned v = six ? ((q[2] >> 3) << 11) | ((q[1] >> 2) << 5) | (q[0] >> 3)
                                 : ((q[2] >> 3) << 10) | ((q[1] >> 3) << 5) | (q[0] >> 3);
          p[2 * x] = static_cast<unsigned char>(v & 0xFF);
          p[2 * x + 1] = static_cast<unsigned char>(v >> 8);
        }
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Works on a duplicate, so the caller's bitmap stays as it was even when the transform fails
// halfway. The result is a new handle that passes to the caller; NULL means nothing was made.
HDIB TransformDIB(HDIB dib, const ColorTransformPlan &plan) {
  if (!dib || !plan.source || !plan.destination) return nullptr;
  GlobalBlockOwner copy(DuplicateGlobal(dib));
  if (!copy) return nullptr;
  GlobalLocker<unsigned char> p(copy.get());
  DIBLayout layout;
  // FindDIBLayout() must succeed, which is a zero result, before the offsets in layout are used.
  if (!p || FindDIBLayout(p.get(), p.size(), kDIBLongHeaders, &layout) || !transformPixels(layout, p.get(), plan)) return nullptr;
  return copy.release();
}

// Converts the image in place. Other pixel formats and sources that are not RGB are refused with
// the image untouched.
bool TransformImage(QImage &image, const ColorTransformPlan &plan) {
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) return false;
  if (!plan.source || !plan.source->isRgb()) return false;
  // A 32-bit QImage pixel is the bytes blue, green, red, alpha on this machine.
  Transform t(plan, TYPE_BGRA_8, TYPE_BGRA_8, cmsFLAGS_COPY_ALPHA);
  if (!t) return false;
  t.runRows(image.bits(), image.bits(), cmsUInt32Number(image.width()), cmsUInt32Number(image.height()),
            cmsUInt32Number(image.bytesPerLine()));
  return true;
}

// Any output pointer may be null. False comes back only for a block that cannot be read or is
// under 4 bytes; an unknown header still returns true, with zero sizes and format -1.
bool fReadDIBInfo(HDIB dib, int *bitCount, int *width, int *height, int *format) {
  GlobalLocker<unsigned char> p(dib);
  if (!p || p.size() < 4) return false;
  const std::size_t size = p.size();
  const DWORD headerSize = readDword(p.get());
  int bits = 0, w = 0, h = 0;
  DWORD compression = BI_RGB, greenMask = 0;
  if (headerSize == sizeof(BITMAPCOREHEADER) && size >= 12) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, p.get(), sizeof core);
    bits = core.bcBitCount;
    w = core.bcWidth;
    h = core.bcHeight;
  } else if (headerSize >= sizeof(BITMAPINFOHEADER) && size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, p.get(), sizeof bi);
    bits = bi.biBitCount;
    w = bi.biWidth < 0 ? -bi.biWidth : bi.biWidth;
    // A negative height marks rows stored top-down; callers get the plain size.
    h = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
    compression = bi.biCompression;
    // The green mask is the second DWORD behind the first 40 bytes, at offset 44. It lies there
    // both when masks follow a 40-byte header and when a longer header contains them.
    if (size >= sizeof(BITMAPINFOHEADER) + 8) greenMask = readDword(p.get() + sizeof(BITMAPINFOHEADER) + 4);
  }
  // Stays -1 for a depth not listed below, which TransformDIBOutsideDC() refuses. Palette depths
  // are reported as 5-5-5, and so is a 16-bit picture without the 5-6-5 green mask.
  int f = -1;
  if (bits == 16 && compression == BI_BITFIELDS && greenMask == 0x7E0) f = kBitmapFormat565;
  else if (bits == 16 || bits == 1 || bits == 4 || bits == 8) f = kBitmapFormat555;
  else if (bits == 24) f = kBitmapFormatRgbTriplets;
  else if (bits == 32) f = kBitmapFormatRgbQuads;
  if (bitCount) *bitCount = bits;
  if (width) *width = w;
  if (height) *height = h;
  if (format) *format = f;
  return true;
}

// The two short headers have no colour-space field and count as sRGB. The 108 and 124-byte headers
// are read field by field; other sizes give an invalid profile, as does damaged data.
ColorProfile SourceProfileOfDIB(HDIB dib) {
  GlobalLocker<unsigned char> p(dib);
  if (!p || p.size() < 4) return ColorProfile();
  const std::size_t size = p.size();
  const DWORD headerSize = readDword(p.get());
  if (headerSize == sizeof(BITMAPCOREHEADER) || headerSize == sizeof(BITMAPINFOHEADER)) return ColorProfile::srgb();
  if ((headerSize != kV4HeaderSize && headerSize != kV5HeaderSize) || size < headerSize) return ColorProfile();
  const unsigned char *h = p.get();
  // The colour-space type follows the 40 basic bytes and four masks of 4 bytes: 40 + 16 = 56.
  const DWORD type = readDword(h + 56);
  if (type == kSrgbSpace || type == kWindowsSpace) return ColorProfile::srgb();
  if (type == kCalibratedRgb) {
    // End points in 2.30 fixed point, gammas in 16.16.
    double xyz[3][3], xyY[3][3], gamma[3];
    for (int c = 0; c < 3; ++c) {
      // Nine values from offset 60, X, Y and Z for each colorant. They are signed: 0x40000000 is
      // 1.0 and 0xC0000000 is -1.0.
      for (int k = 0; k < 3; ++k) xyz[c][k] = std::int32_t(readDword(h + 60 + 12 * c + 4 * k)) / double(1 << 30);
      // Turns XYZ into x, y and Y: X 0.4, Y 0.2, Z 0 has the sum 0.6 and becomes x 0.667, y 0.333,
      // Y 0.2. A sum of zero would divide by zero.
      const double sum = xyz[c][0] + xyz[c][1] + xyz[c][2];
      if (sum <= 0) return ColorProfile();
      xyY[c][0] = xyz[c][0] / sum;
      xyY[c][1] = xyz[c][1] / sum;
      xyY[c][2] = xyz[c][1];
      // Gammas start at 96, right behind the end points (60 + 36). 0x00023333 is about 2.2.
      gamma[c] = readDword(h + 96 + 4 * c) / 65536.0;
    }
    return ColorProfile::fromPrimaries(xyY, gamma);
  }
  // Only the 124-byte header has the profile's offset and length.
  if (headerSize != kV5HeaderSize) return ColorProfile();
  // The offset counts from the start of the header. The end is added up in 64 bits, since offset
  // 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and pass the test.
  const DWORD at = readDword(h + 112), bytes = readDword(h + 116);
  // The profile data must lie behind the header and inside the block.
  if (at < headerSize || bytes == 0 || std::uint64_t(at) + bytes > size) return ColorProfile();
  if (type == kEmbeddedProfile)
    return ColorProfile::fromMemory(QByteArray(reinterpret_cast<const char *>(h + at), qsizetype(bytes)));
  if (type == kLinkedProfile) {
    // The linked file's name, at most 260 characters; found only in the profile folders.
    const auto *text = reinterpret_cast<const char *>(h + at);
    // The text may lack a terminating zero, so its length is bounded by the profile data too.
    // fileName() drops any folders, leaving byName() a plain name to look up.
    const QString name = QFileInfo(QString::fromLatin1(text, int(strnlen(text, std::min<std::size_t>(bytes, 260))))).fileName();
    return ColorProfile::byName(name);
  }
  return ColorProfile();
}

// Takes the source profile from the bitmap itself and returns a new bitmap, or NULL. A negative
// bitmapFormat, as fReadDIBInfo() reports for unknown depths, is refused without a message.
HDIB TransformDIBOutsideDC(HDIB dib, int bitmapFormat, const ColorProfile &destination, int intent) {
  if (!dib || !destination.isValid() || bitmapFormat < 0) return nullptr;
  const ColorProfile source = SourceProfileOfDIB(dib);
  if (!source.isValid()) {
    ShowErrorBox(nullptr, QStringLiteral("TransformDIBOutsideDC : Failed to get LOGCOLORSPACE"));
    return nullptr;
  }
  ColorTransformPlan plan;
  plan.source = &source;
  plan.destination = &destination;
  // A negative intent selects the perceptual one.
  plan.intent = intent < 0 ? kIntentPerceptual : intent;
  // Build the transform once up front so that a profile pair that cannot be combined is told.
  const bool grey = source.isGrey();
  {
    // The formats only have to match the source's colour space, since no pixel goes through this
    // transform. It is freed at the end of the block, and TransformDIB() builds its own for the
    // real layout.
    Transform probe(plan, grey ? TYPE_GRAY_8 : TYPE_BGR_8, TYPE_BGR_8, 0);
    if (!probe) {
      ShowErrorBox(nullptr, QStringLiteral("TransformDIBOutsideDC : CreateColorTransform failed"));
      return nullptr;
    }
  }
  return TransformDIB(dib, plan);
}

void ShowErrorBox(QWidget *parent, const QString &text) {
  // Longer texts are cut to their first 256 characters.
  MessageService::show(text.left(256), QStringLiteral("Error"), mb::MB_OK | mb::MB_ICONERROR, parent);
}
