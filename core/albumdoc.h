// One open album (CQuirvelDoc): its properties, display strings and options, its 64-bit flag word,
// the doubly linked list of its entries, its keyword, custom-field and column definitions and its
// export settings; its life cycle (new, open, save, close); the album file is albumfile.cpp, the
// picture list picturelist.cpp and the keywords keywords.cpp.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/archive.h"
#include "core/docview.h"
#include "core/fielddef.h"
#include "core/listviewcolumn.h"
#include "core/picture.h"
#include "core/picturehandle.h"
#include "platform/dibtypes.h"
#include "platform/logfont.h"

class AlbumFolderWatcher;
class AlbumThumbnailSaver;
class AlbumViewAccess;
class BusyScope;
class LongWorkPump;
class QFile;
class QIODevice;

// Album flag word bits (low word unless noted).
namespace AlbumFlag {
constexpr std::uint64_t DisplayModeMask = 0xFFFF;
constexpr std::uint64_t NoComments = 0x10000;
constexpr std::uint64_t ViewerSettingsHere = 0x20000;
constexpr std::uint64_t NoNavigationBar = 0x40000;
constexpr std::uint64_t DirectShowVideo = 0x80000;
constexpr std::uint64_t Relocatable = 0x100000;
constexpr std::uint64_t HideHidden = 0x200000;
constexpr std::uint64_t AutoFlip = 0x400000;
constexpr std::uint64_t CompressedThumbnails = 0x800000;
constexpr std::uint64_t DirectDraw = 0x1000000;
constexpr std::uint64_t SortedKeywords = 0x2000000;
constexpr std::uint64_t ViewerAutoStart = 0x4000000;
constexpr std::uint64_t ViewerAutoClose = 0x8000000;
constexpr std::uint64_t PlayOnce = 0x10000000;
constexpr std::uint64_t Protected = 0x20000000;
constexpr std::uint64_t WatchFolder = 0x40000000;
constexpr std::uint64_t SlideTransitions = 0x80000000;
constexpr std::uint64_t Default = 0x80100005;
}  // namespace AlbumFlag

// Sort commands.
namespace SortCommand {
constexpr int ByFileName = 32835, ByDate = 32836, BySize = 32839, ByDepth = 32840, ByComment = 32841,
              ByFirstKeyword = 32842, ByPathName = 32843;
}

// Named limits on what one album file may hold, kept by the reader and the writer alike. A
// definition or a choice costs far more memory than its few bytes in the file: these keep a
// damaged file from multiplying its size in memory.
namespace AlbumLimits {
constexpr std::uint32_t kMaxDefinitions = 65536;  // keywords, or custom fields, of one section
constexpr std::uint32_t kMaxChoices = 1u << 20;    // choices of all fields of one section
constexpr std::uint32_t kMaxChoicesOfAField = 0x7FFF;  // stored as a signed word
constexpr std::uint32_t kMaxColumns = 4096;
constexpr std::uint32_t kMaxPictures = 1u << 24;
// The longest stored picture path: the system's path limit (PATH_MAX). No file has a longer path,
// and resolving one beside the album tries every tail of its folder.
constexpr int kMaxPathChars = 4096;
// The most memory the entries of one album may take while it is read. An entry costs far more in
// memory than its shortest form in the file (a run of zero bytes is a valid entry), so a damaged
// or hostile file of a few gigabytes could otherwise ask for more than the machine has. Half the
// machine's memory, less where the process is held to less.
std::uint64_t MemoryBudget();
// Tests: another budget; 0 returns to the machine's.
void SetMemoryBudget(std::uint64_t bytes);
}  // namespace AlbumLimits

constexpr std::uint32_t kAlbumVersion = 289;  // 0x121
constexpr std::uint32_t kAlbumVersionHeaderless = 256;

class CQuirvelDoc : public CDocument {
  Q_OBJECT
 public:
  CQuirvelDoc();
  ~CQuirvelDoc() override;

  // --- life cycle ---
  void SetDefaults();
  bool OnNewDocument() override;
  bool OnOpenDocument(const QString &path) override;
  bool OnSaveDocument(const QString &path) override;
  void OnCloseDocument() override;
  void DeleteContents() override;
  bool SaveModified() override;
  void SetPathName(const QString &path, bool addToRecent = true) override;
  // The album window: the main frame's active view when it shows this album, else the first of
  // this album's views that is a thumbnail view or list window; null when there is none.
  CView *GetAlbumView() const;
  AlbumViewAccess *GetAlbumViewAccess() const;

  // --- the album file (albumfile.cpp) ---
  // Reads an album from the device (from its current position to `end`), fileName being the
  // file's name for the checks of a file without header. On a refusal (not an album, declined,
  // too new) the messages have been shown, the error is of kind Unsupported and nVersion tells
  // which. Any error leaves the album empty.
  ArchiveError Serialize(ArchiveReader &ar, const QString &fileName);
  // Writes the album in the current version. Thumbnails unchanged since they were read go back as
  // they were; new and changed ones are compressed on worker threads while the album is written.
  ArchiveError Serialize(ArchiveWriter &ar);
  // Opens and reads an album file without any message for a damaged file (the caller reports the
  // error); used by the open, the album-link summary and the tests.
  ArchiveError ReadAlbumFile(const QString &path);
  // Saves to the path through a temporary file renamed over it; the windows keep painting. Once
  // the new file is in place the entries read their stored thumbnails from it.
  ArchiveError WriteAlbumFile(const QString &path);
  // A large album opened with theApp.opening().bReadRestInBackground holds its first pictures
  // when the read returns; the others are read on a worker thread and join the list, told as one
  // addition, as soon as they are read. Whatever needs the whole album (a save, a change of the
  // list, a command of its window, a script) finishes the read first, waiting for it.
  bool ReadingRest() const { return m_rest != nullptr; }
  void FinishReadingRest();
  static void FinishAllReadingRest();

  // --- the picture list (picturelist.cpp) ---
  void AppendPicture(MyPicture *picture);
  // Adds a file as a new entry with its thumbnail, handed to the plug-ins; the entry already there
  // for the path, or null when the file is not taken (its kind, or not among the file types unless
  // forced). Many files at once: PictureFileAdder (picturefileadder.h).
  MyPicture *AddPictureFile(const QString &path, bool force, int kind = 0, bool placeholder = false);
  // The checks of AddPictureFile and its new entry, not yet in the list and without a thumbnail
  // (and, unless fileInfo, without the file's size and time); null when the file is not taken. The
  // caller looks for an entry already there first.
  MyPicture *NewPictureFile(const QString &path, bool force, int kind, bool fileInfo = true);
  MyPicture *AddDIBPicture(HDIB dib);
  MyPicture *UnlinkPicture(MyPicture *picture);
  void InsertPicture(MyPicture *picture, MyPicture *reference, bool after);
  // Removes the entries whose files are gone, stopping early at the abort flag or when the step
  // (called before each entry, where a long loop of the windows lets Esc and painting through)
  // answers false. Always 0.
  int RemoveMissingPictures(const std::function<bool()> &step = {});
  MyPicture *PictureAtPoint(CView *view, QPoint point, const QRect &client, bool wrap, bool *pastEnd);
  MyPicture *GetPictureByIndex(int index) const;
  int GetPictureIndex(const MyPicture *picture) const;
  MyPicture *FindPictureByPath(const QString &path);
  MyPicture *FindPictureByFileName(const QString &name) const;
  int GetVisiblePictureCount() const;
  MyPicture *GetFirstSelectedPicture() const;
  MyPicture *GetNextSelectedPicture(const MyPicture *picture) const;
  void ClearSelection();
  void SetPictureFlags(std::uint32_t mask, bool set);
  QString ResolvePicturePath(const MyPicture *picture) const;
  QString ResolveFilePath(const QString &path) const;
  bool SortPictures(int command, bool ascending);
  bool ChooseTransition(MyPicture *previous, MyPicture *next, GUID *out);
  int RecountPictures();
  MyPicture *GetLastPicture() const;
  // Frees every entry (DeleteContents and a failed read).
  void DeleteAllPictures();
  // Grows with every change of the list other than an entry appended at its end (unlinking,
  // inserting, sorting, clearing): a window that keeps its own index of the list builds it again
  // when the number moved, and only walks the new tail when it did not.
  std::uint64_t ListGeneration() const { return m_nListGeneration; }
  // The entries in list order and their ids, position for position. Made by one walk of the list
  // on the first question and then kept: built again only after a change that moved
  // ListGeneration, and extended by the entries appended since (they follow the last one it
  // holds). A window that shows all the entries takes their order from it without following the
  // links of the list, whose entries lie all over memory. Read at once; the next change of the
  // list may rebuild it.
  struct ListOrder {
    std::vector<MyPicture *> pictures;
    std::vector<PictureId> ids;
  };
  const ListOrder &Order() const;
  // The entry of this album with that id, or null when none of its entries has it (gone, never
  // here, or in another album). Constant time: an index by id is kept in step with the list.
  MyPicture *PictureById(PictureId id) const;
  // Grows whenever an id leaves the index or comes to stand for another entry: an entry that
  // PictureById gave is still the answer for its id while this number stands still, so a holder
  // that asks often may keep it instead of asking again.
  std::uint64_t IdIndexGeneration() const { return m_nIdIndexGeneration; }
  // Takes the entries out of the list, tells picturesRemoved once for all of them, then frees them.
  // Entries not in this album are left alone.
  void DeletePictures(const QList<MyPicture *> &pictures);
  // Tells pictureChanged for an entry of this album whose information changed.
  void NotifyPictureChanged(const MyPicture *picture);

  // --- thumbnails (albumthumbnails.cpp) ---
  // Replaces every thumbnail that has few enough colours by its palette form and tells in the
  // status bar how many changed and how many bytes that saved; returns the number changed.
  int OptimizeThumbnails();
  // The same for one entry; true when its thumbnail changed.
  bool OptimizeThumbnail(MyPicture *picture);

  // --- keywords and custom fields (keywords.cpp) ---
  QString GetKeywordName(int id) const;
  QString GetCustomFieldName(int id) const;
  FieldDef *FindKeyword(int id);
  FieldDef *FindCustomField(int id);
  FieldDef *FindKeywordByName(const QString &name);
  FieldDef *FindCustomFieldByName(const QString &name);
  // A new definition with the name, id = the largest id of its list (or 0) + 1; returns it, or
  // null when that id would pass what the album file holds (0x7FFF for keywords, 0xFFFE for
  // custom fields): an id the file cannot keep would come back as another keyword's.
  FieldDef *AppendKeyword(const QString &name);
  FieldDef *AppendCustomField(const QString &name, int type);
  // Removes the definition and every picture's use of it; false when there is none. Keywords
  // whose parent it was lose their parent.
  bool DeleteKeyword(int id);
  bool DeleteCustomField(int id);
  // The parent keyword of a keyword (the first keyword with its parent id), or null.
  FieldDef *GetKeywordParent(const FieldDef &keyword);
  // The chain of parents from the nearest up; stops before a keyword it has already met, so a
  // cycle of parents ends the walk instead of running forever.
  QList<FieldDef *> GetKeywordAncestors(const FieldDef &keyword);
  void ResetDynamicKeywords();
  // The fields of the DefaultCFTemplate setting, appended with ids 1, 2, ...
  void ApplyCustomFieldTemplate(const QString &templateText);

  // --- notifications from the entries ---
  void PicturePathChanging(MyPicture *picture);
  void PicturePathChanged(MyPicture *picture);
  CQuirvelDoc *AsAlbum() override { return this; }
  // Makes the keyword tab with that keyword id active in the album's window.
  void SetNActiveTab(int keywordId) override;
  // An entry is being destroyed: forget every reference to it.
  void ForgetPicture(MyPicture *picture);
  void ForgetDynamicMembers();

 signals:
  // The list changed. Outside a PictureChangeBatch each change is told as it happens; inside one,
  // once when the outermost batch ends, folded (an entry that came and went within the batch is
  // not told; one taken out and put back is a reorder).
  void picturesAdded(const QList<PictureId> &ids);
  // After they left the list, before they are deleted (inside a batch: when it ends); PictureById
  // no longer finds them.
  void picturesRemoved(const QList<PictureId> &ids);
  void pictureChanged(PictureId id);
  // The order of the entries changed (sorting, moving), not which entries there are.
  void picturesReordered();

 public:
  // --- members, in their order ---
  std::int32_t nVersion = kAlbumVersion;
  QString sAlbumTitle;
  QString sAlbumComment;
  std::int32_t dateCreated = 0;
  std::int32_t dateLastSaved = 0;
  std::int32_t nbPicture = 0;
  MyPicture *pFirstPicture = nullptr;
  LOGFONT fontThumbnail;
  LOGFONT fontComment;
  LOGFONT fontTabs;
  std::uint64_t llAlbumFlags = AlbumFlag::Default;
  FieldDefList listKeywords;
  FieldDefList listCustomFields;
  std::int32_t bSortAscending = 1;
  QString sLastDestFolder;
  COLORREF clrBackground = 0;
  COLORREF clrCommentBack = 0xFFFFFF;
  COLORREF clrCommentText = 0;
  COLORREF clrFullCommentBack = 0xC0C0C0;
  COLORREF clrFullCommentText = 0;
  PlayCommandPlayer *pPlayCommand = nullptr;
  QString sICMInfo;
  double dGamma = 0;
  std::int64_t nPackageOffset = 0;  // where the album starts in a package file
  QString sNoRecentTag;
  QList<ListViewColumn> listColumns;
  std::int32_t nLastRandomTransition = -1;
  QString sHtmlOutputFolder;
  std::int32_t nHtmlSubFolderLevel = 0;
  std::int32_t nHtmlColumns = 4;
  std::int32_t nHtmlRows = 3;
  std::int32_t nHtmlSpacing = 3;
  std::int32_t nHtmlSaveAs = 17;
  std::int32_t nHtmlAffixMode = 0;
  QString sHtmlThumbAffix;
  COLORREF clrHtmlBack = 0xFFFFFF;
  COLORREF clrHtmlText = 0;
  QString sHtmlDSTitle;
  QString sHtmlDSSubTitle;
  QString sHtmlDSFileName;
  QString sHtmlDSInfo;
  QString sHtmlDSTip;
  QString sHtmlDSFooter;
  std::int32_t nHtmlDisplayFlags = -1;
  QString sConvertText;
  AlbumFolderWatcher *pFolderWatcher = nullptr;
  std::int32_t nMarginSize = 4;
  std::int32_t bRandomMode = 0;
  std::int32_t bDisplayComment = 0;
  QString sDSThumbnail;
  QString sDSFullScreen;
  std::int32_t bSilent = 0;
  std::int32_t nDelaySlideshow = 50;
  QString sPlayCmd;
  QString sDSToolTip;
  QString sDSFullComment;
  std::int32_t lCommentFlags = 0;
  std::int32_t nSlideSize = 96;
  std::int32_t nThumbSize = 80;
  QString sDSPictureInfo;
  std::int32_t nCropMode = 0;
  std::int32_t nStretchMode = 4;
  QString sAlbumCopyright;
  QString sDateFormat;
  QString sTimeFormat;
  QString sLastFolder;

  std::uint32_t FlagsLow() const { return std::uint32_t(llAlbumFlags); }
  std::uint32_t FlagsHigh() const { return std::uint32_t(llAlbumFlags >> 32); }
  void SetFlagsLow(std::uint32_t low) { llAlbumFlags = (llAlbumFlags & 0xFFFFFFFF00000000ull) | low; }
  void SetFlagsHigh(std::uint32_t high) { llAlbumFlags = (llAlbumFlags & 0xFFFFFFFFull) | (std::uint64_t(high) << 32); }

 protected:
  void ViewsUpdated(std::intptr_t hint, void *hintObject) override;

 private:
  friend class PictureChangeBatch;
  ArchiveError ReadBody(ArchiveReader &ar, std::uint32_t version, BusyScope &busy);
  // One entry of the list in the file; null (with the reader's error) when it cannot be read.
  // Safe on a worker thread for an entry not yet in the list.
  std::unique_ptr<MyPicture> ReadEntry(ArchiveReader &ar, std::uint32_t version, bool compressed, bool skipThumbnails);
  // What follows the list: the window's columns and the export settings.
  ArchiveError ReadTrailer(ArchiveReader &ar, std::uint32_t version);
  // Links an entry read in file order after *last (the last entry so far) and tells it as added.
  void LinkReadEntry(MyPicture *entry, MyPicture **last);
  void StartReadingRest(std::unique_ptr<QFile> file, std::unique_ptr<ArchiveReader> reader, const QString &path);
  struct RestRead;
  struct RestStart;
  std::unique_ptr<RestRead> m_rest;
  std::unique_ptr<RestStart> m_restStart;  // set by ReadBody when the rest goes to a worker
  // Writes the album; `keep` receives the thumbnails' saver, which knows where each thumbnail
  // went in the file written.
  ArchiveError WriteBody(ArchiveWriter &ar, LongWorkPump *pump, std::unique_ptr<AlbumThumbnailSaver> *keep);
  void ReportOpenError(const QString &path, const ArchiveError &error) const;
  void EnsurePathIndex();
  void IndexPicture(MyPicture *picture);
  void UnindexPicture(MyPicture *picture);
  void DropPathIndex();
  void TakeFromOtherAlbum(MyPicture *picture);
  // Takes a linked entry out of the list and the indexes without telling anyone.
  void DetachPicture(MyPicture *picture);
  // Joins an entry just linked to the id index and tells it (or its move) to the listeners.
  void JoinIdIndex(MyPicture *picture, bool moved);
  void TellAdded(PictureId id);
  void TellRemoved(PictureId id);
  void TellReordered();
  void TellChanged(PictureId id);
  void BeginBatch();
  void EndBatch();

  // Resolved path -> entries with that path, built on the first lookup and kept in step with the
  // list from then on, so that adding many files never walks the list once per file.
  QMultiHash<QString, MyPicture *> m_pathIndex;
  bool m_pathIndexValid = false;
  // The last entry as last seen, checked before use, so that appending does not walk the list.
  mutable MyPicture *m_pTail = nullptr;
  std::uint64_t m_nListGeneration = 0;
  // The list in order (Order()): valid while m_nOrderGeneration is the list's generation.
  mutable ListOrder m_order;
  mutable bool m_bOrderValid = false;
  mutable std::uint64_t m_nOrderGeneration = 0;
  // Id -> linked entry, for every entry of the list. The index and the sets below are standard
  // containers because, when memory runs out, their insertion throws std::bad_alloc and leaves
  // them as they were; a QHash or QSet of Qt 6.4 ends the program there (its insertion is
  // noexcept), which reading a large album must never do.
  std::unordered_map<PictureId, MyPicture *> m_idIndex;
  std::uint64_t m_nIdIndexGeneration = 0;
  // Set once the album closed: handles let go of it even before it is destroyed.
  bool m_bClosed = false;
  // Changes held back by open batches, told when the outermost ends.
  int m_nBatchDepth = 0;
  QList<PictureId> m_batchAdded;
  QList<PictureId> m_batchRemoved;
  std::unordered_set<PictureId> m_batchAddedSet;
  std::unordered_set<PictureId> m_batchRemovedSet;
  QList<PictureId> m_batchChanged;
  std::unordered_set<PictureId> m_batchChangedSet;
  bool m_batchReordered = false;

 public:
  bool IsClosed() const { return m_bClosed; }
};

// Holds back the album's list notifications while it lives, and tells them folded, once each kind,
// when the outermost batch of the album ends: adding thousands of files tells one picturesAdded.
// Batches nest; one outliving its album does nothing.
class PictureChangeBatch {
 public:
  explicit PictureChangeBatch(CQuirvelDoc &album);
  ~PictureChangeBatch();
  PictureChangeBatch(const PictureChangeBatch &) = delete;
  PictureChangeBatch &operator=(const PictureChangeBatch &) = delete;

 private:
  QPointer<CQuirvelDoc> m_album;
};

// The display gamma carried by an ICM text of the form "G:<number>"; 0 when there is none.
double GammaFromICMInfo(const QString &text);
// The archive form of a font inside album files.
void SerializeLogFont(ArchiveWriter &ar, const LOGFONT &font);
void SerializeLogFont(ArchiveReader &ar, LOGFONT &font);
// The keyword and custom-field sections of the album file (also inside album-link entries).
void StoreKeywordSection(ArchiveWriter &ar, const FieldDefList &keywords);
void LoadKeywordSection(ArchiveReader &ar, std::uint32_t version, FieldDefList &keywords);
void StoreCustomFieldSection(ArchiveWriter &ar, const FieldDefList &fields);
void LoadCustomFieldSection(ArchiveReader &ar, std::uint32_t version, FieldDefList &fields);
// Sets the text to the value, or empties it for null.
void AssignStringOrEmpty(QString &target, const char16_t *value);
// The text of a custom-field template by its id (user templates from 1000 on).
void LoadCustomFieldTemplate(int templateId, QString &out);
