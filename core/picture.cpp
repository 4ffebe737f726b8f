// The picture record: construction and destruction, file names, keywords and custom-field values.
#include "core/picture.h"

#include <QtCore/QFile>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <sys/stat.h>

#include "core/albumdoc.h"
#include "core/pictureexports.h"

// Builds and tears down album entries, tracks which are alive, and manages their paths, keywords
// and custom-field values. Constructors enter each record in a mutex-guarded set that LivePicture
// searches, and the destructor takes it out before freeing anything. setFilePath keeps the name
// offset, the resolved-path cache and the album in step; getResolvedPath fills that cache on
// demand for readFileInfo and PlainPictureOpenPath. A process-wide resolver, once set, answers
// GetPictureOpenPath instead of the plain path.
PicDataBlock::~PicDataBlock() { std::free(pData); }

int FileNameOffset(const QString &path) {
  // A stored path may come from another system: both separators count.
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (path[i] == QLatin1Char('/') || path[i] == QLatin1Char('\\')) return int(i + 1);
  return 0;
}

PictureId NewPictureId() {
  // Records are made on worker threads too.
  static std::atomic<PictureId> last{0};
  // Incrementing before returning makes the first id 1, so 0 stays free.
  return ++last;
}

namespace {

// Every record alive, so that what a plug-in hands back is checked before it is used. Records are
// made and freed on worker threads too.
struct LiveRecords {
  std::mutex mutex;
  std::unordered_set<const MyPicture *> records;
};

LiveRecords &liveRecords() {
  static LiveRecords *live = new LiveRecords;  // never destroyed: records may outlive static data
  return *live;
}

void markLive(const MyPicture *picture, bool live) {
  LiveRecords &all = liveRecords();
  const std::lock_guard lock(all.mutex);
  if (live)
    all.records.insert(picture);
  else
    all.records.erase(picture);
}

}  // namespace

void ExpectPictureRecords(std::size_t count) {
  LiveRecords &all = liveRecords();
  const std::lock_guard lock(all.mutex);
  // Room is added on top of the records already listed, so the coming inserts need not rehash
  // while they hold the lock.
  all.records.reserve(all.records.size() + count);
}

// The pointer is only looked up, not followed, so the address of a freed record may be passed. The
// lock ends with the call: the caller must keep the record from being deleted while using the
// result.
MyPicture *LivePicture(MyPicture *picture) {
  if (!picture) return nullptr;
  LiveRecords &all = liveRecords();
  const std::lock_guard lock(all.mutex);
  return all.records.count(picture) ? picture : nullptr;
}

MyPicture::MyPicture() { markLive(this, true); }

MyPicture::MyPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status, bool placeholder)
    : MyPicture(album, path, status, NoThumbnail{}) {
  if (!path.isEmpty()) makeThumbnail(album, true, false, placeholder);
}

MyPicture::MyPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status, NoThumbnail what)
    : lStatus(status), pAlbum(album) {
  markLive(this, true);
  if (path.isEmpty()) return;
  // The path must be set before readFileInfo, which resolves and opens it through the record.
  setFilePath(path);
  if (what.fileInfo) readFileInfo();
  if (Kind() == PictureKind::Video) lStatus |= PictureStatus::VideoStock;
}

void MyPicture::setStatusKeepingBitsKind(std::uint32_t status) {
  // With bits loaded, only the metafile bit survives from the old word: old 0x002 and new 0x801
  // give 0x001. Without bits the mask is 0 and the new word is taken whole.
  const std::uint32_t keep = hDIB ? PictureStatus::Metafile : 0u;
  lStatus = (status & ~keep) | (lStatus & keep);
}

MyPicture::~MyPicture() {
  markLive(this, false);
  // The album is told while the path and the other fields are still intact.
  if (pAlbum) pAlbum->ForgetPicture(this);
  freeBits(true, true);
  if (hCompare) GlobalFree(hCompare);
  if (pPlayCommand) {
    pPlayCommand->StopAll();
    delete pPlayCommand;
    pPlayCommand = nullptr;
  }
}

void MyPicture::setFilePath(const QString &path) {
  // The album hears of the change twice: here while the old path is still in place, and again once
  // name, offset and cache agree on the new one.
  if (pAlbum) pAlbum->PicturePathChanging(this);
  sFileName = path;
  nNameOffset = FileNameOffset(path);
  sResolvedPath.clear();
  if (pAlbum) pAlbum->PicturePathChanged(this);
}

QString MyPicture::getResolvedPath() {
  if (!sResolvedPath.isEmpty()) return sResolvedPath;
  if (!pAlbum) return sFileName;
  // An empty answer does not count as cached, so the next call asks the album again.
  sResolvedPath = pAlbum->ResolvePicturePath(this);
  return sResolvedPath;
}

void ReadFileSizeAndTime(const QString &path, std::uint32_t *size, std::int32_t *time) {
  *size = 0;
  *time = 0;
  // One look at the file: adding a folder does this for every file.
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return;
  *size = std::uint32_t(st.st_size);
  *time = std::int32_t(st.st_mtim.tv_sec);
}

void MyPicture::readFileInfo() { ReadFileSizeAndTime(getResolvedPath(), &dwFileSize, &lFileTime); }

// Walks back one separator per round, moving the cut to the left. For "/a/b/c.jpg", n = 1 cuts at
// 4, then at 2, giving "b/c.jpg"; n = 5 runs out of separators and cuts at 0, giving "a/b/c.jpg".
QString MyPicture::getFileName(int n) const {
  const QString &path = sFileName;
  if (path.size() <= 1) return path.mid(FileNameOffset(path));
  auto isSep = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
  qsizetype cut = -1;  // the separator the result starts after
  qsizetype from = path.size() - 1;
  for (int i = 0; i <= n; ++i) {
    qsizetype p = from;
    // The first character is never a separator of its own (a drive or a root).
    while (p >= 1 && !isSep(path[p])) --p;
    if (p < 1) {
      // Fewer folders than asked: a path rooted at its first character still gives its first folder.
      if (i > 0 && isSep(path[0])) cut = 0;
      break;
    }
    cut = p;
    from = p - 1;
  }
  return path.mid(cut + 1);
}

QString MyPicture::getCommentFirstLine() const {
  const qsizetype end = sComment.indexOf(QStringLiteral("\r\n"));
  return end < 0 ? sComment : sComment.left(end);
}

bool MyPicture::hasBitmapContent() const {
  if (lStatus & (PictureStatus::Metafile | PictureStatus::VideoStock)) return false;
  return Kind() != PictureKind::Html;
}

bool MyPicture::isEditableFormat() const {
  const int kind = Kind();
  if (IsBitmapPictureKind(kind)) return true;
  return kind == PictureKind::Untyped && hDIB && sFileName.isEmpty();
}

// The result points into the list, so it must not be kept across adding or removing a keyword.
const std::uint16_t *MyPicture::findKeyword(std::uint16_t id) const {
  for (const std::uint16_t &k : keywords)
    if (k == id) return &k;
  return nullptr;
}

int MyPicture::addKeyword(std::uint16_t id) {
  if (findKeyword(id)) return 0;
  keywords.append(id);
  return 1;
}

// All matches are removed because load appends stored ids without looking for duplicates.
bool MyPicture::removeKeyword(std::uint16_t id) { return keywords.removeAll(id) > 0; }

CustomFieldValue *MyPicture::findCustomField(std::uint16_t id) {
  for (CustomFieldValue &v : customFields)
    if (v.nFieldID == id) return &v;
  return nullptr;
}

int MyPicture::setCustomFieldText(std::uint16_t id, const QString &text) {
  if (CustomFieldValue *v = findCustomField(id)) {
    // A date or time field turns into text here; store picks the member to write by this type.
    v->nType = kFieldText;
    v->sText = text;
    return 1;
  }
  CustomFieldValue v(kFieldText, id);
  v.sText = text;
  customFields.append(v);
  return 1;
}

int MyPicture::setCustomFieldTime(std::uint16_t id, std::int32_t value, bool timeOfDay) {
  if (CustomFieldValue *v = findCustomField(id)) {
    v->lTime = value;
    // An existing value is typed by its number alone, and timeOfDay counts only for a new one:
    // 3600 becomes a time, 86400 a date.
    v->nType = (value >= 0 && value <= 86399) ? kFieldTime : kFieldDate;
    return 1;
  }
  CustomFieldValue v(timeOfDay ? kFieldTime : kFieldDate, id);
  v.lTime = value;
  customFields.append(v);
  return 1;
}

bool MyPicture::removeCustomField(std::uint16_t id) {
  return customFields.removeIf([id](const CustomFieldValue &v) { return v.nFieldID == id; }) > 0;
}

namespace {
PictureOpenResolver &openResolver() {
  static PictureOpenResolver resolver;
  return resolver;
}
}  // namespace

QString PlainPictureOpenPath(CQuirvelDoc *album, MyPicture *picture, const QString &storedPath, bool resolve) {
  if (picture) return resolve ? picture->getResolvedPath() : storedPath;
  // Without a picture, resolving needs the album; lacking one, the stored path is returned
  // unchanged.
  return (resolve && album) ? album->ResolveFilePath(storedPath) : storedPath;
}

std::int64_t GetPictureOpenPath(CQuirvelDoc *album, MyPicture *picture, QString &out, const QString &storedPath,
                                bool resolve) {
  // An empty std::function tests false, so the plain path with offset 0 is used until a resolver
  // is set.
  if (const PictureOpenResolver &resolver = openResolver()) return resolver(album, picture, out, storedPath, resolve);
  out = PlainPictureOpenPath(album, picture, storedPath, resolve);
  return 0;
}

PictureOpenResolver SetPictureOpenResolver(PictureOpenResolver resolver) {
  // After the swap the parameter holds the previous resolver, which the caller can pass back later
  // to restore it.
  std::swap(openResolver(), resolver);
  return resolver;
}
