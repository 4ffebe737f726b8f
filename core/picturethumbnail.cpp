// A picture record's thumbnail: the pixels it holds once made or changed, or the form it has in
// the album file, whose pixels are made when someone asks for them and kept in the shared cache.
#include <QtCore/QDir>
#include <cstring>

#include "core/app.h"
#include "core/picture.h"
#include "core/thumbnailcache.h"
#include "imaging/dib.h"
#include "platform/progress.h"
#include "resources/ids/album_ids.h"

namespace {

void tell(const QString &text) {
  theApp.WriteLog(text, QStringLiteral("PIC"));
  SetStatusMessageText(text);
}

// The album file can no longer be read: told once per file.
void tellUnavailable(ArchiveBytes &bytes) {
  if (bytes.firstToTell())
    tell(theApp.LoadString(ids::IDS_ALBUM_FILE_CHANGED).arg(QDir::toNativeSeparators(bytes.path())));
}

}  // namespace

void TellThumbnailLeftOut(const MyPicture &picture) {
  tell(theApp.LoadString(ids::IDS_THUMBNAIL_DAMAGED).arg(picture.sFileName));
}

void MyPicture::leaveOutStoredThumbnail() const {
  if (m_thumbKey) ThumbnailCache::release(m_thumbKey);
  m_thumbStored = {};
  m_thumbKey = 0;
  m_thumbHeaderFits = false;
  ++m_thumbGeneration;
  TellThumbnailLeftOut(*this);
}

ThumbnailRef MyPicture::thumbnail() const {
  if (m_thumbPixels) return ThumbnailRef(m_thumbPixels);
  if (!m_thumbStored) return {};
  ThumbnailCache &cache = ThumbnailCache::instance();
  if (std::shared_ptr<ThumbnailBlock> cached = cache.find(m_thumbKey)) return ThumbnailRef(std::move(cached));
  StoredThumbnailState state;
  HDIB made = ReadStoredThumbnail(m_thumbStored, &state);
  if (state == StoredThumbnailState::Damaged) {
    leaveOutStoredThumbnail();
    return {};
  }
  if (!made) {
    tellUnavailable(*m_thumbStored.bytes);
    return {};
  }
  m_thumbHeaderFits = true;
  auto block = std::make_shared<ThumbnailBlock>(made);
  cache.insert(m_thumbKey, block);
  return ThumbnailRef(std::move(block));
}

bool MyPicture::thumbnailHeader(BITMAPINFOHEADER *header) const {
  auto headerOf = [header](HDIB block) {
    GlobalLocker<const unsigned char> lock(block);
    if (!lock || lock.size() < sizeof(BITMAPINFOHEADER)) return false;
    if (header) std::memcpy(header, lock.get(), sizeof *header);
    return true;
  };
  if (m_thumbPixels) return headerOf(m_thumbPixels->get());
  if (!m_thumbStored) return false;
  // Pixels already made hold the header; otherwise only the header is read.
  if (std::shared_ptr<ThumbnailBlock> cached = ThumbnailCache::instance().find(m_thumbKey)) return headerOf(cached->get());
  return checkStoredHeader(header) == StoredThumbnailState::Sound;
}

bool MyPicture::hasThumbnail() const {
  if (m_thumbPixels) return true;
  if (!m_thumbStored) return false;
  if (m_thumbHeaderFits) return true;
  // A file that cannot be read now still holds the thumbnail: nothing is decided against it.
  return checkStoredHeader(nullptr) != StoredThumbnailState::Damaged;
}

StoredThumbnailState MyPicture::checkStoredHeader(BITMAPINFOHEADER *header) const {
  BITMAPINFOHEADER read;
  const StoredThumbnailState state = CheckStoredThumbnail(m_thumbStored, &read);
  switch (state) {
    case StoredThumbnailState::Damaged:
      leaveOutStoredThumbnail();
      break;
    case StoredThumbnailState::Unavailable:
      tellUnavailable(*m_thumbStored.bytes);
      break;
    case StoredThumbnailState::Sound:
      m_thumbHeaderFits = true;
      if (header) *header = read;
      break;
  }
  return state;
}

void MyPicture::setThumbnail(HDIB block) {
  if (m_thumbPixels && block && m_thumbPixels->get() == block) return;
  if (m_thumbKey) ThumbnailCache::release(m_thumbKey);
  m_thumbStored = {};
  m_thumbKey = 0;
  m_thumbHeaderFits = false;
  m_thumbPixels = block ? std::make_shared<ThumbnailBlock>(block) : nullptr;
  ++m_thumbGeneration;
}

HDIB MyPicture::takeThumbnail() {
  HDIB taken = nullptr;
  if (m_thumbPixels && m_thumbPixels.use_count() == 1)
    taken = m_thumbPixels->release();
  else if (ThumbnailRef pixels = thumbnail())
    taken = DuplicateGlobal(pixels.get());
  setThumbnail(nullptr);
  return taken;
}

void MyPicture::setStoredThumbnail(StoredThumbnail stored) {
  setThumbnail(nullptr);
  if (!stored) return;
  m_thumbStored = std::move(stored);
  m_thumbKey = ThumbnailCache::newKey();
}

void MyPicture::thumbnailSaved(const StoredThumbnail &stored, std::uint32_t generation) {
  if (generation != m_thumbGeneration) return;
  if (!stored) {
    // Found damaged while saving: left out of the file, and so of the album.
    if (m_thumbStored) leaveOutStoredThumbnail();
    return;
  }
  // The same pixels now lie in the new file: the cache keeps them under the key they had, and
  // pixels the record held become the cache's.
  if (!m_thumbKey) m_thumbKey = ThumbnailCache::newKey();
  if (m_thumbPixels) ThumbnailCache::instance().insert(m_thumbKey, std::move(m_thumbPixels));
  m_thumbPixels = nullptr;
  m_thumbStored = stored;
}

void PrepareThumbnails(const std::vector<const MyPicture *> &now, const std::vector<const MyPicture *> &ahead) {
  ThumbnailCache &cache = ThumbnailCache::instance();
  // What is made ahead must never push the page being painted out of the cache: it stops where
  // both would no longer fit.
  std::size_t budget = cache.limit();
  auto jobs = [&budget](const std::vector<const MyPicture *> &pictures, bool bounded) {
    std::vector<ThumbnailCache::Job> out;
    ThumbnailCache::Job job;
    for (const MyPicture *p : pictures) {
      if (!p || !p->thumbnailToMake(&job.key, &job.stored)) continue;
      if (bounded && job.stored.size > budget) break;
      budget -= std::min<std::size_t>(budget, job.stored.size);
      out.push_back(job);
    }
    return out;
  };
  if (std::vector<ThumbnailCache::Job> current = jobs(now, false); !current.empty()) cache.makeNow(std::move(current));
  cache.makeAhead(jobs(ahead, true));
}

bool MyPicture::thumbnailToMake(std::uint64_t *key, StoredThumbnail *stored) const {
  if (m_thumbPixels || !m_thumbStored) return false;
  *key = m_thumbKey;
  *stored = m_thumbStored;
  return true;
}
