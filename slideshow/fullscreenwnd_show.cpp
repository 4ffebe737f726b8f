// The steps of a show in the full-screen window: which picture comes next in the show's order,
// the end of the album (wrap or quit), the transition between two pictures, automatic advance,
// the cells of a multiple show and the reading ahead of the next picture.
#include <QtGui/QPainter>
#include <cstdlib>
#include <tuple>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/pictureload.h"
#include "imaging/icminfo.h"
#include "platform/appevents.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/navbar.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionservices.h"
#include "windows/quirvelview.h"

namespace {

bool Multiple() { return theApp.slideshow().nSlideshowMode & 0x20000; }
bool Automatic() { return theApp.slideshow().nSlideshowMode & 0x10000; }

std::uint32_t PremultipliedBackground(COLORREF c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

MyPicture *CFullScreenWnd::PickForward(MyPicture *from) {
  if (!m_view) return nullptr;
  const AlbumWalk &walk = m_view->Walk();
  switch (Order()) {
    case 2: {
      MyPicture *p = walk.GetNextPicture(from);
      if (p) m_view->GoToNextPicture(false, false);
      return p;
    }
    case 3: return walk.GetNextSelected(from);
    case 4:
    case 5: return walk.GetPictureAt(nNextIndex);
    default: return nullptr;
  }
}

int CFullScreenWnd::ShowNextPicture(bool previous, MyPicture *picture) {
  if (auto *popup = static_cast<QWidget *>(theApp.slideshow().pInfoPopup)) popup->close();
  // A step that still waits for its picture switched automatic advance off already; the next step
  // goes on from the picture it waits for.
  const bool automaticNow = Automatic();
  bWasAutomatic = automaticNow || (m_step.picture.get() && m_step.wasAutomatic);
  if (automaticNow) ToggleAutomatic();
  const int order = Order();
  if (order < 2 && !picture) {
    if (automaticNow) ToggleAutomatic();
    return 1;
  }
  // A random order, or the end of what has been read, needs the album's whole list.
  if (m_album && m_album->ReadingRest() && (order >= 4 || previous)) m_album->FinishReadingRest();
  MyPicture *current = m_step.picture.get() ? m_step.picture.get() : m_current.get();
  MyPicture *p = nullptr;
  if (picture) {
    if (m_view) m_view->SetCurrentPicture(picture);
    p = picture;
  } else if (!m_view) {
    p = nullptr;
  } else if (!previous) {
    if (!current && order >= 2 && order <= 3) {
      // The shown picture left the album: the show goes on from the view's current picture.
      p = m_view->GetPictureAt(m_view->CurrentPosition());
    } else {
      p = PickForward(current);
    }
  } else {
    const AlbumWalk &walk = m_view->Walk();
    if (order == 2) {
      p = walk.GetPrevPicture(current);
      if (p) m_view->GoToPreviousPicture(false, false);
      if (MyPicture *ahead = walk.GetNextPicture(current); ahead && ahead != p && ahead != m_current.get())
        ahead->freeBits(false, true);
    } else if (order == 3) {
      p = walk.GetPrevSelected(current);
      if (MyPicture *ahead = walk.GetNextSelected(current); ahead && ahead != p && ahead != m_current.get())
        ahead->freeBits(false, true);
    }
  }
  if (!p && !previous && !picture && m_view && m_album && m_album->ReadingRest()) {
    m_album->FinishReadingRest();
    p = PickForward(current);
  }
  if (Multiple()) NextMultiCell(false);
  if (!p && m_view) {
    const std::uint64_t flags = m_album ? m_album->llAlbumFlags : 0;
    if ((flags & 0x20000) && (flags & 0x10000000)) {
      if (bWasAutomatic) theApp.slideshow().nSlideshowMode |= 0x10000;
      m_step = WaitingStep();
      PostCommandMessage(this, ids::ID_QUIT_SLIDESHOW);
      return 0;
    }
    const AlbumWalk &walk = m_view->Walk();
    if (!previous) {
      if (order == 2) {
        m_view->GoToFirstPicture(false);
        p = walk.GetFirstPicture();
      } else if (order == 3) {
        p = walk.GetFirstSelected();
      }
    } else if (order == 2) {
      m_view->GoToLastPicture(false);
      p = walk.GetLastPicture();
    } else {
      p = walk.GetLastSelected();
    }
    if (bSynchronized && p) {
      nSyncTime = p->nSyncTime;
      syncBase = Now() - nSyncTime;
    }
  }
  if (order >= 3 && order <= 5 && p && m_view) m_view->SetCurrentPicture(p);
  if (p && NeedsRead(p)) {
    // The step waits for its picture, read on a worker: the window answers meanwhile, and the
    // shown picture stays until the new one can take its place.
    m_step.picture = PictureHandle(p);
    m_step.wasAutomatic = bWasAutomatic;
    RequestBits(p, true);
    if (m_decoder) m_decoder->KeepOnly({m_current.id(), m_step.picture.id(), m_readAhead.id()});
    return 1;
  }
  m_step = WaitingStep();
  TakeStep(p);
  return 1;
}

void CFullScreenWnd::TakeStep(MyPicture *p) {
  bool attempted = false;
  bool afterTransition = false;
  if (p && !Multiple() && (p->lStatus & PictureStatus::PlayTransition) && (nDisplayMode & 0x80000000u) &&
      m_current.get() && p != m_current.get()) {
    attempted = true;
    if (bWasAutomatic) {
      theApp.slideshow().nSlideshowMode &= ~0x10000;
      MyPicture *shown = m_current.get();
      m_current = PictureHandle(p);
      ToggleAutomatic();
      m_current = PictureHandle(shown);
    }
    afterTransition = PlayTransitionTo(p);
  }
  if (p) {
    ShowPicture(p, true, false, afterTransition);
    if (Multiple()) {
      Render();
      update(CellRect());
    } else if (afterTransition) {
      RepaintAfterTransition();
    }
    if (afterTransition) emit pictureShown();
  }
  if (!attempted && bWasAutomatic) ToggleAutomatic();
}

void CFullScreenWnd::DropWaitingStep() {
  const bool wasAutomatic = m_step.wasAutomatic;
  m_step = WaitingStep();
  if (wasAutomatic && !Automatic()) ToggleAutomatic();
}

bool CFullScreenWnd::NeedsRead(MyPicture *picture) const {
  return picture && !picture->hDIB && LoadsFromPictureFile(*picture) && !m_readErrors.contains(picture->Id());
}

void CFullScreenWnd::WithLayoutFor(MyPicture *picture, const std::function<void()> &work) {
  // The picture stands in for the shown one while its layout is computed; the media of the shown
  // one and its pan are kept out of reach, and everything is put back afterwards.
  const PictureHandle shown = m_current;
  const auto saved = std::make_tuple(xOrg, yOrg, zoomMultiplier, zoomDivisor, nZoomStep, sizeShown, sizeNatural,
                                     ptStartOrg, nDisplayMode, nSmartMode, bShowComment, rcComment, rcMedia, bPanRun,
                                     bPanDone, bPanPending);
  const bool panning = m_panTimer.isActive();
  std::unique_ptr<FullScreenVideoPlayer> video = std::move(m_video);
  std::unique_ptr<FullScreenHtmlView> html = std::move(m_html);
  m_current = PictureHandle(picture);
  const bool wasInTransition = m_bInTransition;
  m_bInTransition = true;
  ApplyDisplayMode(ResolveModeFor(picture), true, true);
  work();
  m_bInTransition = wasInTransition;
  m_current = shown;
  m_video = std::move(video);
  m_html = std::move(html);
  std::tie(xOrg, yOrg, zoomMultiplier, zoomDivisor, nZoomStep, sizeShown, sizeNatural, ptStartOrg, nDisplayMode,
           nSmartMode, bShowComment, rcComment, rcMedia, bPanRun, bPanDone, bPanPending) = saved;
  if (panning) m_panTimer.start();
}

QImage CFullScreenWnd::RenderFor(MyPicture *picture, QRect *destination) {
  QImage rendered;
  WithLayoutFor(picture, [&] {
    bShowComment = false;
    *destination = QRect(-xOrg, -yOrg, sizeShown.width(), sizeShown.height());
    const QImage back = m_back;
    m_back = QImage(w, h, QImage::Format_RGB32);
    Render();
    rendered = m_back;
    m_back = back;
  });
  return rendered;
}

void CFullScreenWnd::RequestBits(MyPicture *picture, bool urgent, bool sharper) {
  if (!m_decoder || !picture) return;
  QRect drawn;
  if (picture == m_current.get())
    drawn = DrawnRect(picture);
  else
    WithLayoutFor(picture, [&] { drawn = DrawnRect(picture); });
  const QSize box = BitsWanted(picture, drawn.size());
  ShowPictureDecoder::Job job;
  job.picture = PictureHandle(picture);
  job.load = MakePictureLoadJob(*picture, true, true, box.width(), box.height());
  job.load.averageRows = true;
  // Plug-ins process the bits on this thread once they are read; the colour transform of an
  // embedded profile then comes after them, as it always has.
  const bool plugins = PicturesProcessedByPlugins();
  if (theApp.m_bICMAvailable && !plugins) {
    job.icm = std::make_shared<MyICMInfo>(theApp.m_icm);
    job.load.icm = job.icm.get();
  }
  // The display image comes with the bits when nothing changes them afterwards and no colour
  // matching converts them for the display; a copy at the drawn size when it will be drawn from one.
  job.displayImage = !plugins && ColourMatchingKey().isEmpty();
  const bool cropped = nCropMode == 2 && picture->hasCropRect();
  if (job.displayImage && !cropped && !Multiple() && ScaledCopyFits(drawn.size())) job.drawnSize = drawn.size();
  job.urgent = urgent;
  job.sharper = sharper;
  m_decoder->Request(std::move(job));
}

void CFullScreenWnd::ReadSharperWhenZoomed() {
  MyPicture *picture = m_current.get();
  if (!picture || !picture->hDIB || (picture->lStatus & PictureStatus::Metafile) || !LoadsFromPictureFile(*picture) ||
      !m_decoder || m_decoder->Reading(picture->Id()))
    return;
  int bitsWidth = 0, bitsHeight = 0;
  {
    LockedDIB bits(picture->hDIB);
    if (!bits.valid()) return;
    bitsWidth = bits.width();
    bitsHeight = bits.height();
  }
  if (bitsWidth >= picture->w && bitsHeight >= picture->h) return;  // the whole picture is there
  const QSize need = BitsWanted(picture, DrawnRect(picture).size());
  if (need.isEmpty() || need.width() > bitsWidth + 1 || need.height() > bitsHeight + 1) RequestBits(picture, true, true);
}

void CFullScreenWnd::OnPictureRead(ShowPictureDecoder::Result &result) {
  emit pictureRead();
  MyPicture *picture = result.picture.get();
  const PictureId id = result.picture.id();
  if (!picture) {
    // The picture left the album while it was read.
    if (m_step.picture.id() == id) DropWaitingStep();
    return;
  }
  bool sizeChanged = false;
  if (result.sharper && picture->hDIB && result.ok && result.read.bits) {
    // The sharper copy replaces the reduced one.
    ForgetDisplayImageOf(picture);
    picture->freeBits(false, true);
  }
  if (!picture->hDIB) {
    const QSize before(picture->w, picture->h);
    theApp.messages().strLastWarning.clear();
    theApp.messages().strLastError.clear();
    if (!FinishPictureLoad(*picture, result.read, true, true, result.profileApplied))
      m_readErrors.insert(id, theApp.messages().strLastError);
    else if (!result.image.isNull())
      InstallDisplayImage(picture, std::move(result.image), std::move(result.scaled));
    sizeChanged = before != QSize(picture->w, picture->h);
  }
  if (m_step.picture.id() == id) {
    bWasAutomatic = m_step.wasAutomatic;
    m_step = WaitingStep();
    TakeStep(picture);
    return;
  }
  if (picture == m_current.get()) {
    if (!picture->hDIB) {
      theApp.messages().strLastError = m_readErrors.take(id);
      ReportLoadFailure(picture, picture->getFilePath());
    } else {
      StartAnimation(picture);
    }
    if (sizeChanged)
      ApplyDisplayMode(ResolveModeFor(picture), true, false);
    else
      Redraw();
    emit pictureShown();
    return;
  }
  if (picture == m_readAhead.get() && picture->hDIB) DrawAhead(picture);
}

bool CFullScreenWnd::PlayTransitionTo(MyPicture *next) {
  MyPicture *shown = m_current.get();
  CTransitionEngine *engine = TheTransitionEngine();
  if (!engine || !m_album || !shown || !next || engine->IsRunning()) return false;
  GUID id{};
  if (!m_album->ChooseTransition(shown, next, &id)) return false;
  // A transition that cannot be made or run leaves the step to show the new picture itself.
  if (!engine->CreateTransform(id, next->sTransitionParameters)) return false;
  if (!LoadBitsForScreen(next)) return false;
  const QRect client(0, 0, w, h);
  const QRect source = QRect(ptDrawn, sizeShown.isEmpty() ? LayoutSize(shown) : sizeShown) & client;
  QRect destination;
  // The picture read ahead was drawn then, for the layout that still holds.
  const bool drawnAhead = m_prePicture.get() == next && m_preKey == LayoutKey() && m_preRendered.size() == client.size();
  const QImage to = drawnAhead ? m_preRendered : RenderFor(next, &destination);
  if (drawnAhead) destination = m_preDestination;
  const QRect area = (source | (destination & client)) & client;
  if (area.isEmpty()) return false;
  const QImage fromImage = area == client ? m_back : m_back.copy(area);
  const QImage toImage = area == client ? to : to.copy(area);
  const bool backwards = next->lStatus & PictureStatus::TransitionBackwards;
  engine->SetInputPicture(true, backwards ? toImage : fromImage);
  engine->SetInputPicture(false, backwards ? fromImage : toImage);
  engine->m_argbBackground = PremultipliedBackground(m_album->clrBackground);
  if (!engine->CreateOutputSurface(area.width(), area.height())) return false;
  engine->m_rcTarget = area;
  engine->m_frameSink = [this, engine](const QImage &frame, const QRect &target) {
    {
      QPainter painter(&m_back);
      painter.drawImage(target.topLeft(), frame, QRect(QPoint(0, 0), target.size()));
    }
    repaint(target);
    emit transitionFrame(engine->Progress());
  };
  if (const int tenths = int(next->lTransition >> 16)) engine->SetDuration(tenths / 10.0);
  m_bInTransition = true;
  const bool played = backwards ? engine->PlayBackward() : engine->PlayForward();
  m_bInTransition = false;
  engine->m_frameSink = nullptr;
  if (!played) return false;
  // The last frame is the new picture: it stands in the back buffer where the run left it.
  {
    QPainter painter(&m_back);
    painter.drawImage(area.topLeft(), toImage);
  }
  return true;
}

void CFullScreenWnd::ToggleAutomatic() {
  SlideshowState &show = theApp.slideshow();
  if (show.nSlideshowMode & 0x10000) {
    StopTimer(kDelayTimer);
    show.nSlideshowMode &= ~0x10000;
    return;
  }
  show.nSlideshowMode |= 0x10000;
  MyPicture *picture = m_current.get();
  qint64 period = qint64(PictureDelay(picture)) * 100;
  if (bSynchronized && picture) period += syncBase + picture->nSyncTime - Now();
  StartTimer(kDelayTimer, int(std::max<qint64>(1, period)));
}

void CFullScreenWnd::OnAutomaticSlideshow() {
  if (!Automatic()) {
    MyPicture *picture = m_current.get();
    nSyncTime = picture ? picture->nSyncTime : 0;
    syncBase = Now() - nSyncTime;
  }
  ToggleAutomatic();
  if (m_navBar) m_navBar->SetAutomaticChecked(Automatic());
}

void CFullScreenWnd::ToggleMultiple() {
  SlideshowState &show = theApp.slideshow();
  if (show.nSlideshowMode & 0x20000) {
    show.nSlideshowMode &= ~0x20000;
    ApplyDisplayMode(DisplayMode(), true, false);
  } else {
    show.nSlideshowMode |= 0x20000;
    bShowComment = false;
    m_back.fill(m_album ? QColor(int(m_album->clrBackground & 0xFF), int((m_album->clrBackground >> 8) & 0xFF),
                                 int((m_album->clrBackground >> 16) & 0xFF))
                        : QColor(Qt::black));
    NextMultiCell(true);
    if (m_video) m_video->SetRect(CellRect());
    Redraw();
  }
  if (m_html) m_html->SetRect(Multiple() ? CellRect() : QRect(0, 1, w, h - nCaptionHeight - 3));
}

void CFullScreenWnd::NextMultiCell(bool first) {
  if (!Multiple()) return;
  const AppSettings &s = theApp.settings();
  const int mx = std::max(1, s.nMultiX), my = std::max(1, s.nMultiY);
  switch (s.nMultiSubMode) {
    case 2: nMultiCell = std::rand() % (mx * my); break;
    case 3: nMultiCell = -1; break;
    default: nMultiCell = first ? 0 : (nMultiCell + 1) % (mx * my); break;
  }
  const int cw = w / mx, ch = h / my;
  if (nMultiCell >= 0) {
    ptCell = QPoint(cw * (nMultiCell % mx), ch * (nMultiCell / mx));
  } else {
    ptCell = QPoint(cw == w ? 0 : std::rand() % (w - cw), ch == h ? 0 : std::rand() % (h - ch));
  }
}

void CFullScreenWnd::DrawAhead(MyPicture *next) {
  // A picture with a transition to it is drawn ahead too, so that the step only runs the transition.
  if (!next || next == m_current.get() || !next->hDIB || Multiple() || !(next->lStatus & PictureStatus::PlayTransition) ||
      !(nDisplayMode & 0x80000000u))
    return;
  m_preKey = LayoutKey();
  m_preRendered = RenderFor(next, &m_preDestination);
  m_prePicture = PictureHandle(next);
}

void CFullScreenWnd::PreloadNext() {
  MyPicture *current = m_current.get();
  if (!current || !m_view || bPreloaded) return;
  const AlbumWalk &walk = m_view->Walk();
  MyPicture *next = nullptr;
  if (m_album && m_album->ReadingRest() && (Order() >= 4 || !walk.GetNextPicture(current))) m_album->FinishReadingRest();
  // At the end of the album the show wraps (unless it plays once): the first picture comes next.
  const std::uint64_t flags = m_album ? m_album->llAlbumFlags : 0;
  const bool wraps = !((flags & 0x20000) && (flags & 0x10000000));
  switch (Order()) {
    case 2:
      next = walk.GetNextPicture(current);
      if (!next && wraps) next = walk.GetFirstPicture();
      break;
    case 3:
      next = walk.GetNextSelected(current);
      if (!next && wraps) next = walk.GetFirstSelected();
      break;
    case 5:
      next = m_view->PickShuffledPicture();
      nNextIndex = walk.GetPictureIndex(next);
      break;
    default: {
      // A random show over no visible picture has nothing to read ahead.
      const int n = walk.GetPictureCount();
      if (n > 0) {
        int r = std::rand() % n;
        if (r == nNextIndex && n > 1) r = std::rand() % n;
        nNextIndex = r;
        next = walk.GetPictureAt(r);
      }
      break;
    }
  }
  bPreloaded = true;
  m_readAhead = PictureHandle(next);
  if (!next) return;
  if (NeedsRead(next)) {
    // Read on a worker: a key pressed meanwhile is answered at once.
    RequestBits(next, false);
    return;
  }
  if (!next->hDIB && !(next->lStatus & PictureStatus::VideoStock) && next->Kind() != PictureKind::Html &&
      next->Kind() != PictureKind::Album) {
    theApp.busy().bAlbumBusy = true;
    LoadBitsForScreen(next);
    theApp.busy().bAlbumBusy = false;
  }
  DrawAhead(next);
}
