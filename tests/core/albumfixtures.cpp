// Albums made in memory for the album tests, and their comparison.
#include "tests/core/albumfixtures.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <cstring>

#include "imaging/dib.h"

namespace album_fixtures {

// Fills a 24-bit bitmap with a fixed byte pattern, so the same size and seed give the same pixels
// on each run. The seed is what tells two thumbnails of one size apart. Since only the low eight
// bits of seed * 31 matter, seeds 256 apart give the same pattern.
HDIB MakeThumbnail(int w, int h, int seed) {
  HDIB dib = AllocateDIB(w, h, 24);
  GlobalLocker<unsigned char> lock(dib);
  unsigned char *bits = DIBBitsPointer(lock.get());
  // Rows are addressed by their stored length, not by w * 3, because DIB rows are padded to a
  // multiple of four bytes. A width of 5 has 15 pixel bytes in a 16-byte row, so stepping by w * 3
  // would shear the picture.
  const std::uint64_t row = DibRowBytes(w, 24);
  // x counts bytes, not pixels, hence w * 3. In the 8 by 6 thumbnail with seed 1 the first byte is
  // 31 and the last is (23 * 7 + 5 * 13 + 31) & 0xFF = 257 & 0xFF = 1.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) bits[y * row + x] = static_cast<unsigned char>((x * 7 + y * 13 + seed * 31) & 0xFF);
  return dib;
}

// Copies the whole block, header and row padding included, so the result stays valid after the
// lock is released. A block that cannot be locked gives an empty array, and two such blocks
// therefore compare as equal.
QByteArray BlockBytes(HGLOBAL block) {
  GlobalLocker<const char> lock(block);
  return lock ? QByteArray(lock.get(), qsizetype(lock.size())) : QByteArray();
}

namespace {

// Sets only status and parent on top of the constructor's defaults. The parent is the id of
// another keyword, not its position: Family below has parent 1, the id of People.
FieldDef keyword(const QString &name, std::uint16_t id, std::int32_t status = 0, std::uint16_t parent = 0) {
  FieldDef k(name, id);
  k.nStatus = status;
  k.nParentID = parent;
  return k;
}

}  // namespace

// Gives nearly each stored field a recognisable value, so that a field lost or swapped on the way
// through a file shows up in CompareAlbums. When a stored field is added to the album, it needs a
// value here and a line in the comparison.
std::unique_ptr<CQuirvelDoc> MakeRichAlbum(bool compressedThumbnails) {
  auto doc = std::make_unique<CQuirvelDoc>();
  CQuirvelDoc &a = *doc;
  // The dash lies outside Latin-1 and the accented letter outside ASCII, so text narrowed to eight
  // bits along the way would come back different.
  a.sAlbumTitle = QStringLiteral("Holidays 2009 – Été");
  // The line break is a CR and LF pair and texts are compared exactly, so any newline translation
  // counts as a difference.
  a.sAlbumComment = QStringLiteral("Two weeks\r\nin the south");
  a.dateCreated = 1234567890;
  a.dateLastSaved = 1234600000;
  a.nThumbSize = 100;
  a.nSlideSize = 120;
  a.nMarginSize = 6;
  // Bit 32 is set on purpose as well as bit 31: the whole value is 0x180900007, and storing only
  // the low 32 bits would be reported as a flags difference.
  a.llAlbumFlags = 0x80900007ull | (std::uint64_t(0x1) << 32);
  // Passing true adds nothing; the value above is then used as it stands.
  if (!compressedThumbnails) a.llAlbumFlags &= ~AlbumFlag::CompressedThumbnails;
  a.nDelaySlideshow = 70;
  a.fontThumbnail = LOGFONT{};
  a.fontThumbnail.lfHeight = -11;
  a.fontThumbnail.lfWeight = 700;
  a.fontThumbnail.lfItalic = 1;
  a.fontThumbnail.lfCharSet = LOGFONT::DEFAULT_CHARSET;
  a.fontThumbnail.lfFaceName = QStringLiteral("Tahoma");
  // The other two fonts start as copies, so the thumbnail font must be complete before this point.
  // The comment font keeps weight 700 but drops the italic; the tabs font keeps the italic and the
  // height of -11.
  a.fontComment = a.fontThumbnail;
  a.fontComment.lfHeight = -15;
  a.fontComment.lfItalic = 0;
  a.fontComment.lfUnderline = 1;
  a.fontComment.lfFaceName = QStringLiteral("Verdana");
  a.fontTabs = a.fontThumbnail;
  a.fontTabs.lfStrikeOut = 1;
  a.fontTabs.lfFaceName = QStringLiteral("Courier");
  a.clrBackground = 0x102030;
  a.clrCommentBack = 0x405060;
  a.clrCommentText = 0x708090;
  a.clrFullCommentBack = 0xA0B0C0;
  a.clrFullCommentText = 0xD0E0F0;
  a.lCommentFlags = 0x0203;
  a.sDSThumbnail = QStringLiteral("%FN %PS");
  a.sDSFullScreen = QStringLiteral("%1C");
  a.sDSFullComment = QStringLiteral("%FC!");
  a.sLastFolder = QStringLiteral("C:\\Photos\\2009");
  a.sDSPictureInfo = QStringLiteral("%p#/%V#");
  a.sAlbumCopyright = QStringLiteral("(c) Someone");
  a.sDateFormat = QStringLiteral("dd.MM.yyyy");
  a.sTimeFormat = QStringLiteral("HH:mm");
  a.nCropMode = 2;
  a.nStretchMode = 3;
  a.sPlayCmd = QStringLiteral("wav|music.wav|-|\r\n*R");
  a.sDSToolTip = QStringLiteral("%FP");
  a.sICMInfo = QStringLiteral("G:1.8");
  // 1.8 has no exact binary form and the comparison is exact, so a trip through single precision
  // would be noticed.
  a.dGamma = 1.8;

  // The ids 1, 2 and 5 leave a gap, so code that mistakes an id for a list index does not get by.
  a.listKeywords.append(keyword(QStringLiteral("People"), 1, kKeywordTab));
  a.listKeywords.append(keyword(QStringLiteral("Family"), 2, 0, 1));
  // The status also carries bits 24 and 25. It is compared as one number, so the high byte must
  // survive along with the two named flags.
  FieldDef dynamic = keyword(QStringLiteral("Wide"), 5, kKeywordTab | kKeywordDynamic | (3 << 24));
  dynamic.sComment = QStringLiteral("pictures wider than high");
  dynamic.sDynExpression = QStringLiteral("pic.w > pic.h");
  dynamic.nExtra = 42;
  a.listKeywords.append(dynamic);

  // Field ids are numbered apart from keyword ids, so 1 is used in both lists. Status, extra and
  // expression are filled here too, because CompareDefinitions checks them for fields as well as
  // keywords; the negative extra shows whether the sign is kept.
  FieldDef place(QStringLiteral("Place"), 1, kFieldText);
  place.sComment = QStringLiteral("where");
  place.nStatus = 7;
  place.nExtra = -3;
  place.sDynExpression = QStringLiteral("x");
  a.listCustomFields.append(place);
  a.listCustomFields.append(FieldDef(QStringLiteral("Date"), 2, kFieldDate));
  a.listCustomFields.append(FieldDef(QStringLiteral("Time"), 3, kFieldTime));
  FieldDef film(QStringLiteral("Film"), 4, kFieldList);
  // The order of the choices matters, as they are compared position by position.
  film.choices = {FieldChoice(QStringLiteral("Agfa")), FieldChoice(QStringLiteral("Fuji")), FieldChoice(QStringLiteral("Kodak"))};
  a.listCustomFields.append(film);

  // A picture with every field.
  auto *p = new MyPicture(&a, QString(), PictureKind::Jpeg | PictureStatus::Hidden | PictureStatus::Ticked);
  p->setFilePath(QStringLiteral("C:\\Photos\\2009\\beach.jpg"));
  p->dwFileSize = 123456;
  p->lFileTime = 1230000000;
  p->sComment = QStringLiteral("Line one\r\nLine two");
  p->sURL = QStringLiteral("http://example.org/beach");
  p->sPlayCmd = QStringLiteral("wav|surf.wav|-|");
  p->w = 1600;
  p->h = 1200;
  p->bpp = 24;
  p->lDisplayMode = 3;
  p->lTransition = 0x0005001E;
  p->setThumbnail(MakeThumbnail(8, 6, 1));
  // These are keyword ids, meaning People and Wide, not positions in the list.
  p->keywords = {1, 5};
  // The second argument ties each value to a field definition by id: 1 is Place, 2 Date, 3 Time
  // and 4 Film. The types have to agree with those definitions.
  CustomFieldValue text(kFieldText, 1);
  text.sText = QStringLiteral("Nice");
  CustomFieldValue date(kFieldDate, 2);
  date.lTime = 1230000000;
  CustomFieldValue time(kFieldTime, 3);
  // Seconds since midnight: 50400 + 1800 = 52200, which is 14:30.
  time.lTime = 3600 * 14 + 60 * 30;
  CustomFieldValue choice(kFieldList, 4);
  // A list value holds the chosen text itself, here one of Film's choices, rather than an index.
  choice.sText = QStringLiteral("Fuji");
  CustomFieldValue odd(5, 9);  // a type this program does not know: stored with nothing more
  p->customFields = {text, date, time, choice, odd};
  p->rcCrop = RECT{10, 20, 300, 400};
  p->nRotation = 90;
  p->transitionID = GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  p->sTransitionParameters = QStringLiteral("speed=2");
  a.AppendPicture(p);

  // An album-link entry with its summary.
  auto *link = new AlbumLinkPicture(&a, QString(), PictureKind::Album);
  link->setFilePath(QStringLiteral("/home/u/Albums/other.alb"));
  link->setThumbnail(MakeThumbnail(5, 5, 2));
  link->nLinkVersion = 289;
  link->sLinkTitle = QStringLiteral("Other album");
  link->sLinkComment = QStringLiteral("Its comment");
  link->dateLinkCreated = 1100000000;
  link->dateLinkLastSaved = 1200000000;
  // With bit 31 set the hex literal is unsigned, so widening it does not smear the sign into the
  // upper bits.
  link->llLinkFlags = 0x80100005;
  // Part of the summary only: no pictures are attached to the link.
  link->nLinkPictures = 17;
  // The link carries definitions of its own, separate from the album's: keyword 3 does not exist
  // in the album, and field 1 is Author here but Place there.
  link->listLinkKeywords.append(keyword(QStringLiteral("Sea"), 3, kKeywordTab));
  link->listLinkCustomFields.append(FieldDef(QStringLiteral("Author"), 1, kFieldText));
  a.AppendPicture(link);

  // An entry stored as "not yet typed" whose name says TIFF, and one without thumbnail.
  auto *untyped = new MyPicture(&a, QString(), PictureKind::Untyped);
  untyped->setFilePath(QStringLiteral("scan.tif"));
  untyped->setThumbnail(MakeThumbnail(3, 2, 3));
  a.AppendPicture(untyped);
  auto *bare = new MyPicture(&a, QString(), PictureKind::Wav);
  bare->setFilePath(QStringLiteral("/music/a b.wav"));
  a.AppendPicture(bare);

  a.listColumns = {ListViewColumn{120, QStringLiteral("Name"), QStringLiteral("%FN"), QString(), 1},
                   ListViewColumn{60, QStringLiteral("Place"), QStringLiteral("%C1"), QStringLiteral("%C1"), 0x12}};
  a.sHtmlOutputFolder = QStringLiteral("/srv/www/album");
  a.nHtmlSubFolderLevel = 1;
  a.nHtmlColumns = 5;
  a.nHtmlRows = 2;
  a.nHtmlSpacing = 8;
  a.nHtmlSaveAs = 3;
  a.nHtmlAffixMode = 1;
  a.sHtmlThumbAffix = QStringLiteral("t_");
  a.clrHtmlBack = 0x111111;
  a.clrHtmlText = 0xEEEEEE;
  a.sHtmlDSTitle = QStringLiteral("T");
  a.sHtmlDSSubTitle = QStringLiteral("S");
  a.sHtmlDSFileName = QStringLiteral("F");
  a.sHtmlDSInfo = QStringLiteral("I");
  a.sHtmlDSTip = QStringLiteral("P");
  a.sHtmlDSFooter = QStringLiteral("<b>foot</b>");
  a.nHtmlDisplayFlags = 0x55;
  a.sConvertText = QStringLiteral("convert settings");
  // Comes last, so that none of the changes above leaves the finished album marked as modified.
  a.SetModifiedFlag(false);
  return doc;
}

// Makes n pictures that differ in path, width and thumbnail seed; zero gives an album without
// pictures. Thumbnail patterns repeat after 256 pictures, but the widths still tell them apart.
// Unlike MakeRichAlbum, it does not reset the modified flag.
std::unique_ptr<CQuirvelDoc> MakeLargeAlbum(const QString &title, int n, int thumbSide) {
  auto doc = std::make_unique<CQuirvelDoc>();
  doc->sAlbumTitle = title;
  doc->dateCreated = 1300000000;
  for (int i = 0; i < n; ++i) {
    auto *p = new MyPicture(doc.get(), QString(), PictureKind::Jpeg);
    // With the title "Big", picture 3 gets /photos/Big/img3.jpg, so albums with different titles
    // share no paths.
    p->setFilePath(QStringLiteral("/photos/%1/img%2.jpg").arg(title).arg(i));
    p->w = 640 + i;
    p->h = 480;
    p->setThumbnail(MakeThumbnail(thumbSide, thumbSide, i));
    doc->AppendPicture(p);
  }
  return doc;
}

namespace {

// Returns true on a difference, so that calls joined with || stop at the first one and leave its
// label in out. On equal values out is untouched. Both values must have the same type, or T cannot
// be deduced.
template <typename T>
bool differ(QString &out, const char *what, const T &x, const T &y) {
  if (x == y) return false;
  out = QString::fromLatin1(what) + QStringLiteral(" differs");
  return true;
}

// An empty result means equal. The character set is not compared. The message gives only face and
// height, so a difference in weight or style shows the same text on both sides.
QString fontDiff(const LOGFONT &a, const LOGFONT &b) {
  if (a.lfHeight != b.lfHeight || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
      a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfFaceName != b.lfFaceName)
    return QStringLiteral("font %1/%2 vs %3/%4").arg(a.lfFaceName).arg(a.lfHeight).arg(b.lfFaceName).arg(b.lfHeight);
  return QString();
}

}  // namespace

// Compares in list order and returns the first difference, or an empty string. The parent is
// checked only when keywords is true. A result might read "definition 1 (Family): parent differs".
QString CompareDefinitions(const FieldDefList &a, const FieldDefList &b, bool keywords) {
  // Equal counts are what make b[i] valid in the loop below.
  if (a.size() != b.size()) return QStringLiteral("definition count %1 vs %2").arg(a.size()).arg(b.size());
  for (qsizetype i = 0; i < a.size(); ++i) {
    const FieldDef &x = a[i];
    const FieldDef &y = b[i];
    QString d;
    if (differ(d, "name", x.sName, y.sName) || differ(d, "id", x.nKeyID, y.nKeyID) ||
        differ(d, "type", x.nType, y.nType) || differ(d, "status", x.nStatus, y.nStatus) ||
        differ(d, "description", x.sComment, y.sComment) || differ(d, "expression", x.sDynExpression, y.sDynExpression) ||
        differ(d, "extra", x.nExtra, y.nExtra) || (keywords && differ(d, "parent", x.nParentID, y.nParentID)) ||
        differ(d, "choice count", x.choices.size(), y.choices.size()))
      return QStringLiteral("definition %1 (%2): %3").arg(i).arg(x.sName, d);
    // The choice counts were found equal above, so c is valid for both lists.
    for (qsizetype c = 0; c < x.choices.size(); ++c)
      if (x.choices[c].sValue != y.choices[c].sValue) return QStringLiteral("definition %1: choice %2 differs").arg(i).arg(c);
  }
  return QString();
}

// Returns the first difference, or an empty string. Thumbnails are compared by the contents of
// their blocks, since two albums hold different handles even for identical pictures.
QString ComparePictures(const MyPicture &x, const MyPicture &y) {
  QString d;
  if (differ(d, "status", x.lStatus, y.lStatus) || differ(d, "path", x.sFileName, y.sFileName) ||
      differ(d, "name offset", x.nNameOffset, y.nNameOffset) || differ(d, "file size", x.dwFileSize, y.dwFileSize) ||
      differ(d, "file time", x.lFileTime, y.lFileTime) || differ(d, "comment", x.sComment, y.sComment) ||
      differ(d, "URL", x.sURL, y.sURL) || differ(d, "play command", x.sPlayCmd, y.sPlayCmd) ||
      differ(d, "width", x.w, y.w) || differ(d, "height", x.h, y.h) || differ(d, "depth", x.bpp, y.bpp) ||
      differ(d, "display mode", x.lDisplayMode, y.lDisplayMode) || differ(d, "delay word", x.lTransition, y.lTransition) ||
      differ(d, "thumbnail", BlockBytes(x.thumbnail().get()), BlockBytes(y.thumbnail().get())) ||
      differ(d, "keywords", x.keywords, y.keywords) ||
      differ(d, "value count", x.customFields.size(), y.customFields.size()) ||
      differ(d, "crop", x.rcCrop, y.rcCrop) || differ(d, "rotation", x.nRotation, y.nRotation) ||
      differ(d, "transition id", x.transitionID, y.transitionID) ||
      differ(d, "transition parameters", x.sTransitionParameters, y.sTransitionParameters))
    return d;
  // The value counts already match, so i is valid on both sides. Text is compared only for text
  // and list values, the time for each type; a value of type 5 is thus judged by type, field id
  // and time alone.
  for (qsizetype i = 0; i < x.customFields.size(); ++i) {
    const CustomFieldValue &u = x.customFields[i];
    const CustomFieldValue &v = y.customFields[i];
    if (u.nType != v.nType || u.nFieldID != v.nFieldID || u.lTime != v.lTime ||
        ((u.nType == kFieldText || u.nType == kFieldList) && u.sText != v.sText))
      return QStringLiteral("value %1 differs").arg(i);
  }
  const AlbumLinkPicture *l = x.AsAlbumLink();
  const AlbumLinkPicture *m = y.AsAlbumLink();
  // Past this check both pointers are set or neither is, which is why testing l alone is enough
  // before m is used.
  if (bool(l) != bool(m)) return QStringLiteral("album-link form differs");
  if (l) {
    if (differ(d, "link version", l->nLinkVersion, m->nLinkVersion) ||
        differ(d, "link title", l->sLinkTitle, m->sLinkTitle) ||
        differ(d, "link comment", l->sLinkComment, m->sLinkComment) ||
        differ(d, "link created", l->dateLinkCreated, m->dateLinkCreated) ||
        differ(d, "link saved", l->dateLinkLastSaved, m->dateLinkLastSaved) ||
        differ(d, "link flags", l->llLinkFlags, m->llLinkFlags) ||
        differ(d, "link pictures", l->nLinkPictures, m->nLinkPictures))
      return d;
    // These results are returned without a prefix, so a message starting with "definition" inside
    // a picture's message comes from one of the link's own lists.
    if (QString k = CompareDefinitions(l->listLinkKeywords, m->listLinkKeywords, true); !k.isEmpty()) return k;
    if (QString k = CompareDefinitions(l->listLinkCustomFields, m->listLinkCustomFields, false); !k.isEmpty()) return k;
  }
  return QString();
}

// Goes from single values to fonts, definitions and pictures, and returns the first difference or
// an empty string. With compareSaveDate false the last-saved date is left out. Related values are
// compared as a group, so "colours differs" does not say which colour.
QString CompareAlbums(const CQuirvelDoc &a, const CQuirvelDoc &b, bool compareSaveDate) {
  QString d;
  if (differ(d, "version", a.nVersion, b.nVersion) || differ(d, "title", a.sAlbumTitle, b.sAlbumTitle) ||
      differ(d, "comment", a.sAlbumComment, b.sAlbumComment) || differ(d, "created", a.dateCreated, b.dateCreated) ||
      (compareSaveDate && differ(d, "saved", a.dateLastSaved, b.dateLastSaved)) ||
      differ(d, "thumb size", a.nThumbSize, b.nThumbSize) || differ(d, "slide size", a.nSlideSize, b.nSlideSize) ||
      differ(d, "margin", a.nMarginSize, b.nMarginSize) || differ(d, "flags", a.llAlbumFlags, b.llAlbumFlags) ||
      differ(d, "delay", a.nDelaySlideshow, b.nDelaySlideshow) ||
      differ(d, "colours", std::array<COLORREF, 5>{a.clrBackground, a.clrCommentBack, a.clrCommentText, a.clrFullCommentBack, a.clrFullCommentText},
             std::array<COLORREF, 5>{b.clrBackground, b.clrCommentBack, b.clrCommentText, b.clrFullCommentBack, b.clrFullCommentText}) ||
      differ(d, "comment flags", a.lCommentFlags, b.lCommentFlags) ||
      differ(d, "display strings",
             QStringList{a.sDSThumbnail, a.sDSFullScreen, a.sDSFullComment, a.sDSPictureInfo, a.sDSToolTip},
             QStringList{b.sDSThumbnail, b.sDSFullScreen, b.sDSFullComment, b.sDSPictureInfo, b.sDSToolTip}) ||
      differ(d, "last folder", a.sLastFolder, b.sLastFolder) || differ(d, "copyright", a.sAlbumCopyright, b.sAlbumCopyright) ||
      differ(d, "date format", a.sDateFormat, b.sDateFormat) || differ(d, "time format", a.sTimeFormat, b.sTimeFormat) ||
      differ(d, "crop mode", a.nCropMode, b.nCropMode) || differ(d, "stretch mode", a.nStretchMode, b.nStretchMode) ||
      differ(d, "play command", a.sPlayCmd, b.sPlayCmd) || differ(d, "ICM", a.sICMInfo, b.sICMInfo) ||
      differ(d, "gamma", a.dGamma, b.dGamma) || differ(d, "columns", a.listColumns, b.listColumns) ||
      differ(d, "export folder", a.sHtmlOutputFolder, b.sHtmlOutputFolder) ||
      differ(d, "export numbers",
             std::array<int, 9>{a.nHtmlSubFolderLevel, a.nHtmlColumns, a.nHtmlRows, a.nHtmlSpacing, a.nHtmlSaveAs,
                                a.nHtmlAffixMode, int(a.clrHtmlBack), int(a.clrHtmlText), a.nHtmlDisplayFlags},
             std::array<int, 9>{b.nHtmlSubFolderLevel, b.nHtmlColumns, b.nHtmlRows, b.nHtmlSpacing, b.nHtmlSaveAs,
                                b.nHtmlAffixMode, int(b.clrHtmlBack), int(b.clrHtmlText), b.nHtmlDisplayFlags}) ||
      differ(d, "export texts",
             QStringList{a.sHtmlThumbAffix, a.sHtmlDSTitle, a.sHtmlDSSubTitle, a.sHtmlDSFileName, a.sHtmlDSInfo,
                         a.sHtmlDSTip, a.sHtmlDSFooter, a.sConvertText},
             QStringList{b.sHtmlThumbAffix, b.sHtmlDSTitle, b.sHtmlDSSubTitle, b.sHtmlDSFileName, b.sHtmlDSInfo,
                         b.sHtmlDSTip, b.sHtmlDSFooter, b.sConvertText}))
    return d;
  // Pointers go into the tuples so that the fonts are not copied. The name is put before the
  // message, as in "tabs font Courier/-11 vs Arial/-11".
  for (auto [x, y, name] : {std::tuple{&a.fontThumbnail, &b.fontThumbnail, "thumbnail"},
                            std::tuple{&a.fontComment, &b.fontComment, "comment"},
                            std::tuple{&a.fontTabs, &b.fontTabs, "tabs"}})
    if (QString f = fontDiff(*x, *y); !f.isEmpty()) return QString::fromLatin1(name) + QLatin1Char(' ') + f;
  if (QString k = CompareDefinitions(a.listKeywords, b.listKeywords, true); !k.isEmpty()) return QStringLiteral("keywords: ") + k;
  if (QString k = CompareDefinitions(a.listCustomFields, b.listCustomFields, false); !k.isEmpty())
    return QStringLiteral("custom fields: ") + k;
  // Both lists are walked in step, so pictures are matched by position and the same pictures in
  // another order count as different.
  int i = 0;
  const MyPicture *p = a.pFirstPicture;
  const MyPicture *q = b.pFirstPicture;
  for (; p && q; p = p->pNext, q = q->pNext, ++i)
    if (QString e = ComparePictures(*p, *q); !e.isEmpty()) return QStringLiteral("picture %1: %2").arg(i).arg(e);
  // The loop ends when either list does. A pointer still set here means that list is longer,
  // though all the pictures before this one matched.
  if (p || q) return QStringLiteral("picture count differs");
  return QString();
}

// Replaces the contents of doc with what the bytes hold. QBuffer needs a non-const array, hence
// the copy, which shares its data with the original as long as nobody writes. It is declared
// before the buffer and the reader so that it outlives both.
ArchiveError ReadAlbumBytes(CQuirvelDoc &doc, const QByteArray &bytes, const QString &name) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  // Done before the test for empty input, so empty bytes give an emptied album and a default
  // result instead of leaving the old contents in place.
  doc.DeleteContents();
  if (bytes.isEmpty()) return {};
  ArchiveReader reader(buffer, buffer.size());
  return doc.Serialize(reader, name);
}

QByteArray WriteAlbumBytes(CQuirvelDoc &doc) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  ArchiveWriter writer(buffer);
  doc.Serialize(writer);
  // Must come before the return: bytes still held by the writer would otherwise be missing from
  // the result.
  writer.flush();
  return out;
}

// Builds a JPEG whose headers and first scan stay intact while the second scan's header is
// invalid, so a decoder gets started before it fails. An empty result means the file could not be
// made, and callers need to check for that.
QByteArray JpegFailingAfterItsHeader() {
  QImage photo(48, 32, QImage::Format_RGB32);
  photo.fill(qRgb(90, 140, 200));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // Needed because a progressive file spreads the picture over several scans; without a second
  // scan there is nothing to spoil.
  writer.setProgressiveScanWrite(true);
  if (!writer.write(photo)) return {};
  QByteArray jpeg = buffer.data();
  // The second scan's spectral selection made impossible: an error of the library.
  const qsizetype first = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
  // FF DA marks the start of a scan. Searching from first + 2 skips the marker already found.
  // Compressed data cannot imitate it, since a data byte of FF is followed by a zero there.
  const qsizetype second = jpeg.indexOf(QByteArray("\xFF\xDA", 2), first + 2);
  if (second < 0) return {};
  // After the marker and a two-byte length, byte 4 holds the number of components, each taking two
  // bytes, and then comes the start of the spectral range. With one component that is offset 7,
  // with three it is 11. Coefficients run from 0 to 63, so 70 is out of range.
  jpeg[second + 5 + 2 * uchar(jpeg[second + 4])] = char(70);
  return jpeg;
}

}  // namespace album_fixtures
