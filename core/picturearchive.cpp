// The archive form of an entry inside album files (MyPicture::store and load), its thumbnail raw
// or zlib-compressed, and the album-link entry with the summary of the album it points to. A
// thumbnail is read as where it lies in the file: its pixels are made when they are asked for.
#include <QtCore/QByteArray>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnailcodec.h"

namespace {

// zlib's deflate cannot expand data by more than about 1032 to 1; a claim beyond that is damage.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kMinValueBytes = 4;

void readThumbnail(MyPicture &p, ArchiveReader &ar, bool compressed, bool skip) {
  const std::uint32_t size = ar.readU32();
  if (!ar.ok() || size == 0) return;
  std::uint32_t stored = size;
  if (compressed) stored = ar.readU32();
  if (!ar.ok()) return;
  if (stored > ar.remaining()) {
    ar.fail(ArchiveError::Corrupt, QStringLiteral("The thumbnail is longer than the rest of the file."));
    return;
  }
  // Bit 2 of the Debug setting drops stored thumbnails (they are rebuilt from the files).
  if (skip || (theApp.settings().nDebug & 4)) {
    ar.skip(stored);
    return;
  }
  // A size no thumbnail has, or one that no stream of this length inflates to: the thumbnail is
  // damaged. The ratio is judged first, so that no claimed size, however large, costs more than
  // this thumbnail; it is left out (the views rebuild it from the file) and the album read on.
  if (size > kMaxThumbnailBytes || (compressed && std::uint64_t(size) > (std::uint64_t(stored) + 1) * kMaxInflateRatio + 64)) {
    TellThumbnailLeftOut(p);
    ar.skip(stored);
    return;
  }
  StoredThumbnail form;
  form.offset = ar.position();
  form.length = stored;
  form.size = size;
  form.compressed = compressed;
  form.bytes = ar.retainBytes();
  if (!form.bytes) {
    // A device that cannot be read again later: the stored bytes are kept in memory instead.
    QByteArray copy(qsizetype(stored), Qt::Uninitialized);
    if (!ar.readBytes(copy.data(), stored)) return;
    form.offset = 0;
    form.bytes = ArchiveBytes::fromBytes(std::move(copy));
    p.setStoredThumbnail(std::move(form));
    return;
  }
  if (ar.skip(stored)) p.setStoredThumbnail(std::move(form));
}

}  // namespace

bool IsPlausibleThumbnail(HDIB block) {
  GlobalLocker<const unsigned char> lock(block);
  return lock && ThumbnailHeaderFits(lock.get(), lock.size());
}

void MyPicture::store(ArchiveWriter &ar, ThumbnailSink &thumbnails) const {
  ar.writeU32(lStatus);
  ar.writeString(sFileName);
  ar.writeI32(nNameOffset);
  ar.writeU32(dwFileSize);
  ar.writeI32(lFileTime);
  ar.writeString(sComment);
  ar.writeString(sURL);
  ar.writeString(sPlayCmd);
  ar.writeI32(w);
  ar.writeI32(h);
  ar.writeI32(bpp);
  ar.writeI32(lDisplayMode);
  ar.writeU32(lTransition);
  thumbnails.writeThumbnail(ar, *this);
  ar.writeU32(std::uint32_t(keywords.size()));
  for (std::uint16_t id : keywords) ar.writeU16(id);
  ar.writeU32(std::uint32_t(customFields.size()));
  for (const CustomFieldValue &v : customFields) {
    ar.writeU16(v.nFieldID);
    ar.writeU16(v.nType);
    if (v.nType == kFieldText || v.nType == kFieldList)
      ar.writeString(v.sText);
    else if (v.nType == kFieldDate || v.nType == kFieldTime)
      ar.writeI32(v.lTime);
  }
  ar.writeI32(rcCrop.left);
  ar.writeI32(rcCrop.top);
  ar.writeI32(rcCrop.right);
  ar.writeI32(rcCrop.bottom);
  ar.writeI32(nRotation);
  ar.writeU32(transitionID.Data1);
  ar.writeU16(transitionID.Data2);
  ar.writeU16(transitionID.Data3);
  ar.writeBytes(transitionID.Data4, 8);
  ar.writeString(sTransitionParameters);
  ar.writeU32(0);
  ar.writeString(QString());
}

void MyPicture::load(ArchiveReader &ar, std::uint32_t V, bool compressedThumbnail, bool skipThumbnail) {
  sFileName = ar.readString();
  if (sFileName.size() > AlbumLimits::kMaxPathChars) {
    ar.fail(ArchiveError::Corrupt, QStringLiteral("A picture's path is longer than the system allows (%1 characters).")
                                       .arg(sFileName.size()));
    return;
  }
  sResolvedPath.clear();
  nNameOffset = ar.readI32();
  // The offset is taken as stored, but never one that points outside the path.
  if (nNameOffset < 0 || nNameOffset > sFileName.size()) nNameOffset = FileNameOffset(sFileName);
  dwFileSize = ar.readU32();
  lFileTime = ar.readI32();
  sComment = ar.readString();
  if (V >= 257) {
    sURL = ar.readString();
    sPlayCmd = ar.readString();
  }
  w = ar.readI32();
  h = ar.readI32();
  bpp = ar.readI32();
  if (V >= 278) {
    lDisplayMode = ar.readI32();
    lTransition = ar.readU32();
  } else if (V < 277) {
    setStatusKeepingBitsKind(ar.readU32());
  }
  if (Kind() == PictureKind::Untyped) SetKind(GetPictureTypeFromExtension(sFileName));
  if (!ar.ok()) return;
  readThumbnail(*this, ar, compressedThumbnail, skipThumbnail);

  const std::uint32_t keywordCount = ar.readU32();
  if (!ar.checkCount(keywordCount, 2, "keywords in a picture")) return;
  keywords.reserve(keywordCount);
  for (std::uint32_t i = 0; i < keywordCount; ++i) keywords.append(ar.readU16());

  if (V >= 274) {
    const std::uint32_t valueCount = ar.readU32();
    if (!ar.checkCount(valueCount, kMinValueBytes, "custom-field values in a picture")) return;
    customFields.reserve(valueCount);
    for (std::uint32_t i = 0; i < valueCount && ar.ok(); ++i) {
      const std::uint16_t id = ar.readU16();
      CustomFieldValue v(ar.readU16(), id);
      if (v.nType == kFieldText || v.nType == kFieldList) {
        v.sText = ar.readString();
      } else if (v.nType == kFieldDate || v.nType == kFieldTime) {
        v.lTime = ar.readI32();
        // A number within one day is a time of day, whatever type was stored.
        if (v.lTime >= 0 && v.lTime < 86400) v.nType = kFieldTime;
      }
      customFields.append(v);
    }
  }
  if (V >= 279) {
    rcCrop.left = ar.readI32();
    rcCrop.top = ar.readI32();
    rcCrop.right = ar.readI32();
    rcCrop.bottom = ar.readI32();
    nRotation = ar.readI32();
  }
  if (V >= 289) {
    transitionID.Data1 = ar.readU32();
    transitionID.Data2 = ar.readU16();
    transitionID.Data3 = ar.readU16();
    ar.readBytes(transitionID.Data4, 8);
    sTransitionParameters = ar.readString();
    ar.readU32();
    ar.readString();
  }
}

// The thumbnail is built here, not by the base: while the base is being made the entry is no link
// yet, and the linked album's summary would not be read.
AlbumLinkPicture::AlbumLinkPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status)
    : AlbumLinkPicture(album, path, status, NoThumbnail{}) {
  if (!path.isEmpty()) makeThumbnail(album, true, false, false);
}

AlbumLinkPicture::AlbumLinkPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status, NoThumbnail what)
    : MyPicture(album, path, status, what) {}

AlbumLinkPicture::~AlbumLinkPicture() = default;

void StoreEmptyAlbumSummary(ArchiveWriter &ar) {
  ar.writeU32(0);
  ar.writeString(QString());
  ar.writeString(QString());
  ar.writeI32(0);
  ar.writeI32(0);
  ar.writeI32(0);
  ar.writeU32(0);
  StoreKeywordSection(ar, {});
  StoreCustomFieldSection(ar, {});
}

void AlbumLinkPicture::store(ArchiveWriter &ar, ThumbnailSink &thumbnails) const {
  MyPicture::store(ar, thumbnails);
  ar.writeI32(nLinkVersion);
  ar.writeString(sLinkTitle);
  ar.writeString(sLinkComment);
  ar.writeI32(dateLinkCreated);
  ar.writeI32(dateLinkLastSaved);
  ar.writeI32(nLinkPictures);
  ar.writeU32(std::uint32_t(llLinkFlags));
  StoreKeywordSection(ar, listLinkKeywords);
  StoreCustomFieldSection(ar, listLinkCustomFields);
}

void AlbumLinkPicture::load(ArchiveReader &ar, std::uint32_t V, bool compressedThumbnail, bool skipThumbnail) {
  MyPicture::load(ar, V, compressedThumbnail, skipThumbnail);
  nLinkVersion = ar.readI32();
  sLinkTitle = ar.readString();
  sLinkComment = ar.readString();
  dateLinkCreated = ar.readI32();
  dateLinkLastSaved = ar.readI32();
  nLinkPictures = ar.readI32();
  // Only the low word of the linked album's flags is stored.
  llLinkFlags = ar.readU32();
  LoadKeywordSection(ar, V, listLinkKeywords);
  listLinkCustomFields.clear();
  LoadCustomFieldSection(ar, V, listLinkCustomFields);
}
