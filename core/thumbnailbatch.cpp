// Building the thumbnails of many pictures on worker threads. A worker sees only a snapshot of
// what it needs (path, kind, turn, sizes, the colour and codec settings) and hands back the finished
// thumbnail with the picture's size and what its reader reported; only the calling thread touches
// the records.
#include "core/thumbnailbatch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "core/thumbnail.h"
#include "core/threadhandoff.h"

namespace {

struct Job {
  // What the worker reads.
  QString path;
  std::int64_t offset = 0;  // where the picture begins in the file (a picture inside a package)
  QString infoPath;  // the file whose size and time are wanted; empty: none
  int kind = 0;
  int rotation = 0;
  int box = 0;
  int stretchMode = 4;
  bool autoOptimize = false;
  const MyICMInfo *icm = nullptr;  // null: no colour management
  const CodecSettings *codec = nullptr;
  // What it hands back.
  HDIB thumbnail = nullptr;
  bool loaded = false;
  bool framesRead = false;
  std::uint32_t fileSize = 0;
  std::int32_t fileTime = 0;
  int width = 0, height = 0, bitCount = 0, frames = 0, animated = 0, transparent = -1;
  QString comment;
  std::vector<ScopedCodecReportCapture::Report> reports;
  bool done = false;  // guarded by the batch's lock
};

void runJob(Job &job) {
  if (!job.infoPath.isEmpty()) ReadFileSizeAndTime(job.infoPath, &job.fileSize, &job.fileTime);
  ScopedCodecReportCapture capture;
  PictureReadResult read;
  PictureLoadJob load;
  load.path = job.path;
  load.offset = job.offset;
  load.kind = job.kind;
  load.rotation = job.rotation;
  load.boxWidth = load.boxHeight = job.box;
  load.icm = job.icm;
  load.codec = *job.codec;
  const bool readOk = ReadPictureForLoad(load, read);
  ReplayReadReports(read);
  if (readOk && !read.metafile) {
    if (ReadResultSize(read, true, &job.width, &job.height, &job.bitCount)) {
      job.loaded = true;
      ThumbnailRequest scale;
      scale.width = scale.height = job.box;
      scale.stretchMode = job.stretchMode;
      scale.depth = job.bitCount;
      job.thumbnail = ScaleDIBToThumbnail(read.bits, scale);
      if (job.autoOptimize) ReduceToPaletteInPlace(job.thumbnail);
      job.framesRead = read.framesRead;
      job.frames = int(read.frames.size());
      job.animated = read.animated;
      job.transparent = read.transparentIndex;
      job.comment = read.comment;
    }
  }
  job.reports = capture.take();
}

// Whether a worker can make the picture's thumbnail: a picture file read from disk, with nothing
// of the record's own in the way (unless the record lets go of its bits and thumbnail first).
bool workerCanMake(const MyPicture &p, bool replacing) {
  const int kind = p.Kind();
  if (!IsBitmapPictureKind(kind)) return false;
  if (p.lStatus & PictureStatus::VideoStock) return false;
  if (replacing) return true;
  if (p.hDIB) return false;
  return !((p.lStatus & PictureStatus::BitsFromThumbnail) && p.hasThumbnail());
}

// Stores what a worker made into the record, as makeThumbnail would have left it.
bool store(MyPicture &p, Job &job) {
  if (!job.infoPath.isEmpty()) {
    p.dwFileSize = job.fileSize;
    p.lFileTime = job.fileTime;
  }
  theApp.messages().strLastWarning.clear();
  theApp.messages().strLastError.clear();
  ScopedCodecReportCapture::replay(job.reports);
  if (!job.loaded) return false;
  p.freeBits(false, true);
  if (job.framesRead) p.bAnimated = job.animated;
  if (p.sComment.isEmpty() && !job.comment.isEmpty()) p.sComment = job.comment;
  if (job.transparent != -1) p.nTransparentIndex = job.transparent;
  p.lStatus &= ~PictureStatus::Metafile;
  p.w = job.width;
  p.h = job.height;
  p.bpp = job.bitCount;
  if (job.frames > 1) p.lStatus |= PictureStatus::MultiFrame;
  p.setThumbnail(job.thumbnail);
  job.thumbnail = nullptr;
  return true;
}

}  // namespace

namespace {

int threadsFor(int asked) { return asked > 0 ? asked : std::max(1, QThread::idealThreadCount()); }

}  // namespace

int ThumbnailBatchChunkSize(int threads) { return std::max(16, 8 * threadsFor(threads)); }

struct ThumbnailBatch::State {
  struct Item {
    MyPicture *picture = nullptr;
    std::unique_ptr<Job> job;  // null: made on the calling thread, or nothing to make
  };

  QPointer<CQuirvelDoc> guard;
  CQuirvelDoc *album = nullptr;
  ThumbnailBatchOptions options;
  int box = 0;
  int ahead = 0;  // results waiting to be stored, at most
  // The workers read copies of the colour and codec settings, which the user may change meanwhile.
  std::unique_ptr<MyICMInfo> icm;
  CodecSettings codec;
  QThreadPool pool;
  // The standard library's locks, which the thread sanitizer sees: each job comes back from its
  // worker through this lock.
  std::mutex lock;
  std::condition_variable finished;
  std::atomic_bool cancelled{false};
  std::vector<Item> items;
  std::size_t next = 0;       // the item whose turn comes next
  std::size_t submitted = 0;  // items looked at for a worker
  int inFlight = 0;
  int built = 0;
  bool stopped = false;

  bool albumGone() const { return album && !guard; }
  void submit();
  bool takeTurn();
};

void ThumbnailBatch::State::submit() {
  while (submitted < items.size() && inFlight < ahead) {
    Item &item = items[submitted++];
    MyPicture *p = item.picture;
    if (!p || !workerCanMake(*p, options.replacing)) continue;
    auto job = std::make_unique<Job>();
    job->offset = GetPictureOpenPath(p->pAlbum.data(), p, job->path, p->getFilePath(), options.useResolvedPath);
    if (options.fileInfo) job->infoPath = p->getResolvedPath();
    job->kind = p->Kind();
    job->rotation = p->nRotation;
    job->box = box;
    job->stretchMode = theApp.settings().nStretchMode;
    job->autoOptimize = theApp.settings().nAutoOptimizeTh != 0;
    job->icm = theApp.m_bICMAvailable ? icm.get() : nullptr;
    job->codec = &codec;
    Job *raw = job.get();
    item.job = std::move(job);
    ++inFlight;
    StartInPool(pool, [raw, this] {
      if (!cancelled) runJob(*raw);
      const std::lock_guard hold(lock);
      raw->done = true;
      finished.notify_all();
    });
  }
}

// One picture's turn: its result waited for and stored (or its thumbnail made here), with the
// caller's calls around it. False when the batch stops.
bool ThumbnailBatch::State::takeTurn() {
  if (theApp.busy().bAbort || albumGone()) return false;
  submit();
  const std::size_t i = next;
  MyPicture *p = items[i].picture;
  Job *job = items[i].job.get();
  if (job) {
    for (;;) {
      {
        std::unique_lock hold(lock);
        if (finished.wait_for(hold, std::chrono::milliseconds(20), [job] { return job->done; })) break;
      }
      // The window keeps painting while the workers read.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    --inFlight;
  }
  if (albumGone()) return false;
  if (options.before && (!options.before(int(i), p) || albumGone())) return false;
  bool made = false;
  if (job) {
    made = store(*p, *job);
    items[i].job.reset();
  } else if (p) {
    if (options.fileInfo) p->readFileInfo();
    made = p->makeThumbnail(album, true, options.useResolvedPath, false);
  }
  ++next;
  if (made) ++built;
  return !options.progress || options.progress(int(i + 1), p, made);
}

ThumbnailBatch::ThumbnailBatch(CQuirvelDoc *album, ThumbnailBatchOptions options) : d(std::make_unique<State>()) {
  d->guard = album;
  d->album = album;
  d->options = std::move(options);
  const int threads = threadsFor(d->options.threads);
  d->pool.setMaxThreadCount(threads);
  // Enough for every picture of two parts: the workers never wait for the calling thread to take
  // a turn (it paints now and then), and what they hold meanwhile is only thumbnails.
  d->ahead = 2 * ThumbnailBatchChunkSize(threads);
  d->box = album ? album->nThumbSize : theApp.settings().nThumbSize;
  d->icm = std::make_unique<MyICMInfo>(theApp.m_icm);
  d->codec = codecSettings();
}

ThumbnailBatch::~ThumbnailBatch() {
  d->cancelled = true;
  d->pool.waitForDone();
  // What the workers left is taken through the lock they left it under.
  { const std::lock_guard takeBack(d->lock); }
  for (State::Item &item : d->items)
    if (item.job && item.job->thumbnail) GlobalFree(item.job->thumbnail);
}

void ThumbnailBatch::append(const QList<MyPicture *> &pictures) {
  if (d->stopped) return;
  for (MyPicture *p : pictures) d->items.push_back({p, nullptr});
  d->submit();
}

bool ThumbnailBatch::run(qsizetype keep) {
  while (!d->stopped && d->items.size() - d->next > std::size_t(std::max<qsizetype>(keep, 0)))
    if (!d->takeTurn()) d->stopped = true;
  if (d->stopped) {
    // Nothing read from here on is wanted.
    d->cancelled = true;
    return false;
  }
  d->submit();
  return true;
}

int ThumbnailBatch::built() const { return d->built; }

int BuildThumbnails(CQuirvelDoc *album, const QList<MyPicture *> &pictures, const ThumbnailBatchOptions &options) {
  ThumbnailBatch batch(album, options);
  batch.append(pictures);
  batch.run();
  return batch.built();
}
