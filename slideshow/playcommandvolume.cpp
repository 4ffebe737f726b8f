// The volume of play-command items: the "v=" and "a=" options, ducking the other players, and
// fades in 50 ms steps on a timer of the user-interface thread (which is why no lock is needed:
// the steps and every other change of an item run on that one thread).
#include <QtCore/QTimer>

#include "core/albumdoc.h"
#include "platform/appevents.h"
#include "slideshow/mediabackend.h"
#include "slideshow/playcommand.h"

namespace {

constexpr int kFadeStepMs = 50;

class TimerFadeTicker : public FadeTicker {
 public:
  void start(int intervalMs, std::function<void()> tick) override {
    m_timer.disconnect();
    QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
    m_timer.start(intervalMs);
  }
  void stop() override { m_timer.stop(); }
  bool isActive() const override { return m_timer.isActive(); }

 private:
  QTimer m_timer;
};

}  // namespace

void CPlayCommandItem::ParseVolumeOptions() {
  nVolume = 0;
  nDuckLevel = 0;
  nDuckFade = 0;
  for (const QString &option : sOptions.split(QLatin1Char(';'))) {
    if (option.startsWith(QLatin1String("v="), Qt::CaseInsensitive)) {
      nVolume = ClampMediaVolume(PlayCommandNumber(QStringView(option).mid(2)) * 100);
    } else if (option.startsWith(QLatin1String("a="), Qt::CaseInsensitive)) {
      const QStringView rest = QStringView(option).mid(2);
      const qsizetype comma = rest.indexOf(QLatin1Char(','));
      nDuckLevel = int(std::clamp<std::int64_t>(PlayCommandNumber(rest) * 100, kMediaVolumeSilent, -kMediaVolumeSilent));
      nDuckFade = comma < 0 ? 0 : int(std::clamp<std::int64_t>(PlayCommandNumber(rest.mid(comma + 1)), 0, 3600 * 1000));
    }
  }
}

int CPlayCommandItem::CurrentVolume() const { return m_stream ? m_stream->volume() : 0; }

bool CPlayCommandItem::FadeRunning() const { return m_fade && m_fade->isActive(); }

bool CPlayCommandItem::DuckOthers(int level, int fadeMs, bool notifySelf) {
  CQuirvelDoc *album = pOwner ? pOwner->m_album.data() : nullptr;
  if (!album) return false;
  auto duck = [&](CPlayCommand *player, CPlayCommandItem *notify) {
    bool notifies = false;
    if (!player) return notifies;
    for (CPlayCommandItem *item : player->m_items)
      if (item != this && item->nState == PlayItemState::Playing)
        notifies = item->AdjustVolume(level, false, fadeMs, notify) || notifies;
    return notifies;
  };
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
    if (p != pOwner->Picture()) duck(GetPlayCommand(album, p), nullptr);
  return duck(GetPlayCommand(album, nullptr), notifySelf ? this : nullptr);
}

bool CPlayCommandItem::AdjustVolume(int level, bool absolute, int fadeMs, CPlayCommandItem *notify) {
  if (!HasAudio()) return false;
  if (fadeMs == 0) {
    m_stream->setVolume(absolute ? ClampMediaVolume(level) : ClampMediaVolume(std::int64_t(m_stream->volume()) + level));
    return false;
  }
  if (absolute) return false;
  // A new fade replaces the steps of a running one; the item a running fade was to tell is still
  // told, at the end of the new one.
  if (notify) {
    m_notifyPlayer = notify->pOwner;
    m_nNotifyRunning = notify->nRunningNumber;
  }
  nFadeStepsLeft = std::max(fadeMs / kFadeStepMs, 1);
  nFadeStep = level / nFadeStepsLeft;
  if (!m_fade) {
    m_fade = PlayCommandEnv().createFadeTicker ? PlayCommandEnv().createFadeTicker() : nullptr;
    if (!m_fade) m_fade = std::make_unique<TimerFadeTicker>();
  }
  if (!m_fade->isActive()) {
    FadeTick();
    m_fade->start(kFadeStepMs, [this] { FadeTick(); });
  }
  return notify && m_notifyPlayer;
}

void CPlayCommandItem::FadeTick() {
  // One step now, one every 50 ms after it; the fade is over 50 ms after its last step.
  if (nFadeStepsLeft > 0) {
    AdjustVolume(nFadeStep, false, 0, nullptr);
    --nFadeStepsLeft;
    return;
  }
  m_fade->stop();
  FinishFade();
}

void CPlayCommandItem::FinishFade() {
  CPlayCommand *player = m_notifyPlayer;
  const int running = std::exchange(m_nNotifyRunning, 0);
  m_notifyPlayer.clear();
  if (!player || running == 0) return;
  for (CPlayCommandItem *item : player->m_items)
    if (item->nRunningNumber == running) {
      item->PostEnd(PlayNotify::Successful);
      return;
    }
}
