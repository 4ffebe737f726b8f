// One item of a play command: how each kind starts, pauses, resumes and stops, and how it reports
// its end. Sounds (wav, mid, cda), media and the embedded sound play through the media back end;
// scripts run through the script host once the album may run scripts; sync and nop items steer
// the other players.
#include <QtCore/QRegularExpression>
#include <QtWidgets/QWidget>
#include <limits>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/scriptpermission.h"
#include "core/services.h"
#include "platform/appevents.h"
#include "slideshow/mediabackend.h"
#include "slideshow/playcommand.h"

namespace {

const QString kModule = QStringLiteral("MCI");

// Program-wide counters: every item made, and every sound opened (what a sound's end message
// names, as a device id would).
int g_runningNumbers = 0;
int g_deviceIds = 0;

int errorCodeFor(MediaError error, int kind) {
  switch (error) {
    case MediaError::NotFound: return PlayError::FileNotFound;
    case MediaError::NoDevice: return PlayError::HardwareMissing;
    case MediaError::DeviceBusy:
      return kind == PlayCommandLine::Midi ? PlayError::SequencerPortInUse : PlayError::WaveOutputsInUse;
    default: return PlayError::InvalidFile;
  }
}

}  // namespace

CPlayCommandItem::CPlayCommandItem(CPlayCommand *owner, const PlayCommandLine &line, int itemNumber)
    : pOwner(owner),
      nRunningNumber(++g_runningNumbers),
      nNotifyId(itemNumber),
      nItemNumber(itemNumber),
      sType(line.type),
      sFile(line.file),
      sLabel(line.label),
      sOptions(line.options),
      nKind(line.kind),
      bFileItem(line.IsFileItem()) {}

CPlayCommandItem::~CPlayCommandItem() {
  if (m_stream) {
    m_stream->disconnect(this);
    m_stream.reset();
  }
  bAudio = false;
  // A fade cut short still tells the item that waits for it, which would otherwise wait for ever.
  if (m_fade && m_fade->isActive()) {
    m_fade->stop();
    nFadeStepsLeft = -1;
    FinishFade();
  }
  m_fade.reset();
  pOwner = nullptr;
}

QString CPlayCommandItem::Format() const {
  PlayCommandLine line;
  line.type = sType;
  line.file = sFile;
  line.label = sLabel;
  line.options = sOptions;
  return line.Format();
}

int CPlayCommandItem::GetDuration() {
  if (nKind != PlayCommandLine::Media) return 0;
  if (nDuration <= 0 && !bDurationProbed) {
    bDurationProbed = true;
    nDuration = int(std::clamp<std::int64_t>(GetMediaBackend().probeDuration(sFile), 0, std::numeric_limits<int>::max()));
  }
  return nDuration;
}

bool CPlayCommandItem::CreateFilterGraph() {
  m_stream = GetMediaBackend().createStream();
  if (!m_stream) {
    theApp.WriteLog(QStringLiteral("Cannot create FilterGraph"), kModule);
    return false;
  }
  return true;
}

void CPlayCommandItem::PostEnd(std::uintptr_t code) {
  if (pOwner) PostAppMessage(pOwner->m_notify, msg::MM_MCINOTIFY, code, nNotifyId, QVariant(nRunningNumber));
}

void CPlayCommandItem::EndAfterFailure(const QString &line) {
  m_bFailed = true;
  if (!line.isEmpty()) theApp.WriteLog(line, kModule);
  PostEnd(PlayNotify::Successful);
}

void CPlayCommandItem::ConnectStream() {
  connect(m_stream.get(), &MediaStream::finished, this, [this] {
    if (sAlias == QLatin1String("DX")) {
      m_events.append(PlayMediaEvent::Complete);
      PostEnd(PlayNotify::MediaEvent);
    } else {
      PostEnd(PlayNotify::Successful);
    }
  });
  connect(m_stream.get(), &MediaStream::failed, this, [this](const QString &text) {
    m_bFailed = true;
    theApp.WriteLog(QStringLiteral("Cannot play '%1': %2").arg(sFile, text), kModule);
    if (sAlias == QLatin1String("DX")) {
      m_events.append(PlayMediaEvent::ErrorAbort);
      PostEnd(PlayNotify::MediaEvent);
    } else {
      PostEnd(PlayNotify::Successful);
    }
  });
}

int CPlayCommandItem::Start() {
  if (nState == PlayItemState::Paused) return Resume();
  nState = PlayItemState::Playing;
  nNotifyId = nItemNumber;
  m_bFailed = false;
  m_events.clear();
  m_pendingEnd = 0;
  switch (nKind) {
    case PlayCommandLine::Wav:
    case PlayCommandLine::Midi:
    case PlayCommandLine::CdAudio: return StartSound();
    case PlayCommandLine::Script: return StartScript();
    case PlayCommandLine::Media: return StartMedia();
    case PlayCommandLine::Embedded: return StartEmbedded();
    case PlayCommandLine::Sync: return StartSync();
    case PlayCommandLine::Nop: return StartControl();
    default:
      EndAfterFailure(QStringLiteral("Play command starts witn an unknown '%1' type").arg(sType));
      return 0;
  }
}

int CPlayCommandItem::StartSound() {
  const bool cd = nKind == PlayCommandLine::CdAudio;
  sAlias = QStringLiteral("myMci_%1").arg(nItemNumber);
  // The command an MCI device would have been given: what the log names when it fails.
  const QString open = cd ? QStringLiteral("open cdaudio alias %1").arg(sAlias)
                          : QStringLiteral("open %1!\"%2\" alias %3")
                                .arg(nKind == PlayCommandLine::Wav ? QStringLiteral("waveaudio") : QStringLiteral("sequencer"),
                                     sFile, sAlias);
  int track = 1;
  if (cd) {
    const QStringList flags = sOptions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype from = flags.indexOf(QStringLiteral("from"));
    if (from >= 0 && from + 1 < flags.size()) track = int(std::clamp<std::int64_t>(PlayCommandNumber(flags[from + 1]), 1, 99));
  }
  for (int attempt = 0;; ++attempt) {
    if (!CreateFilterGraph()) {
      EndAfterFailure({});
      return PlayError::InvalidFile;
    }
    if (cd ? m_stream->openCdTrack(track) : m_stream->openFile(sFile)) break;
    const MediaError error = m_stream->error();
    const QString text = m_stream->errorText();
    m_stream.reset();
    // An output taken by another picture's sound of the same type is freed once, then tried again.
    if (error == MediaError::DeviceBusy && attempt == 0 && pOwner->FreeBusyDevice(sType)) continue;
    const int code = errorCodeFor(error, nKind);
    m_bFailed = true;
    theApp.WriteLog(QStringLiteral("%1 - %2").arg(open, text), kModule, std::uint32_t(code), 1);
    PostEnd(PlayNotify::Successful);
    return code;
  }
  nNotifyId = ++g_deviceIds;
  if (!cd) ApplyPlayFlags();
  ConnectStream();
  m_stream->play();
  return 0;
}

void CPlayCommandItem::ApplyPlayFlags() {
  // MCI play flags: a range maps onto the medium's positions (in milliseconds, the devices' default
  // time format); the rest has no counterpart here.
  const QStringList flags = sOptions.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < flags.size(); ++i) {
    const QString &flag = flags[i];
    const bool from = flag.compare(QLatin1String("from"), Qt::CaseInsensitive) == 0;
    const bool to = flag.compare(QLatin1String("to"), Qt::CaseInsensitive) == 0;
    if ((from || to) && i + 1 < flags.size()) {
      const std::int64_t ms = std::max<std::int64_t>(PlayCommandNumber(flags[++i]), 0);
      if (from)
        m_stream->seek(ms);
      else
        m_stream->setEndPosition(ms);
    } else if (flag.compare(QLatin1String("notify"), Qt::CaseInsensitive) != 0) {
      theApp.WriteLog(QStringLiteral("Play option '%1' of '%2' is not supported: ignored").arg(flag, sFile), kModule);
    }
  }
}

int CPlayCommandItem::StartScript() {
  CPlayCommand *player = pOwner;
  QPointer<CPlayCommand> guard(player);
  const int language = sOptions.isEmpty() ? -1 : sOptions.at(0).unicode() - u'0';
  ++player->m_nScripts;
  // The code that runs is the code read here, the very code the permission is checked for: a file
  // once, or the item's own text.
  QString text;
  std::optional<AlbumScript> script;
  if (language != -1 && language != 1)
    script = AlbumScript{sFile, language, QString()};
  else if (CheckMediaFile(sFile, &text) == MediaError::None)
    script = ReadAlbumScript(sFile, &text);
  // The album's scripts run only once the user has allowed them for this album; the question may
  // wait for the user, and anything may happen meanwhile.
  const bool allowed = script && player->m_album && MayRunAlbumScript(player->m_album, *script);
  if (!guard) return 0;
  QString refusal;
  ScriptHost *host = Services().scriptHost;
  if (!script)
    refusal = text;
  else if (!allowed)
    refusal = QStringLiteral("Scripts of this album are not allowed: script '%1' not run").arg(sFile);
  else if (!host)
    refusal = QStringLiteral("No script engine is installed: script '%1' not run").arg(sFile);
  if (refusal.isEmpty()) {
    host->RunScript(script->code, script->language, sLabel == QLatin1String("V"), false, false);
    if (!guard) return 0;  // the script stopped the show and its players with it
    if (auto *window = qobject_cast<QWidget *>(player->m_notify.data())) {
      window->activateWindow();
      window->setFocus();
    }
  }
  --player->m_nScripts;
  if (player->m_bDiscarded) {
    if (player->m_nScripts == 0) player->deleteLater();
    return 0;
  }
  if (refusal.isEmpty())
    PostEnd(PlayNotify::Successful);
  else
    EndAfterFailure(refusal);
  return 0;
}

int CPlayCommandItem::StartMedia() {
  sAlias = QStringLiteral("DX");
  if (!CreateFilterGraph()) {
    EndAfterFailure({});
    return PlayError::Media;
  }
  if (!m_stream->openFile(sFile)) {
    const QString text = m_stream->errorText();
    m_stream.reset();
    EndAfterFailure(QStringLiteral("RenderFile fails: %1").arg(text));
    return PlayError::Media;
  }
  bAudio = true;
  ParseVolumeOptions();
  if (nVolume != 0) m_stream->setVolume(nVolume);
  if (nDuckLevel != 0) DuckOthers(nDuckLevel, nDuckFade, false);
  // The position asked for by a start offset holds for this start only: a repeat starts at 0.
  if (nStartPosition > 0) m_stream->seek(nStartPosition);
  nStartPosition = 0;
  ConnectStream();
  m_stream->play();
  return 0;
}

int CPlayCommandItem::StartEmbedded() {
  sAlias = QStringLiteral("EM");
  MyPicture *picture = pOwner->Picture();
  const PicDataBlock *block = picture ? picture->findPicData(PicDataBlock::Sound) : nullptr;
  if (!block || !block->pData || block->nSize <= 0) {
    EndAfterFailure(QStringLiteral("The picture has no embedded sound"));
    return 0;
  }
  if (!CreateFilterGraph()) {
    EndAfterFailure({});
    return 0;
  }
  if (!m_stream->openData(QByteArray(static_cast<const char *>(block->pData), block->nSize), QStringLiteral(".wav"))) {
    const QString text = m_stream->errorText();
    m_stream.reset();
    EndAfterFailure(QStringLiteral("Cannot play the embedded sound: %1").arg(text));
    return 0;
  }
  ConnectStream();
  m_stream->play();
  return 0;
}

int CPlayCommandItem::StartSync() {
  sAlias = QStringLiteral("SY");
  nWaits = 0;
  CQuirvelDoc *album = pOwner->m_album;
  for (MyPicture *p = album ? album->pFirstPicture : nullptr; p; p = p->pNext) {
    CPlayCommand *other = GetPlayCommand(album, p);
    if (!other || other == pOwner || !other->IsPlaying()) continue;
    other->m_syncWaiters.append(nRunningNumber);
    ++nWaits;
  }
  // Nothing to wait for: the item ends at once and the next one starts.
  if (nWaits == 0) PostEnd(PlayNotify::Successful);
  return 0;
}

int CPlayCommandItem::StartControl() {
  ParseVolumeOptions();
  CQuirvelDoc *album = pOwner->m_album;
  CPlayCommand *background = album ? GetPlayCommand(album, nullptr) : nullptr;
  if (sFile.size() == 1 && sFile != QLatin1String("_") && background) {
    if (sFile == QLatin1String("P") && background->IsPlaying()) {
      for (CPlayCommandItem *item : background->m_items) item->Pause();
    } else if (sFile == QLatin1String("R") && background->HasPausedItem()) {
      background->PlayNext();
    }
  }
  // A ducking control step ends when its fade is over; one with nothing to fade ends at once.
  if (nDuckLevel == 0 || !DuckOthers(nDuckLevel, nDuckFade, true)) PostEnd(PlayNotify::Successful);
  return 0;
}

int CPlayCommandItem::Pause() {
  if (nState != PlayItemState::Playing) return 0;
  if (m_stream) m_stream->pause();
  nState = PlayItemState::Paused;
  return 0;
}

int CPlayCommandItem::Resume() {
  if (m_stream) m_stream->resume();
  nState = PlayItemState::Playing;
  // The end that came while the item was paused is reported now.
  if (m_pendingEnd != 0) PostEnd(std::exchange(m_pendingEnd, 0) - 1);
  return 0;
}

int CPlayCommandItem::Stop() {
  const bool media = sAlias == QLatin1String("DX");
  if (m_stream) {
    m_stream->disconnect(this);
    m_stream->stop();
    m_stream.reset();
  }
  bAudio = false;
  // A media item undoes the ducking it made; a control step's stays.
  if (media && nDuckLevel != 0) {
    DuckOthers(-nDuckLevel, nDuckFade, false);
    nDuckLevel = 0;
  }
  sAlias.clear();
  nNotifyId = 0;
  nState = PlayItemState::Ended;
  m_events.clear();
  m_pendingEnd = 0;
  return 0;
}
