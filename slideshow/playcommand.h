// The players of play commands: CPlayCommand runs the play command of the album (its background
// music) or of one picture, item after item (CPlayCommandItem, one per line: a sound, music, a CD
// track, a medium, a script, the picture's embedded sound, a wait for other players, a control
// step). Each item reports its end to the notify object as a posted MM_MCINOTIFY message, whose
// handler (OnPlayCommandNotify) starts the next item. Items can lower or raise the volume of the
// other playing items (ducking), fading it in 50 ms steps.
//
// The full-screen window and the slideshow synchronisation dialog are the notify objects: they
// start the players (StartPlayCommand), hand both messages they receive here
// (HandlePlayCommandMessage, whose startOffset gives the moment a deferred start begins at), and
// stop or pause them (StopPlayCommand, PausePlayCommand, StopAllSounds). The full-screen window
// registers itself in PlayCommandEnv().screen while it is open; it keeps a picture's player when it
// leaves the picture only with the letter C (HasContinueOption), and holds the slideshow while a
// player with the letter W plays (HasOption, IsPlaying) or is busy (IsBusy), setting SetNoRepeat.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/picture.h"
#include "core/playcommandtext.h"

class AppMessageEvent;
class CPlayCommand;
class CQuirvelDoc;
class MediaStream;

// Item states.
namespace PlayItemState {
constexpr int Ready = 1, Playing = 2, Paused = 3, Ended = 10;
}

// The wParam of MM_MCINOTIFY: an item's own end or a sound's end (Successful), or an event of a
// media item waiting in its event queue (MediaEvent); the other codes end nothing.
namespace PlayNotify {
constexpr std::uintptr_t MediaEvent = 0, Successful = 1, Superseded = 2, Aborted = 4, Failure = 8;
}
// The events of a media item: only these three end it.
namespace PlayMediaEvent {
constexpr int Complete = 1, UserAbort = 2, ErrorAbort = 3;
}
// What CPlayCommandItem::Start returns.
namespace PlayError {
constexpr int None = 0;
constexpr int HardwareMissing = 262;  // no device for it (no CD drive)
constexpr int FileNotFound = 275;
constexpr int InvalidFile = 296;     // not a regular file, or nothing that can be played
constexpr int WaveOutputsInUse = 320;
constexpr int SequencerPortInUse = 337;
constexpr int Media = 999;           // a media item could not be played
}

// The 50 ms steps of volume fades: a timer of the user-interface thread in the program; tests
// install one they step by hand.
class FadeTicker {
 public:
  virtual ~FadeTicker() = default;
  virtual void start(int intervalMs, std::function<void()> tick) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

// The full-screen window as the players see it. The window registers itself while it exists.
class PlayCommandScreen {
 public:
  virtual ~PlayCommandScreen() = default;
  virtual MyPicture *ShownPicture() const = 0;
  // The window has hidden the mouse cursor: no wait cursor while a play command starts.
  virtual bool CursorHidden() const { return false; }
};

struct PlayCommandEnvironment {
  PlayCommandScreen *screen = nullptr;  // the open full-screen window, or null
  std::function<std::unique_ptr<FadeTicker>()> createFadeTicker;  // empty: a timer
};
PlayCommandEnvironment &PlayCommandEnv();

// One line of a play command.
class CPlayCommandItem : public QObject {
  Q_OBJECT
 public:
  CPlayCommandItem(CPlayCommand *owner, const PlayCommandLine &line, int itemNumber);
  ~CPlayCommandItem() override;

  // Starts the item (a paused one resumes); 0 or a PlayError code. An item that cannot play logs
  // why and reports its end at once, so that the next one starts.
  int Start();
  int Resume();
  int Pause();
  // Ends the item: its sound stops, the ducking it made is undone; the state becomes Ended.
  int Stop();
  // Volume ("v=n": n decibels, -100..0) and ducking ("a=n[,t]": n decibels over t ms) from the
  // options of media and control items.
  void ParseVolumeOptions();
  // Changes the volume of every other playing item: the other pictures' players' and the album's.
  // True when a fade will report this item's end (notifySelf).
  bool DuckOthers(int level, int fadeMs, bool notifySelf);
  // Sets (absolute) or changes (relative, clamped to -10000..0) the volume of the item's medium,
  // at once or, relative only, faded in 50 ms steps; the item to notify is told when the fade is
  // over. True when that item will be told.
  bool AdjustVolume(int level, bool absolute, int fadeMs, CPlayCommandItem *notify);
  // The length of a media item in milliseconds, 0 for other kinds or when it cannot be read.
  int GetDuration();
  QString Format() const;
  // Creates the item's medium; logs "Cannot create FilterGraph" and returns false when the back
  // end has none.
  bool CreateFilterGraph();

  CPlayCommand *Owner() const { return pOwner; }
  bool HasAudio() const { return m_stream && bAudio; }
  // The medium's present volume in hundredths of a decibel (0 without a medium).
  int CurrentVolume() const;
  bool FadeRunning() const;

  // --- fields, in their order ---
  CPlayCommand *pOwner;
  int nState = PlayItemState::Ready;
  int nRunningNumber;      // program-wide, from 1
  int nWaits = 0;          // sync: the players it waits on
  QString sAlias;          // "myMci_<n>", "DX", "EM", "SY"; empty before the start and after a stop
  int nNotifyId;           // what the end message carries
  int nItemNumber;         // line number + 100 x numbering base
  QString sType, sFile, sLabel, sOptions;
  int nKind;
  bool bFileItem;
  int nVolume = 0;
  int nDuckLevel = 0;
  int nDuckFade = 0;
  int nFadeStepsLeft = 0;
  int nFadeStep = 0;
  int nStartPosition = 0;  // ms into a media item at which it starts
  int nDuration = 0;
  bool bDurationProbed = false;  // a failed probe is not repeated at every start

 private:
  friend class CPlayCommand;
  friend void OnPlayCommandNotify(CQuirvelDoc *, std::uintptr_t, std::intptr_t, int);

  int StartSound();
  int StartScript();
  int StartMedia();
  int StartEmbedded();
  int StartSync();
  int StartControl();
  void ApplyPlayFlags();
  void ConnectStream();
  // Posts the item's end message to the player's notify object.
  void PostEnd(std::uintptr_t code);
  // Logs why the item cannot play and ends it at once.
  void EndAfterFailure(const QString &line);
  void FadeTick();
  void FinishFade();

  std::unique_ptr<MediaStream> m_stream;
  bool bAudio = false;       // the medium's volume can be changed (media items)
  bool m_bFailed = false;    // the item could not be played
  QList<int> m_events;       // media events not yet taken by the end handler
  std::uintptr_t m_pendingEnd = 0;  // the end that arrived while paused, plus one; 0 none
  std::unique_ptr<FadeTicker> m_fade;
  // The item whose end the running fade reports: its player and running number.
  QPointer<CPlayCommand> m_notifyPlayer;
  int m_nNotifyRunning = 0;
};

// One running play command.
class CPlayCommand : public QObject, public PlayCommandPlayer {
  Q_OBJECT
 public:
  CPlayCommand(QObject *notify, CQuirvelDoc *album, const QString &text, int numberingBase, MyPicture *picture);
  ~CPlayCommand() override;

  // Starts the next item (from the start offset when one is set); the start's result, 0 when
  // nothing was started.
  int PlayNext();
  int StopAll() override;
  bool HasOption(QChar letter) const;
  bool HasContinueOption() const { return HasOption(QLatin1Char('C')); }
  bool IsPlaying() const;
  bool HasPausedItem() const;
  // Frees the output a sound of this type needs by stopping another picture's player that plays
  // one; false when there is none.
  bool FreeBusyDevice(const QString &type);
  // Ends the sync items of other players that wait for this one.
  int ReleaseSyncWaiters();

  // The player of a WM_STARTPLAYCMD message, or null when it no longer exists.
  static CPlayCommand *FromStartMessage(const AppMessageEvent &event);
  // What the notify object does with WM_STARTPLAYCMD: the deferred start, from the offset.
  int StartPending(int startOffset);

  CQuirvelDoc *Album() const;
  // The picture whose play command this is: null for the album's, and once the picture is gone.
  MyPicture *Picture() const { return m_picture.get(); }
  // Whether the play command is a picture's rather than the album's.
  bool OwnedByPicture() const { return m_picture.id() != 0; }
  const QString &Options() const { return m_options; }
  const QList<CPlayCommandItem *> &Items() const { return m_items; }
  // A script item runs or a deferred start is pending: the slideshow waits (letter W).
  bool IsBusy() const { return m_bStartPending || m_nScripts > 0; }
  bool NoRepeat() const { return m_bNoRepeat; }
  // The slideshow waited for this player: the sequence is not repeated any more.
  void SetNoRepeat(bool on) { m_bNoRepeat = on; }
  int StartOffset() const { return m_nStartOffset; }
  const QList<int> &SyncWaiters() const { return m_syncWaiters; }

 private:
  friend class CPlayCommandItem;
  friend void OnPlayCommandNotify(CQuirvelDoc *, std::uintptr_t, std::intptr_t, int);
  friend int StartPlayCommand(QObject *, CQuirvelDoc *, MyPicture *, bool);
  friend void ReleasePlayCommand(CPlayCommand *);

  QPointer<QObject> m_notify;
  QPointer<CQuirvelDoc> m_album;
  PictureHandle m_picture;  // empty for the album's own play command
  QString m_options;
  bool m_bStartPending = false;
  int m_nScripts = 0;          // script items running now
  bool m_bDiscarded = false;   // released while a script of it ran: goes when the script returns
  bool m_bNoRepeat = false;
  int m_nStartOffset = 0;
  // Items that ended since the sequence began, and how many of them could not play: a pass in
  // which every item failed is not repeated.
  int m_nEndedThisPass = 0;
  int m_nFailedThisPass = 0;
  QList<CPlayCommandItem *> m_items;
  QList<int> m_syncWaiters;
};

// The player of the picture, or of the album without a picture; null when none runs.
CPlayCommand *GetPlayCommand(CQuirvelDoc *album, MyPicture *picture);
// Starts the play command of the picture or of the album; an existing player of the same owner is
// stopped first. Immediate (or the letter I) starts the first item now and returns its result;
// otherwise WM_STARTPLAYCMD goes to the notify object, and 0 is returned.
int StartPlayCommand(QObject *notify, CQuirvelDoc *album, MyPicture *picture, bool immediate);
// Stops the player of the picture or the album and frees it.
int StopPlayCommand(CQuirvelDoc *album, MyPicture *picture);
int PausePlayCommand(CQuirvelDoc *album, MyPicture *picture);
// Stops the play command of every picture of the album (with `all` false, every picture's but the
// shown one's), then the album's own, leaving `except` playing.
void StopAllSounds(CQuirvelDoc *album, MyPicture *shown, bool all, const CPlayCommand *except = nullptr);
// The end of an item (MM_MCINOTIFY: code and id); runningNumber, when not 0, is the item the
// message was posted for, so that a late message of an item that was stopped ends nothing.
void OnPlayCommandNotify(CQuirvelDoc *album, std::uintptr_t code, std::intptr_t id, int runningNumber = 0);
// The notify object's handler for WM_STARTPLAYCMD and MM_MCINOTIFY; true when the event was one of
// them. startOffset gives the offset at which a deferred start begins (0 when not given).
bool HandlePlayCommandMessage(CQuirvelDoc *album, const AppMessageEvent &event,
                              const std::function<int(const CPlayCommand &)> &startOffset = {});
// Stops a player, releases its waiters, takes it from its owner and frees it (once its running
// script has returned).
void ReleasePlayCommand(CPlayCommand *player);
