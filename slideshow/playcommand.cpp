// The player of one play command and the functions the notify objects call: start, stop, pause,
// the end of an item, and the deferred start.
#include "slideshow/playcommand.h"

#include "core/albumdoc.h"
#include "core/waitcursor.h"
#include "platform/appevents.h"

PlayCommandEnvironment &PlayCommandEnv() {
  static PlayCommandEnvironment environment;
  return environment;
}

namespace {

PlayCommandPlayer *&ownerSlot(CQuirvelDoc *album, MyPicture *picture) {
  return picture ? picture->pPlayCommand : album->pPlayCommand;
}

template <typename F>
void forEachPicture(CQuirvelDoc *album, F &&f) {
  if (!album) return;
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) f(p);
}

}  // namespace

CPlayCommand *GetPlayCommand(CQuirvelDoc *album, MyPicture *picture) {
  if (!album && !picture) return nullptr;
  return dynamic_cast<CPlayCommand *>(picture ? picture->pPlayCommand : album->pPlayCommand);
}

// --- the player ---

CPlayCommand::CPlayCommand(QObject *notify, CQuirvelDoc *album, const QString &text, int numberingBase,
                           MyPicture *picture)
    : m_notify(notify), m_album(album), m_picture(picture) {
  const PlayCommandText parsed = ParsePlayCommandText(text, nullptr);
  m_options = parsed.options;
  for (PlayCommandLine line : parsed.items) {
    // Each file is opened where the album resolves it, as a picture's is (in the viewer, a file
    // packed into a self-running album is played from its extracted copy).
    if (album && !line.file.isEmpty() && line.NamesFile()) {
      const QString stored = line.file;
      GetPictureOpenPath(album, nullptr, line.file, stored, true);
    }
    m_items.append(new CPlayCommandItem(this, line, line.lineNumber + 100 * numberingBase));
  }
}

CPlayCommand::~CPlayCommand() {
  qDeleteAll(m_items);
  m_items.clear();
}

CQuirvelDoc *CPlayCommand::Album() const { return m_album; }

bool CPlayCommand::HasOption(QChar letter) const { return m_options.contains(letter); }

bool CPlayCommand::IsPlaying() const {
  for (const CPlayCommandItem *item : m_items)
    if (item->nState == PlayItemState::Playing) return true;
  return false;
}

bool CPlayCommand::HasPausedItem() const {
  for (const CPlayCommandItem *item : m_items)
    if (item->nState == PlayItemState::Paused) return true;
  return false;
}

int CPlayCommand::StopAll() {
  for (CPlayCommandItem *item : m_items) item->Stop();
  return 0;
}

int CPlayCommand::PlayNext() {
  // S silences the rest of the show once, when the first item starts in the full-screen window.
  const qsizetype s = m_options.indexOf(QLatin1Char('S'));
  if (s >= 0 && PlayCommandEnv().screen && m_album) {
    StopAllSounds(m_album, PlayCommandEnv().screen->ShownPicture(), false, this);
    m_options[s] = QLatin1Char('-');
  }

  CPlayCommandItem *taken = nullptr;
  if (m_nStartOffset == 0) {
    for (CPlayCommandItem *item : m_items)
      if (item->nState == PlayItemState::Ready || item->nState == PlayItemState::Paused) {
        taken = item;
        break;
      }
  } else {
    // Half a second is added: the sequence is heard from just after the moment asked for. Every
    // item without a length of its own (a sound, a script) takes none of the budget.
    std::int64_t budget = std::int64_t(m_nStartOffset) + 500;
    for (CPlayCommandItem *item : m_items) {
      const int d = item->GetDuration();
      if (budget < d || d == 0) {
        taken = item;
        item->nStartPosition = d != 0 ? int(budget) : 0;
        break;
      }
      item->nState = PlayItemState::Ended;
      budget -= std::int64_t(d) + 500;
    }
  }

  if (!taken) {
    // A pass in which every item failed is not repeated: it would only fail again, for ever.
    const bool allFailed = m_nEndedThisPass > 0 && m_nFailedThisPass == m_nEndedThisPass;
    if (HasOption(QLatin1Char('R')) && !m_bNoRepeat && !m_items.isEmpty() && !allFailed) {
      for (CPlayCommandItem *item : m_items) item->nState = PlayItemState::Ready;
      m_nEndedThisPass = m_nFailedThisPass = 0;
      taken = m_items.first();
    } else {
      return 0;
    }
  }
  return taken->Start();
}

bool CPlayCommand::FreeBusyDevice(const QString &type) {
  if (!m_album) return false;
  for (MyPicture *p = m_album->pFirstPicture; p; p = p->pNext) {
    CPlayCommand *other = GetPlayCommand(m_album, p);
    if (!other || other == this) continue;
    for (CPlayCommandItem *item : other->m_items)
      if (!item->sAlias.isEmpty() && item->sType.compare(type, Qt::CaseInsensitive) == 0) {
        item->Stop();
        ReleasePlayCommand(other);
        return true;
      }
  }
  return false;
}

int CPlayCommand::ReleaseSyncWaiters() {
  if (m_syncWaiters.isEmpty()) return 1;
  const QList<int> waiters = std::exchange(m_syncWaiters, {});
  forEachPicture(m_album, [&](MyPicture *p) {
    CPlayCommand *other = GetPlayCommand(m_album, p);
    if (!other || other == this) return;
    for (CPlayCommandItem *item : other->m_items)
      if ((item->nState == PlayItemState::Playing || item->nState == PlayItemState::Paused) &&
          item->sAlias == QLatin1String("SY") &&
          waiters.contains(item->nRunningNumber) && --item->nWaits <= 0)
        // The wait is over: the item ends like any other, so that the items after it start.
        item->PostEnd(PlayNotify::Successful);
  });
  return 1;
}

CPlayCommand *CPlayCommand::FromStartMessage(const AppMessageEvent &event) {
  if (event.message() != msg::WM_STARTPLAYCMD) return nullptr;
  CPlayCommand *player = event.payload().value<QPointer<CPlayCommand>>();
  return player && !player->m_bDiscarded ? player : nullptr;
}

int CPlayCommand::StartPending(int startOffset) {
  if (!m_bStartPending) return 0;  // stopped, or started already
  m_bStartPending = false;
  m_nStartOffset = startOffset;
  QPointer<CPlayCommand> self(this);
  const int result = PlayNext();
  if (self) m_nStartOffset = 0;
  return result;
}

// --- the functions of the notify objects ---

void ReleasePlayCommand(CPlayCommand *player) {
  if (!player) return;
  player->m_bStartPending = false;
  player->StopAll();
  player->ReleaseSyncWaiters();
  // Without its album the owner is gone too (an album frees its pictures, and each frees its player).
  // A picture that left the album took its slot with it.
  MyPicture *picture = player->m_picture.get();
  if (player->m_album && (picture || !player->OwnedByPicture())) {
    PlayCommandPlayer *&slot = ownerSlot(player->m_album, picture);
    if (slot == player) slot = nullptr;
  }
  // A script of this player is running (a script may stop the sounds): the player goes once the
  // script has returned.
  if (player->m_nScripts > 0)
    player->m_bDiscarded = true;
  else
    delete player;
}

int StartPlayCommand(QObject *notify, CQuirvelDoc *album, MyPicture *picture, bool immediate) {
  if (!album) return 0;
  const PlayCommandScreen *screen = PlayCommandEnv().screen;
  WaitCursor wait(!(screen && screen->CursorHidden()));
  const QString &text = picture ? picture->sPlayCmd : album->sPlayCmd;
  if (text.isEmpty()) return 0;
  ReleasePlayCommand(GetPlayCommand(album, picture));
  const int base = picture ? album->GetPictureIndex(picture) + 1 : 0;
  auto *player = new CPlayCommand(notify, album, text, base, picture);
  ownerSlot(album, picture) = player;
  if (immediate || player->HasOption(QLatin1Char('I'))) return player->PlayNext();
  // The start is posted, so that the caller's own work (showing the picture) comes first. The
  // message names the player by a guarded pointer: a player stopped meanwhile is simply gone.
  player->m_bStartPending = true;
  PostAppMessage(notify, msg::WM_STARTPLAYCMD, 0, 0, QVariant::fromValue(QPointer<CPlayCommand>(player)));
  return 0;
}

int StopPlayCommand(CQuirvelDoc *album, MyPicture *picture) {
  ReleasePlayCommand(GetPlayCommand(album, picture));
  return 0;
}

int PausePlayCommand(CQuirvelDoc *album, MyPicture *picture) {
  if (CPlayCommand *player = GetPlayCommand(album, picture))
    for (CPlayCommandItem *item : player->Items()) item->Pause();
  return 0;
}

void StopAllSounds(CQuirvelDoc *album, MyPicture *shown, bool all, const CPlayCommand *except) {
  if (!album) return;
  forEachPicture(album, [&](MyPicture *p) {
    if ((all || p != shown) && GetPlayCommand(album, p) != except) StopPlayCommand(album, p);
  });
  if (GetPlayCommand(album, nullptr) != except) StopPlayCommand(album, nullptr);
}

namespace {

CPlayCommandItem *findNotified(CPlayCommand *player, std::intptr_t id, int runningNumber) {
  if (!player) return nullptr;
  for (CPlayCommandItem *item : player->Items())
    if (item->nNotifyId == id && (runningNumber == 0 || item->nRunningNumber == runningNumber)) return item;
  return nullptr;
}

}  // namespace

void OnPlayCommandNotify(CQuirvelDoc *album, std::uintptr_t code, std::intptr_t id, int runningNumber) {
  if (!album || (code != PlayNotify::Successful && code != PlayNotify::MediaEvent) || id == 0) return;
  CPlayCommandItem *item = findNotified(GetPlayCommand(album, nullptr), id, runningNumber);
  for (MyPicture *p = album->pFirstPicture; p && !item; p = p->pNext)
    item = findNotified(GetPlayCommand(album, p), id, runningNumber);
  if (!item) return;
  // An end that arrives while the item is paused is kept for its resume; an item that does not
  // play has nothing to end.
  if (item->nState == PlayItemState::Paused) {
    item->m_pendingEnd = code + 1;
    return;
  }
  if (item->nState != PlayItemState::Playing) return;
  if (code == PlayNotify::MediaEvent) {
    if (item->m_events.isEmpty()) return;
    const int event = item->m_events.takeFirst();
    if (event != PlayMediaEvent::Complete && event != PlayMediaEvent::UserAbort && event != PlayMediaEvent::ErrorAbort)
      return;
  }

  CPlayCommand *player = item->pOwner;
  ++player->m_nEndedThisPass;
  if (item->m_bFailed) ++player->m_nFailedThisPass;
  item->Stop();
  QPointer<CPlayCommand> guard(player);
  player->PlayNext();
  if (!guard || player->IsPlaying()) return;
  ReleasePlayCommand(player);
}

bool HandlePlayCommandMessage(CQuirvelDoc *album, const AppMessageEvent &event,
                              const std::function<int(const CPlayCommand &)> &startOffset) {
  if (event.message() == msg::WM_STARTPLAYCMD) {
    if (CPlayCommand *player = CPlayCommand::FromStartMessage(event))
      player->StartPending(startOffset ? startOffset(*player) : 0);
    return true;
  }
  if (event.message() == msg::MM_MCINOTIFY) {
    OnPlayCommandNotify(album, event.wParam(), event.lParam(), event.payload().toInt());
    return true;
  }
  return false;
}
