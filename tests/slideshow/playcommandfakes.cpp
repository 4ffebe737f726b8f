// The play-command fakes.
#include "tests/slideshow/playcommandfakes.h"

#include <QtCore/QCoreApplication>

namespace playcommand_fakes {

namespace {
// Every ticker enters this list in its constructor and leaves it in its destructor, so StepAll()
// and Running() can reach tickers the players own.
QList<ManualFadeTicker *> &tickers() {
  static QList<ManualFadeTicker *> all;
  return all;
}
}  // namespace

// The back end keeps bare pointers, and the destructor uses it again, so it must outlive its
// streams.
FakeMediaStream::FakeMediaStream(FakeMediaBackend *b) : backend(b) { backend->streams.append(this); }

FakeMediaStream::~FakeMediaStream() { backend->streams.removeOne(this); }

bool FakeMediaStream::openFile(const QString &path) {
  source = path;
  // Each busy open uses up one count before openErrors is consulted: with busyOpens at 2, two
  // openFile() calls fail and the third goes on. The source is already set, so stream() finds a
  // failed stream too.
  if (backend->busyOpens > 0) {
    --backend->busyOpens;
    return fail(MediaError::DeviceBusy, QStringLiteral("The output is in use."));
  }
  if (backend->openErrors.contains(path))
    return fail(backend->openErrors.value(path), QStringLiteral("The file '%1' cannot be opened.").arg(path));
  phase = Opened;
  return true;
}

bool FakeMediaStream::openData(const QByteArray &bytes, const QString &) {
  // Only the size names the data, so two 3-byte buffers both become "memory:3".
  source = QStringLiteral("memory:%1").arg(bytes.size());
  data = bytes;
  phase = Opened;
  return true;
}

bool FakeMediaStream::openCdTrack(int track) {
  source = QStringLiteral("cd:%1").arg(track);
  if (!backend->cdDrive) return fail(MediaError::NoDevice, QStringLiteral("This computer has no CD drive."));
  phase = Opened;
  return true;
}

void FakeMediaStream::setVolume(int v) {
  level = ClampMediaVolume(v);
  levels << level;
}

std::int64_t FakeMediaStream::duration() const { return backend->durations.value(source, 0); }

FakeMediaStream *FakeMediaBackend::stream(const QString &source) const {
  // Searched from the back so that the newest stream wins when several share a source.
  for (qsizetype i = streams.size() - 1; i >= 0; --i)
    if (streams[i]->source == source) return streams[i];
  return nullptr;
}

ScopedFakeMedia::ScopedFakeMedia() : m_previous(SetMediaBackend(&backend)), m_saved(PlayCommandEnv()) {
  PlayCommandEnv().createFadeTicker = [] { return std::make_unique<ManualFadeTicker>(); };
}

ScopedFakeMedia::~ScopedFakeMedia() {
  // Runs before the backend member is destroyed, so the installed pointer never dangles.
  SetMediaBackend(m_previous);
  PlayCommandEnv() = m_saved;
}

ManualFadeTicker::ManualFadeTicker() { tickers().append(this); }
ManualFadeTicker::~ManualFadeTicker() { tickers().removeOne(this); }

void ManualFadeTicker::start(int intervalMs, std::function<void()> f) {
  active = true;
  interval = intervalMs;
  tick = std::move(f);
}

void ManualFadeTicker::StepAll() {
  // A copy, since a tick may create or destroy tickers; the contains() check then skips those
  // already gone.
  const QList<ManualFadeTicker *> running = tickers();
  for (ManualFadeTicker *t : running)
    if (tickers().contains(t) && t->active) t->tick();
}

int ManualFadeTicker::Running() {
  int n = 0;
  for (const ManualFadeTicker *t : tickers()) n += t->active ? 1 : 0;
  return n;
}

bool NotifySink::event(QEvent *e) {
  if (e->type() != AppMessageEvent::eventType()) return QObject::event(e);
  const auto *m = static_cast<AppMessageEvent *>(e);
  received.append({m->message(), m->wParam(), m->lParam()});
  if (route) HandlePlayCommandMessage(m_album, *m, startOffset);
  return true;
}

void NotifySink::Pump() {
  // A round that records nothing new ends the loop; the limit stops messages that keep posting
  // others.
  for (int round = 0; round < 1000; ++round) {
    const qsizetype before = received.size();
    QCoreApplication::sendPostedEvents(this, AppMessageEvent::eventType());
    if (received.size() == before) return;
  }
}

int NotifySink::Count(std::uint32_t message) const {
  int n = 0;
  for (const Message &m : received) n += m.message == message ? 1 : 0;
  return n;
}

}  // namespace playcommand_fakes
