// The album's picture list: linking and unlinking, adding files, lookups by index, position, path
// and name, selection, the resolution of paths in relocatable albums, sorting and the choice of a
// transition. Lookups by path and by id go through indexes kept in step with the list; every change
// of the list is told through the album's signals, folded while a PictureChangeBatch is open.
#include <QtCore/QFileInfo>
#include <QtCore/QMetaMethod>
#include <QtGui/QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "platform/progress.h"
#include "resources/ids/album_ids.h"

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// A path written on Windows: a drive letter and a separator, or a network path.
bool isWindowsPath(const QString &path) {
  if (path.size() >= 3 && path[0].isLetter() && path[1] == QLatin1Char(':') && isSeparator(path[2])) return true;
  return path.startsWith(QStringLiteral("\\\\"));
}

// A path that names no root: neither "/..." nor "\\..." nor a drive ("C:...").
bool isRelativePath(const QString &path) {
  if (path.isEmpty() || isSeparator(path[0])) return false;
  return !(path.size() >= 2 && path[0].isLetter() && path[1] == QLatin1Char(':'));
}

bool isLinked(const CQuirvelDoc &album, const MyPicture *p) {
  return p && p->pAlbum == &album && (album.pFirstPicture == p || (p->pPrev && p->pPrev->pNext == p));
}

bool hasAppRunning() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

}  // namespace

int CQuirvelDoc::RecountPictures() {
  int n = 0;
  for (const MyPicture *p = pFirstPicture; p; p = p->pNext) ++n;
  nbPicture = n;
  return n;
}

MyPicture *CQuirvelDoc::GetLastPicture() const {
  if (m_pTail && !m_pTail->pNext && isLinked(*this, m_pTail)) return m_pTail;
  MyPicture *p = pFirstPicture;
  while (p && p->pNext) p = p->pNext;
  m_pTail = p;
  return p;
}

const CQuirvelDoc::ListOrder &CQuirvelDoc::Order() const {
  MyPicture *from = pFirstPicture;
  if (m_bOrderValid && m_nOrderGeneration == m_nListGeneration) {
    // Nothing left the list nor moved in it: what is new was appended after the last entry held,
    // which is still linked (leaving the list moves the generation).
    if (!m_order.pictures.empty()) from = m_order.pictures.back()->pNext;
  } else {
    m_order.pictures.clear();
    m_order.ids.clear();
    m_nOrderGeneration = m_nListGeneration;
    m_bOrderValid = true;
  }
  if (!from) return m_order;
  const std::size_t expected = std::size_t(std::max(0, nbPicture));
  m_order.pictures.reserve(expected);
  m_order.ids.reserve(expected);
  for (MyPicture *p = from; p; p = p->pNext) {
    m_order.pictures.push_back(p);
    m_order.ids.push_back(p->m_id);
  }
  return m_order;
}

void CQuirvelDoc::DeleteAllPictures() {
  ++m_nListGeneration;
  DropPathIndex();
  // Emptying is also what follows a read that ran out of memory: the news is dropped rather than
  // the program when there is none left to tell it with, and nothing is asked when nobody listens.
  QList<PictureId> ids;
  if (m_nBatchDepth > 0 || isSignalConnected(QMetaMethod::fromSignal(&CQuirvelDoc::picturesRemoved))) {
    try {
      ids.reserve(m_idIndex.size());
      for (const MyPicture *p = pFirstPicture; p; p = p->pNext)
        if (m_idIndex.count(p->m_id)) ids.append(p->m_id);
    } catch (const std::bad_alloc &) {
      ids = QList<PictureId>();
    }
  }
  m_idIndex.clear();
  ++m_nIdIndexGeneration;
  m_order = ListOrder();
  m_bOrderValid = false;
  MyPicture *p = pFirstPicture;
  pFirstPicture = nullptr;
  m_pTail = nullptr;
  nbPicture = 0;
  ResetDynamicKeywords();
  if (!ids.isEmpty()) {
    // Told once for all, while the entries still exist.
    BeginBatch();
    try {
      for (PictureId id : ids) TellRemoved(id);
    } catch (const std::bad_alloc &) {
    }
    try {
      EndBatch();
    } catch (const std::bad_alloc &) {
    }
  }
  while (p) {
    MyPicture *next = p->pNext;
    p->pAlbum = nullptr;  // the list is going as a whole: nothing to unlink or forget
    delete p;
    p = next;
  }
}

void CQuirvelDoc::DeletePictures(const QList<MyPicture *> &pictures) {
  // The whole list changes: the entries still being read join it first.
  FinishReadingRest();
  QList<MyPicture *> gone;
  {
    PictureChangeBatch batch(*this);
    for (MyPicture *p : pictures) {
      if (!isLinked(*this, p)) continue;  // not ours, or met twice
      DetachPicture(p);
      TellRemoved(p->m_id);
      gone << p;
    }
  }
  qDeleteAll(gone);
}

// --- the id index and the notifications ---

MyPicture *CQuirvelDoc::PictureById(PictureId id) const {
  if (id == 0) return nullptr;
  const auto it = m_idIndex.find(id);
  MyPicture *p = it == m_idIndex.end() ? nullptr : it->second;
  return p && p->pAlbum == this ? p : nullptr;
}

void CQuirvelDoc::JoinIdIndex(MyPicture *picture, bool moved) {
  if (!m_idIndex.insert_or_assign(picture->m_id, picture).second) ++m_nIdIndexGeneration;
  if (moved)
    TellReordered();
  else
    TellAdded(picture->m_id);
}

void CQuirvelDoc::NotifyPictureChanged(const MyPicture *picture) {
  if (picture && PictureById(picture->m_id) == picture) TellChanged(picture->m_id);
}

void CQuirvelDoc::ViewsUpdated(std::intptr_t hint, void *hintObject) {
  if (hint == UpdateHint::PictureInfo) NotifyPictureChanged(static_cast<const MyPicture *>(hintObject));
}

void CQuirvelDoc::TellAdded(PictureId id) {
  if (m_nBatchDepth == 0) {
    emit picturesAdded({id});
  } else if (m_batchRemovedSet.erase(id)) {
    m_batchReordered = true;  // taken out and put back within the batch: a move
  } else {
    m_batchAddedSet.insert(id);
    m_batchAdded.append(id);
  }
}

void CQuirvelDoc::TellRemoved(PictureId id) {
  if (m_nBatchDepth == 0) {
    emit picturesRemoved({id});
    return;
  }
  m_batchChangedSet.erase(id);
  if (m_batchAddedSet.erase(id)) return;  // came and went within the batch: nobody heard of it
  m_batchRemovedSet.insert(id);
  m_batchRemoved.append(id);
}

void CQuirvelDoc::TellReordered() {
  if (m_nBatchDepth == 0)
    emit picturesReordered();
  else
    m_batchReordered = true;
}

void CQuirvelDoc::TellChanged(PictureId id) {
  if (m_nBatchDepth == 0) {
    emit pictureChanged(id);
  } else if (!m_batchAddedSet.count(id) && !m_batchChangedSet.count(id)) {
    m_batchChangedSet.insert(id);  // a new entry is told as added, with what it has by then
    m_batchChanged.append(id);
  }
}

void CQuirvelDoc::BeginBatch() { ++m_nBatchDepth; }

void CQuirvelDoc::EndBatch() {
  if (m_nBatchDepth <= 0 || --m_nBatchDepth > 0) return;
  // The lists may name an id again after it was folded away: the sets say what stands. Filtered in
  // place, so that ending a batch asks for no memory (it ends in destructors, also after a read
  // that ran out of it).
  auto keepStanding = [](QList<PictureId> &all, std::unordered_set<PictureId> &set) {
    all.erase(std::remove_if(all.begin(), all.end(), [&set](PictureId id) { return !set.erase(id); }), all.end());
    set.clear();
  };
  keepStanding(m_batchRemoved, m_batchRemovedSet);
  keepStanding(m_batchAdded, m_batchAddedSet);
  keepStanding(m_batchChanged, m_batchChangedSet);
  const QList<PictureId> removed = std::exchange(m_batchRemoved, {});
  const QList<PictureId> added = std::exchange(m_batchAdded, {});
  const QList<PictureId> changed = std::exchange(m_batchChanged, {});
  const bool reordered = std::exchange(m_batchReordered, false);
  // A listener may change the list again: what it does is told on its own, after these.
  QPointer<CQuirvelDoc> self(this);
  if (!removed.isEmpty()) emit picturesRemoved(removed);
  if (self && !added.isEmpty()) emit picturesAdded(added);
  if (self && reordered) emit picturesReordered();
  for (PictureId id : changed)
    if (self && PictureById(id)) emit pictureChanged(id);
}

PictureChangeBatch::PictureChangeBatch(CQuirvelDoc &album) : m_album(&album) { album.BeginBatch(); }

PictureChangeBatch::~PictureChangeBatch() {
  if (!m_album) return;
  try {
    m_album->EndBatch();
  } catch (const std::bad_alloc &) {
    // A listener could not take the news: the album itself is whole, and the program goes on.
  }
}

// --- the path index ---

void CQuirvelDoc::DropPathIndex() {
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) p->m_indexedPath.clear();
  m_pathIndex.clear();
  m_pathIndexValid = false;
}

void CQuirvelDoc::EnsurePathIndex() {
  if (m_pathIndexValid) return;
  m_pathIndex.clear();
  m_pathIndexValid = true;
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) IndexPicture(p);
}

void CQuirvelDoc::IndexPicture(MyPicture *p) {
  if (!m_pathIndexValid) return;
  const QString key = p->getResolvedPath();
  if (key.isEmpty()) return;
  p->m_indexedPath = key;
  m_pathIndex.insert(key, p);
}

void CQuirvelDoc::UnindexPicture(MyPicture *p) {
  if (p->m_indexedPath.isEmpty()) return;
  if (m_pathIndex.remove(p->m_indexedPath, p) == 0) {
    // The key went stale behind the index's back: find the entry by value.
    for (auto it = m_pathIndex.begin(); it != m_pathIndex.end();) it = it.value() == p ? m_pathIndex.erase(it) : ++it;
  }
  p->m_indexedPath.clear();
}

void CQuirvelDoc::PicturePathChanging(MyPicture *p) { UnindexPicture(p); }

void CQuirvelDoc::PicturePathChanged(MyPicture *p) {
  if (!isLinked(*this, p)) return;
  IndexPicture(p);
  TellChanged(p->m_id);
}

void CQuirvelDoc::ForgetPicture(MyPicture *p) {
  UnindexPicture(p);
  if (isLinked(*this, p)) UnlinkPicture(p);
  if (m_pTail == p) m_pTail = nullptr;
  if (auto it = m_idIndex.find(p->m_id); it != m_idIndex.end() && it->second == p) {
    m_idIndex.erase(it);
    ++m_nIdIndexGeneration;
  }
}

// Any entry leaving the album empties the member caches of the dynamic keywords: they never hold
// a departed entry, and are computed again on their next use.
void CQuirvelDoc::ForgetDynamicMembers() {
  for (FieldDef &k : listKeywords)
    if (!k.members.isEmpty()) k.ResetMembers();
}

// --- linking ---

// An entry still linked in another album leaves that list first: one entry in two lists would be
// freed twice.
void CQuirvelDoc::TakeFromOtherAlbum(MyPicture *picture) {
  if (picture->pAlbum && picture->pAlbum != this) picture->pAlbum->UnlinkPicture(picture);
}

void CQuirvelDoc::AppendPicture(MyPicture *picture) {
  // The whole list changes: the entries still being read join it first.
  FinishReadingRest();
  if (!picture) return;
  TakeFromOtherAlbum(picture);
  const bool moved = isLinked(*this, picture);
  if (moved) DetachPicture(picture);
  picture->pNext = picture->pPrev = nullptr;
  MyPicture *last = GetLastPicture();
  if (last) {
    last->pNext = picture;
    picture->pPrev = last;
  } else {
    pFirstPicture = picture;
  }
  m_pTail = picture;
  picture->pAlbum = this;
  ++nbPicture;
  IndexPicture(picture);
  SetModifiedFlag(true);
  JoinIdIndex(picture, moved);
  for (QuirvelXtension *plugin : theApp.m_plugins)
    if (plugin && (plugin->m_nFlags & QuirvelXtension::kPostLoad)) plugin->PostLoadFile(this, picture, picture->sFileName);
}

void CQuirvelDoc::DetachPicture(MyPicture *picture) {
  ++m_nListGeneration;
  if (picture->pPrev)
    picture->pPrev->pNext = picture->pNext;
  else
    pFirstPicture = picture->pNext;
  if (picture->pNext) picture->pNext->pPrev = picture->pPrev;
  if (m_pTail == picture) m_pTail = picture->pPrev;
  picture->pNext = picture->pPrev = nullptr;
  --nbPicture;
  UnindexPicture(picture);
  m_idIndex.erase(picture->m_id);
  ++m_nIdIndexGeneration;
  ForgetDynamicMembers();
  SetModifiedFlag(true);
}

MyPicture *CQuirvelDoc::UnlinkPicture(MyPicture *picture) {
  // The whole list changes: the entries still being read join it first.
  FinishReadingRest();
  if (!isLinked(*this, picture)) return picture;
  DetachPicture(picture);
  TellRemoved(picture->m_id);
  return picture;
}

void CQuirvelDoc::InsertPicture(MyPicture *picture, MyPicture *reference, bool after) {
  // The whole list changes: the entries still being read join it first.
  FinishReadingRest();
  if (picture && reference && picture != reference && isLinked(*this, reference)) {
    ++m_nListGeneration;
    TakeFromOtherAlbum(picture);
    const bool moved = isLinked(*this, picture);
    if (moved) DetachPicture(picture);
    if (after) {
      picture->pPrev = reference;
      picture->pNext = reference->pNext;
      if (reference->pNext) reference->pNext->pPrev = picture;
      reference->pNext = picture;
    } else {
      picture->pNext = reference;
      picture->pPrev = reference->pPrev;
      if (reference->pPrev)
        reference->pPrev->pNext = picture;
      else
        pFirstPicture = picture;
      reference->pPrev = picture;
    }
    picture->pAlbum = this;
    IndexPicture(picture);
    SetModifiedFlag(true);
    RecountPictures();
    JoinIdIndex(picture, moved);
    return;
  }
  SetModifiedFlag(true);
  RecountPictures();
}

MyPicture *CQuirvelDoc::NewPictureFile(const QString &path, bool force, int kind, bool fileInfo) {
  const bool ctrl = hasAppRunning() && (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
  if (kind == 0) kind = GetPictureTypeFromExtension(path, true);
  if (kind == PictureKind::List) return nullptr;
  if (kind == PictureKind::Unknown && !ctrl) return nullptr;
  if (kind < 0 || kind > 255) return nullptr;
  if (!force && (kind > PictureKind::Highest || !(theApp.settings().nFileTypes & (1u << kind)))) return nullptr;
  const MyPicture::NoThumbnail what{fileInfo};
  MyPicture *picture = kind == PictureKind::Album ? new AlbumLinkPicture(this, path, PictureKind::Album, what)
                                                 : new MyPicture(this, path, std::uint32_t(kind), what);
  picture->lStatus |= PictureStatus::Added;
  // With Ctrl held a file of no known kind is taken as a page.
  if (kind == PictureKind::Unknown && ctrl) picture->SetKind(PictureKind::Html);
  return picture;
}

MyPicture *CQuirvelDoc::AddPictureFile(const QString &path, bool force, int kind, bool placeholder) {
  if (MyPicture *existing = FindPictureByPath(path)) return existing;
  MyPicture *picture = NewPictureFile(path, force, kind);
  if (!picture) return nullptr;
  SetStatusMessageText(theApp.LoadString(ids::IDS_ALBUM_LOADING_FILE) + path);
  // Built once the entry is whole: an album link reads the linked album's summary.
  picture->makeThumbnail(this, true, false, placeholder);
  SetStatusMessageText(theApp.LoadString(ids::IDS_ALBUM_PRESS_ESC));
  AppendPicture(picture);
  return picture;
}

MyPicture *CQuirvelDoc::AddDIBPicture(HDIB dib) {
  auto *picture = new MyPicture(this, QString(), PictureKind::Untyped);
  picture->lStatus |= PictureStatus::Added;
  picture->hDIB = dib;
  picture->makeThumbnail(this, false, false, false);
  if (!picture->hasThumbnail()) {
    delete picture;  // frees the bitmap with it
    return nullptr;
  }
  AppendPicture(picture);
  return picture;
}

int CQuirvelDoc::RemoveMissingPictures(const std::function<bool()> &step) {
  // The whole list changes: the entries still being read join it first.
  FinishReadingRest();
  PictureChangeBatch batch(*this);
  const int total = nbPicture;
  BeginStatusProgress(total / 100);
  // Walked by id: the step lets the event loop run, and an entry deleted meanwhile (a script, a
  // plug-in) is passed over instead of reached.
  QList<PictureId> order;
  order.reserve(total);
  for (const MyPicture *p = pFirstPicture; p; p = p->pNext) order << p->m_id;
  const QPointer<CQuirvelDoc> self(this);
  // Counted by the entries looked at, removed or not, so that the bar moves once per 100 of them.
  for (int looked = 0; looked < total && looked < order.size(); ++looked) {
    // The caller's step lets Esc through between two entries; what was removed stays removed.
    if ((step && !step()) || theApp.busy().bAbort || !self) break;
    if (looked % 100 == 0) StepStatusProgress(1);
    MyPicture *p = PictureById(order[looked]);
    if (p && !QFileInfo::exists(p->getResolvedPath())) {
      UnlinkPicture(p);
      delete p;
    }
  }
  EndStatusProgress();
  return 0;
}

// --- lookups ---

MyPicture *CQuirvelDoc::PictureAtPoint(CView *view, QPoint point, const QRect &client, bool wrap, bool *pastEnd) {
  if (pastEnd) *pastEnd = false;
  auto *access = dynamic_cast<AlbumViewAccess *>(view);
  // Sizes come from the album file: computed wide so that damaged ones cannot overflow.
  const std::int64_t cell = std::int64_t(nSlideSize) + nMarginSize;
  if (!access || cell <= 0 || point.x() < 0 || point.y() < 0) return nullptr;
  const std::int64_t columns = (std::int64_t(client.x()) + client.width()) / cell;
  std::int64_t column = point.x() / cell;
  std::int64_t row = point.y() / cell;
  if (column >= columns) {
    if (!wrap || columns <= 0) return nullptr;
    column = 0;
    ++row;
  }
  const std::int64_t index = columns * row + column;
  if (index > INT32_MAX) return nullptr;
  MyPicture *picture = access->GetVisiblePicture(int(index));
  if (!picture && pastEnd && index >= access->GetVisiblePictureCount()) *pastEnd = true;
  return picture;
}

MyPicture *CQuirvelDoc::GetPictureByIndex(int index) const {
  if (index < 0) return nullptr;
  MyPicture *p = pFirstPicture;
  for (int i = 0; p && i < index; ++i) p = p->pNext;
  return p;
}

int CQuirvelDoc::GetPictureIndex(const MyPicture *picture) const {
  int i = 0;
  for (const MyPicture *p = pFirstPicture; p; p = p->pNext, ++i)
    if (p == picture) return i;
  return -1;
}

MyPicture *CQuirvelDoc::FindPictureByPath(const QString &path) {
  if (path.isEmpty()) return nullptr;
  EnsurePathIndex();
  const QList<MyPicture *> found = m_pathIndex.values(path);
  if (found.size() == 1) return found.front();
  // Several entries share the path: the first of the list is the answer.
  MyPicture *first = nullptr;
  int firstIndex = INT32_MAX;
  for (MyPicture *p : found) {
    const int i = GetPictureIndex(p);
    if (i >= 0 && i < firstIndex) {
      first = p;
      firstIndex = i;
    }
  }
  return first;
}

MyPicture *CQuirvelDoc::FindPictureByFileName(const QString &name) const {
  for (MyPicture *p = pFirstPicture; p; p = p->pNext)
    if (QStringView(p->sFileName).mid(p->nNameOffset) == name) return p;
  return nullptr;
}

int CQuirvelDoc::GetVisiblePictureCount() const {
  int n = 0;
  for (const MyPicture *p = pFirstPicture; p; p = p->pNext)
    if (!(p->lStatus & PictureStatus::Hidden)) ++n;
  return n;
}

MyPicture *CQuirvelDoc::GetFirstSelectedPicture() const {
  for (MyPicture *p = pFirstPicture; p; p = p->pNext)
    if (p->IsSelected()) return p;
  return nullptr;
}

MyPicture *CQuirvelDoc::GetNextSelectedPicture(const MyPicture *picture) const {
  if (!picture) return nullptr;
  for (MyPicture *p = picture->pNext; p; p = p->pNext)
    if (p->IsSelected()) return p;
  return nullptr;
}

void CQuirvelDoc::ClearSelection() {
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) p->nViewFlags &= ~1u;
}

void CQuirvelDoc::SetPictureFlags(std::uint32_t mask, bool set) {
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) {
    if (set)
      p->lStatus |= mask;
    else
      p->lStatus &= ~mask;
  }
}

// --- paths ---

QString CQuirvelDoc::ResolvePicturePath(const MyPicture *picture) const {
  const QString &stored = picture->sFileName;
  const QString albumPath = GetPathName();
  if (albumPath.isEmpty()) return stored;
  const bool relocatable = llAlbumFlags & AlbumFlag::Relocatable;
  const qsizetype albumSep = std::max(albumPath.lastIndexOf(QLatin1Char('/')), albumPath.lastIndexOf(QLatin1Char('\\')));
  const QString albumFolder = albumPath.left(albumSep + 1);
  // A relative path is relative to the album file, wherever the program was started from.
  QString beside;
  if (isRelativePath(stored)) {
    beside = albumFolder + QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!relocatable || QFileInfo::exists(beside)) return beside;
  } else {
    // A stored path written on Windows cannot be opened here as it stands: relocating it is its
    // only chance, so it is relocated even when the album is not marked relocatable.
    if (!relocatable && !isWindowsPath(stored)) return stored;
    // A stored path that exists is the picture itself: looking beside the album first could take
    // an unrelated file that only shares its name (and show, rename or delete the wrong one).
    if (!isWindowsPath(stored) && QFileInfo::exists(stored)) return stored;
  }
  const int nameOffset = FileNameOffset(stored);
  const QStringView folder = QStringView(stored).left(nameOffset);
  const QStringView fileName = QStringView(stored).mid(nameOffset);
  // Candidates: the album's folder joined with ever shorter tails of the stored folder, ending
  // with the bare file name beside the album. Both separators count; new paths use "/". The tails
  // are walked in place, and only those short enough to name a file are made into paths: a stored
  // path of tens of thousands of separators would otherwise cost minutes of copying.
  const auto tryTail = [&](qsizetype start) -> QString {
    const qsizetype length = albumFolder.size() + (folder.size() - start) + fileName.size();
    if (length > AlbumLimits::kMaxPathChars) return QString();
    QString candidate;
    candidate.reserve(length);
    candidate += albumFolder;
    for (const QChar c : folder.mid(start)) candidate += c == QLatin1Char('\\') ? QLatin1Char('/') : c;
    candidate += fileName;
    return QFileInfo::exists(candidate) ? candidate : QString();
  };
  qsizetype start = 0;
  while (start < folder.size()) {
    const bool twoSeparators = folder.size() - start >= 2 && isSeparator(folder[start]) && isSeparator(folder[start + 1]);
    const qsizetype from = twoSeparators ? start + 2 : start;
    qsizetype sep = -1;
    for (qsizetype i = from; i < folder.size(); ++i)
      if (isSeparator(folder[i])) {
        sep = i;
        break;
      }
    start = sep < 0 ? folder.size() : sep + 1;
    if (QString found = tryTail(start); !found.isEmpty()) return found;
  }
  return beside.isEmpty() ? stored : beside;
}

QString CQuirvelDoc::ResolveFilePath(const QString &path) const {
  MyPicture temporary;
  temporary.sFileName = path;
  temporary.nNameOffset = FileNameOffset(path);
  return ResolvePicturePath(&temporary);
}

// --- sorting ---

bool CQuirvelDoc::SortPictures(int command, bool ascending) {
  // The whole list changes: the entries still being read join it first.
  FinishReadingRest();
  if (RecountPictures() == 0) return false;
  std::vector<MyPicture *> pictures;
  pictures.reserve(std::size_t(nbPicture));
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) pictures.push_back(p);

  auto byText = [](auto key) {
    return [key](const MyPicture *a, const MyPicture *b) {
      return QStringView(key(a)).compare(QStringView(key(b)), Qt::CaseInsensitive) < 0;
    };
  };
  auto byNumber = [](auto key) { return [key](const MyPicture *a, const MyPicture *b) { return key(a) < key(b); }; };
  QHash<std::uint16_t, QString> keywordNames;
  for (const FieldDef &k : listKeywords)
    if (!keywordNames.contains(k.nKeyID)) keywordNames.insert(k.nKeyID, k.sName);

  // A stable sort: pictures with equal keys keep their order.
  switch (command) {
    case SortCommand::ByFileName:
      std::stable_sort(pictures.begin(), pictures.end(),
                       byText([](const MyPicture *p) { return QStringView(p->sFileName).mid(p->nNameOffset); }));
      break;
    case SortCommand::ByDate:
      std::stable_sort(pictures.begin(), pictures.end(), byNumber([](const MyPicture *p) { return p->lFileTime; }));
      break;
    case SortCommand::BySize:
      std::stable_sort(pictures.begin(), pictures.end(),
                       byNumber([](const MyPicture *p) { return std::int64_t(p->w) * std::int64_t(p->h); }));
      break;
    case SortCommand::ByDepth:
      std::stable_sort(pictures.begin(), pictures.end(), byNumber([](const MyPicture *p) { return p->bpp; }));
      break;
    case SortCommand::ByComment:
      std::stable_sort(pictures.begin(), pictures.end(), byText([](const MyPicture *p) { return QStringView(p->sComment); }));
      break;
    case SortCommand::ByFirstKeyword:
      std::stable_sort(pictures.begin(), pictures.end(), byText([&keywordNames](const MyPicture *p) {
                         return p->keywords.isEmpty() ? QString() : keywordNames.value(p->keywords.front());
                       }));
      break;
    case SortCommand::ByPathName:
      std::stable_sort(pictures.begin(), pictures.end(), byText([](const MyPicture *p) { return QStringView(p->sFileName); }));
      break;
    default:
      break;
  }
  if (!ascending) std::reverse(pictures.begin(), pictures.end());
  ++m_nListGeneration;
  MyPicture *previous = nullptr;
  for (MyPicture *p : pictures) {
    p->pPrev = previous;
    p->pNext = nullptr;
    if (previous)
      previous->pNext = p;
    else
      pFirstPicture = p;
    previous = p;
  }
  TellReordered();
  return true;
}

// --- transitions ---

bool CQuirvelDoc::ChooseTransition(MyPicture *previous, MyPicture *next, GUID *out) {
  TransitionCatalog *catalog = TheAlbumServices().transitions;
  if (!catalog || !catalog->IsAvailable() || !previous || !next || !out) return false;
  if (!previous->hasBitmapContent() || !next->hasBitmapContent()) return false;
  *out = next->transitionID;
  // Only the first eight bytes and the ninth decide whether a picture has a transition of its own.
  if (out->Data1 != 0 || out->Data2 != 0 || out->Data3 != 0 || out->Data4[0] != 0) return true;
  if (!catalog->EnsureEnumerated()) return false;
  const int n = catalog->EnabledCount();
  if (n <= 0) return false;
  int d = std::rand() % n;
  while (d == nLastRandomTransition && n >= 2) d = std::rand() % n;
  nLastRandomTransition = d;
  return catalog->EnabledTransition(d, out);
}
