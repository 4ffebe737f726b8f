// The archive form of an entry inside album files (MyPicture::store and load), its thumbnail raw
// or zlib-compressed, and the album-link entry with the summary of the album it points to.
#include <zlib.h>

#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/dib.h"

namespace {

// zlib's deflate cannot expand data by more than about 1032 to 1; a claim beyond that is damage.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kMinValueBytes = 4;

// One buffer per thread for the compressed bytes of an entry, reused from entry to entry.
std::vector<unsigned char> &scratch() {
  thread_local std::vector<unsigned char> buffer;
  return buffer;
}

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
  if (skip) {
    ar.skip(stored);
    return;
  }
  if (size > kMaxThumbnailBytes) {
    ar.fail(ArchiveError::TooLarge, QStringLiteral("The thumbnail claims %1 bytes, more than a thumbnail can take.").arg(size));
    return;
  }
  if (compressed && std::uint64_t(size) > (std::uint64_t(stored) + 1) * kMaxInflateRatio + 64) {
    // No stream of this length inflates to the size claimed: the thumbnail is damaged. It is left
    // out (the views rebuild it from the file) without allocating the claimed size; the rest of
    // the album is still read.
    ar.skip(stored);
    return;
  }
  // Bit 2 of the Debug setting drops stored thumbnails (they are rebuilt from the files).
  const bool drop = theApp.settings().nDebug & 4;
  if (compressed && drop) {
    ar.skip(stored);
    return;
  }
  GlobalBlockOwner block(GlobalAlloc(GHND, size));
  if (!block) {
    ar.fail(ArchiveError::TooLarge, QStringLiteral("There is not enough memory for the thumbnails."));
    return;
  }
  {
    GlobalLocker<unsigned char> dst(block.get());
    if (!compressed) {
      if (!ar.readBytes(dst.get(), size)) return;
    } else {
      std::vector<unsigned char> &src = scratch();
      if (src.size() < stored) src.resize(stored);
      if (!ar.readBytes(src.data(), stored)) return;
      // A stream that does not inflate whole keeps the bytes it produced, the rest of the block
      // zero: a damaged thumbnail costs at most that thumbnail, never the album around it.
      uLongf produced = size;
      uncompress(dst.get(), &produced, src.data(), stored);
    }
  }
  if (drop || !IsPlausibleThumbnail(block.get())) return;  // a damaged thumbnail is simply rebuilt later
  p.freeThumbnail();
  p.hThumbnail = block.release();
}

void writeThumbnail(ArchiveWriter &ar, HDIB thumbnail, bool compressed) {
  GlobalLocker<const unsigned char> src(thumbnail);
  const std::size_t size = src ? src.size() : 0;
  if (size == 0) {
    ar.writeU32(0);
    return;
  }
  if (size > kMaxThumbnailBytes) {
    ar.fail(ArchiveError::TooLarge, QStringLiteral("A thumbnail is larger than an album can hold."));
    return;
  }
  ar.writeU32(std::uint32_t(size));
  if (!compressed) {
    ar.writeBytes(src.get(), std::int64_t(size));
    return;
  }
  std::vector<unsigned char> &out = scratch();
  uLongf produced = compressBound(uLong(size));
  if (out.size() < produced) out.resize(produced);
  if (compress(out.data(), &produced, src.get(), uLong(size)) != Z_OK) {
    ar.fail(ArchiveError::IO, QStringLiteral("A thumbnail could not be compressed."));
    return;
  }
  ar.writeU32(std::uint32_t(produced));
  ar.writeBytes(out.data(), std::int64_t(produced));
}

}  // namespace

bool IsPlausibleThumbnail(HDIB block) {
  GlobalLocker<const unsigned char> lock(block);
  if (!lock || lock.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, lock.get(), sizeof header);
  const std::uint64_t expected = DIBExpectedSize(header);
  return expected != 0 && expected <= lock.size();
}

void MyPicture::store(ArchiveWriter &ar, bool compressThumbnail) const {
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
  writeThumbnail(ar, hThumbnail, compressThumbnail);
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

AlbumLinkPicture::AlbumLinkPicture(CQuirvelDoc *album, const QString &path, std::uint32_t status, NoThumbnail)
    : MyPicture(album, path, status, NoThumbnail{}) {}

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

void AlbumLinkPicture::store(ArchiveWriter &ar, bool compressThumbnail) const {
  MyPicture::store(ar, compressThumbnail);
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
