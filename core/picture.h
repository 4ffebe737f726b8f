// One album entry (MyPicture): a file on disk (picture, sound, video, page, script or another
// album) with everything the album keeps about it, its kind codes and status bits, the
// classification of files by extension and by content, and the album-link entry
// (AlbumLinkPicture) that also carries a summary of the album it points to.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/fielddef.h"
#include "core/guid.h"
#include "core/picturehandle.h"
#include "core/storedthumbnail.h"
#include "imaging/pictureformats.h"
#include "imaging/pictureframe.h"
#include "platform/dibtypes.h"
#include "platform/globalmem.h"

class ArchiveReader;
class ArchiveWriter;
class CQuirvelDoc;
class PlayCommandPlayer;
class QObject;
class QPainter;
class QRect;
class QWidget;
struct StampInfo;
using HDIB = HGLOBAL;

// Kind codes (the low byte of the status word) are PictureKind, with the picture formats.

// Status bits above the kind byte.
namespace PictureStatus {
constexpr std::uint32_t KindMask = 0xFF;
constexpr std::uint32_t Added = 0x100;
constexpr std::uint32_t Hidden = 0x200;
constexpr std::uint32_t MultiFrame = 0x400;
constexpr std::uint32_t Metafile = 0x800;
constexpr std::uint32_t VideoStock = 0x1000;
constexpr std::uint32_t FindMatch = 0x10000;
constexpr std::uint32_t Ticked = 0x20000;
constexpr std::uint32_t BitsFromThumbnail = 0x40000;
constexpr std::uint32_t DynamicMember = 0x80000;
constexpr std::uint32_t PlayTransition = 0x100000;
constexpr std::uint32_t TransitionBackwards = 0x200000;
}  // namespace PictureStatus

// Extra data found in a picture's file (an embedded sound, a colour profile).
struct PicDataBlock {
  enum : int { Sound = 1, IccProfile = 2 };
  PicDataBlock(int type, void *data) : nType(type), pData(data) {}
  ~PicDataBlock();
  PicDataBlock(const PicDataBlock &) = delete;
  PicDataBlock &operator=(const PicDataBlock &) = delete;
  // Writes the block's bytes to a new or truncated file; false on any file error.
  bool saveToFile(const QString &path) const;
  int nType;
  int nSize = 0;
  void *pData;  // owned, allocated with malloc
  PicDataBlock *pNext = nullptr;
};

// The running form of a play command, owned by the album or a picture. The slideshow layer
// derives its player from this, so that the core can stop and free one without knowing it.
class PlayCommandPlayer {
 public:
  virtual ~PlayCommandPlayer() = default;
  virtual int StopAll() = 0;
};

class AlbumLinkPicture;
class MyPicture;

// How an entry's thumbnail reaches the archive: written on the spot, or by an album's save, whose
// workers compress ahead of the writer.
class ThumbnailSink {
 public:
  virtual ~ThumbnailSink() = default;
  virtual void writeThumbnail(ArchiveWriter &ar, const MyPicture &picture) = 0;
};

// A new picture id: never 0, never given twice in a process.
PictureId NewPictureId();

class MyPicture {
 public:
  MyPicture();
  // An entry of the album; with a path, the file's size and time are read and the thumbnail is
  // built (a placeholder entry gets a placeholder thumbnail).
  MyPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status, bool placeholder = false);
  // The same entry without its thumbnail, for a caller that builds it once the entry is whole (an
  // album link reads its summary only then) or builds many at once on worker threads; without
  // fileInfo the file's size and time are not read either (a worker reads them with the file).
  struct NoThumbnail {
    bool fileInfo = true;
  };
  MyPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status, NoThumbnail);
  virtual ~MyPicture();
  MyPicture(const MyPicture &) = delete;
  MyPicture &operator=(const MyPicture &) = delete;

  // The album-link form of this entry, or null: the only way to reach a link's summary, so that a
  // plain entry whose status says "album" is never taken for a link.
  virtual AlbumLinkPicture *AsAlbumLink() { return nullptr; }
  const AlbumLinkPicture *AsAlbumLink() const { return const_cast<MyPicture *>(this)->AsAlbumLink(); }

  // Stable while the record lives; what holders outside the album keep (see picturehandle.h).
  PictureId Id() const { return m_id; }

  int Kind() const { return int(lStatus & PictureStatus::KindMask); }
  void SetKind(int kind) { lStatus = (lStatus & ~PictureStatus::KindMask) | (std::uint32_t(kind) & 0xFF); }
  // Writes the whole status word from outside (display strings, picture XML, old album files). While
  // bits are loaded the metafile bit says what they are, and so how they are drawn and freed: a
  // written word never changes it then (a packed bitmap freed as a metafile, or the reverse, would
  // corrupt memory).
  void setStatusKeepingBitsKind(std::uint32_t status);

  void setFilePath(const QString &path);
  const QString &getFilePath() const { return sFileName; }
  QString getShortFileName() const { return sFileName.mid(nNameOffset); }
  QString getResolvedPath();
  // The file name alone (n = 0) or with up to n parent folders.
  QString getFileName(int n = 0) const;
  QString getCommentFirstLine() const;
  bool hasBitmapContent() const;
  bool isEditableFormat() const;
  // Reads the file's size and last-write time (both 0 when it is not found).
  void readFileInfo();

  // Keywords and custom-field values.
  const std::uint16_t *findKeyword(std::uint16_t id) const;
  int addKeyword(std::uint16_t id);
  bool removeKeyword(std::uint16_t id);
  CustomFieldValue *findCustomField(std::uint16_t id);
  int setCustomFieldText(std::uint16_t id, const QString &text);
  int setCustomFieldTime(std::uint16_t id, std::int32_t value, bool timeOfDay);
  bool removeCustomField(std::uint16_t id);

  // --- pixels, thumbnail and rendering (pictureload.cpp, thumbnail.cpp, render.cpp) ---
  // Loads the bits when they are not loaded: the file read by kind, turned by the rotation, handed
  // to the plug-ins' picture processing when asked, and converted from an embedded colour profile
  // to the display's. True when the record has bits afterwards.
  bool loadBits(bool allFrames, bool useResolvedPath, bool runPlugins);
  // Releases the bits, the palette, the auxiliary bitmap and every data block; with the flags also
  // the thumbnail and the frames.
  void freeBits(bool thumbnailToo = false, bool framesToo = false);
  // Loads the picture and builds its thumbnail at the album's thumbnail size.
  bool makeThumbnail(CQuirvelDoc *album, bool freeBitsAfter, bool useResolvedPath, bool placeholder);
  // A scaled copy of the bits into the thumbnail slot (fit modes in ThumbnailFit). width -1: the
  // album's thumbnail size for both sides. brush CLR_NONE: none.
  bool buildThumbnail(int width, int height, bool freeBitsAfter, int fitMode, COLORREF brush, bool useCrop,
                      int marginX, int marginY);
  // The comparison copy of Find similar (picturesimilar.cpp): the thumbnail scaled into a
  // width x height box keeping its proportions, turned grey. False (and no copy) without a
  // thumbnail. isSimilarTo compares two copies; freeComparisonCopy drops this one.
  bool makeComparisonThumbnail(int width, int height);
  bool isSimilarTo(const MyPicture &other, int threshold, int maxDifferent) const;
  void freeComparisonCopy();
  // Draws the thumbnail (or the comparison copy) into a view cell; a red cross without one.
  void drawThumbnail(QPainter &painter, const QRect &cell, int width, bool comparison);
  // A resized, rotated or cropped copy of the picture, owned by the caller; null on failure.
  HDIB renderToDIB(int width, int height, QObject *statusWindow, int fitMode, COLORREF brush, int rotation,
                   bool useCrop, int marginX = 0, int marginY = 0);
  bool renderToFile(const QString &path, int saveType, int width, int height, QObject *statusWindow,
                    StampInfo *stamp, int fitMode, COLORREF brush, int rotation, bool useCrop);
  bool saveThumbnail(const QString &path, int saveType);

  // --- the thumbnail (picturethumbnail.cpp) ---
  // Every reader of the thumbnail's pixels goes through thumbnail(); every writer through
  // setThumbnail(). A thumbnail read from an album file stays in its stored form until its pixels
  // are asked for; they are then made and kept in the shared, bounded thumbnail cache.
  //
  // The pixels, made from the stored form when they are not in memory; null without a thumbnail.
  // A stored thumbnail found damaged is left out then (as the album reader leaves it out) and
  // reported once. The block stays valid while the reference lives and is never written to.
  ThumbnailRef thumbnail() const;
  // Whether there is a thumbnail, without making its pixels: a stored one's header is checked.
  bool hasThumbnail() const;
  // The thumbnail's header without making its pixels; false without a thumbnail.
  bool thumbnailHeader(BITMAPINFOHEADER *header) const;
  // Replaces the thumbnail by a block the record takes over (null: none). The thumbnail is then
  // new or changed: it is compressed again when the album is saved.
  void setThumbnail(HDIB block);
  void freeThumbnail() { setThumbnail(nullptr); }
  // Hands the pixels to the caller as a block of its own; the record is left without thumbnail.
  HDIB takeThumbnail();
  // The album reader's: the thumbnail lies in the file in this form (not changed since).
  void setStoredThumbnail(StoredThumbnail stored);
  // The thumbnail as the album writer sees it: the pixels the record holds (new or changed), else
  // its stored form, and a number that moves with every change of the thumbnail.
  std::shared_ptr<ThumbnailBlock> heldThumbnailPixels() const { return m_thumbPixels; }
  const StoredThumbnail &storedThumbnail() const { return m_thumbStored; }
  std::uint32_t thumbnailGeneration() const { return m_thumbGeneration; }
  // After a save: the thumbnail now lies in the new file in this form (none when `stored` is
  // empty), unless it changed since the save looked at it (generation). Pixels the record held go
  // to the cache, from which they can be made again.
  void thumbnailSaved(const StoredThumbnail &stored, std::uint32_t generation);
  // Whether the stored form's pixels are to be made (none in memory); fills the cache's job.
  bool thumbnailToMake(std::uint64_t *key, StoredThumbnail *stored) const;

  // --- frames (pictureframes.cpp): frame 0 is the main bits, n >= 1 frame n ---
  int addFrame(const PictureFrame &frame);
  int startAnimation();
  int nextFrame();
  int previousFrame();
  PictureFrame *getFrame(int index);
  HDIB getCurrentFrameBits(PictureFrame **frame = nullptr);
  POINT getCurrentFrameOffset() const;
  void computeCanvasSize();
  // Frees every frame's bitmap (never the main bits, which the first frame may share) and the list.
  void freeFrames();

  // --- clipboard (pictureclipboard.cpp) ---
  bool copyToClipboard(int index);
  // The rectangle between columns left..right and rows bottom..top (rows from the bottom, both
  // ends included); a new block or null.
  HDIB extractRect(int left, int bottom, int right, int top);
  bool copyRectToClipboard(int left, int bottom, int right, int top);
  bool paste(int x, int y);
  bool pasteToThumbnail(bool rescale);

  // --- crop, rotation and drawing into the bits (pictureedit.cpp, picturedraw.cpp) ---
  void setCropRect(int left, int top, int right, int bottom);
  bool hasCropRect() const { return !rcCrop.isEmpty(); }
  void setRotation(int degrees);
  int drawText(const QString &text, RECT &rect, const QString &font, COLORREF textColour, COLORREF background,
               unsigned format);
  bool drawRectangle(const RECT &rect, int penWidth, COLORREF penColour, COLORREF fillColour, int shape,
                     int cornerWidth, int cornerHeight);
  bool drawLine(int x1, int y1, int x2, int y2, int width, int penStyle, COLORREF colour);
  // CLR_NONE (-1) outside the picture, for compressed bitmaps and below 8 bits per pixel.
  COLORREF getPixel(int x, int y);
  void setPixel(int x, int y, COLORREF colour);

  // --- data blocks (picturedata.cpp) ---
  void addPicData(PicDataBlock *block);
  PicDataBlock *getPicData(int index) const;
  PicDataBlock *findPicData(int type) const;
  int countPicData() const;
  void freePicData();

  // --- the file (picturefilename.cpp, wallpaper.cpp) ---
  bool renameFile(const QString &newName, bool keepExtension);
  int setAsWallpaper(bool useCrop, QWidget *owner);

  // The picture XML form (picturexml.cpp): a UTF-8 text, and reading one into this record.
  QByteArray xmlEncode(int flags);
  bool xmlDecode(const QByteArray &utf8, const QString &folder);

  // The archive form inside album files (version = the album's file version). The thumbnail goes
  // through the sink; the first form writes it on the spot, compressed or not.
  virtual void store(ArchiveWriter &ar, ThumbnailSink &thumbnails) const;
  void store(ArchiveWriter &ar, bool compressThumbnail) const;
  virtual void load(ArchiveReader &ar, std::uint32_t version, bool compressedThumbnail, bool skipThumbnail);

  // --- fields, in their order ---
  QString sFileName;         // the path as stored in the album
  QString sResolvedPath;     // cache of the path actually opened; empty = not resolved yet
  std::int32_t nNameOffset = 0;
  std::uint32_t dwFileSize = 0;
  std::int32_t lFileTime = 0;
  QString sComment;
  QString sURL;
  QString sPlayCmd;
  std::int32_t w = 0, h = 0, bpp = 0;
  std::uint32_t nViewFlags = 0;  // bit 0 selected, bit 1 being moved
  std::uint32_t lStatus = 0;
  std::int32_t lDisplayMode = -1;
  std::uint32_t lTransition = 0xFFFF;  // low word delay (0xFFFF = album's), high word transition time
  std::int32_t nSyncTime = 0;
  HGLOBAL hDIB = nullptr;
  void *hPalette = nullptr;
  // (the thumbnail: see thumbnail() above)
  HDIB hCompare = nullptr;
  HDIB hAux = nullptr;
  QList<PictureFrame> frames;
  std::int32_t nCurrentFrame = 0;
  std::int32_t bAnimated = 0;
  std::int32_t nTransparentIndex = -1;
  // The owning album, null for a temporary record. A guarded pointer: an entry that outlives its
  // album (taken out of the list and kept) never reaches back into a destroyed album.
  QPointer<CQuirvelDoc> pAlbum;
  MyPicture *pNext = nullptr;
  MyPicture *pPrev = nullptr;
  QList<std::uint16_t> keywords;
  QList<CustomFieldValue> customFields;
  PlayCommandPlayer *pPlayCommand = nullptr;
  RECT rcCrop;
  std::int32_t nRotation = 0;
  PicDataBlock *pDataBlocks = nullptr;
  GUID transitionID;
  QString sTransitionParameters;
  // The entry of the viewer's open package that holds the file, -1 until it was looked up (and
  // when the file is not in the package).
  std::int32_t nPackageEntry = -1;

  bool IsSelected() const { return nViewFlags & 1; }

 private:
  friend class CQuirvelDoc;
  PictureId m_id = NewPictureId();
  // The key under which the album's path index holds this entry; empty when not indexed.
  QString m_indexedPath;
  // A stored thumbnail found damaged: forgotten, and told once.
  void leaveOutStoredThumbnail() const;
  // Reads the stored form's header only; what it finds is acted on (left out, told, or known sound).
  StoredThumbnailState checkStoredHeader(BITMAPINFOHEADER *header) const;
  // The thumbnail: the pixels the record holds, or the stored form whose pixels the cache keeps
  // under the key. Reading may find a stored form damaged and drop it, hence mutable.
  mutable std::shared_ptr<ThumbnailBlock> m_thumbPixels;
  mutable StoredThumbnail m_thumbStored;
  mutable std::uint64_t m_thumbKey = 0;
  mutable bool m_thumbHeaderFits = false;  // the stored form's header was checked and fits
  mutable std::uint32_t m_thumbGeneration = 0;
};


// An entry of kind 30: another album, with a summary of it.
class AlbumLinkPicture : public MyPicture {
 public:
  AlbumLinkPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status);
  AlbumLinkPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status, NoThumbnail);
  ~AlbumLinkPicture() override;
  AlbumLinkPicture *AsAlbumLink() override { return this; }

  using MyPicture::store;
  void store(ArchiveWriter &ar, ThumbnailSink &thumbnails) const override;
  void load(ArchiveReader &ar, std::uint32_t version, bool compressedThumbnail, bool skipThumbnail) override;

  std::int32_t nLinkVersion = 0;  // 0 = no summary
  QString sLinkTitle;
  QString sLinkComment;
  std::int32_t dateLinkCreated = 0;
  std::int32_t dateLinkLastSaved = 0;
  std::uint64_t llLinkFlags = 0;
  FieldDefList listLinkKeywords;
  FieldDefList listLinkCustomFields;
  std::int32_t nLinkPictures = 0;
};

// Largest thumbnail block an album or a picture XML text may carry: far above any thumbnail size
// the program makes, far below what would exhaust memory.
constexpr std::uint32_t kMaxThumbnailBytes = 64u << 20;
// Whether a block holds the packed bitmap its header describes (anything else is no thumbnail).
bool IsPlausibleThumbnail(HDIB block);
// Tells the user (status bar and log) that a picture's stored thumbnail is damaged and left out.
void TellThumbnailLeftOut(const MyPicture &picture);
// A window about to paint: the thumbnails of `now` are made on worker threads before this returns,
// those of `ahead` (the page likely to come next) in the background.
void PrepareThumbnails(const std::vector<const MyPicture *> &now, const std::vector<const MyPicture *> &ahead);

// Writes the empty summary that an album-link entry without one carries.
void StoreEmptyAlbumSummary(ArchiveWriter &ar);

// Kind from a file name's extension; -1 only in strict mode (no extension).
int GetPictureTypeFromExtension(const QString &path, bool allKinds = false, bool strict = false);
// Kind from the first bytes of a file; 0 when it is not recognised or cannot be read.
int GetPictureTypeFromContent(const QString &path);
// The same rules on bytes already read (at most the first 256 are looked at).
int GetPictureTypeFromBytes(const unsigned char *data, std::size_t n);
// Replaces or appends the extension of a kind; always 1.
int SetExtensionForPictureType(QString &path, int kind);

// The path to open for a picture (resolved through the album when asked), or for a stored path
// without a picture, and the offset at which the file's bytes begin in it: 0 for a file of its
// own. While the album viewer has a self-running album open, its resolver answers instead: a
// picture inside the package is read in place (the package's path and the picture's offset), any
// other packed file from its extracted copy.
std::int64_t GetPictureOpenPath(CQuirvelDoc *album, MyPicture *picture, QString &out, const QString &storedPath,
                                bool resolve);
// The viewer's resolver, with GetPictureOpenPath's arguments and result; none restores the plain
// paths. Returns the one it replaces.
using PictureOpenResolver =
    std::function<std::int64_t(CQuirvelDoc *album, MyPicture *picture, QString &out, const QString &storedPath, bool resolve)>;
PictureOpenResolver SetPictureOpenResolver(PictureOpenResolver resolver);
// The plain path GetPictureOpenPath gives without a resolver.
QString PlainPictureOpenPath(CQuirvelDoc *album, MyPicture *picture, const QString &storedPath, bool resolve);

// The index one past the last separator ("/" or "\") of a path, 0 when there is none.
int FileNameOffset(const QString &path);

// A file's size and last-write time (seconds since 1970) as an entry keeps them; both 0 when it is
// not found. Safe on any thread.
void ReadFileSizeAndTime(const QString &path, std::uint32_t *size, std::int32_t *time);
