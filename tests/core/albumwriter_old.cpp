// The older album versions, written field by field as those versions wrote them.
#include "tests/core/albumwriter_old.h"

#include <zlib.h>

#include "core/albumdoc.h"
#include "tests/core/albumfixtures.h"

namespace album_fixtures {

// Builds an album file in memory by appending to one QByteArray that the helpers share by
// reference. WriteOldAlbum leads from top to bottom: header, album settings, keywords, custom
// fields, one entry per picture, then columns and HTML settings. The version V is handed down, and
// each comparison with it adds a group of fields, moves it or changes its form, so the order of
// the calls is itself the file format. Integers go out low byte first, as the wider helpers split
// their value: PutU32 of 0x00011170 gives 70 11 01 00.
void PutU8(QByteArray &out, std::uint8_t v) { out.append(char(v)); }
void PutU16(QByteArray &out, std::uint16_t v) {
  PutU8(out, v & 0xFF);
  PutU8(out, v >> 8);
}
void PutU32(QByteArray &out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// The mark FF FE FF tells a wide text from a narrow one, and the length after it counts UTF-16
// units, not bytes. "abc" becomes FF FE FF 03 and then six bytes.
void PutWide(QByteArray &out, const QString &text) {
  PutU8(out, 0xFF);
  PutU16(out, 0xFFFE);
  const std::uint32_t n = std::uint32_t(text.size());
  // Each length form escapes to the next by filling itself with ones: 254 fits the single byte,
  // 255 needs FF and a 16-bit word. 0xFFFE already takes the 32-bit form, since that word after FF
  // is the wide mark.
  if (n < 0xFF) {
    PutU8(out, std::uint8_t(n));
  } else if (n < 0xFFFE) {
    PutU8(out, 0xFF);
    PutU16(out, std::uint16_t(n));
  } else {
    PutU8(out, 0xFF);
    PutU16(out, 0xFFFF);
    PutU32(out, n);
  }
  for (QChar c : text) PutU16(out, c.unicode());
}

// Has no mark in front: the length comes first and counts bytes, which follow unchanged. 300 bytes
// start with FF 2C 01.
void PutNarrow(QByteArray &out, const QByteArray &text) {
  const std::uint32_t n = std::uint32_t(text.size());
  if (n < 0xFF) {
    PutU8(out, std::uint8_t(n));
  } else if (n < 0xFFFF) {
    PutU8(out, 0xFF);
    PutU16(out, std::uint16_t(n));
  } else {
    PutU8(out, 0xFF);
    PutU16(out, 0xFFFF);
    PutU32(out, n);
  }
  out.append(text);
}

namespace {

// Only these six members of LOGFONT are stored. A negative height keeps its bits through the cast,
// so -12 goes out as F4 FF FF FF.
void putFont(QByteArray &out, const LOGFONT &f) {
  PutU32(out, std::uint32_t(f.lfHeight));
  PutU32(out, std::uint32_t(f.lfWeight));
  PutU8(out, f.lfItalic);
  PutU8(out, f.lfUnderline);
  PutU8(out, f.lfStrikeOut);
  PutWide(out, f.lfFaceName);
}

void putKeywords(QByteArray &out, const FieldDefList &keywords, std::uint32_t V) {
  PutU32(out, std::uint32_t(keywords.size()));
  for (const FieldDef &k : keywords) {
    PutWide(out, k.sName);
    if (V >= 281) {
      PutU16(out, k.nKeyID);
      PutU32(out, std::uint32_t(k.nStatus));
      PutWide(out, k.sComment);
      PutWide(out, k.sDynExpression);
      PutU32(out, std::uint32_t(k.nExtra));
      PutU16(out, k.nParentID);
    } else {
      // Before 281 there is no status field, so the tab flag travels in the top bit of the ID: ID
      // 5 with the flag set is written as 0x8005.
      PutU16(out, std::uint16_t(k.nKeyID | ((k.nStatus & kKeywordTab) ? 0x8000 : 0)));
    }
  }
}

// The group added at 288 sits before the choices added at 278, so a reader can't take the groups
// in order of version. The number of choices is a 16-bit word, unlike the 32-bit count of fields.
void putFields(QByteArray &out, const FieldDefList &fields, std::uint32_t V) {
  PutU32(out, std::uint32_t(fields.size()));
  for (const FieldDef &f : fields) {
    PutWide(out, f.sName);
    PutU16(out, f.nKeyID);
    PutU16(out, f.nType);
    if (V >= 288) {
      PutU32(out, std::uint32_t(f.nStatus));
      PutWide(out, f.sComment);
      PutWide(out, f.sDynExpression);
      PutU32(out, std::uint32_t(f.nExtra));
    }
    if (V >= 278) {
      PutU16(out, std::uint16_t(f.choices.size()));
      for (const FieldChoice &c : f.choices) PutWide(out, c.sValue);
    }
  }
}

// The first number is the unpacked size in both forms, and 0 ends the field at once. The
// compressed form adds a second number, the packed size, before the data.
void putThumbnail(QByteArray &out, HDIB thumbnail, bool compressed) {
  const QByteArray bytes = BlockBytes(thumbnail);
  PutU32(out, std::uint32_t(bytes.size()));
  if (bytes.isEmpty()) return;
  if (!compressed) {
    out.append(bytes);
    return;
  }
  // compressBound gives the largest size zlib may need. compress then lowers n from that room to
  // the bytes really used, and only those are appended.
  QByteArray packed(int(compressBound(uLong(bytes.size()))), '\0');
  uLongf n = uLongf(packed.size());
  compress(reinterpret_cast<Bytef *>(packed.data()), &n, reinterpret_cast<const Bytef *>(bytes.constData()), uLong(bytes.size()));
  PutU32(out, std::uint32_t(n));
  out.append(packed.constData(), qsizetype(n));
}

void putEntry(QByteArray &out, const MyPicture &p, std::uint32_t V, bool compressed) {
  // The status leads the entry from 277 on; in older versions it follows the picture's dimensions.
  // The two conditions exclude each other, so it is written exactly once.
  if (V >= 277) PutU32(out, p.lStatus);
  PutWide(out, p.sFileName);
  PutU32(out, std::uint32_t(p.nNameOffset));
  PutU32(out, p.dwFileSize);
  PutU32(out, std::uint32_t(p.lFileTime));
  PutWide(out, p.sComment);
  if (V >= 257) {
    PutWide(out, p.sURL);
    PutWide(out, p.sPlayCmd);
  }
  PutU32(out, std::uint32_t(p.w));
  PutU32(out, std::uint32_t(p.h));
  PutU32(out, std::uint32_t(p.bpp));
  if (V >= 278) {
    PutU32(out, std::uint32_t(p.lDisplayMode));
    PutU32(out, p.lTransition);
  }
  if (V < 277) PutU32(out, p.lStatus);
  putThumbnail(out, p.thumbnail().get(), compressed);
  PutU32(out, std::uint32_t(p.keywords.size()));
  for (std::uint16_t k : p.keywords) PutU16(out, k);
  if (V >= 274) {
    PutU32(out, std::uint32_t(p.customFields.size()));
    for (const CustomFieldValue &v : p.customFields) {
      PutU16(out, v.nFieldID);
      PutU16(out, v.nType);
      // The type decides what follows: a text, a 32-bit time or, for other types, nothing. A
      // reader must look at the type before it can find the next field.
      if (v.nType == kFieldText || v.nType == kFieldList) PutWide(out, v.sText);
      if (v.nType == kFieldDate || v.nType == kFieldTime) PutU32(out, std::uint32_t(v.lTime));
    }
  }
  if (V >= 279) {
    for (LONG c : {p.rcCrop.left, p.rcCrop.top, p.rcCrop.right, p.rcCrop.bottom}) PutU32(out, std::uint32_t(c));
    PutU32(out, std::uint32_t(p.nRotation));
  }
  if (V >= 289) {
    PutU32(out, p.transitionID.Data1);
    PutU16(out, p.transitionID.Data2);
    PutU16(out, p.transitionID.Data3);
    for (std::uint8_t b : p.transitionID.Data4) PutU8(out, b);
    PutWide(out, p.sTransitionParameters);
    // These two are written as zero and an empty text whatever the picture holds, but they still
    // take up their bytes.
    PutU32(out, 0);
    PutWide(out, QString());
  }
  if (V >= 277 && p.Kind() == PictureKind::Album) {
    const AlbumLinkPicture *l = p.AsAlbumLink();
    const AlbumLinkPicture empty(nullptr, QString(), PictureKind::Album);
    // An album entry without link data still needs the whole link block, because its kind alone
    // decides that the block is there. The empty link supplies the default values.
    if (!l) l = &empty;
    PutU32(out, std::uint32_t(l->nLinkVersion));
    PutWide(out, l->sLinkTitle);
    PutWide(out, l->sLinkComment);
    PutU32(out, std::uint32_t(l->dateLinkCreated));
    PutU32(out, std::uint32_t(l->dateLinkLastSaved));
    PutU32(out, std::uint32_t(l->nLinkPictures));
    PutU32(out, std::uint32_t(l->llLinkFlags));
    putKeywords(out, l->listLinkKeywords, V);
    putFields(out, l->listLinkCustomFields, V);
  }
}

}  // namespace

QByteArray WriteOldAlbum(const CQuirvelDoc &a, std::uint32_t V, bool withHeader) {
  QByteArray out;
  if (withHeader) {
    out.append("QVRN", 4);
    PutU32(out, V);
  }
  PutWide(out, a.sAlbumTitle);
  PutWide(out, a.sAlbumComment);
  PutU32(out, std::uint32_t(a.dateCreated));
  PutU32(out, std::uint32_t(a.dateLastSaved));
  PutU32(out, std::uint32_t(a.nThumbSize));
  PutU32(out, std::uint32_t(a.nSlideSize));
  PutU32(out, std::uint32_t(a.nMarginSize));
  PutU32(out, a.FlagsLow());
  // The division drops the remainder: a delay of 35 is stored as 3 below version 279 and as 35
  // from there on.
  PutU32(out, std::uint32_t(V < 279 ? a.nDelaySlideshow / 10 : a.nDelaySlideshow));
  putFont(out, a.fontThumbnail);
  putFont(out, a.fontComment);
  if (V >= 278) putFont(out, a.fontTabs);
  if (V >= 273) {
    for (COLORREF c : {a.clrBackground, a.clrCommentBack, a.clrCommentText, a.clrFullCommentBack, a.clrFullCommentText})
      PutU32(out, c);
    PutU32(out, std::uint32_t(a.lCommentFlags));
  }
  if (V >= 275) {
    PutWide(out, a.sDSThumbnail);
    PutWide(out, a.sDSFullScreen);
  }
  if (V >= 278) {
    PutWide(out, a.sDSFullComment);
    PutWide(out, a.sLastFolder);
    PutWide(out, a.sDSPictureInfo);
    PutWide(out, a.sAlbumCopyright);
    // Both formats share one text, parted by a line feed.
    PutWide(out, a.sDateFormat + QLatin1Char('\n') + a.sTimeFormat);
    PutU32(out, std::uint32_t(a.nCropMode));
    PutU32(out, std::uint32_t(a.nStretchMode));
    PutU32(out, a.FlagsHigh());
  }
  // This group is older than the one above but comes after it in the file, so the blocks must not
  // be sorted by version.
  if (V >= 276) {
    PutWide(out, a.sPlayCmd);
    PutWide(out, a.sDSToolTip);
    PutWide(out, a.sICMInfo);
  }
  putKeywords(out, a.listKeywords, V);
  if (V >= 274) putFields(out, a.listCustomFields, V);
  // The count stands before the entries and is found by walking the linked list, which is then
  // walked again to write them.
  int n = 0;
  for (const MyPicture *p = a.pFirstPicture; p; p = p->pNext) ++n;
  PutU32(out, std::uint32_t(n));
  // One flag of the album settles the thumbnail form for all its entries, whatever V is.
  const bool compressed = a.llAlbumFlags & AlbumFlag::CompressedThumbnails;
  for (const MyPicture *p = a.pFirstPicture; p; p = p->pNext) putEntry(out, *p, V, compressed);
  if (V >= 280) {
    PutU32(out, std::uint32_t(a.listColumns.size()));
    for (const ListViewColumn &c : a.listColumns) {
      PutU32(out, std::uint32_t(c.nWidth));
      PutWide(out, c.sHeader);
      PutWide(out, c.sDisplayString);
      PutWide(out, c.sEditDisplayString);
      PutU32(out, std::uint32_t(c.nFormat));
    }
    PutWide(out, a.sHtmlOutputFolder);
    for (int v : {a.nHtmlSubFolderLevel, a.nHtmlRows, a.nHtmlColumns, a.nHtmlSpacing, a.nHtmlSaveAs, a.nHtmlAffixMode})
      PutU32(out, std::uint32_t(v));
    PutWide(out, a.sHtmlThumbAffix);
    PutU32(out, a.clrHtmlBack);
    PutU32(out, a.clrHtmlText);
    for (const QString &s : {a.sHtmlDSTitle, a.sHtmlDSSubTitle, a.sHtmlDSFileName, a.sHtmlDSInfo, a.sHtmlDSTip, a.sHtmlDSFooter})
      PutWide(out, s);
    PutU32(out, std::uint32_t(a.nHtmlDisplayFlags));
    PutWide(out, a.sConvertText);
  }
  return out;
}

}  // namespace album_fixtures
