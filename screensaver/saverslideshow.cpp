// The screen saver's slideshow through the main program's automation objects.
#include "screensaver/saverslideshow.h"

#include <QtDBus/QDBusObjectPath>

#include "screensaver/saverdispatch.h"

namespace sd = saverdispatch;

namespace {

// Navigation flags of the show: errors neither stop it nor speak (0x10, 0x80), its window stays on
// top (0x100), the album's music plays also while single pictures are shown (0x200).
constexpr int kShowNavigation = 0x390;
// The show must not hold the desktop's own screen saver (and its lock) off: the saver is one.
constexpr int kHoldDesktopSaverOff = 0x8;
// Not waiting for videos to end.
constexpr int kNoWaitForVideo = 0x20;
// nState: a show is open; a video plays; a play command holds the show.
constexpr int kStateShowOpen = 0x2, kStateVideo = 0x4, kStatePlayCommand = 0x8;
// Album display mode: hidden pictures are skipped; comments off; the viewer's own settings; a
// transition to each picture.
constexpr quint32 kHideHidden = 0x200000, kNoComments = 0x10000, kViewerSettings = 0x20000, kTransitions = 0x80000000u;
constexpr int kHiddenPicture = 0x200;
constexpr int kVideoKind = 31;
constexpr int kCropInUse = 2;

// The picture kinds that draw on the screen: pictures and videos, not lists, scripts, sounds,
// pages or album links.
bool IsGraphicKind(int kind) {
  return (kind >= 0 && kind <= 9) || (kind >= 16 && kind <= 19) || (kind >= 22 && kind <= 29) || kind == kVideoKind;
}

// Each step of the clean-up on its own: one that fails does not keep the others from running.
template <typename F>
void Attempt(F &&step) {
  try {
    step();
  } catch (const AutomationFailure &) {
  }
}

}  // namespace

SaverSlideshow::SaverSlideshow(const SaverSettings &settings, PictureOrder::Draw draw, const QString &serviceName)
    : m_settings(settings),
      m_serviceName(serviceName),
      m_order(PictureOrder::KindOf(settings.random, settings.shuffle), std::move(draw)) {}

SaverSlideshow::~SaverSlideshow() { Finish(); }

bool SaverSlideshow::Start(const QRect &virtualScreen) {
  m_failure.clear();
  if (m_settings.album.isEmpty()) {
    m_failure = QStringLiteral("No album is set to show");
    return false;
  }
  m_link = std::make_unique<AutomationLink>(m_serviceName);
  try {
    m_app = m_link->CreateApplication();
    if (m_settings.visible == 1) m_app->put(sd::app::Visible, true);
    const RemoteObject album = m_app->callObject(sd::app::LoadAlbum, {m_settings.album});
    if (album.isNothing()) {
      m_failure = QStringLiteral("Quirvel could not open the album %1").arg(m_settings.album);
      ReleaseProgram(false);
      return false;
    }
    m_album = album;
  } catch (const AutomationFailure &failure) {
    m_failure = failure.text();
    ReleaseProgram(false);
    return false;
  }
  try {
    SetUp(virtualScreen);
  } catch (const AutomationFailure &failure) {
    m_failure = failure.text();
  }
  if (!m_failure.isEmpty()) {
    Finish();
    return false;
  }
  return true;
}

void SaverSlideshow::SetUp(const QRect &virtualScreen) {
  const int navigation = m_app->get(sd::app::nUseNavigation).toInt();
  m_saved.navigation = navigation;
  m_app->put(sd::app::nUseNavigation, (navigation | kShowNavigation) & ~kHoldDesktopSaverOff);
  m_album->put(sd::album::nCurrentPicture, 0);

  if (m_settings.multi != 2) {
    m_saved.multiMode = m_app->get(sd::app::bMultiMode);
    m_saved.multiSubMode = m_app->get(sd::app::nMultiSubMode);
    m_app->put(sd::app::bMultiMode, m_settings.multi != 0);
    if (m_settings.multi == 1) {
      m_app->put(sd::app::nMultiSubMode, m_settings.multiSubMode + 1);
      if (m_settings.multiX != 0 && m_settings.multiY != 0) {
        m_saved.multiX = m_app->get(sd::app::nMultiX);
        m_saved.multiY = m_app->get(sd::app::nMultiY);
        m_app->put(sd::app::nMultiX, QVariant::fromValue<short>(short(m_settings.multiX)));
        m_app->put(sd::app::nMultiY, QVariant::fromValue<short>(short(m_settings.multiY)));
      }
    }
  }

  m_saved.silent = m_album->get(sd::album::bSilent);
  m_album->put(sd::album::bSilent, m_settings.silent != 0);

  if (m_settings.useAllVirtSpace == 1) {
    m_saved.fullScreen = ReadFullScreenRect();
    WriteFullScreenRect(virtualScreen);
  }

  BuildPictureList();
  if (m_pictures.empty()) {
    m_failure = QStringLiteral("No picture of the album %1 can be shown").arg(m_settings.album);
    return;
  }
  m_order.Reset(int(m_pictures.size()));

  // Writing the display mode also writes the high word of the album's flags (from the sign of the
  // value): that word is saved too and written back as it was.
  const quint32 displayMode = quint32(m_album->get(sd::album::nDisplayMode).toInt());
  m_saved.displayMode = int(displayMode);
  m_saved.displayMode2 = m_album->get(sd::album::nDisplayMode2);
  quint32 showMode = displayMode & ~kViewerSettings;
  if (m_settings.displayComment == 0) showMode |= kNoComments;
  if (m_settings.displayComment == 1) showMode &= ~kNoComments;
  m_album->put(sd::album::nDisplayMode, int(showMode));
  m_album->put(sd::album::nDisplayMode2, *m_saved.displayMode2);

  m_shownListPosition = m_order.Next();
  m_album->put(sd::album::nCurrentPicture, m_pictures[std::size_t(m_shownListPosition)].shown);
  if (displayMode & kTransitions) PlayFirstTransition();
  m_album->call(sd::album::DisplayPicture, {0});
  m_sawShow = m_app->get(sd::app::nState).toInt() & kStateShowOpen;
}

QRect SaverSlideshow::ReadFullScreenRect() const {
  const RemoteObject rect = m_app->getObject(sd::app::FullScreenRect);
  const QRect r(rect.get(sd::rect::x).toInt(), rect.get(sd::rect::y).toInt(), rect.get(sd::rect::w).toInt(),
                rect.get(sd::rect::h).toInt());
  rect.release();
  return r;
}

void SaverSlideshow::WriteFullScreenRect(const QRect &to) const {
  const RemoteObject rect = m_app->getObject(sd::app::FullScreenRect);
  rect.put(sd::rect::x, to.x());
  rect.put(sd::rect::y, to.y());
  rect.put(sd::rect::w, to.width());
  rect.put(sd::rect::h, to.height());
  m_app->put(sd::app::FullScreenRect, rect.asArgument());
  rect.release();
}

void SaverSlideshow::BuildPictureList() {
  m_pictures.clear();
  const qint64 displayMode = quint32(m_album->get(sd::album::nDisplayMode).toInt());
  const int count = m_album->get(sd::album::nbPicture).toInt();
  RemoteObject picture = m_album->callObject(sd::album::GetPicture, {0});
  for (int j = 0; j < count && !picture.isNothing(); ++j) {
    if (IsEligible(picture, displayMode)) {
      // A picture the album window does not show (another keyword tab is open) cannot be asked for.
      const int shown = m_album->call(sd::album::CvtNumPic, {j, false}).toInt();
      if (shown >= 0) m_pictures.push_back({shown, j});
    }
    const RemoteObject next = picture.getObject(sd::picture::next);
    picture.release();
    picture = next;
  }
  picture.release();
}

bool SaverSlideshow::IsEligible(const RemoteObject &picture, qint64 displayMode) const {
  const int status = picture.get(sd::picture::lStatus).toInt();
  if ((status & kHiddenPicture) && (displayMode & kHideHidden)) return false;
  const int kind = status & 0xFF;
  if (m_settings.skipNonGraphic == 1 && !IsGraphicKind(kind)) return false;
  if (m_settings.skipVideo == 1 && kind == kVideoKind) return false;
  if (!m_settings.keywordFilter.isEmpty() && !picture.call(sd::picture::HasKeyword, {m_settings.keywordFilter}).toBool())
    return false;
  return true;
}

void SaverSlideshow::PlayFirstTransition() {
  // Before the first picture no show is open, and the transition has nothing to start from.
  const RemoteObject view = m_app->callObject(sd::app::GetFullScreenView);
  if (view.isNothing()) return;
  const RemoteObject picture = m_album->callObject(sd::album::GetPicture, {m_pictures[std::size_t(m_shownListPosition)].position});
  view.call(sd::fullscreen::PlayTransition, {picture.asArgument(), QString(), 0, false, QString()});
  picture.release();
  view.release();
}

SaverSlideshow::Step SaverSlideshow::Next() {
  if (!Running()) return Step::Closed;
  const int state = m_app->get(sd::app::nState).toInt();
  if (state & kStateShowOpen) {
    m_sawShow = true;
  } else if (m_sawShow) {
    return Step::Closed;
  }
  const int navigation = m_saved.navigation ? m_saved.navigation->toInt() : 0;
  if (!(navigation & kNoWaitForVideo) && (state & (kStateVideo | kStatePlayCommand))) return Step::Waiting;
  ShowPicture(m_order.Next());
  return Step::Shown;
}

void SaverSlideshow::ShowPicture(int listPosition) {
  m_shownListPosition = listPosition;
  m_album->put(sd::album::nCurrentPicture, m_pictures[std::size_t(listPosition)].shown);
  m_album->call(sd::album::DisplayPicture, {0});
  m_album->call(sd::album::ReDrawFullScreen);
}

void SaverSlideshow::Finish() {
  if (m_album) Restore();
  ReleaseProgram(m_app.has_value());
}

void SaverSlideshow::Restore() {
  const RemoteObject album = *m_album;
  if (m_settings.setLastAsWallpaper == 1 && m_shownListPosition >= 0) {
    Attempt([&] {
      const RemoteObject picture =
          album.callObject(sd::album::GetPicture, {m_pictures[std::size_t(m_shownListPosition)].position});
      const bool crop = album.get(sd::album::nCropMode).toInt() == kCropInUse;
      picture.call(sd::picture::SetAsWallpaper, {crop});
      picture.release();
    });
  }
  Attempt([&] { album.call(sd::album::CloseDisplay); });
  if (m_saved.displayMode) Attempt([&] { album.put(sd::album::nDisplayMode, *m_saved.displayMode); });
  if (m_saved.displayMode2) Attempt([&] { album.put(sd::album::nDisplayMode2, *m_saved.displayMode2); });
  if (m_saved.multiMode) Attempt([&] { m_app->put(sd::app::bMultiMode, *m_saved.multiMode); });
  if (m_saved.multiSubMode) Attempt([&] { m_app->put(sd::app::nMultiSubMode, *m_saved.multiSubMode); });
  if (m_saved.multiX) Attempt([&] { m_app->put(sd::app::nMultiX, *m_saved.multiX); });
  if (m_saved.multiY) Attempt([&] { m_app->put(sd::app::nMultiY, *m_saved.multiY); });
  if (m_saved.silent) Attempt([&] { album.put(sd::album::bSilent, *m_saved.silent); });
  if (m_saved.fullScreen) Attempt([&] { WriteFullScreenRect(*m_saved.fullScreen); });
  album.release();
  m_album.reset();
  if (m_saved.navigation) Attempt([&] { m_app->put(sd::app::nUseNavigation, *m_saved.navigation); });
  m_saved = Saved();
}

void SaverSlideshow::ReleaseProgram(bool callRelease) {
  if (m_app && callRelease) Attempt([&] { m_app->call(sd::app::Release); });
  m_album.reset();
  m_app.reset();
  // Leaving the bus gives back whatever the program still holds for the saver.
  m_link.reset();
}
