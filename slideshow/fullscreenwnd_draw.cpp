// The full-screen window's layout and drawing: where the picture lies for each display mode, zoom
// steps, smart sizing, scrolling, panning by elapsed time, and the back buffer with the picture,
// the cells of a multiple show and the comment strip.
#include <QtGui/QPainter>
#include <cmath>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/picture.h"
#include "core/pictureload.h"
#include "imaging/colormanagement.h"
#include "imaging/dibgeometry.h"
#include "imaging/icminfo.h"
#include "imaging/qimagebridge.h"
#include "platform/appevents.h"
#include "platform/logfont.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/trackrect.h"
#include "windows/quirvelview.h"

namespace {

// COLORREF keeps red in the lowest byte, then green, then blue, so 0x000000FF becomes pure red.
// The byte above blue is ignored.
QColor FromColorRef(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Tests the multiple-show bit in the program's mode word at each call, so a switch takes effect at
// the next layout or drawing call without the window keeping a copy.
bool Multiple() { return theApp.slideshow().nSlideshowMode & 0x20000; }

// A side scaled by the zoom, rounded half up.
int Zoomed(int side, int multiplier, int divisor) {
  // Doubling both sides adds exactly half a divisor before the division: 5 at 1:2 gives (5 * 2 +
  // 2) / 4 = 3. The 64-bit product keeps large sides from overflowing, and a divisor of 0 leaves
  // the side unscaled.
  return divisor ? int((qint64(side) * multiplier * 2 + divisor) / (qint64(divisor) * 2)) : side;
}

// Odd coordinates move one step toward zero.
int Even(int v) { return (v & 1) ? (v > 0 ? v - 1 : v + 1) : v; }

// The largest displayed picture kept as a scaled copy, in client areas.
constexpr qint64 kScaledCacheAreas = 4;

}  // namespace

// Measures in the picture's own pixels, not in those of its loaded bits, so the layout is the same
// when a reduced decode is in memory. Without a picture the size is Qt's invalid one, which counts
// as empty.
QSize CFullScreenWnd::LayoutSize(MyPicture *picture) const {
  if (!picture) return {};
  if (nCropMode == 2 && picture->hasCropRect())
    return {int(picture->rcCrop.right - picture->rcCrop.left), int(picture->rcCrop.bottom - picture->rcCrop.top)};
  return {picture->w, picture->h};
}

// The integer division drops the remainder: a client 1000 wide in 3 columns gives cells of 333. A
// count of 0 in the settings is taken as 1, so the division cannot fail.
QRect CFullScreenWnd::CellRect() const {
  const AppSettings &s = theApp.settings();
  const int cw = w / std::max(1, s.nMultiX), ch = h / std::max(1, s.nMultiY);
  return QRect(ptCell, QSize(cw, ch));
}

// Step 3 becomes 3/1 and step -2 becomes 1/2. Step 0 would give a divisor of 0, which is why the
// step arithmetic in ApplyDisplayMode jumps over it.
void CFullScreenWnd::SetZoomFromStep() {
  if (nZoomStep > 0) {
    zoomMultiplier = nZoomStep;
    zoomDivisor = 1;
  } else {
    zoomMultiplier = 1;
    zoomDivisor = -nZoomStep;
  }
}

namespace {

// The zoom steps as fractions: step s > 0 is s:1, s <= -2 is 1:-s; 1 is 1:1.
struct Factor {
  qint64 m = 1, d = 1;
};
Factor StepFactor(int step) { return step > 0 ? Factor{step, 1} : Factor{1, -step}; }
// Cross-multiplying compares without rounding: 3:2 against 2:1 is 3 * 1 against 2 * 2, so less. It
// needs both denominators to be positive, which StepZoomKey ensures by raising its values to at
// least 1.
int Compare(Factor a, Factor b) {
  const qint64 left = a.m * b.d, right = b.m * a.d;
  return left < right ? -1 : left > right ? 1 : 0;
}
// The nearest step above or below the factor (never the factor itself).
int StepBeyond(Factor f, bool in) {
  if (in) {
    // From 1:1 upwards the whole part plus one is the next step: 5:2 gives 3, and 2:1 gives 3 as
    // well. Below 1:1, 2:5 gives k = 2 and so 1:2, while 1:2 itself gives k = 1 and so 1:1.
    if (f.m >= f.d) return int(f.m / f.d + 1);
    // The largest k with 1:k above the factor; below 2 that is 1:1.
    const qint64 k = (f.d + f.m - 1) / f.m - 1;
    return k >= 2 ? -int(k) : 1;
  }
  // Above 1:1 the rounded-up quotient less one is the next whole step down: 5:2 gives 2, and 3:1
  // gives 2. The lower bound of 1 keeps the result from becoming the unusable step 0.
  if (f.m > f.d) {
    const qint64 s = (f.m + f.d - 1) / f.d - 1;
    return int(std::max<qint64>(s, 1));
  }
  // From 1:1 downwards the divisor grows: 1:1 gives -2, and 2:5 gives -3, since 1:3 is the first
  // step below 0.4.
  return -int(f.d / f.m + 1);
}

}  // namespace

// Moves from the exact factor shown rather than from nZoomStep, because after a fit the step is
// just 1 while the factor may be something like 600:1000.
void CFullScreenWnd::StepZoomKey(bool in) {
  const Factor now{std::max(1, zoomMultiplier), std::max(1, zoomDivisor)};
  bool onStep = false;
  for (int step : {int(now.m / now.d), -int(now.d / now.m)})
    onStep = onStep || (step != 0 && step != -1 && Compare(StepFactor(step), now) == 0);
  // A factor that is no whole step, such as one left by a fit, is remembered as a stop. Starting
  // at 600:1000, zooming in goes to 1:1; zooming out again would aim at 1:2, but 0.6 lies between,
  // so the fitted size comes back first.
  if (!onStep) {
    m_zoomStopMultiplier = int(now.m);
    m_zoomStopDivisor = int(now.d);
  }
  const int step = StepBeyond(now, in);
  const Factor target = StepFactor(step);
  const Factor stop{m_zoomStopMultiplier, m_zoomStopDivisor};
  // The factor the keys started from lies between the one shown and the next step: it comes first.
  const bool toStop = m_zoomStopDivisor > 0 && (in ? Compare(stop, now) > 0 && Compare(stop, target) < 0
                                                    : Compare(stop, now) < 0 && Compare(stop, target) > 0);
  if (toStop) {
    zoomMultiplier = m_zoomStopMultiplier;
    zoomDivisor = m_zoomStopDivisor;
    // The exact factor stays in the multiplier and divisor. The step gets the whole part, at least
    // 1, because ScrollBy uses it to scale its distances; 600:1000 gives 1.
    nZoomStep = std::max(1, zoomMultiplier / zoomDivisor);
  } else {
    nZoomStep = step;
    SetZoomFromStep();
  }
  // A picture that now fits the client on an axis is centred again, as it was before it grew;
  // one that still covers it keeps the place shown.
  const QSize s0 = LayoutSize(m_current.get());
  // Passed on as r, which makes ApplyDisplayMode centre the picture instead of carrying the old
  // origin over. One fitting axis is enough for this.
  const bool fits = Zoomed(s0.width(), zoomMultiplier, zoomDivisor) <= w || Zoomed(s0.height(), zoomMultiplier, zoomDivisor) <= h;
  ApplyDisplayMode(12, fits, false);
}

// Returns the mode to apply but does not lay the picture out; the caller hands the result on.
// SmartAdjust measures m_current, so the picture asked about has to be the shown one already for a
// smart choice to suit it.
int CFullScreenWnd::ResolveModeFor(MyPicture *picture) {
  if (!picture || picture->lDisplayMode == -1) {
    nDisplayMode = std::uint32_t(nDefaultMode);
    nSmartMode = nSmartModeDefault;
    if (nSmartMode) SmartAdjust(false);
    return int(nDisplayMode & 0xFFFF);
  }
  if ((picture->lDisplayMode & 0xFF) == 5) {
    nSmartMode = 5;
    SmartAdjust(false);
    return int(nDisplayMode & 0xFFFF);
  }
  // Smart mode 5 may have been requested by the previous picture alone. A picture with a plain
  // mode of its own drops it, while smart modes 6 and 7 stay in force.
  if (nSmartMode == 5) nSmartMode = 0;
  return picture->lDisplayMode & 0xFFFF;
}

// Takes just the size from FitSizeInFrame and starts at origin 0,0; the callers' panning branch
// moves the origin afterwards. The width shown is worked out again from the height's ratio, so
// both sides follow the one factor kept for later zoom steps.
void CFullScreenWnd::FitAxis(int mode) {
  const QSize s0 = LayoutSize(m_current.get());
  xOrg = yOrg = 0;
  int x = 0, y = 0, fw = 0, fh = 0;
  FitSizeInFrame(s0.width(), s0.height(), w, h, &x, &y, &fw, &fh, mode);
  sizeNatural = QSize(fw, fh);
  nZoomStep = 1;
  zoomMultiplier = std::max(1, fh);
  zoomDivisor = std::max(1, s0.height());
  sizeShown = QSize(Zoomed(s0.width(), zoomMultiplier, zoomDivisor), Zoomed(s0.height(), zoomMultiplier, zoomDivisor));
}

// Chooses a plain mode from the picture's and the client's sizes and writes it into the low word
// of nDisplayMode. Except for the zoom in mode 5 it lays nothing out: ApplyDisplayMode has to
// follow. Other smart modes return 0 and change nothing.
int CFullScreenWnd::SmartAdjust(bool store) {
  const QSize s0 = LayoutSize(m_current.get());
  int mode = 0;
  switch (nSmartMode) {
    case 5: {
      const int factor = std::max(1, theApp.settings().nSmartFactor);
      // Asks whether the picture enlarged by the factor would still fit. With factor 2 and a
      // client of 1920x1080 the limit is 960x540: a picture of 800x500 is shown at 2:1, one of
      // 800x600 is fitted.
      if (w / factor < s0.width() || h / factor < s0.height()) {
        mode = 1;
      } else {
        mode = 12;
        nZoomStep = factor;
        zoomMultiplier = factor;
        zoomDivisor = 1;
      }
      break;
    }
    // Mode 6 fits pictures larger than the client and leaves the others at their own size. Mode 7
    // is the reverse: larger ones keep their size and the others are fitted.
    case 6: mode = (w < s0.width() || h < s0.height()) ? 1 : 0; break;
    case 7: mode = (w < s0.width() || h < s0.height()) ? 0 : 1; break;
    default: return 0;
  }
  // Only the low word holds the mode. The high word carries flags, among them the transition bit
  // that CallPluginsBeforeShow reads, and must survive.
  nDisplayMode = (nDisplayMode & 0xFFFF0000u) | std::uint32_t(mode);
  if (m_html) m_html->Refresh();
  if (store) nSmartModeDefault = nSmartMode;
  return mode;
}

// Sets origin, factor and shown size together for mode m. With r the zoom modes start afresh and
// centre; without it they continue from the present step and place. With n the caller does the
// redraw. Panning is stopped first, or its timer would go on writing the origin being set here.
int CFullScreenWnd::ApplyDisplayMode(int m, bool r, bool n) {
  StopPanning();
  bPanDone = false;
  MyPicture *picture = m_current.get();
  if (picture) {
    const QSize s0 = LayoutSize(picture);
    const int W0 = s0.width(), H0 = s0.height();
    switch (m) {
      case 0:
      case 10:
        // The origin is the picture point at the client's corner, so a negative value is a margin:
        // a picture 800 wide in a client of 1000 gets -100 and is drawn from 100.
        xOrg = (W0 - w) / 2;
        yOrg = (H0 - h) / 2;
        sizeShown = sizeNatural = QSize(W0, H0);
        zoomMultiplier = zoomDivisor = 1;
        nZoomStep = 1;
        break;
      case 1: {
        int x = 0, y = 0, fw = W0, fh = H0;
        FitSizeInFrame(W0, H0, w, h, &x, &y, &fw, &fh, 1);
        xOrg = -x;
        yOrg = -y;
        sizeShown = sizeNatural = QSize(fw, fh);
        nZoomStep = 1;
        // The fit is kept as a ratio of heights too, so that StepZoomKey can go on from the size
        // the viewer sees.
        zoomMultiplier = std::max(1, fh);
        zoomDivisor = std::max(1, H0);
        break;
      }
      case 2:
      case 3:
      case 4:
      case 12: {
        const int current = int(nDisplayMode & 0xFFFF);
        const int oldStep = nZoomStep;
        bool zoomedOut = false;
        if (r) {
          if (m == 2) nZoomStep = 2;
          if (m == 3) nZoomStep = 3;
          if (m == 4) nZoomStep = -2;
          if (m != 12) SetZoomFromStep();
          zoomedOut = (m == 12) ? oldStep <= 0 : nZoomStep <= 0;
        } else if (m == 4) {
          // Steps 0 and -1 have no use of their own: from 1 the next step down is -2, which is
          // 1:2, and then -3.
          nZoomStep -= 1;
          if (nZoomStep == 0) nZoomStep = -2;
          SetZoomFromStep();
          zoomedOut = nZoomStep <= 0;
        } else if (m == 2) {
          // Asking again for mode 2, or asking for it after mode 4, moves one step up; coming from
          // another mode starts at 2:1. From -2 the sum is -1, which the next line turns into 1:1.
          nZoomStep = (current == 2 || current == 4) ? nZoomStep + 1 : 2;
          if (nZoomStep == 0 || nZoomStep == -1) nZoomStep = 1;
          SetZoomFromStep();
          zoomedOut = nZoomStep <= 1;
        } else {
          zoomedOut = zoomMultiplier <= zoomDivisor;
        }
        const int W1 = Zoomed(W0, zoomMultiplier, zoomDivisor), H1 = Zoomed(H0, zoomMultiplier, zoomDivisor);
        if (zoomedOut) {
          // A picture smaller than the client gets a negative origin and is centred. One still
          // larger would get a positive origin, which is cut to 0 so that it shows from its left
          // or top edge.
          xOrg = (W1 - w) / 2;
          yOrg = (H1 - h) / 2;
          if (xOrg > 0) xOrg = 0;
          if (yOrg > 0) yOrg = 0;
        } else if (r || xOrg < 0 || yOrg < 0) {
          xOrg = (W1 - w) / 2;
          yOrg = (H1 - h) / 2;
        } else {
          // The point at the client's corner stays under it as the factor changes.
          const QSize before = sizeShown.isEmpty() ? QSize(W0, H0) : sizeShown;
          // With 300 pixels scrolled off a picture shown 1000 wide, growing it to 1500 gives 300 *
          // 1500 / 1000 = 450. The previous sizeShown is needed here, so it is replaced only
          // afterwards.
          xOrg = before.width() ? int(qint64(xOrg) * W1 / before.width()) : 0;
          yOrg = before.height() ? int(qint64(yOrg) * H1 / before.height()) : 0;
        }
        sizeShown = sizeNatural = QSize(W1, H1);
        ScrollBy(0, false, 1);
        break;
      }
      case 6:
      case 7: {
        nZoomStep = 1;
        zoomMultiplier = zoomDivisor = 1;
        nSmartMode = m;
        // The smart choice ends in mode 0 or 1, and the inner call does the whole layout.
        // Returning at once keeps the plug-ins from being called twice and mode 6 or 7 from
        // overwriting the mode chosen.
        return ApplyDisplayMode(SmartAdjust(false), r, n);
      }
      case 8:
      case 9: FitAxis(m); break;
      // 13 to 16 pan sideways and 17 to 20 up and down; the last two of each four run backward.
      // StartPanning makes the same split, so the two have to be changed together.
      case 13: case 14: case 15: case 16:
      case 17: case 18: case 19: case 20: {
        // Panning along one axis: the picture is fitted to the other axis when it is larger on it.
        const bool vertical = m >= 17, backward = (m - 13) % 4 >= 2;
        bPanPending = vertical ? w < W0 : h < H0;
        if (bPanPending) {
          // FitAxis clears both origins, so the start of the panning axis is set after it: 0 for a
          // forward run, the far edge for a backward one.
          FitAxis(vertical ? 9 : 8);
        } else {
          nZoomStep = 1;
          zoomMultiplier = zoomDivisor = 1;
          sizeShown = sizeNatural = QSize(W0, H0);
          (vertical ? xOrg : yOrg) = vertical ? (W0 - w) / 2 : (H0 - h) / 2;
        }
        (vertical ? yOrg : xOrg) = !backward ? 0 : vertical ? sizeShown.height() - h : sizeShown.width() - w;
        break;
      }
      default: break;  // 5, 11: the layout stays
    }
    ptStartOrg = QPoint(xOrg, yOrg);
    // The media rectangle is the shown picture in client coordinates, hence the negated origin.
    // Video drawing works from it, so it follows each new layout.
    rcMedia = QRect(-xOrg, -yOrg, sizeShown.width(), sizeShown.height());
    if (m_video && !Multiple()) m_video->SetRect(rcMedia);
    CallPluginsBeforeShow(picture);
  }
  // Written after the layout because the zoom branch above compares with the previous mode to tell
  // a repeated request from a new one.
  nDisplayMode = (nDisplayMode & 0xFFFF0000u) | std::uint32_t(m & 0xFFFF);
  if (m_html) m_html->Refresh();
  if (Multiple()) return 1;
  if (!n) Redraw();
  return 1;
}

void CFullScreenWnd::CallPluginsBeforeShow(MyPicture *picture) {
  // The show's order, and whether the picture comes with a transition.
  std::uint32_t flags = std::uint32_t(Order()) & 0xFF;
  if ((picture->lStatus & PictureStatus::PlayTransition) && (nDisplayMode & 0x80000000u)) flags |= 0x80000000u;
  // Looping over a copy of the list keeps the iteration valid if a plug-in's call changes the
  // program's list.
  const QList<QuirvelXtension *> plugins = theApp.m_plugins;
  const QString path = picture->getResolvedPath();
  for (QuirvelXtension *plugin : plugins)
    if (plugin && (plugin->m_nFlags & QuirvelXtension::kBeforeShow)) plugin->BeforeShow(m_album, picture, path, flags);
}

// Returns 0 where scrolling does not apply, in the fitted mode and in a multiple show, and puts
// the origin back to its start there. Otherwise it returns 1, even when an edge stopped the move.
int CFullScreenWnd::ScrollBy(int key, bool absolute, int amount) {
  const int mode = DisplayMode();
  if (mode == 1 || Multiple()) {
    xOrg = ptStartOrg.x();
    yOrg = ptStartOrg.y();
    return 0;
  }
  const AppSettings &s = theApp.settings();
  // Steps that use this factor cover the same part of the picture at each enlargement: with a
  // wheel distance of 40 at 3:1, one notch moves 120 screen pixels, which are 40 of the picture.
  // Reduced pictures use 1.
  const int a = amount * std::max(nZoomStep, 1);
  int x = xOrg, y = yOrg;
  const QSize s0 = LayoutSize(m_current.get());
  const int shownW = (mode == 8 || mode == 9) ? sizeShown.width() : Zoomed(s0.width(), zoomMultiplier, zoomDivisor);
  const int shownH = (mode == 8 || mode == 9) ? sizeShown.height() : Zoomed(s0.height(), zoomMultiplier, zoomDivisor);
  const int maxX = shownW - w, maxY = shownH - h;
  switch (key) {
    case 1: y -= a * s.nWheelScroll; break;
    case 2: y += a * s.nWheelScroll; break;
    case Qt::Key_PageUp:
      if (absolute) x = maxX, y = 0;
      else y -= a * s.nPageScroll;
      break;
    case Qt::Key_PageDown:
      if (absolute) x = maxX, y = maxY;
      else y += a * s.nPageScroll;
      break;
    case Qt::Key_End:
      if (absolute) x = 0, y = maxY;
      else x += a * s.nPageScroll;
      break;
    case Qt::Key_Home:
      if (absolute) x = 0, y = 0;
      else x -= a * s.nPageScroll;
      break;
    case Qt::Key_Left: x -= s.nLineScroll; break;
    case Qt::Key_Up: y -= s.nLineScroll; break;
    case Qt::Key_Right: x += s.nLineScroll; break;
    case Qt::Key_Down: y += a * s.nLineScroll; break;
    case -1: x = ptStartOrg.x(), y = ptStartOrg.y(); break;
    default: break;
  }
  // The upper limit has to come before the lower one. For a picture 800 wide in a client of 1000
  // maxX is -200; x falls to -200, rises to 0, and is then given back its centred origin of -100.
  x = std::min(x, maxX);
  y = std::min(y, maxY);
  x = std::max(x, 0);
  y = std::max(y, 0);
  // A centred axis (the picture smaller than the client) stays centred.
  if (xOrg < 0) x = xOrg;
  if (yOrg < 0) y = yOrg;
  if (x != xOrg || y != yOrg) {
    xOrg = x;
    yOrg = y;
    Redraw();
  }
  ptStartOrg = QPoint(xOrg, yOrg);
  return 1;
}

// --- the display image ---

void CFullScreenWnd::ForgetDisplayImage() {
  // Empties the converted and scaled copies and the picture rendered in advance, so the next
  // DisplayImage call converts from the bits again.
  for (DisplayEntry &e : m_images) e = DisplayEntry();
  m_prePicture = PictureHandle();
  m_preRendered = QImage();
}

void CFullScreenWnd::ForgetDisplayImageOf(MyPicture *picture) {
  for (DisplayEntry &e : m_images)
    if (e.picture.get() == picture) e = DisplayEntry();
  if (m_prePicture.get() == picture) {
    m_prePicture = PictureHandle();
    m_preRendered = QImage();
  }
}

// Puts images prepared elsewhere into the cache under the present bits and frame, so DisplayImage
// can use them at once. The cleared key stands for no matching: if matching is on, the keys differ
// and the picture is converted from its bits after all.
void CFullScreenWnd::InstallDisplayImage(MyPicture *picture, QImage image, QImage scaled) {
  DisplayEntry &e = EntryFor(picture);
  e.bits = picture->hDIB;
  e.frame = picture->nCurrentFrame;
  e.matching.clear();  // read without colour matching
  e.image = std::move(image);
  e.scaled = std::move(scaled);
}

// Finds the picture's slot or takes over the one used longest ago, going by the running use count.
// The references DisplayImage and ScaledImage return point into these slots, so asking for further
// pictures can replace what they refer to.
CFullScreenWnd::DisplayEntry &CFullScreenWnd::EntryFor(MyPicture *picture) {
  DisplayEntry *found = nullptr;
  for (DisplayEntry &e : m_images)
    if (e.picture.get() == picture) found = &e;
  if (!found) {
    found = m_images[0].used <= m_images[1].used ? &m_images[0] : &m_images[1];
    *found = DisplayEntry();
    found->picture = PictureHandle(picture);
  }
  found->used = ++m_imageUse;
  return *found;
}

// Returns whether the album has a usable colour space. The gamma is reset first and set only on
// the last path, so with no space, plain ICM or a profile that cannot be built it stays 0 and
// ColourMatchingKey goes by the program's settings.
bool CFullScreenWnd::SetupColorSpace() {
  m_dColorSpaceGamma = 0;
  if (!m_album || m_album->sICMInfo.isEmpty()) return false;
  if (m_album->sICMInfo == QLatin1String("ICM") || m_album->dGamma == 0) return true;
  // Built once here to learn whether the space can be had at all (a gamma of 0 or less cannot).
  if (!ColorProfile::withEndPoints(theApp.m_icm.DisplayProfile(), m_album->dGamma).isValid()) return false;
  m_dColorSpaceGamma = m_album->dGamma;
  return true;
}

void CFullScreenWnd::AlbumColorSpaceChanged() {
  const QString before = ColourMatchingKey();
  SetupColorSpace();
  // The display image is keyed by the colour space, so only a real change converts again.
  if (ColourMatchingKey() != before) Redraw();
}

// Names the conversion in force; an empty string means none. Whatever alters the converted pixels
// has to be part of it, or DisplayImage would go on using an old copy. The gamma is written with
// 17 digits, enough to tell any two doubles apart.
QString CFullScreenWnd::ColourMatchingKey() const {
  // The album's own colour space comes first: the window draws through it whatever the matching.
  if (m_dColorSpaceGamma != 0)
    return QStringLiteral("G:%1|%2").arg(m_dColorSpaceGamma, 0, 'g', 17).arg(theApp.m_icm.m_strMonitorProfile);
  // The window's own switch, then the program's settings: matching on, done when drawing, and a
  // monitor profile other than sRGB itself (or a proofing target), since pictures are held in sRGB.
  const MyICMInfo &icm = theApp.m_icm;
  if (nICMMode == 0 || !(icm.m_dwFlags & kIcmEnabled) || (icm.m_dwFlags & kIcmOutsideDC)) return QString();
  const bool proof = (icm.m_dwFlags & kIcmProof) && !icm.m_strTargetProfile.isEmpty();
  const bool srgbMonitor = icm.m_strMonitorProfile.isEmpty() ||
                           icm.m_strMonitorProfile.compare(kSrgbProfileName, Qt::CaseInsensitive) == 0;
  if (srgbMonitor && !proof) return QString();
  // Without proofing the intent is written as -1 and the target left empty, so changing proofing
  // settings that are not in use does not cause a new conversion.
  return QStringLiteral("%1|%2|%3|%4").arg(icm.m_nRenderIntent).arg(proof ? icm.m_nProofingIntent : -1)
      .arg(icm.m_strMonitorProfile, proof ? icm.m_strTargetProfile : QString());
}

// A null result means that the source is to be drawn as it is. Otherwise the result is a separate
// DIB, which the caller frees with GlobalFree; the source stays with its owner.
HDIB CFullScreenWnd::ConvertForDisplay(HDIB dib, const QString &matching) const {
  if (!dib || matching.isEmpty()) return nullptr;
  if (m_dColorSpaceGamma != 0) return theApp.m_icm.PrepareGammaDIB(dib, m_dColorSpaceGamma);
  return theApp.m_icm.PrepareDIB(dib, MyICMInfo::Output::Display);
}

QImage CFullScreenWnd::MatchedImage(HDIB dib, const QString &matching) const {
  if (!dib) return QImage();
  // A profile that cannot be had, or a transform that fails, shows the picture as it is.
  HDIB matched = ConvertForDisplay(dib, matching);
  QImage image = DIBToRGB32Image(matched ? matched : dib);
  if (matched) GlobalFree(matched);
  return image;
}

// Hands back the cached image while bits, frame, matching key and a non-null image all agree, and
// rebuilds it otherwise. Metafiles are rendered at the shown size, animations are built up on a
// canvas, and other pictures are converted whole.
const QImage &CFullScreenWnd::DisplayImage(MyPicture *picture) {
  DisplayEntry &e = EntryFor(picture);
  const void *bits = picture->hDIB;
  const QString matching = ColourMatchingKey();
  if (e.bits == bits && e.frame == picture->nCurrentFrame && e.matching == matching && !e.image.isNull()) return e.image;
  // True when just the frame number differs. The next frame is then painted over the canvas as it
  // stands, since it may cover only a part; new bits or a new key start from a canvas filled with
  // the background.
  const bool sameAnimation = e.bits == bits && e.matching == matching && !e.image.isNull();
  e.scaled = QImage();
  if (picture->lStatus & PictureStatus::Metafile) {
    QColor background = m_album ? FromColorRef(m_album->clrBackground) : QColor(Qt::black);
    HDIB dib = RenderLoadedMetafile(picture->hDIB, std::max(1, sizeShown.width()), std::max(1, sizeShown.height()),
                                    COLORREF(background.red() | (background.green() << 8) | (background.blue() << 16)));
    e.image = MatchedImage(dib, matching);
    if (dib) GlobalFree(dib);
  } else if (picture->frames.size() > 1 && picture->bAnimated) {
    // Frames are laid on the picture's canvas one after the other, as they are shown.
    if (!sameAnimation) {
      e.image = QImage(std::max(1, picture->w), std::max(1, picture->h), QImage::Format_RGB32);
      e.image.fill(m_album ? FromColorRef(m_album->clrBackground) : QColor(Qt::black));
    }
    PictureFrame *frame = nullptr;
    HDIB frameBits = picture->getCurrentFrameBits(&frame);
    if (frameBits) {
      const POINT offset = picture->getCurrentFrameOffset();
      HDIB matched = ConvertForDisplay(frameBits, matching);
      QPainter p(&e.image);
      p.drawImage(QPoint(offset.x, offset.y), DIBToQImage(matched ? matched : frameBits));
      if (matched) GlobalFree(matched);
    }
  } else {
    e.image = MatchedImage(picture->hDIB, matching);
  }
  e.bits = bits;
  e.frame = picture->nCurrentFrame;
  e.matching = matching;
  return e.image;
}

// DisplayImage has to run first, because it drops the scaled copy whenever it rebuilds the image.
// After that one smooth copy is kept for each slot and made again when another size is asked for.
const QImage &CFullScreenWnd::ScaledImage(MyPicture *picture, const QSize &size) {
  const QImage &image = DisplayImage(picture);
  DisplayEntry &e = EntryFor(picture);
  if (image.isNull() || image.size() == size) return image;
  if (e.scaled.size() != size) e.scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return e.scaled;
}

// Puts the modes, zoom, client size and colour key into plain numbers that can be compared in one
// go. The origin is not among them, so scrolling leaves the key unchanged.
QList<qint64> CFullScreenWnd::LayoutKey() const {
  return {qint64(nDisplayMode), qint64(nDefaultMode), nSmartMode, nSmartModeDefault, nZoomStep, zoomMultiplier,
          zoomDivisor, nCropMode, w, h, bEvenAlign, theApp.slideshow().nSlideshowMode & 0x20000,
          qint64(qHash(ColourMatchingKey()))};
}

// --- drawing ---

void CFullScreenWnd::Redraw() {
  // While a transition runs the back buffer is its own to draw into; RepaintAfterTransition brings
  // the buffer up to date at the end.
  if (m_bInTransition) return;
  Render();
  update();
  // A zoom past what was read of the picture reads it again, sharper; this copy stands meanwhile.
  ReadSharperWhenZoomed();
}

QRect CFullScreenWnd::DrawnRect(MyPicture *picture) const {
  const QSize s0 = LayoutSize(picture);
  QSize shown(Zoomed(s0.width(), zoomMultiplier, zoomDivisor), Zoomed(s0.height(), zoomMultiplier, zoomDivisor));
  // Fitted modes take the stored size, as recomputing it from the height ratio can miss by a
  // pixel: 1000x333 fitted to 900x300 would come out 901 wide.
  if (DisplayMode() == 8 || DisplayMode() == 9 || DisplayMode() == 1) shown = sizeShown;
  QPoint at(-xOrg, -yOrg);
  if (Multiple()) {
    const QRect cell = CellRect();
    // In a cell, zoom and origin play no part. At 90 percent a cell 400 wide offers 360, and the
    // 40 left over become a margin of 20 on each side.
    const int pct = std::max(1, theApp.settings().nMultiPercentage);
    int x = 0, y = 0, fw = 0, fh = 0;
    FitSizeInFrame(s0.width(), s0.height(), cell.width() * pct / 100, cell.height() * pct / 100, &x, &y, &fw, &fh, 1);
    x += (cell.width() - cell.width() * pct / 100) / 2;
    y += (cell.height() - cell.height() * pct / 100) / 2;
    at = cell.topLeft() + QPoint(x, y);
    shown = QSize(fw, fh);
  }
  return QRect(at, shown);
}

// The limit is four client areas, to bound the memory of the scaled copy: a client of 1920x1080
// still allows a picture shown at 3840x2160, but nothing larger.
bool CFullScreenWnd::ScaledCopyFits(const QSize &shown) const {
  return qint64(shown.width()) * shown.height() <= kScaledCacheAreas * w * h;
}

// An empty result means that no reduced size will do, either because the input is unusable or
// because one side already needs the full picture.
QSize CFullScreenWnd::BitsWanted(MyPicture *picture, const QSize &drawn) const {
  if (!picture || picture->w <= 0 || picture->h <= 0 || drawn.isEmpty()) return {};
  QSize need = drawn;
  // Only the crop rectangle is drawn at that size: the whole picture is that much larger.
  if (nCropMode == 2 && picture->hasCropRect()) {
    const qint64 cw = std::max<qint64>(1, picture->rcCrop.right - picture->rcCrop.left);
    const qint64 ch = std::max<qint64>(1, picture->rcCrop.bottom - picture->rcCrop.top);
    // For a crop 500 wide out of 2000, drawn 250 wide, the whole picture is needed at 250 * 2000 /
    // 500 + 1 = 1001. The extra pixel makes up for the division rounding down.
    need = QSize(int(std::min<qint64>(picture->w, drawn.width() * qint64(picture->w) / cw + 1)),
                 int(std::min<qint64>(picture->h, drawn.height() * qint64(picture->h) / ch + 1)));
  }
  if (need.width() >= picture->w || need.height() >= picture->h) return {};
  return need;
}

void CFullScreenWnd::RenderPicture(QPainter &painter, MyPicture *picture) {
  const bool multiple = Multiple();
  const QRect drawn = DrawnRect(picture);
  const QSize shown = drawn.size();
  QPoint at = drawn.topLeft();
  if (bEvenAlign) at = QPoint(Even(at.x()), Even(at.y()));
  ptDrawn = at;
  if (shown.isEmpty()) return;
  if (!picture->hDIB) {
    // Only the thumbnail: an outline of the picture's size with the thumbnail in its middle.
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(at, shown).adjusted(0, 0, -1, -1));
    ThumbnailRef thumb = picture->thumbnail();
    if (thumb) {
      QImage image = DIBToRGB32Image(thumb.get());
      if (!multiple && zoomDivisor) image = image.scaled(image.size() * zoomMultiplier / zoomDivisor);
      painter.drawImage(QRect(at, shown).center() - QPoint(image.width() / 2, image.height() / 2), image);
    }
    return;
  }
  const QImage &image = DisplayImage(picture);
  if (image.isNull()) return;
  // The source part: the crop rectangle in cropping mode 2, scaled to the bits (which may be a
  // reduced decode of a larger picture).
  QRectF source(QPointF(0, 0), QSizeF(image.size()));
  if (nCropMode == 2 && picture->hasCropRect() && picture->w > 0 && picture->h > 0) {
    // The crop rectangle is in the picture's own pixels while the image may be smaller: 4000
    // decoded to 1000 gives 0.25, so a crop starting at 800 starts at 200 in the image.
    const double sx = double(image.width()) / picture->w, sy = double(image.height()) / picture->h;
    source = QRectF(picture->rcCrop.left * sx, picture->rcCrop.top * sy, (picture->rcCrop.right - picture->rcCrop.left) * sx,
                    (picture->rcCrop.bottom - picture->rcCrop.top) * sy);
  }
  const QRect target(at, shown);
  const bool whole = source == QRectF(QPointF(0, 0), QSizeF(image.size()));
  // A whole picture of moderate size is drawn from the cached scaled copy, so scrolling and
  // panning just move it. A cropped or very large one is scaled while drawing instead, at a
  // quality the album's stretch mode decides.
  if (whole && ScaledCopyFits(shown)) {
    painter.drawImage(at, ScaledImage(picture, shown));
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_album ? m_album->nStretchMode >= 4 : true);
    painter.drawImage(QRectF(target), image, source);
  }
}

// Measures with the font set on the painter, so the caller has to set it first. Positions 0 to 7
// run clockwise from the bottom left corner, 8 is the middle, and other values keep the rectangle
// used before, if there is one.
QRect CFullScreenWnd::CommentRectFor(QPainter &painter, const QString &text) const {
  const int flags = Qt::TextWordWrap | Qt::TextExpandTabs;
  const QRect measured = painter.boundingRect(QRect(0, 0, w, h), flags, text);
  const int tw = measured.width(), th = measured.height();
  const int position = m_album ? (m_album->lCommentFlags >> 8) & 0xFF : 0;
  switch (position) {
    case 0: return QRect(0, h - th, tw, th);
    case 1: return QRect(0, (h - th) / 2, tw, th);
    case 2: return QRect(0, 0, tw, th);
    case 3: return QRect((w - tw) / 2, 0, tw, th);
    case 4: return QRect(w - tw, 0, tw, th);
    case 5: return QRect(w - tw, (h - th) / 2, tw, th);
    case 6: return QRect(w - tw, h - th, tw, th);
    case 7: return QRect((w - tw) / 2, h - th, tw, th);
    case 8: return QRect((w - tw) / 2, (h - th) / 2, tw, th);
    default: return rcComment.isNull() ? QRect(0, h - th, tw, th) : rcComment;
  }
}

void CFullScreenWnd::RenderComment(QPainter &painter) {
  MyPicture *picture = m_current.get();
  if (!bShowComment || !picture || !m_album || Multiple()) return;
  QString text;
  ExpandDisplayString(m_view, m_album, picture, m_album->sDSFullScreen, text);
  if (text.isEmpty()) {
    // Cleared so that OnVideoFrame does not take an old strip for one the video has just covered.
    rcComment = QRect();
    return;
  }
  if (!m_album->fontComment.isNull()) painter.setFont(LogFontToQFont(m_album->fontComment));
  rcComment = CommentRectFor(painter, text);
  const int position = (m_album->lCommentFlags >> 8) & 0xFF;
  int align = Qt::AlignLeft;
  if (position == 3 || position == 7 || position == 8) align = Qt::AlignHCenter;
  if (position == 4 || position == 5 || position == 6) align = Qt::AlignRight;
  const int flags = Qt::TextWordWrap | Qt::TextExpandTabs | align;
  auto draw = [&](const QRect &rect) {
    // Bit 1 leaves the picture visible behind the text, and bit 2 adds a grey shadow, which counts
    // only together with bit 1. Without bit 1 the strip is filled with its background colour.
    if (m_album->lCommentFlags & 1) {
      if (m_album->lCommentFlags & 2) {
        painter.setPen(QColor(160, 160, 160));
        painter.drawText(rect.translated(2, 2), flags, text);
      }
    } else {
      painter.fillRect(rect, FromColorRef(m_album->clrCommentBack));
    }
    painter.setPen(FromColorRef(m_album->clrCommentText));
    painter.drawText(rect, flags, text);
  };
  draw(rcComment);
  // For stereo viewing the strip is repeated half a client further right, once in each half; this
  // is done for the bottom left position alone.
  if (bStereoComment && position == 0) draw(rcComment.translated(w / 2, 0));
}

void CFullScreenWnd::Render() {
  if (m_back.size() != QSize(w, h)) m_back = QImage(w, h, QImage::Format_RGB32);
  QPainter painter(&m_back);
  const QColor background = m_album ? FromColorRef(m_album->clrBackground) : QColor(Qt::black);
  MyPicture *picture = m_current.get();
  if (Multiple()) {
    // A multiple show clears just the current cell, so the pictures in the others stay in the
    // buffer. Sub mode 3 does not clear even that, and the new picture is laid over what is there.
    if (theApp.settings().nMultiSubMode != 3) painter.fillRect(CellRect(), background);
  } else {
    painter.fillRect(m_back.rect(), background);
  }
  if (!picture) return;
  if (m_video && picture == m_videoPicture.get()) {
    // Before its first frame a video shows the frame its record holds, if any.
    if (!DrawVideoFrame(painter) && picture->hDIB) RenderPicture(painter, picture);
  } else if (!m_html) {
    RenderPicture(painter, picture);
  }
  RenderComment(painter);
  RenderTracker(painter);
}

QRect CFullScreenWnd::VideoFrameRect(const QSize &frame) const {
  if (!Multiple() || frame.isEmpty()) return rcMedia;
  // In a cell the video keeps its shape, as large as the cell's share allows, centred.
  const int pct = std::max(1, theApp.settings().nMultiPercentage);
  // A cell of 400x300 at 90 percent gives a box of 360x270. A 1920x1080 frame fits it as 360x202
  // and is centred at 20,49.
  const QSize box(rcMedia.width() * pct / 100, rcMedia.height() * pct / 100);
  const QSize fitted = frame.scaled(box, Qt::KeepAspectRatio);
  return QRect(rcMedia.topLeft() + QPoint((rcMedia.width() - fitted.width()) / 2, (rcMedia.height() - fitted.height()) / 2),
               fitted);
}

// False tells the caller that nothing was painted: Render then falls back on the picture's own
// bits, and OnVideoFrame leaves the window alone.
bool CFullScreenWnd::DrawVideoFrame(QPainter &painter) {
  if (!m_video || m_current.get() != m_videoPicture.get() || rcMedia.isEmpty()) return false;
  const QSize frame = m_video->FrameSize();
  return !frame.isEmpty() && m_video->DrawFrame(painter, VideoFrameRect(frame));
}

void CFullScreenWnd::OnVideoFrame() {
  // A transition draws into the buffer itself; the frame waits for the next one.
  if (m_bInTransition || m_back.isNull() || !m_current.get()) return;
  QRect drawn;
  {
    // The painter lives in an inner block so that it has finished with the buffer before the
    // update and the signal. The comment is painted again only where the frame overlaps it, and
    // the repainted area then grows to take in the strip.
    QPainter painter(&m_back);
    if (!DrawVideoFrame(painter)) return;
    drawn = VideoFrameRect(m_video->FrameSize());
    if (bShowComment && !rcComment.isEmpty() && rcComment.intersects(drawn)) {
      RenderComment(painter);
      drawn |= rcComment;
    }
  }
  update(drawn & rect());
  emit videoFrame();
}

void CFullScreenWnd::RepaintAfterTransition() {
  // The new picture stands in the back buffer already: the comment and the layout follow it.
  Render();
  update();
}

// --- panning ---

void CFullScreenWnd::StartPanning() {
  MyPicture *picture = m_current.get();
  const int mode = DisplayMode();
  if (!picture || mode < 13 || mode > 20 || bPanRun) return;
  m_panVertical = mode >= 17;
  m_panBackward = mode == 15 || mode == 16 || mode == 19 || mode == 20;
  m_panDistance = m_panVertical ? sizeShown.height() - h : sizeShown.width() - w;
  // The picture does not reach past the client on this axis, so the run counts as finished at once
  // and the timer is not started.
  if (m_panDistance <= 0) {
    bPanDone = true;
    return;
  }
  const int delay = PictureDelay(picture);
  const int transition = int(picture->lTransition >> 16);
  // Both times are in tenths of a second: a delay of 50 with a transition of 10 leaves 4 seconds
  // for the run. A transition longer than the delay gives 0, and the first step then goes straight
  // to the end.
  m_panSeconds = std::max(0, delay - transition) * 0.1;
  m_panStart = Now();
  // Real positions start at 0, so -1 makes the first step draw.
  m_panPosition = -1;
  m_panSteps = 0;
  bPanRun = true;
  StepPanning();
  // The first step may already have ended the run, when no time is left for it; starting the timer
  // then would leave it ticking for nothing.
  if (bPanRun) m_panTimer.start();
}

bool CFullScreenWnd::StepPanning() {
  if (!bPanRun) return false;
  // The place follows from the time passed, not from the number of ticks, so late ticks make the
  // movement coarser but not longer. Over 600 pixels in 4 seconds, one second gives 150, or 450
  // when running backward.
  const double t = m_panSeconds > 0 ? double(Now() - m_panStart) / (m_panSeconds * 1000.0) : 1.0;
  const double progress = std::clamp(t, 0.0, 1.0);
  const int position = int(std::lround(m_panDistance * (m_panBackward ? 1.0 - progress : progress)));
  // Ticks that round to the same pixel draw nothing, so m_panSteps counts the positions really
  // drawn and dPanRate becomes their number per second.
  if (position != m_panPosition) {
    m_panPosition = position;
    ++m_panSteps;
    (m_panVertical ? yOrg : xOrg) = position;
    Render();
    update();
  }
  if (t >= 1.0) {
    m_panTimer.stop();
    bPanRun = false;
    if (m_panSeconds > 0) dPanRate = m_panSteps / m_panSeconds;
    // The end of the run becomes the new starting origin, so later scrolling goes on from the
    // place shown.
    ptStartOrg = QPoint(xOrg, yOrg);
    bPanDone = true;
    return false;
  }
  return true;
}

void CFullScreenWnd::StopPanning() {
  // Keeps the place reached as the starting origin, but leaves bPanDone alone, so a run broken off
  // is not reported as completed. Calling it with no run under way is harmless.
  m_panTimer.stop();
  if (bPanRun) {
    bPanRun = false;
    ptStartOrg = QPoint(xOrg, yOrg);
  }
}
