// Writing thumbnails into album files: each in the file's form, stored bytes copied back as they
// are, the rest compressed (or inflated) by worker threads that run ahead of the writer.
#include "core/thumbnailsave.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <algorithm>
#include <chrono>

#include "core/app.h"
#include "core/services.h"
#include "core/thumbnailcodec.h"
#include "resources/ids/album_ids.h"

namespace {

// Stored thumbnails are copied back through a window of this many bytes of their file.
constexpr std::size_t kCopyWindow = std::size_t(1) << 20;
// Results waiting for the writer, per worker: enough to keep every worker busy while the writer
// copies, few enough to cost little memory.
constexpr std::size_t kAheadPerWorker = 32;
// How long the writer waits for a worker before it lets the windows paint.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

// The compressing threads, kept between saves so that each keeps its compressor.
QThreadPool &workers() {
  static QThreadPool pool;
  return pool;
}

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

EncodedThumbnail EncodeThumbnail(const std::shared_ptr<ThumbnailBlock> &pixels, const StoredThumbnail &stored,
                                 bool compressed) {
  EncodedThumbnail out;
  if (pixels) {
    GlobalLocker<const unsigned char> src(pixels->get());
    const std::size_t size = src ? src.size() : 0;
    if (size == 0) return out;
    if (size > kMaxThumbnailBytes) {
      out.kind = EncodedThumbnail::TooLarge;
      return out;
    }
    out.size = std::uint32_t(size);
    if (!compressed)
      out.bytes.assign(src.get(), src.get() + size);
    else if (!DeflateThumbnail(src.get(), size, out.bytes))
      out.kind = EncodedThumbnail::Failed;
    if (out.kind == EncodedThumbnail::None) out.kind = EncodedThumbnail::Bytes;
    return out;
  }
  if (!stored) return out;
  out.size = stored.size;
  if (stored.compressed == compressed) {
    // Unchanged, in the same form: the very bytes read.
    out.bytes.resize(stored.length);
    out.kind = ReadStoredThumbnailBytes(stored, out.bytes.data()) ? EncodedThumbnail::Bytes : EncodedThumbnail::Unreadable;
    return out;
  }
  if (stored.compressed) {
    // To the raw form: the pixels as the album reader makes them.
    StoredThumbnailState state;
    GlobalBlockOwner block(ReadStoredThumbnail(stored, &state));
    if (state == StoredThumbnailState::Damaged) return out;
    if (!block) {
      out.kind = EncodedThumbnail::Unreadable;
      return out;
    }
    GlobalLocker<const unsigned char> src(block.get());
    out.bytes.assign(src.get(), src.get() + stored.size);
    out.kind = EncodedThumbnail::Bytes;
    return out;
  }
  // From the raw form: compressed, unless the album reader would leave it out.
  std::vector<unsigned char> raw(stored.size);
  if (!ReadStoredThumbnailBytes(stored, raw.data())) {
    out.kind = EncodedThumbnail::Unreadable;
    return out;
  }
  if (!ThumbnailHeaderFits(raw.data(), raw.size())) return out;
  out.kind = DeflateThumbnail(raw.data(), raw.size(), out.bytes) ? EncodedThumbnail::Bytes : EncodedThumbnail::Failed;
  return out;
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
    const EncodedThumbnail encoded = EncodeThumbnail(p.heldThumbnailPixels(), p.storedThumbnail(), m_compressed);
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
  EncodedThumbnail result;
  bool done = false;  // guarded by the saver's mutex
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
  std::shared_ptr<Work> work;  // Worked only

  void wentTo(const StoredThumbnail &where) {
    written = true;
    whereOffset = where.offset;
    whereLength = where.length;
    whereSize = where.size;
    whereCompressed = where.compressed;
  }
};

AlbumThumbnailSaver::AlbumThumbnailSaver(const MyPicture *first, bool compressed, LongWorkPump *pump)
    : m_compressed(compressed), m_pump(pump) {
  QThreadPool &pool = workers();
  pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
  m_ahead = kAheadPerWorker * std::size_t(pool.maxThreadCount());
  std::size_t count = 0;
  for (const MyPicture *p = first; p; p = p->pNext) ++count;
  m_items.resize(count);
  std::size_t i = 0;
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
    if (item.plan == Item::Worked) {
      item.work = std::make_shared<Work>();
      item.work->pixels = p->heldThumbnailPixels();
      item.work->stored = stored;
      m_queue.push_back(item.work);
    }
  }
  submit();
}

AlbumThumbnailSaver::~AlbumThumbnailSaver() {
  // Work already handed to the threads refers to this saver's lock: wait for it.
  std::unique_lock lock(m_mutex);
  m_queue.clear();
  m_done.wait(lock, [&] { return m_running == 0; });
}

void AlbumThumbnailSaver::submit() {
  std::lock_guard hold(m_mutex);
  while (m_inFlight < m_ahead && !m_queue.empty()) {
    std::shared_ptr<Work> work = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_inFlight;
    ++m_running;
    workers().start([this, work] {
      EncodedThumbnail result = EncodeThumbnail(work->pixels, work->stored, m_compressed);
      work->pixels.reset();
      std::lock_guard done(m_mutex);
      work->result = std::move(result);
      work->done = true;
      --m_running;
      m_done.notify_all();
    });
  }
}

void AlbumThumbnailSaver::waitFor(Work &work) {
  std::unique_lock lock(m_mutex);
  while (!work.done) {
    if (!m_pump) {
      m_done.wait(lock);
      continue;
    }
    if (m_done.wait_for(lock, kWaitSlice, [&] { return work.done; })) break;
    lock.unlock();
    m_pump->pump();
    lock.lock();
  }
}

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
      waitFor(*item.work);
      const EncodedThumbnail &result = item.work->result;
      const StoredThumbnail where = WriteEncodedThumbnail(ar, result, m_compressed, item.work->stored);
      // A stored thumbnail that turned out damaged is none from now on, too.
      if (result.kind == EncodedThumbnail::Bytes || (result.kind == EncodedThumbnail::None && item.work->stored))
        item.wentTo(where);
      item.work.reset();
      {
        std::lock_guard hold(m_mutex);
        --m_inFlight;
      }
      submit();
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
