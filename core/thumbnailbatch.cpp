// Building the thumbnails of many pictures on worker threads. A worker sees only a snapshot of
// what it needs (path, kind, turn, sizes, the colour settings) and hands back the finished
// thumbnail with the picture's size and what its reader reported; only the calling thread touches
// the records.
#include "core/thumbnailbatch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QWaitCondition>
#include <atomic>
#include <memory>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "core/thumbnail.h"

namespace {

struct Job {
  // What the worker reads.
  QString path;
  int kind = 0;
  int rotation = 0;
  int box = 0;
  int stretchMode = 4;
  bool autoOptimize = false;
  const MyICMInfo *icm = nullptr;  // null: no colour management
  // What it hands back.
  HDIB thumbnail = nullptr;
  bool loaded = false;
  bool framesRead = false;
  int width = 0, height = 0, bitCount = 0, frames = 0, animated = 0, transparent = -1;
  QString comment;
  std::vector<ScopedCodecReportCapture::Report> reports;
  bool done = false;  // guarded by the batch's lock
};

void runJob(Job &job) {
  ScopedCodecReportCapture capture;
  PictureReadResult read;
  PictureReadRequest request;
  request.path = job.path;
  request.kind = job.kind;
  request.allFrames = true;
  request.boxWidth = request.boxHeight = job.box;
  if (ReadPictureFile(request, read)) {
    RotateReadBits(read, job.rotation);
    if (job.icm) ApplyEmbeddedProfile(read, *job.icm);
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
// of the record's own in the way.
bool workerCanMake(const MyPicture &p) {
  const int kind = p.Kind();
  if (kind < PictureKind::Bmp || kind > PictureKind::Targa) return false;
  if (p.hDIB || (p.lStatus & PictureStatus::VideoStock)) return false;
  return !((p.lStatus & PictureStatus::BitsFromThumbnail) && p.hThumbnail);
}

// Stores what a worker made into the record, as makeThumbnail would have left it.
bool store(MyPicture &p, Job &job) {
  theApp.m_strLastWarning.clear();
  theApp.m_strLastError.clear();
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
  p.freeThumbnail();
  p.hThumbnail = job.thumbnail;
  job.thumbnail = nullptr;
  return true;
}

}  // namespace

int BuildThumbnails(CQuirvelDoc *album, const QList<MyPicture *> &pictures, const ThumbnailBatchOptions &options) {
  const QPointer<CQuirvelDoc> guard(album);
  const int threads = options.threads > 0 ? options.threads : std::max(1, QThread::idealThreadCount());
  const int box = album ? album->nThumbSize : theApp.m_nThumbSize;
  // The workers read a copy of the colour settings, which the user may change meanwhile.
  const auto icm = std::make_unique<MyICMInfo>(theApp.m_icm);

  QThreadPool pool;
  pool.setMaxThreadCount(threads);
  QMutex lock;
  QWaitCondition finished;
  std::atomic_bool cancelled{false};
  std::vector<std::unique_ptr<Job>> jobs(std::size_t(pictures.size()));
  const int ahead = 2 * threads + 2;  // results waiting to be stored, at most
  int submitted = 0, inFlight = 0, built = 0;

  auto submit = [&] {
    while (submitted < pictures.size() && inFlight < ahead) {
      MyPicture *p = pictures[submitted];
      if (p && workerCanMake(*p)) {
        auto job = std::make_unique<Job>();
        job->path = options.useResolvedPath ? p->getResolvedPath() : p->getFilePath();
        job->kind = p->Kind();
        job->rotation = p->nRotation;
        job->box = box;
        job->stretchMode = theApp.m_nStretchMode;
        job->autoOptimize = theApp.m_nAutoOptimizeTh != 0;
        job->icm = theApp.m_bICMAvailable ? icm.get() : nullptr;
        Job *raw = job.get();
        jobs[std::size_t(submitted)] = std::move(job);
        ++inFlight;
        pool.start([raw, &lock, &finished, &cancelled] {
          if (!cancelled) runJob(*raw);
          QMutexLocker hold(&lock);
          raw->done = true;
          finished.wakeAll();
        });
      }
      ++submitted;
    }
  };

  for (int i = 0; i < pictures.size(); ++i) {
    if (theApp.m_bAbort || (album && !guard)) break;
    submit();
    MyPicture *p = pictures[i];
    bool made = false;
    if (Job *job = jobs[std::size_t(i)].get()) {
      for (;;) {
        {
          QMutexLocker hold(&lock);
          if (!job->done) finished.wait(&lock, 20);
          if (job->done) break;
        }
        // The window keeps painting while the workers read.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }
      --inFlight;
      if (album && !guard) break;
      made = store(*p, *job);
      jobs[std::size_t(i)].reset();
    } else if (p) {
      made = p->makeThumbnail(album, true, options.useResolvedPath, false);
    }
    if (made) ++built;
    if (options.progress && !options.progress(i + 1, p, made)) break;
  }
  cancelled = true;
  pool.waitForDone();
  for (auto &job : jobs)
    if (job && job->thumbnail) GlobalFree(job->thumbnail);
  return built;
}
