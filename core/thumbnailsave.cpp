// Writing thumbnails into album files: each in the file's form, stored bytes copied back as they
// are, the rest compressed (or inflated) by worker threads that run ahead of the writer, which
// takes a share of that work whenever the thumbnail it must write next is not ready.
#include "core/thumbnailsave.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "core/app.h"
#include "core/services.h"
#include "core/threadhandoff.h"
#include "core/thumbnailcodec.h"
#include "resources/ids/album_ids.h"

namespace {

// Stored thumbnails are copied back through a window of this many bytes of their file.
constexpr std::size_t kCopyWindow = std::size_t(1) << 20;
// How far the work may run ahead of the writer, in bytes of thumbnails (their results and buffers
// take about as much): enough to keep every thread busy while one of them is held up on the
// thumbnail the writer needs next, little beside an album's thumbnails.
constexpr std::uint64_t kAheadBytes = std::uint64_t(32) << 20;
// And in thumbnails, whatever their size: a few for each compressing thread at least.
constexpr std::size_t kAheadAtLeastPerThread = 16;
// How long the writer waits for a worker before it lets the windows paint.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

// The compressing threads, kept between saves so that each keeps its compressor. The writer
// compresses too while it would wait: with it, there is one compressing thread per core.
QThreadPool &workers() {
  static QThreadPool pool;
  return pool;
}

int workerCount() { return std::max(1, QThread::idealThreadCount() - 1); }

void failUnreadable(ArchiveWriter &ar, const StoredThumbnail &stored) {
  const QString path = stored.bytes ? stored.bytes->path() : QString();
  ar.fail(ArchiveError::IO, theApp.LoadString(ids::IDS_ALBUM_FILE_CHANGED).arg(QDir::toNativeSeparators(path)));
}

void failTooLarge(ArchiveWriter &ar) {
  ar.fail(ArchiveError::TooLarge, QStringLiteral("A thumbnail is larger than an album can hold."));
}

// One thumbnail in the file's form: the packed bitmap's size, the stream's length when the album
// compresses thumbnails, then the bytes. Returns where they went.
StoredThumbnail writeThumbnailBytes(ArchiveWriter &ar, std::uint32_t size, const unsigned char *bytes,
                                    std::uint32_t length, bool compressed) {
  ar.writeU32(size);
  if (compressed) ar.writeU32(length);
  StoredThumbnail written;
  written.offset = ar.bytesWritten();
  written.length = length;
  written.size = size;
  written.compressed = compressed;
  ar.writeBytes(bytes, std::int64_t(length));
  return written;
}

}  // namespace

void EncodeThumbnail(const std::shared_ptr<ThumbnailBlock> &pixels, const StoredThumbnail &stored, bool compressed,
                     EncodedThumbnail &out) {
  out.kind = EncodedThumbnail::None;
  out.size = 0;
  out.bytes.clear();
  if (pixels) {
    GlobalLocker<const unsigned char> src(pixels->get());
    const std::size_t size = src ? src.size() : 0;
    if (size == 0) return;
    if (size > kMaxThumbnailBytes) {
      out.kind = EncodedThumbnail::TooLarge;
      return;
    }
    out.size = std::uint32_t(size);
    if (!compressed) {
      std::memcpy(out.bytes.reserve(size), src.get(), size);
      out.bytes.setLength(size);
    } else if (!DeflateThumbnail(src.get(), size, out.bytes)) {
      out.kind = EncodedThumbnail::Failed;
      return;
    }
    out.kind = EncodedThumbnail::Bytes;
    return;
  }
  if (!stored) return;
  out.size = stored.size;
  if (stored.compressed == compressed) {
    // Unchanged, in the same form: the very bytes read.
    const bool read = ReadStoredThumbnailBytes(stored, out.bytes.reserve(stored.length));
    out.bytes.setLength(stored.length);
    out.kind = read ? EncodedThumbnail::Bytes : EncodedThumbnail::Unreadable;
    return;
  }
  if (stored.compressed) {
    // To the raw form: the pixels as the album reader makes them.
    StoredThumbnailState state;
    GlobalBlockOwner block(ReadStoredThumbnail(stored, &state));
    if (state == StoredThumbnailState::Damaged) return;
    if (!block) {
      out.kind = EncodedThumbnail::Unreadable;
      return;
    }
    GlobalLocker<const unsigned char> src(block.get());
    std::memcpy(out.bytes.reserve(stored.size), src.get(), stored.size);
    out.bytes.setLength(stored.size);
    out.kind = EncodedThumbnail::Bytes;
    return;
  }
  // From the raw form: compressed, unless the album reader would leave it out.
  std::vector<unsigned char> raw(stored.size);
  if (!ReadStoredThumbnailBytes(stored, raw.data())) {
    out.kind = EncodedThumbnail::Unreadable;
    return;
  }
  if (!ThumbnailHeaderFits(raw.data(), raw.size())) return;
  out.kind = DeflateThumbnail(raw.data(), raw.size(), out.bytes) ? EncodedThumbnail::Bytes : EncodedThumbnail::Failed;
}

StoredThumbnail WriteEncodedThumbnail(ArchiveWriter &ar, const EncodedThumbnail &thumbnail, bool compressed,
                                      const StoredThumbnail &source) {
  switch (thumbnail.kind) {
    case EncodedThumbnail::None:
      ar.writeU32(0);
      return {};
    case EncodedThumbnail::Unreadable:
      failUnreadable(ar, source);
      return {};
    case EncodedThumbnail::Failed:
      ar.fail(ArchiveError::IO, QStringLiteral("A thumbnail could not be compressed."));
      return {};
    case EncodedThumbnail::TooLarge:
      failTooLarge(ar);
      return {};
    case EncodedThumbnail::Bytes:
      break;
  }
  return writeThumbnailBytes(ar, thumbnail.size, thumbnail.bytes.data(), std::uint32_t(thumbnail.bytes.size()),
                             compressed);
}

namespace {

// The entry's own store(): the thumbnail encoded and written on the spot.
class OnTheSpot : public ThumbnailSink {
 public:
  explicit OnTheSpot(bool compressed) : m_compressed(compressed) {}
  void writeThumbnail(ArchiveWriter &ar, const MyPicture &p) override {
    EncodedThumbnail encoded;
    EncodeThumbnail(p.heldThumbnailPixels(), p.storedThumbnail(), m_compressed, encoded);
    WriteEncodedThumbnail(ar, encoded, m_compressed, p.storedThumbnail());
  }

 private:
  bool m_compressed;
};

}  // namespace

void MyPicture::store(ArchiveWriter &ar, bool compressThumbnail) const {
  OnTheSpot thumbnails(compressThumbnail);
  store(ar, thumbnails);
}

struct AlbumThumbnailSaver::Work {
  std::shared_ptr<ThumbnailBlock> pixels;
  StoredThumbnail stored;
  EncodedThumbnail result;  // written by the thread that took the work, read by the writer once done
  bool done = false;        // guarded by the saver's mutex
};

// One entry's turn, kept small: an album of many thousand pictures plans them all at once. What
// the entry holds is taken from it when its turn comes, unless its thumbnail changed meanwhile.
struct AlbumThumbnailSaver::Item {
  enum Plan : std::uint8_t { None, RawPixels, Copy, Worked };
  const MyPicture *picture = nullptr;
  std::uint32_t generation = 0;
  Plan plan = None;
  bool written = false;  // the thumbnail went into the file at `where`, or it is none
  bool whereCompressed = false;
  std::uint32_t whereLength = 0;  // 0: none
  std::uint32_t whereSize = 0;
  std::int64_t whereOffset = 0;
  std::uint32_t work = 0;  // Worked only: its index among the works

  void wentTo(const StoredThumbnail &where) {
    written = true;
    whereOffset = where.offset;
    whereLength = where.length;
    whereSize = where.size;
    whereCompressed = where.compressed;
  }
};

// The entries whose thumbnails must be encoded, in list order. Their work is taken in that order
// by the worker threads, and by the writer while it would otherwise wait, never more than `ahead`
// beyond the last one written.
class AlbumThumbnailSaver::Works {
 public:
  Works(bool compressed, std::size_t count) : m_compressed(compressed), m_works(count) {}
  // Before the threads start: how many works may be taken beyond the last one written.
  void setAhead(std::size_t ahead) { m_ahead = ahead; }
  Work &operator[](std::size_t i) { return m_works[i]; }
  bool empty() const { return m_works.empty(); }
  std::size_t size() const { return m_works.size(); }

  // A worker thread: takes work until there is none left or the save stops.
  static void run(const std::shared_ptr<Works> &works) {
    std::unique_lock lock(works->m_mutex);
    if (works->m_stop) return;
    ++works->m_running;
    for (;;) {
      works->m_room.wait(lock, [&] { return works->m_stop || works->allTaken() || works->canTake(); });
      if (works->m_stop || works->allTaken()) break;
      works->encodeNext(lock);
    }
    --works->m_running;
    works->m_done.notify_all();
  }

  // The writer: until the work is done, it encodes the next ones itself (often the very one it
  // waits for), or waits, letting the windows paint.
  void waitFor(Work &work, LongWorkPump *pump) {
    std::unique_lock lock(m_mutex);
    while (!work.done) {
      if (canTake()) {
        encodeNext(lock);
      } else if (!pump) {
        m_done.wait(lock);
        continue;
      } else if (m_done.wait_for(lock, kWaitSlice, [&] { return work.done; })) {
        break;
      }
      if (pump) {
        lock.unlock();
        pump->pump();
        lock.lock();
      }
    }
  }

  // The writer wrote this work: its buffer serves the next, and one more may be taken.
  void written(Work &work) {
    std::lock_guard hold(m_mutex);
    m_spare.push_back(std::move(work.result.bytes));
    ++m_written;
    m_room.notify_one();
  }

  // No more work is taken; returns once the threads that took some are done.
  void stop() {
    std::unique_lock lock(m_mutex);
    m_stop = true;
    m_room.notify_all();
    m_done.wait(lock, [&] { return m_running == 0; });
  }

 private:
  bool allTaken() const { return m_taken >= m_works.size(); }
  bool canTake() const { return !allTaken() && m_taken < m_written + m_ahead; }
  // With the lock held: takes the next work, encodes it with the lock let go, marks it done.
  void encodeNext(std::unique_lock<std::mutex> &lock) {
    Work &work = m_works[m_taken++];
    if (!m_spare.empty()) {
      work.result.bytes = std::move(m_spare.back());
      m_spare.pop_back();
    }
    lock.unlock();
    EncodeThumbnail(work.pixels, work.stored, m_compressed, work.result);
    work.pixels.reset();
    lock.lock();
    work.done = true;
    m_done.notify_all();
  }

  const bool m_compressed;
  std::vector<Work> m_works;
  std::size_t m_ahead = 1;
  std::size_t m_taken = 0;
  std::size_t m_written = 0;
  int m_running = 0;  // worker threads taking work
  bool m_stop = false;
  std::vector<ThumbnailBytes> m_spare;  // buffers of works written, for the next ones
  std::mutex m_mutex;
  std::condition_variable m_done;  // a work is done, or a worker left
  std::condition_variable m_room;  // a work was written: one more may be taken
};

AlbumThumbnailSaver::AlbumThumbnailSaver(const MyPicture *first, bool compressed, LongWorkPump *pump)
    : m_compressed(compressed), m_pump(pump) {
  std::size_t count = 0;
  for (const MyPicture *p = first; p; p = p->pNext) ++count;
  m_items.resize(count);
  std::size_t i = 0, works = 0;
  for (const MyPicture *p = first; p; p = p->pNext, ++i) {
    Item &item = m_items[i];
    item.picture = p;
    item.generation = p->thumbnailGeneration();
    const bool held = p->heldThumbnailPixels() != nullptr;
    const StoredThumbnail &stored = p->storedThumbnail();
    if (held)
      item.plan = compressed ? Item::Worked : Item::RawPixels;
    else if (stored)
      item.plan = stored.compressed == compressed ? Item::Copy : Item::Worked;
    if (item.plan == Item::Worked) item.work = std::uint32_t(works++);
  }
  const int threads = workerCount();
  m_works = std::make_shared<Works>(compressed, works);
  std::uint64_t bytes = 0;
  for (const Item &item : m_items)
    if (item.plan == Item::Worked) {
      Work &work = (*m_works)[item.work];
      work.pixels = item.picture->heldThumbnailPixels();
      work.stored = item.picture->storedThumbnail();
      bytes += work.pixels ? GlobalSize(work.pixels->get()) : work.stored.size;
    }
  const std::uint64_t average = works ? std::max<std::uint64_t>(1, bytes / works) : 1;
  m_works->setAhead(std::max<std::size_t>(kAheadAtLeastPerThread * std::size_t(threads + 1), std::size_t(kAheadBytes / average)));
  if (m_works->empty()) return;
  QThreadPool &pool = workers();
  pool.setMaxThreadCount(threads);
  for (std::size_t t = 0; t < std::min<std::size_t>(std::size_t(threads), m_works->size()); ++t)
    StartInPool(pool, [works = m_works] { Works::run(works); });
}

AlbumThumbnailSaver::~AlbumThumbnailSaver() { m_works->stop(); }

void AlbumThumbnailSaver::waitFor(Work &work) { m_works->waitFor(work, m_pump); }

bool AlbumThumbnailSaver::copyStored(ArchiveWriter &ar, const StoredThumbnail &stored, StoredThumbnail *where) {
  if (stored.length == 0) return false;
  const std::int64_t end = stored.offset + stored.length;
  const bool inWindow = m_windowSource == stored.bytes && stored.offset >= m_windowOffset &&
                        end <= m_windowOffset + std::int64_t(m_windowFilled);
  const unsigned char *bytes = nullptr;
  std::vector<unsigned char> single;
  if (inWindow) {
    bytes = m_window.data() + (stored.offset - m_windowOffset);
  } else if (stored.length > kCopyWindow / 2) {
    single.resize(stored.length);
    if (!ReadStoredThumbnailBytes(stored, single.data())) return false;
    bytes = single.data();
  } else {
    // The window moves to this thumbnail: those after it in the file come with it.
    const std::int64_t available = stored.bytes->size() - stored.offset;
    const std::size_t fill = std::size_t(std::clamp<std::int64_t>(available, stored.length, kCopyWindow));
    m_window.resize(kCopyWindow);
    m_windowSource.reset();
    if (!stored.bytes->read(stored.offset, m_window.data(), fill)) return false;
    m_windowSource = stored.bytes;
    m_windowOffset = stored.offset;
    m_windowFilled = fill;
    bytes = m_window.data();
  }
  *where = writeThumbnailBytes(ar, stored.size, bytes, stored.length, m_compressed);
  return true;
}

void AlbumThumbnailSaver::writeThumbnail(ArchiveWriter &ar, const MyPicture &picture) {
  if (m_next >= m_items.size() || m_items[m_next].picture != &picture) {
    // Not an entry of the list as it was when the save began: written on the spot.
    OnTheSpot(m_compressed).writeThumbnail(ar, picture);
    return;
  }
  Item &item = m_items[m_next++];
  if (m_pump) m_pump->pump();
  if (item.plan != Item::Worked && item.generation != picture.thumbnailGeneration()) {
    // Changed since the save began (found damaged while the windows painted): as it is now.
    OnTheSpot(m_compressed).writeThumbnail(ar, picture);
    return;
  }
  switch (item.plan) {
    case Item::None:
      ar.writeU32(0);
      return;
    case Item::RawPixels: {
      GlobalLocker<const unsigned char> src(picture.heldThumbnailPixels()->get());
      if (src.size() > kMaxThumbnailBytes) {
        failTooLarge(ar);
        return;
      }
      if (src.size() == 0) {
        ar.writeU32(0);
        return;
      }
      const auto length = std::uint32_t(src.size());
      item.wentTo(writeThumbnailBytes(ar, length, src.get(), length, false));
      return;
    }
    case Item::Copy: {
      StoredThumbnail where;
      if (!copyStored(ar, picture.storedThumbnail(), &where)) {
        failUnreadable(ar, picture.storedThumbnail());
        return;
      }
      item.wentTo(where);
      return;
    }
    case Item::Worked: {
      Work &work = (*m_works)[item.work];
      waitFor(work);
      const EncodedThumbnail &result = work.result;
      const StoredThumbnail where = WriteEncodedThumbnail(ar, result, m_compressed, work.stored);
      // A stored thumbnail that turned out damaged is none from now on, too.
      if (result.kind == EncodedThumbnail::Bytes || (result.kind == EncodedThumbnail::None && work.stored))
        item.wentTo(where);
      work.stored = {};
      m_works->written(work);
      return;
    }
  }
}

void AlbumThumbnailSaver::applyTo(MyPicture *first, const std::shared_ptr<ArchiveBytes> &written) {
  if (!written) return;
  std::size_t i = 0;
  for (MyPicture *p = first; p && i < m_items.size(); p = p->pNext, ++i) {
    Item &item = m_items[i];
    if (item.picture != p) return;  // the list changed meanwhile: the rest keeps its old forms
    if (!item.written) continue;
    StoredThumbnail where;
    if (item.whereLength > 0) {
      where.bytes = written;
      where.offset = item.whereOffset;
      where.length = item.whereLength;
      where.size = item.whereSize;
      where.compressed = item.whereCompressed;
    }
    p->thumbnailSaved(where, item.generation);
  }
}
