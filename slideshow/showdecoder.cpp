// The full-screen window's worker reads: a small pool of threads, one job per picture, a cancel
// flag per job, and the results posted back to the window thread through a mailbox that the
// decoder closes when it goes, so that a late result finds no window and is simply freed.
#include "slideshow/showdecoder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <atomic>
#include <malloc.h>

#include "core/threadhandoff.h"
#include "imaging/codecreport.h"
#include "imaging/icminfo.h"
#include "imaging/qimagebridge.h"
#include "imaging/readcancel.h"
#include "platform/globalmem.h"

namespace {

// Two threads: the picture the user waits for is read beside the one read ahead, not behind it.
QThreadPool &pool() {
  static QThreadPool threads;
  static const bool setUp = [] {
    threads.setMaxThreadCount(2);
    threads.setExpiryTimeout(-1);  // a show reads every few seconds: the threads stay
    return true;
  }();
  Q_UNUSED(setUp);
  return threads;
}

std::atomic_int g_onWorkers{0};

std::function<void()> &gate() {
  static std::function<void()> g;
  return g;
}

bool covers(const QSize &have, const QSize &want) {
  if (have.isEmpty()) return true;  // the whole picture
  return !want.isEmpty() && have.width() >= want.width() && have.height() >= want.height();
}

}  // namespace

struct ShowPictureDecoder::Shared {
  QMutex mutex;
  ShowPictureDecoder *receiver = nullptr;  // null once the decoder is gone
};

struct ShowPictureDecoder::Running {
  Job job;
  Result result;
  std::atomic_bool cancel{false};
};

ShowPictureDecoder::ShowPictureDecoder(Delivery deliver, QObject *parent)
    : QObject(parent), m_deliver(std::move(deliver)), m_shared(std::make_shared<Shared>()) {
  m_shared->receiver = this;
}

ShowPictureDecoder::~ShowPictureDecoder() {
  CancelAll();
  QMutexLocker hold(&m_shared->mutex);
  m_shared->receiver = nullptr;
}

void ShowPictureDecoder::SetGateForTests(std::function<void()> g) { gate() = std::move(g); }

int ShowPictureDecoder::ReadsOnWorkers() { return g_onWorkers.load(); }

bool ShowPictureDecoder::Reading(PictureId id) const {
  for (const auto &r : m_jobs)
    if (!r->cancel && r->job.picture.id() == id) return true;
  return false;
}

void ShowPictureDecoder::Request(Job job) {
  const QSize box(job.load.boxWidth, job.load.boxHeight);
  for (const auto &r : m_jobs) {
    if (r->cancel || !(r->job.picture == job.picture)) continue;
    if (covers(QSize(r->job.load.boxWidth, r->job.load.boxHeight), box)) return;
    r->cancel = true;  // a sharper read takes its place
  }
  auto running = std::make_shared<Running>();
  running->job = std::move(job);
  running->result.picture = running->job.picture;
  running->result.sharper = running->job.sharper;
  running->result.profileApplied = running->job.load.icm != nullptr;
  running->result.box = box;
  m_jobs.push_back(running);
  std::shared_ptr<Shared> shared = m_shared;
  ++g_onWorkers;
  StartInPool(
      pool(),
      [running, shared] {
        if (const std::function<void()> g = gate()) g();
        if (!running->cancel) {
          const Job &job = running->job;
          Result &result = running->result;
          ScopedReadCancel scope(&running->cancel);
          // What the reader and the colour transform report goes back with the bits.
          ScopedCodecReportCapture capture;
          result.ok = ReadPictureForLoad(job.load, result.read);
          for (ScopedCodecReportCapture::Report &report : capture.take()) result.read.reports.push_back(std::move(report));
          const bool animated = result.read.frames.size() > 1 && result.read.animated;
          if (result.ok && job.displayImage && !result.read.metafile && !animated && !running->cancel) {
            result.image = DIBToRGB32Image(result.read.bits);
            if (!job.drawnSize.isEmpty() && job.drawnSize != result.image.size() && !result.image.isNull())
              result.scaled = result.image.scaled(job.drawnSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
          }
        }
        {
          QMutexLocker hold(&shared->mutex);
          if (ShowPictureDecoder *receiver = shared->receiver)
            QMetaObject::invokeMethod(receiver, [receiver, running] { receiver->Deliver(running); }, Qt::QueuedConnection);
        }
        --g_onWorkers;
      },
      running->job.urgent ? 1 : 0);
}

void ShowPictureDecoder::Deliver(const std::shared_ptr<Running> &running) {
  for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
    if (*it == running) {
      m_jobs.erase(it);
      break;
    }
  // A read stopped on the way is dropped with what it brought.
  if (running->cancel) return;
  m_deliver(running->result);
}

void ShowPictureDecoder::KeepOnly(const std::vector<PictureId> &wanted) {
  for (const auto &r : m_jobs)
    if (std::find(wanted.begin(), wanted.end(), r->job.picture.id()) == wanted.end()) r->cancel = true;
}

void ShowPictureDecoder::CancelAll() {
  for (const auto &r : m_jobs) r->cancel = true;
}

bool ShowPictureDecoder::WaitIdle(int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!m_jobs.empty()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!m_jobs.empty()) QThread::msleep(1);
  }
  return true;
}

void ShowPictureDecoder::GiveBackMemory() {
  // Large blocks kept for the next picture go back to the system, and the trim returns what freed
  // smaller ones left in the heaps of the threads that allocated them.
  pool().start(
      [] {
        GlobalReleaseKept();
        malloc_trim(0);
      },
      -1);
}
