// The processing dispatcher and its pre-steps.
#include "plugins/stereo/stereoprocessor.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/dibrender.h"
#include "plugins/stereo/displayforms.h"
#include "plugins/stereo/duospechost.h"
#include "plugins/stereo/pixelengine.h"

namespace duospec {

namespace {

// Pictures the in-place steps can change: uncompressed, 8 bits per pixel or more.
bool changeable(const LockedDIB &in) {
  const int bits = in.bitCount();
  // Each accepted depth has whole bytes per pixel, so the border between the halves falls on a
  // byte. Compressed rows have no fixed pixel positions to work on.
  return in.valid() && !in.compressed() && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

// The pixel engine's form for a processing type, 0 for the types it does not make.
int engineForm(int type) {
  switch (type) {
    // Types missing here are laid out by cases of their own in StereoProcessor; for an unknown
    // type the 0 leads to a null result.
    case kGrayAnaglyph: return kFormGray;
    case kColorAnaglyph: return kFormColor;
    case kYellowBlue: return kFormYellowBlue;
    case kRedForGreen: return kFormRedForGreen;
    case kRowInterlace: return kFormRows;
    case kColumnInterlace: return kFormColumns;
    case kHalfColor: return kFormHalfColor;
    case kGreenMagenta: return kFormGreenMagenta;
    case kDubois: return kFormDubois;
    case kSubPixel: return kFormSubPixel;
    case kImreDub: return kFormImreDub;
    case kHalfColorYellowBlue: return kFormHalfColorYellowBlue;
    case kCheckerboard: return kFormCheckerboard;
    case kDoubleHeightRows: return kFormDoubleHeight;
    case kHalfFrame: return kFormHalfFrame;
    default: return 0;
  }
}

// The half-colour forms: the picture's own desaturation (its custom field) or the setting, the
// colour matrix rebuilt when it changes, so that it stays right for the pictures that follow.
void desaturate(MyPicture *picture, const DuospecSettings &s, ProcessingContext &context) {
  // Starts from the setting for each picture, so the value of one picture's field does not carry
  // over to the next.
  double factor = s.desat;
  QString value;
  if (picture && !s.desatField.isEmpty() && HostPictureField(picture, s.desatField, &value)) factor = LeadingReal(value);
  const int offset = SaturationOffsetFor(factor);
  // The matrix is built again only when the offset really changes; a run of pictures with equal
  // desaturation keeps it.
  if (context.colors && offset != context.colors->saturationOffset) {
    context.colors->saturationOffset = offset;
    ColorMatrix::Build(*context.colors);
  }
}

// Cut and Send at the source: this computer shows one half and sends the other.
HDIB cutAndSend(HDIB working, const DuospecSettings &s, ProcessingContext &context) {
  if (context.preview || !context.sendHalf) return nullptr;
  // The two calls pass opposite choices, so the half shown here and the half sent are never the
  // same one.
  HDIB shown = ExtractHalves(working, !s.swapLeftRight, false);
  if (!shown) return nullptr;
  HDIB other = ExtractHalves(working, s.swapLeftRight, false);
  // A successful sendHalf takes over the other half. On failure it still belongs to this function,
  // which frees both halves and returns null, so the pair is shown as it is.
  if (!other || !context.sendHalf(PictureNameOf(context.lastPath), other)) {
    if (other) GlobalFree(other);
    GlobalFree(shown);
    return nullptr;
  }
  return shown;
}

}  // namespace

QString PictureNameOf(const QString &path) {
  // The later of the two kinds of separator counts. Without one, both searches give -1 and the
  // whole text from position 0 is the name.
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(slash + 1);
}

HDIB StereoProcessor(MyPicture *picture, HDIB given, const DuospecSettings &s, bool freeGiven, ProcessingContext &context) {
  if (!given) return nullptr;
  // The bitmap being worked on is the caller's at first and the resized copy later. That copy is
  // remembered separately, because it must be freed here unless it is itself the result.
  HDIB working = given, result = nullptr, intermediate = nullptr;
  bool changed = false;
  const int type = s.processType;

  const bool sized = (s.resize || s.center) && s.resizeWidth > 0 && s.resizeHeight > 0;
  // The double-height and half-frame types need their squeeze even when no target size is set.
  if (sized || type == kDoubleHeightRows || type == kHalfFrame) {
    // Null means nothing to resize, and the work goes on with the given picture.
    if (HDIB resized = ResizeAndCenter(working, s, context)) {
      working = intermediate = resized;
      changed = true;
    }
  }
  // Mirroring and flipping come after resizing, so they touch the copy if there is one, and
  // otherwise the caller's own pixels.
  if ((s.mirrorFirst || s.mirrorSecond) && MirrorHalves(working, s)) changed = true;
  if ((s.flipFirst || s.flipSecond) && FlipHalves(working, s)) changed = true;

  DuboisMatrix fallbackMatrix = BuiltInDuboisMatrix();
  ColorMatrixParams fallbackColors;
  // The built-in matrix and default colours stand in when the context brings none.
  const EngineSettings engine{s, context.dubois ? *context.dubois : fallbackMatrix,
                              context.colors ? *context.colors : fallbackColors};
  switch (type) {
    case kSideBySide:
      // The swap is tested first: with the order reversed, a picture already changed would skip
      // it. With no swap and no change the result stays null.
      if ((s.swapLeftRight && SwapHalves(working)) || changed) result = working;
      break;
    case kOnePicture: result = ExtractHalves(working, !s.swapLeftRight, false); break;
    case kOverUnder: result = OverUnder(working, s.swapLeftRight); break;
    case kSplitAnaglyph:
    case kSplitAnaglyphGray: result = SplitAnaglyph(working, type, s.swapLeftRight); break;
    case kCutAndSendSource: result = cutAndSend(working, s, context); break;
    case kCutAndSendDisplay: break;
    case kSuper3DStation: result = Super3DStationLayout(working, s, context); break;
    case kThreePictures: result = ExtractHalves(working, !s.swapLeftRight, true); break;
    case kDoubleLayer: result = DoubleLayerLayout(working, s); break;
    case kHalfColor:
    case kHalfColorYellowBlue:
      desaturate(picture, s, context);
      result = StereoPixelEngine(working, engineForm(type), engine);
      break;
    default:
      if (const int form = engineForm(type)) result = StereoPixelEngine(working, form, engine);
      break;
  }

  // The given bitmap goes only when another one takes its place; after a null result the caller
  // still needs it for showing.
  if (freeGiven && result && result != given) GlobalFree(given);
  if (intermediate && intermediate != result) GlobalFree(intermediate);
  return result;
}

HDIB ResizeAndCenter(HDIB dib, const DuospecSettings &s, const ProcessingContext &context) {
  int width = 0, height = 0;
  {
    const LockedDIB in(dib);
    if (!changeable(in)) return nullptr;
    // Only the sizes are taken under the lock, which ends with this block, before the picture is
    // drawn from.
    width = in.width();
    height = in.height();
  }
  const int half = width / 2, targetW = s.resizeWidth, targetH = s.resizeHeight, type = s.processType;
  if (half <= 0 || height <= 0) return nullptr;
  // Only reductions: a pair that fits is never enlarged, and the set-up dialog's sample never.
  const bool reduce = s.resize && (half > targetW || (height > targetH && height < width)) && !context.preview;
  // The canvas made below is twice frameWidth wide, one frame per eye. The start value is the
  // width of the whole pair, so a path that leaves it alone must halve it, as the double-height
  // type does.
  int frameWidth = width, drawnWidth = width, drawnHeight = height, bitmapHeight = height, x = 0;
  bool twoParts = false;
  // Without a target size there is no aspect to fit or centre in.
  if ((reduce || s.center) && targetW > 0 && targetH > 0) {
    const double targetAspect = double(targetW) / double(targetH);
    const double eyeAspect = (double(width) / double(height)) / 2.0;
    // The frame is wider than one eye's picture, so the height decides. A 4800 by 1600 pair has an
    // eye aspect of 1.5; reduced for 1920 by 1080 it is drawn 1620 wide and 1080 high.
    if (targetAspect > eyeAspect) {
      int frame;
      if (reduce) {
        bitmapHeight = drawnHeight = targetH;
        frameWidth = drawnWidth = int(eyeAspect * targetH);
        frame = targetW;
      } else {
        bitmapHeight = drawnHeight = height;
        frameWidth = drawnWidth = int(eyeAspect * height);
        frame = int(targetAspect * height + 0.5);
      }
      if (s.center) {
        // The left margin is rounded down to an even number. In the example it is (1920 - 1620) /
        // 2 = 150; for a frame of 711 and a picture of 600 it is 55, made 54.
        x = ((frame - frameWidth) / 2) & ~1;
        frameWidth = frame;
        twoParts = true;
      }
    } else if (reduce) {
      // Here the width decides and no bars are added: the same pair for 1024 by 768 gets 1024 for
      // each eye and int(1024 / 1.5 + 0.5) = 683 rows.
      frameWidth = drawnWidth = targetW;
      bitmapHeight = drawnHeight = int(targetW / eyeAspect + 0.5);
    }
  }
  if (type == kDoubleHeightRows) {
    // A 2000 by 1000 pair without resizing or centring becomes 2000 by 500: full width, half the
    // rows.
    if (!reduce) frameWidth /= 2;
    bitmapHeight /= 2;
    drawnHeight /= 2;
  } else if (type == kHalfFrame) {
    frameWidth /= 2;
    // With neither resizing nor centring the width is halved twice, first from pair to eye and
    // then for the squeeze: a 2000 by 1000 pair becomes 1000 by 1000.
    if (!s.resize && !s.center) frameWidth /= 2;
    if (s.center) {
      drawnWidth /= 2;
      x /= 2;
    }
  }
  // Null tells StereoProcessor to go on with the picture it has. The two squeezing types do not
  // leave here, since their size changes in any case.
  if (!reduce && !twoParts && type != kDoubleHeightRows && type != kHalfFrame) return nullptr;
  if (frameWidth <= 0 || bitmapHeight <= 0 || 2L * frameWidth > kMaxDibDimension) return nullptr;

  QImage canvas(2 * frameWidth, bitmapHeight, QImage::Format_RGB32);
  if (canvas.isNull()) return nullptr;
  // What the pictures do not cover stays black and forms the bars beside them.
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    const QList<QRgb> noPalette;
    if (twoParts) {
      // Each eye is drawn on its own so that it sits centred in its own frame. With frames of 1920
      // and a margin of 150 the second starts at 2070.
      RenderDIB(&painter, RECT{x, 0, x + drawnWidth, drawnHeight}, dib, RECT{0, 0, half, height}, noPalette, HALFTONE);
      RenderDIB(&painter, RECT{frameWidth + x, 0, frameWidth + x + drawnWidth, drawnHeight}, dib,
                RECT{half, 0, 2 * half, height}, noPalette, HALFTONE);
    } else {
      // Without bars the whole pair is scaled in one go, and the border between the eyes stays in
      // the middle.
      RenderDIB(&painter, RECT{0, 0, 2 * frameWidth, bitmapHeight}, dib, RECT{0, 0, width, height}, noPalette, HALFTONE);
    }
  }
  return BitmapToDIB(canvas, BI_RGB, PrimaryScreenFacts().bitsPerPixel, {});
}

void MirrorRow(std::uint8_t *row, int count, int bitsPerPixel) {
  const int bytes = bitsPerPixel / 8;
  // Fewer than two pixels have nothing to exchange, and a count of 0 would put the end pointer
  // before the row.
  if (bytes < 1 || bytes > 4 || count < 2) return;
  std::uint8_t *a = row, *b = row + std::size_t(count - 1) * std::size_t(bytes);
  std::uint8_t scratch[4];
  // Whole pixels are exchanged, so the order of bytes within each stays. The pointers meet in the
  // middle; with 5 pixels the third keeps its place.
  for (; a < b; a += bytes, b -= bytes) {
    std::memcpy(scratch, a, std::size_t(bytes));
    std::memcpy(a, b, std::size_t(bytes));
    std::memcpy(b, scratch, std::size_t(bytes));
  }
}

bool MirrorHalves(HDIB dib, const DuospecSettings &s) {
  const LockedDIB in(dib);
  if (!changeable(in)) return false;
  const int half = in.width() / 2, bits = in.bitCount();
  // Both halves are half pixels wide. In a pair 101 wide they cover columns 0 to 49 and 50 to 99,
  // and the last column is not touched.
  const std::size_t secondStart = std::size_t(half) * std::size_t(bits / 8);
  for (int y = 0; y < in.height(); ++y) {
    if (s.mirrorFirst) MirrorRow(in.row(y), half, bits);
    if (s.mirrorSecond) MirrorRow(in.row(y) + secondStart, half, bits);
  }
  return true;
}

bool FlipHalves(HDIB dib, const DuospecSettings &s) {
  const LockedDIB in(dib);
  if (!changeable(in)) return false;
  const int half = in.width() / 2, height = in.height();
  const std::size_t halfBytes = std::size_t(half) * std::size_t(in.bitCount() / 8);
  std::vector<std::uint8_t> scratch(halfBytes);
  auto exchange = [&](std::uint8_t *a, std::uint8_t *b) {
    std::memcpy(scratch.data(), a, halfBytes);
    std::memcpy(a, b, halfBytes);
    std::memcpy(b, scratch.data(), halfBytes);
  };
  // Each row is exchanged with its counterpart from the other end, so only half the rows are
  // visited; going through all would turn the picture back again. With 5 rows the middle one
  // stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t *a = in.row(y), *b = in.row(height - 1 - y);
    // Each eye is exchanged separately, so one can be flipped while the other keeps its rows.
    if (s.flipFirst) exchange(a, b);
    if (s.flipSecond) exchange(a + halfBytes, b + halfBytes);
  }
  return true;
}

bool SwapHalves(HDIB dib) {
  const LockedDIB in(dib);
  if (!changeable(in)) return false;
  const std::size_t halfBytes = std::size_t(in.width() / 2) * std::size_t(in.bitCount() / 8);
  std::vector<std::uint8_t> scratch(halfBytes);
  for (int y = 0; y < in.height(); ++y) {
    std::uint8_t *row = in.row(y);
    // The first half is saved before the second is copied over it. As in MirrorHalves, the last
    // column of an odd width stays where it is.
    std::memcpy(scratch.data(), row, halfBytes);
    std::memcpy(row, row + halfBytes, halfBytes);
    std::memcpy(row + halfBytes, scratch.data(), halfBytes);
  }
  return true;
}

}  // namespace duospec
