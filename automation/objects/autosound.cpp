// The application's PlaySound: a sound file, or one of the desktop's system sounds named by an
// alias, played through the media back end that play commands use. One such sound plays at a
// time, as the system's own call plays one; a new sound stops the one before. Without the
// asynchronous flag the call returns when the sound has ended.
//
// The system sounds are those of the desktop's sound theme (the freedesktop theme's files under
// "sounds/freedesktop/stereo" of the data folders); a machine without the theme, or a sound that
// cannot be found while the call allows the default sound, sounds the bell.
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <memory>

#include "automation/objects/autoobjects_p.h"
#include "core/app.h"
#include "slideshow/mediabackend.h"

namespace autoobj {

namespace {

// The call's flags, as scripts pass them.
constexpr std::uint32_t kAsync = 0x1;
constexpr std::uint32_t kNoDefault = 0x2;
constexpr std::uint32_t kMemory = 0x4;  // also part of the resource flag: a block of memory, which a script cannot give
constexpr std::uint32_t kLoop = 0x8;
constexpr std::uint32_t kNoStop = 0x10;
constexpr std::uint32_t kPurge = 0x40;
constexpr std::uint32_t kAliasBits = 0x110000;
constexpr std::uint32_t kFileName = 0x20000;

// A system sound by the names the theme may give it, the first found taken.
using SoundNames = std::initializer_list<const char *>;
constexpr SoundNames kAsterisk{"dialog-information"}, kQuestion{"window-question", "dialog-question", "dialog-information"},
    kHand{"dialog-error", "dialog-warning"}, kExit{"service-logout", "desktop-logout"},
    kStart{"service-login", "desktop-login"}, kWelcome{"desktop-login", "service-login"},
    kExclamation{"dialog-warning"}, kDefault{"bell", "dialog-warning"};

SoundNames SoundByDigit(QChar digit) {
  switch (digit.unicode()) {
    case '1': return kAsterisk;
    case '2': return kQuestion;
    case '3': return kHand;
    case '4': return kExit;
    case '5': return kStart;
    case '6': return kWelcome;
    case '7': return kExclamation;
    default: return kDefault;
  }
}

// The system's own alias names of its sounds.
const SoundNames *SoundByAlias(const QString &alias) {
  static const struct {
    const char *alias;
    SoundNames names;
  } kAliases[] = {{"SystemAsterisk", kAsterisk},     {"SystemQuestion", kQuestion}, {"SystemHand", kHand},
                  {"SystemExit", kExit},             {"SystemStart", kStart},       {"SystemWelcome", kWelcome},
                  {"SystemExclamation", kExclamation}, {"SystemDefault", kDefault},   {".Default", kDefault}};
  for (const auto &a : kAliases)
    if (alias.compare(QLatin1String(a.alias), Qt::CaseInsensitive) == 0) return &a.names;
  return nullptr;
}

QString ThemeSound(SoundNames names) {
  for (const char *name : names)
    for (const char *suffix : {".oga", ".ogg", ".wav"}) {
      const QString found = QStandardPaths::locate(
          QStandardPaths::GenericDataLocation, QStringLiteral("sounds/freedesktop/stereo/%1%2").arg(QLatin1String(name), QLatin1String(suffix)));
      if (!found.isEmpty()) return found;
    }
  return QString();
}

// The sound the call plays now.
std::unique_ptr<MediaStream> &Current() {
  static std::unique_ptr<MediaStream> stream;
  return stream;
}

void StopCurrent() {
  if (std::unique_ptr<MediaStream> &stream = Current()) {
    stream->stop();
    stream.reset();
  }
}

// Plays a file; with wait, returns once it ended (true) or failed (false).
bool PlayFile(const QString &path, std::uint32_t flags) {
  QString why;
  if (CheckMediaFile(path, &why) != MediaError::None) return false;
  StopCurrent();
  std::unique_ptr<MediaStream> stream = GetMediaBackend().createStream();
  if (!stream || !stream->openFile(path)) return false;
  MediaStream *playing = stream.get();
  const bool loop = (flags & kLoop) && (flags & kAsync);
  QObject::connect(playing, &MediaStream::finished, playing, [playing, loop] {
    if (loop) {
      playing->seek(0);
      playing->play();
    }
  });
  Current() = std::move(stream);
  playing->play();
  if (flags & kAsync) return true;
  // The script waits for the sound, as the system's call does; the windows keep painting.
  QEventLoop wait;
  bool ended = false;
  const QPointer<MediaStream> guard(playing);
  QObject::connect(playing, &MediaStream::finished, &wait, [&] {
    ended = true;
    wait.quit();
  });
  QObject::connect(playing, &MediaStream::failed, &wait, [&] { wait.quit(); });
  QObject::connect(playing, &QObject::destroyed, &wait, [&] { wait.quit(); });
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  if (guard && Current().get() == guard) Current().reset();
  return ended;
}

bool PlayNamed(SoundNames names, std::uint32_t flags) {
  const QString file = ThemeSound(names);
  if (!file.isEmpty() && PlayFile(file, flags)) return true;
  QApplication::beep();
  return true;
}

}  // namespace

bool PlaySoundForScript(const QString &sound, std::uint32_t flags) {
  if (flags & kMemory) return false;
  // No sound, or a purge: the playing sound stops.
  if (sound.isEmpty() || (flags & kPurge)) {
    StopCurrent();
    return true;
  }
  if ((flags & kNoStop) && Current()) return false;
  if (flags & kAliasBits) return PlayNamed(SoundByDigit(sound.front()), flags);
  if (!(flags & kFileName))
    if (const SoundNames *names = SoundByAlias(sound)) return PlayNamed(*names, flags);
  if (PlayFile(sound, flags)) return true;
  // A sound that cannot be played gives the default sound, unless the call forbids it.
  if (flags & kNoDefault) return false;
  return PlayNamed(kDefault, flags & ~kLoop);
}

}  // namespace autoobj
