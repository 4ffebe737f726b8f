// The album file: every version the reader takes, the writer's exact bytes, round trips, and
// damaged or cut files.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QtEndian>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <new>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/dib.h"
#include "core/pictureload.h"
#include "core/picturexml.h"
#include "platform/progress.h"
#include "resources/ids/album_ids.h"
#include "tests/core/albumfixtures.h"
#include "tests/core/albumwriter_old.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

// A copy of a picture as a reader of version V must see it.
MyPicture *expectedPicture(const MyPicture &s, std::uint32_t V) {
  MyPicture *e;
  const bool link = V >= 277 && s.Kind() == PictureKind::Album;
  if (link) {
    auto *l = new AlbumLinkPicture(nullptr, QString(), s.lStatus);
    if (const AlbumLinkPicture *sl = s.AsAlbumLink()) {
      l->nLinkVersion = sl->nLinkVersion;
      l->sLinkTitle = sl->sLinkTitle;
      l->sLinkComment = sl->sLinkComment;
      l->dateLinkCreated = sl->dateLinkCreated;
      l->dateLinkLastSaved = sl->dateLinkLastSaved;
      l->llLinkFlags = sl->llLinkFlags & 0xFFFFFFFFull;
      l->nLinkPictures = sl->nLinkPictures;
      l->listLinkKeywords = sl->listLinkKeywords;
      l->listLinkCustomFields = sl->listLinkCustomFields;
    }
    e = l;
  } else {
    e = new MyPicture(nullptr, QString(), s.lStatus);
  }
  e->sFileName = s.sFileName;
  e->nNameOffset = s.nNameOffset;
  e->dwFileSize = s.dwFileSize;
  e->lFileTime = s.lFileTime;
  e->sComment = s.sComment;
  if (V >= 257) {
    e->sURL = s.sURL;
    e->sPlayCmd = s.sPlayCmd;
  }
  e->w = s.w;
  e->h = s.h;
  e->bpp = s.bpp;
  if (V >= 278) {
    e->lDisplayMode = s.lDisplayMode;
    e->lTransition = s.lTransition;
  }
  if (e->Kind() == PictureKind::Untyped) e->SetKind(GetPictureTypeFromExtension(e->sFileName));
  e->setThumbnail(DuplicateGlobal(s.thumbnail().get()));
  e->keywords = s.keywords;
  if (V >= 274) {
    e->customFields = s.customFields;
    for (CustomFieldValue &v : e->customFields)
      if ((v.nType == kFieldDate || v.nType == kFieldTime) && v.lTime >= 0 && v.lTime < 86400) v.nType = kFieldTime;
  }
  if (V >= 279) {
    e->rcCrop = s.rcCrop;
    e->nRotation = s.nRotation;
  }
  if (V >= 289) {
    e->transitionID = s.transitionID;
    e->sTransitionParameters = s.sTransitionParameters;
  }
  return e;
}

void restrictDefinitions(FieldDefList &list, std::uint32_t V, bool keywords) {
  for (FieldDef &d : list) {
    const bool extras = keywords ? V >= 281 : V >= 288;
    if (!extras) {
      d.nStatus = keywords ? (d.nStatus & kKeywordTab) : 0;
      d.sComment.clear();
      d.sDynExpression.clear();
      d.nExtra = 0;
      d.nParentID = 0;
    }
    if (!keywords && V < 278) d.choices.clear();
  }
}

// The album a reader of version V must produce from a file written from `s` by that version.
std::unique_ptr<CQuirvelDoc> expectedAlbum(const CQuirvelDoc &s, std::uint32_t V) {
  auto e = std::make_unique<CQuirvelDoc>();
  e->nVersion = std::int32_t(V);
  e->sAlbumTitle = s.sAlbumTitle;
  e->sAlbumComment = s.sAlbumComment;
  e->dateCreated = s.dateCreated;
  e->dateLastSaved = s.dateLastSaved;
  e->nThumbSize = s.nThumbSize;
  e->nSlideSize = s.nSlideSize;
  e->nMarginSize = s.nMarginSize;
  e->llAlbumFlags = s.FlagsLow();
  e->nDelaySlideshow = V < 279 ? (s.nDelaySlideshow / 10) * 10 : s.nDelaySlideshow;
  e->fontThumbnail = s.fontThumbnail;
  e->fontComment = s.fontComment;
  if (V >= 278) e->fontTabs = s.fontTabs;
  if (V >= 273) {
    e->clrBackground = s.clrBackground;
    e->clrCommentBack = s.clrCommentBack;
    e->clrCommentText = s.clrCommentText;
    e->clrFullCommentBack = s.clrFullCommentBack;
    e->clrFullCommentText = s.clrFullCommentText;
    e->lCommentFlags = s.lCommentFlags;
  }
  if (V >= 275) {
    e->sDSThumbnail = s.sDSThumbnail;
    e->sDSFullScreen = s.sDSFullScreen;
  }
  if (V >= 278) {
    e->sDSFullComment = s.sDSFullComment;
    e->sLastFolder = s.sLastFolder;
    e->sDSPictureInfo = s.sDSPictureInfo;
    e->sAlbumCopyright = s.sAlbumCopyright;
    e->sDateFormat = s.sDateFormat;
    e->sTimeFormat = s.sTimeFormat;
    e->nCropMode = s.nCropMode;
    e->nStretchMode = s.nStretchMode == 0 ? 3 : s.nStretchMode;
    e->SetFlagsHigh(s.FlagsHigh());
  }
  if (V >= 276) {
    e->sPlayCmd = s.sPlayCmd;
    e->sDSToolTip = s.sDSToolTip;
    e->sICMInfo = s.sICMInfo;
  }
  e->dGamma = GammaFromICMInfo(e->sICMInfo);
  e->listKeywords = s.listKeywords;
  restrictDefinitions(e->listKeywords, V, true);
  if (V >= 274) {
    e->listCustomFields = s.listCustomFields;
    restrictDefinitions(e->listCustomFields, V, false);
  }
  MyPicture *last = nullptr;
  for (const MyPicture *p = s.pFirstPicture; p; p = p->pNext) {
    MyPicture *c = expectedPicture(*p, V);
    if (AlbumLinkPicture *l = c->AsAlbumLink()) {
      restrictDefinitions(l->listLinkKeywords, V, true);
      restrictDefinitions(l->listLinkCustomFields, V, false);
    }
    c->pAlbum = e.get();
    c->pPrev = last;
    (last ? last->pNext : e->pFirstPicture) = c;
    last = c;
  }
  e->RecountPictures();
  if (V >= 280) {
    e->listColumns = s.listColumns;
    e->sHtmlOutputFolder = s.sHtmlOutputFolder;
    e->nHtmlSubFolderLevel = s.nHtmlSubFolderLevel;
    e->nHtmlColumns = s.nHtmlColumns;
    e->nHtmlRows = s.nHtmlRows;
    e->nHtmlSpacing = s.nHtmlSpacing;
    e->nHtmlSaveAs = s.nHtmlSaveAs;
    e->nHtmlAffixMode = s.nHtmlAffixMode;
    e->sHtmlThumbAffix = s.sHtmlThumbAffix;
    e->clrHtmlBack = s.clrHtmlBack;
    e->clrHtmlText = s.clrHtmlText;
    e->sHtmlDSTitle = s.sHtmlDSTitle;
    e->sHtmlDSSubTitle = s.sHtmlDSSubTitle;
    e->sHtmlDSFileName = s.sHtmlDSFileName;
    e->sHtmlDSInfo = s.sHtmlDSInfo;
    e->sHtmlDSTip = s.sHtmlDSTip;
    e->sHtmlDSFooter = s.sHtmlDSFooter;
    e->nHtmlDisplayFlags = s.nHtmlDisplayFlags;
    e->sConvertText = s.sConvertText;
  } else {
    for (const ListViewColumn *c : theApp.m_listColumns) e->listColumns.append(*c);
  }
  return e;
}

struct VersionCase {
  std::uint32_t version;
  bool compressed;
};

class AlbumFileVersion : public ::testing::TestWithParam<VersionCase> {};

}  // namespace

TEST_P(AlbumFileVersion, ReadsEveryFieldItsVersionHolds) {
  const VersionCase c = GetParam();
  auto source = MakeRichAlbum(c.compressed);
  const QByteArray bytes = WriteOldAlbum(*source, c.version);
  CQuirvelDoc read;
  const ArchiveError error = ReadAlbumBytes(read, bytes);
  ASSERT_FALSE(error.isError()) << error.text.toStdString();
  auto expected = expectedAlbum(*source, c.version);
  EXPECT_EQ(CompareAlbums(read, *expected, true), QString());
  // A plain entry never passes for an album link, and a link entry always is one from 277 on.
  const MyPicture *link = read.GetPictureByIndex(1);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->AsAlbumLink() != nullptr, c.version >= 277);
  EXPECT_EQ(read.GetPictureByIndex(0)->AsAlbumLink(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, AlbumFileVersion,
                         ::testing::Values(VersionCase{256, false}, VersionCase{257, false}, VersionCase{272, false},
                                           VersionCase{273, false}, VersionCase{274, false}, VersionCase{275, false},
                                           VersionCase{276, false}, VersionCase{277, false}, VersionCase{277, true},
                                           VersionCase{278, false}, VersionCase{279, false}, VersionCase{280, false},
                                           VersionCase{281, true}, VersionCase{288, false}, VersionCase{289, false},
                                           VersionCase{289, true}),
                         [](const auto &info) {
                           return QStringLiteral("V%1%2").arg(info.param.version).arg(info.param.compressed ? "z" : "").toStdString();
                         });

TEST(AlbumFile, HeaderlessFileIsReadFromItsFirstByteAsVersion256WhenTheUserAgrees) {
  auto source = MakeRichAlbum();
  const QByteArray bytes = WriteOldAlbum(*source, 256, false);
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES};
  CQuirvelDoc read;
  const ArchiveError error = ReadAlbumBytes(read, bytes, QStringLiteral("old.ALB"));
  ASSERT_FALSE(error.isError()) << error.text.toStdString();
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_ALBUM_MAYBE_NOT_VALID));
  EXPECT_EQ(messages.shown[0].type, mb::MB_YESNO | mb::MB_ICONQUESTION);
  EXPECT_EQ(read.nVersion, 256);
  EXPECT_EQ(CompareAlbums(read, *expectedAlbum(*source, 256), true), QString());
}

TEST(AlbumFile, FilesThatAreNoAlbumsAreRefusedWithTheirMessage) {
  struct Case {
    const char *name;
    QByteArray bytes;
    QString fileName;
    int answer;  // to the question, when one is asked
    int messageId;
    std::int32_t version;
  };
  QByteArray tooNew("QVRN", 4);
  PutU32(tooNew, 0x122);
  QByteArray tooOld("QVRN", 4);
  PutU32(tooOld, 0xFF);
  const QList<Case> cases = {
      {"jasc", QByteArray("JASC0000"), QStringLiteral("a.alb"), 0, ids::IDS_ALBUM_NOT_VALID, 0},
      {"other extension", QByteArray("abcdefgh"), QStringLiteral("picture.jpg"), 0, ids::IDS_ALBUM_NOT_VALID, 0},
      {"declined", QByteArray("abcdefgh"), QStringLiteral("a.alb"), mb::IDNO, ids::IDS_ALBUM_MAYBE_NOT_VALID, 0},
      {"too new", tooNew, QStringLiteral("a.alb"), 0, ids::IDS_ALBUM_TOO_NEW, 0x122},
      {"before the first version", tooOld, QStringLiteral("a.alb"), 0, ids::IDS_ALBUM_NOT_VALID, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MessageRecorder messages;
    if (c.answer) messages.answers = {c.answer};
    CQuirvelDoc read;
    const ArchiveError error = ReadAlbumBytes(read, c.bytes, c.fileName);
    EXPECT_EQ(error.kind, ArchiveError::Unsupported);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(theApp.LoadString(c.messageId)));
    EXPECT_EQ(messages.shown[0].caption, theApp.messages().strCaptionCaution);
    EXPECT_EQ(read.nVersion, c.version);
    EXPECT_EQ(read.pFirstPicture, nullptr);
  }
  testing_support::MessageRecorder messages;
  CQuirvelDoc read;
  ReadAlbumBytes(read, tooNew);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("\n[v01.22]")));
}

TEST(AlbumFile, VersionThresholdsOfSingleFields) {
  // Delays before 279 are seconds; a stored stretch mode 0 reads as 3; an id word 0x8005 of a
  // file before 281 is keyword 5 shown as a tab.
  auto source = std::make_unique<CQuirvelDoc>();
  source->nDelaySlideshow = 50;
  source->nStretchMode = 0;
  source->listKeywords.append(FieldDef(QStringLiteral("K"), 5));
  source->listKeywords[0].nStatus = kKeywordTab;
  struct Case {
    std::uint32_t version;
    std::int32_t delay;
  };
  for (Case c : {Case{278, 50}, Case{279, 50}}) {
    QByteArray bytes = WriteOldAlbum(*source, c.version);
    CQuirvelDoc read;
    ASSERT_FALSE(ReadAlbumBytes(read, bytes).isError());
    EXPECT_EQ(read.nDelaySlideshow, c.delay) << c.version;
    EXPECT_EQ(read.nStretchMode, 3);
  }
  source->nDelaySlideshow = 5;
  {
    // Version 279 keeps a stored 5 as 5 tenths; the old writer stores 278's delay in seconds.
    CQuirvelDoc read;
    ASSERT_FALSE(ReadAlbumBytes(read, WriteOldAlbum(*source, 279)).isError());
    EXPECT_EQ(read.nDelaySlideshow, 5);
  }
  const QByteArray v280 = WriteOldAlbum(*source, 280);
  ASSERT_NE(v280.indexOf(QByteArray("\x05\x80", 2)), -1);
  CQuirvelDoc read;
  ASSERT_FALSE(ReadAlbumBytes(read, v280).isError());
  ASSERT_EQ(read.listKeywords.size(), 1);
  EXPECT_EQ(read.listKeywords[0].nKeyID, 5);
  EXPECT_EQ(read.listKeywords[0].nStatus, kKeywordTab);
}

TEST(AlbumFile, ChoicesGetNewIdsOnEveryLoad) {
  auto source = MakeRichAlbum();
  const QByteArray bytes = WriteAlbumBytes(*source);
  CQuirvelDoc first, second;
  ASSERT_FALSE(ReadAlbumBytes(first, bytes).isError());
  ASSERT_FALSE(ReadAlbumBytes(second, bytes).isError());
  const FieldDef *a = first.FindCustomFieldByName(QStringLiteral("Film"));
  const FieldDef *b = second.FindCustomFieldByName(QStringLiteral("Film"));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->choices.size(), 3);
  EXPECT_EQ(a->choices[1].nID + 1, a->choices[2].nID);
  EXPECT_NE(a->choices[0].nID, b->choices[0].nID);
  EXPECT_EQ(a->choices[2].sValue, QStringLiteral("Kodak"));
}

TEST(AlbumFile, ChoiceCountIsASignedWordAndNoneWhenNotPositive) {
  // A list field, then a text field: a count read as none must leave the next field in place.
  CQuirvelDoc album;
  album.listCustomFields.append(FieldDef(QStringLiteral("List"), 1, kFieldList));
  album.listCustomFields.append(FieldDef(QStringLiteral("After"), 2, kFieldText));
  const QByteArray whole = WriteAlbumBytes(album);
  QByteArray name;
  PutWide(name, QStringLiteral("List"));
  // The count follows the name, id, type, status, two empty texts and the extra value.
  const qsizetype countAt = whole.indexOf(name) + name.size() + 2 + 2 + 4 + 4 + 4 + 4;
  ASSERT_EQ(whole.mid(countAt, 2), QByteArray(2, '\0'));
  for (std::uint16_t stored : {std::uint16_t(0xFFFF), std::uint16_t(0x8000)}) {
    SCOPED_TRACE(stored);
    QByteArray count;
    PutU16(count, stored);
    QByteArray damaged = whole;
    damaged.replace(countAt, 2, count);
    CQuirvelDoc read;
    const ArchiveError error = ReadAlbumBytes(read, damaged);
    ASSERT_FALSE(error.isError()) << error.text.toStdString();
    ASSERT_EQ(read.listCustomFields.size(), 2);
    EXPECT_TRUE(read.listCustomFields[0].choices.isEmpty());
    EXPECT_EQ(read.listCustomFields[1].sName, QStringLiteral("After"));
  }
  // The writer keeps to what a reader takes back: 0x7FFF choices, not one more.
  for (int choices : {0x7FFF, 0x8000}) {
    SCOPED_TRACE(choices);
    CQuirvelDoc many;
    FieldDef list(QStringLiteral("Many"), 1, kFieldList);
    for (int i = 0; i < choices; ++i) list.choices.append(FieldChoice(QStringLiteral("c")));
    many.listCustomFields.append(list);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    ArchiveWriter writer(buffer);
    const ArchiveError written = many.Serialize(writer);
    if (choices > 0x7FFF) {
      EXPECT_EQ(written.kind, ArchiveError::TooLarge);
      continue;
    }
    ASSERT_FALSE(written.isError()) << written.text.toStdString();
    ASSERT_TRUE(writer.flush());
    CQuirvelDoc read;
    ASSERT_FALSE(ReadAlbumBytes(read, out).isError());
    ASSERT_EQ(read.listCustomFields.size(), 1);
    EXPECT_EQ(read.listCustomFields[0].choices.size(), choices);
  }
}

TEST(AlbumFile, WrittenAndReadAgainIsIdenticalButForTheSaveDate) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    auto album = MakeRichAlbum(compressed);
    // The first read types the entry stored as "not yet typed"; from then on nothing changes.
    CQuirvelDoc first;
    ASSERT_FALSE(ReadAlbumBytes(first, WriteAlbumBytes(*album)).isError());
    EXPECT_EQ(CompareAlbums(first, *expectedAlbum(*album, 289), true), QString());
    const QByteArray bytes = WriteAlbumBytes(first);
    CQuirvelDoc second;
    ASSERT_FALSE(ReadAlbumBytes(second, bytes).isError());
    EXPECT_EQ(CompareAlbums(second, first, true), QString());
    second.dateLastSaved = 0;
    QByteArray again = WriteAlbumBytes(second);
    ASSERT_EQ(again.size(), bytes.size());
    // The save date follows the magic, the version, the title and the comment.
    const qsizetype at = 8 + 4 + album->sAlbumTitle.size() * 2 + 4 + album->sAlbumComment.size() * 2 + 4;
    QByteArray date;
    PutU32(date, std::uint32_t(second.dateLastSaved));
    EXPECT_EQ(again.mid(at, 4), date);
    again.replace(at, 4, bytes.mid(at, 4));
    EXPECT_EQ(again, bytes);
  }
}

TEST(AlbumFile, WriterBytesOfAnEmptyAlbum) {
  CQuirvelDoc a;
  a.sAlbumTitle = QStringLiteral("T");
  a.sAlbumComment.clear();
  a.dateCreated = 0x01020304;
  a.nThumbSize = 80;
  a.nSlideSize = 96;
  a.nMarginSize = 4;
  a.llAlbumFlags = 0x0000000280100005ull;
  a.nDelaySlideshow = 50;
  a.fontThumbnail = LOGFONT{};
  a.fontThumbnail.lfHeight = -9;
  a.fontThumbnail.lfWeight = 400;
  a.fontThumbnail.lfFaceName = QStringLiteral("F");
  a.fontComment = a.fontThumbnail;
  a.fontComment.lfItalic = 1;
  a.fontTabs = a.fontThumbnail;
  a.fontTabs.lfFaceName.clear();
  a.clrBackground = 0x00112233;
  a.clrCommentBack = a.clrCommentText = a.clrFullCommentBack = a.clrFullCommentText = 0;
  a.lCommentFlags = 0;
  for (QString *s : {&a.sDSThumbnail, &a.sDSFullScreen, &a.sDSFullComment, &a.sLastFolder, &a.sDSPictureInfo,
                     &a.sAlbumCopyright, &a.sDateFormat, &a.sTimeFormat, &a.sPlayCmd, &a.sDSToolTip, &a.sHtmlOutputFolder,
                     &a.sHtmlThumbAffix, &a.sHtmlDSTitle, &a.sHtmlDSSubTitle, &a.sHtmlDSFileName, &a.sHtmlDSInfo,
                     &a.sHtmlDSTip, &a.sHtmlDSFooter, &a.sConvertText})
    s->clear();
  a.sICMInfo = QStringLiteral("ICM");
  a.nCropMode = 0;
  a.nStretchMode = 4;
  a.listColumns.clear();
  a.nHtmlSubFolderLevel = 0;
  a.nHtmlRows = 3;
  a.nHtmlColumns = 4;
  a.nHtmlSpacing = 3;
  a.nHtmlSaveAs = 17;
  a.nHtmlAffixMode = 0;
  a.clrHtmlBack = 0xFFFFFF;
  a.clrHtmlText = 0;
  a.nHtmlDisplayFlags = -1;
  const QByteArray written = WriteAlbumBytes(a);
  const char *hex =
      "5156524e 21010000"            // magic, version 289
      "fffeff01 5400"                // title "T"
      "fffeff00"                     // comment
      "04030201 SAVEDATE"            // created, last saved
      "50000000 60000000 04000000"   // thumbnail and slide size, margin
      "05001080 32000000"            // flags low word, delay
      "f7ffffff 90010000 000000 fffeff01 4600"   // thumbnail font
      "f7ffffff 90010000 010000 fffeff01 4600"   // comment font
      "f7ffffff 90010000 000000 fffeff00"        // tabs font
      "33221100 00000000 00000000 00000000 00000000 00000000"  // colours, comment flags
      "fffeff00 fffeff00 fffeff00 fffeff00 fffeff00 fffeff00"  // display strings, last folder, copyright
      "fffeff01 0a00"                // date and time formats "\n"
      "00000000 04000000 02000000"   // crop mode, stretch mode, flags high word
      "fffeff00 fffeff00 fffeff03 490043004d00"  // play command, tool tip, "ICM"
      "00000000 00000000 00000000"   // keywords, custom fields, pictures
      "00000000 fffeff00"            // columns, export folder
      "00000000 03000000 04000000 03000000 11000000 00000000"  // export numbers (rows before columns)
      "fffeff00 ffffff00 00000000"   // affix, page colours
      "fffeff00 fffeff00 fffeff00 fffeff00 fffeff00 fffeff00"  // export display strings
      "ffffffff fffeff00";           // display flags, convert text
  QByteArray saved;
  PutU32(saved, std::uint32_t(a.dateLastSaved));
  const QByteArray expected = QByteArray::fromHex(QByteArray(hex).replace(" ", "").replace("SAVEDATE", saved.toHex()));
  EXPECT_EQ(written.toHex(' '), expected.toHex(' '));
}

TEST(AlbumFile, WriterBytesOfOneEntryAndTheDefinitionSections) {
  CQuirvelDoc album;
  MyPicture p(&album, QString(), PictureKind::Png | PictureStatus::Hidden);
  p.setFilePath(QStringLiteral("d/a.png"));
  p.dwFileSize = 0x100;
  p.lFileTime = 7;
  p.sComment = QStringLiteral("c");
  p.w = 2;
  p.h = 1;
  p.bpp = 8;
  p.lDisplayMode = -1;
  p.lTransition = 0xFFFF;
  HGLOBAL xyz = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLocker<char>(xyz).get(), "xyz", 3);
  p.setThumbnail(xyz);
  p.keywords = {2};
  CustomFieldValue v(kFieldTime, 1);
  v.lTime = 60;
  p.customFields = {v};
  p.rcCrop = RECT{1, 2, 3, 4};
  p.transitionID.Data1 = 0xAABBCCDD;
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  {
    ArchiveWriter ar(buffer);
    p.store(ar, false);
    FieldDefList keywords;
    keywords.append(FieldDef(QStringLiteral("k"), 2));
    keywords[0].nParentID = 9;  // no keyword 9: written as no parent
    StoreKeywordSection(ar, keywords);
    FieldDefList fields;
    FieldDef list(QStringLiteral("L"), 3, kFieldList);
    list.choices = {FieldChoice(QStringLiteral("x"))};
    fields.append(list);
    StoreCustomFieldSection(ar, fields);
    ASSERT_TRUE(ar.flush());
  }
  const char *hex =
      "04020000"                       // status: PNG, hidden
      "fffeff07 64002f00 61002e00 70006e00 6700"  // path "d/a.png"
      "02000000 00010000 07000000"     // name offset, file size, file time
      "fffeff01 6300 fffeff00 fffeff00"  // comment "c", URL, play command
      "02000000 01000000 08000000"     // width, height, depth
      "ffffffff ffff0000"              // display mode, delay word
      "03000000 78797a"                // thumbnail: 3 bytes
      "01000000 0200"                  // keywords: id 2
      "01000000 0100 0200 3c000000"    // values: field 1, time, 60
      "01000000 02000000 03000000 04000000 00000000"  // crop, rotation
      "ddccbbaa 0000 0000 0000000000000000"  // transition id
      "fffeff00 00000000 fffeff00"     // parameters, reserved
      "01000000 fffeff01 6b00 0200 00000000 fffeff00 fffeff00 00000000 0000"  // keyword section
      "01000000 fffeff01 4c00 0300 0600 00000000 fffeff00 fffeff00 00000000 0100 fffeff01 7800";  // fields
  const QByteArray expected = QByteArray::fromHex(QByteArray(hex).replace(" ", ""));
  EXPECT_EQ(out.toHex(' '), expected.toHex(' '));
}

TEST(AlbumFile, CompressedThumbnailIsSizeThenLengthThenZlibStream) {
  CQuirvelDoc album;
  album.llAlbumFlags |= AlbumFlag::CompressedThumbnails;
  auto *p = new MyPicture(&album, QString(), PictureKind::Bmp);
  p->setThumbnail(MakeThumbnail(16, 16, 5));
  album.AppendPicture(p);
  const QByteArray raw = BlockBytes(p->thumbnail().get());
  const QByteArray bytes = WriteAlbumBytes(album);
  QByteArray sizeWord;
  PutU32(sizeWord, std::uint32_t(raw.size()));
  const qsizetype at = bytes.indexOf(sizeWord);
  ASSERT_GE(at, 0);
  const std::uint32_t z = qFromLittleEndian<std::uint32_t>(bytes.constData() + at + 4);
  QByteArray inflated(raw.size(), '\0');
  uLongf n = uLongf(raw.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &n,
                       reinterpret_cast<const Bytef *>(bytes.constData() + at + 8), z), Z_OK);
  EXPECT_EQ(inflated, raw);
}

TEST(AlbumFile, ProgressStepsOncePerHundredPictures) {
  auto album = MakeLargeAlbum(QStringLiteral("P"), 250, 2);
  ProgressRecorder progress;
  const QByteArray bytes = WriteAlbumBytes(*album);
  EXPECT_EQ(progress.events, (QStringList{"begin 2", "step 1", "step 1", "step 1", "end"}));
  EXPECT_EQ(progress.messages.front(), theApp.LoadString(ids::IDS_ALBUM_SAVING));
  EXPECT_EQ(progress.messages.back(), QStringLiteral("OK"));
  progress.events.clear();
  CQuirvelDoc read;
  ASSERT_FALSE(ReadAlbumBytes(read, bytes).isError());
  EXPECT_EQ(progress.events, (QStringList{"begin 2", "step 1", "step 1", "step 1", "end"}));
  EXPECT_FALSE(theApp.busy().bAlbumBusy);
}

TEST(AlbumFile, EveryPrefixOfAnAlbumIsRefusedCleanly) {
  auto album = MakeRichAlbum(true);
  const QByteArray whole = WriteAlbumBytes(*album);
  testing_support::MessageRecorder messages;
  for (qsizetype n = 0; n < whole.size(); ++n) {
    messages.answers = {mb::IDYES};
    CQuirvelDoc read;
    const ArchiveError error = ReadAlbumBytes(read, whole.left(n));
    if (n == 0) {
      EXPECT_FALSE(error.isError()) << "an empty file is an empty album";
      continue;
    }
    // Too short for a header: read from the first byte as a headerless album, which then ends early.
    ASSERT_EQ(error.kind, ArchiveError::Corrupt) << "prefix " << n << ": " << error.text.toStdString();
    EXPECT_EQ(read.pFirstPicture, nullptr);
    EXPECT_TRUE(read.listKeywords.isEmpty());
  }
}

TEST(AlbumFile, FlippedBytesNeverCrashAndFailWithAKind) {
  auto album = MakeRichAlbum(true);
  const QByteArray whole = WriteAlbumBytes(*album);
  testing_support::MessageRecorder messages;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    for (char mask : {char(0xFF), char(0x80)}) {
      QByteArray damaged = whole;
      damaged[i] = char(damaged[i] ^ mask);
      messages.answers = {mb::IDNO};
      CQuirvelDoc read;
      const ArchiveError error = ReadAlbumBytes(read, damaged);
      if (error.isError()) {
        EXPECT_TRUE(error.kind == ArchiveError::Corrupt || error.kind == ArchiveError::TooLarge ||
                    error.kind == ArchiveError::Unsupported)
            << i << ": " << error.text.toStdString();
        EXPECT_EQ(read.pFirstPicture, nullptr);
      }
    }
  }
}

TEST(AlbumFile, DamagedNumbersAreRefusedBeforeAnythingIsAllocated) {
  // Hand-made damage: a thumbnail past the end, a huge text. (An impossible thumbnail size only
  // leaves that thumbnail out: AlbumThumbnails.ImpossibleSizesLeaveTheThumbnailOutAndTheAlbumOpens.)
  auto album = MakeRichAlbum(true);
  const QByteArray whole = WriteAlbumBytes(*album);
  const MyPicture *first = album->pFirstPicture;
  const std::uint32_t thumbSize = std::uint32_t(GlobalSize(first->thumbnail().get()));
  QByteArray sizeWord;
  PutU32(sizeWord, thumbSize);
  const qsizetype thumbAt = whole.indexOf(sizeWord);
  ASSERT_GT(thumbAt, 0);
  struct Case {
    const char *name;
    qsizetype at;
    QByteArray bytes;
    ArchiveError::Kind kind;
  };
  QByteArray huge;
  PutU32(huge, 0x7FFFFFFF);
  QByteArray hugeText = QByteArray::fromHex("fffeffffffff00ffff7f");  // 0x7FFFFF00 characters
  const QList<Case> cases = {
      {"stream length past the end", thumbAt + 4, huge, ArchiveError::Corrupt},
      {"title length beyond the limit", 8, hugeText, ArchiveError::TooLarge},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray damaged = whole;
    damaged.replace(c.at, c.bytes.size(), c.bytes);
    CQuirvelDoc read;
    EXPECT_EQ(ReadAlbumBytes(read, damaged).kind, c.kind);
    EXPECT_EQ(read.pFirstPicture, nullptr);
  }
}

TEST(AlbumFile, ADamagedThumbnailStreamCostsThatThumbnailOnly) {
  // A stream that does not inflate whole keeps what it produced (the rest zero); a thumbnail
  // that cannot be one is left out to be rebuilt. The album around it opens whole.
  auto album = MakeRichAlbum(true);
  const QByteArray whole = WriteAlbumBytes(*album);
  const QByteArray original = BlockBytes(album->pFirstPicture->thumbnail().get());
  QByteArray sizeWord;
  PutU32(sizeWord, std::uint32_t(original.size()));
  const qsizetype at = whole.indexOf(sizeWord);
  ASSERT_GT(at, 0);
  const qsizetype z = qFromLittleEndian<std::uint32_t>(whole.constData() + at + 4);
  QByteArray big;
  PutU32(big, 60u << 20);
  struct Case {
    const char *name;
    qsizetype at;
    QByteArray bytes;
    bool kept;  // the thumbnail read equals the one written
  };
  const QList<Case> cases = {
      {"checksum damaged", at + 8 + z - 1, QByteArray(1, char(whole[at + 8 + z - 1] ^ 0xFF)), true},
      {"stream header damaged", at + 8, QByteArray(2, '\0'), false},
      {"size beyond what the stream can inflate to", at, big, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray damaged = whole;
    damaged.replace(c.at, c.bytes.size(), c.bytes);
    CQuirvelDoc read;
    const ArchiveError error = ReadAlbumBytes(read, damaged);
    ASSERT_FALSE(error.isError()) << error.text.toStdString();
    EXPECT_EQ(read.nbPicture, 4);
    EXPECT_EQ(read.pFirstPicture->sComment, album->pFirstPicture->sComment);
    if (c.kept)
      EXPECT_EQ(BlockBytes(read.pFirstPicture->thumbnail().get()), original);
    else
      EXPECT_FALSE(read.pFirstPicture->thumbnail());
    EXPECT_EQ(BlockBytes(read.GetPictureByIndex(1)->thumbnail().get()), BlockBytes(album->GetPictureByIndex(1)->thumbnail().get()));
  }
  // A whole stream of fewer bytes than the size claims: those bytes, then zeros.
  const QByteArray head = original.left(original.size() - 10);
  QByteArray packed(int(compressBound(uLong(head.size()))), '\0');
  uLongf n = uLongf(packed.size());
  ASSERT_EQ(compress(reinterpret_cast<Bytef *>(packed.data()), &n, reinterpret_cast<const Bytef *>(head.constData()),
                     uLong(head.size())), Z_OK);
  QByteArray stream;
  PutU32(stream, std::uint32_t(n));
  stream.append(packed.constData(), qsizetype(n));
  QByteArray shorter = whole;
  shorter.replace(at + 4, 4 + z, stream);
  CQuirvelDoc read;
  ASSERT_FALSE(ReadAlbumBytes(read, shorter).isError());
  EXPECT_EQ(BlockBytes(read.pFirstPicture->thumbnail().get()), head + QByteArray(10, '\0'));
  EXPECT_EQ(read.nbPicture, 4);
}

TEST(AlbumFile, LinkSummariesOfEmptyTooNewAndForeignFiles) {
  // An empty album and a too-new one give the album symbol with an empty summary (the too-new one
  // with its version and its message); a file that is no album gives nothing and changes nothing.
  testing_support::TempDir dir;
  QByteArray tooNew("QVRN", 4);
  PutU32(tooNew, 0x122);
  tooNew.append(QByteArray(64, '\x7F'));
  struct Case {
    const char *file;
    QByteArray bytes;
    std::int32_t version;  // 0: no summary
    int messages;
  };
  const QList<Case> cases = {
      {"empty.alb", QByteArray(), std::int32_t(kAlbumVersion), 0},
      {"new.alb", tooNew, 0x122, 1},
      {"jasc.alb", QByteArray("JASC and more"), 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    dir.write(QString::fromLatin1(c.file), c.bytes);
    testing_support::MessageRecorder messages;
    AlbumLinkPicture entry(nullptr, QString(), PictureKind::Album);
    HGLOBAL bits = AlbumLinkSummary(entry, dir.file(QString::fromLatin1(c.file)));
    EXPECT_EQ(bits != nullptr, c.version != 0);
    EXPECT_EQ(entry.nLinkVersion, c.version);
    EXPECT_TRUE(entry.sLinkTitle.isEmpty());
    EXPECT_EQ(entry.nLinkPictures, 0);
    EXPECT_TRUE(entry.sComment.isEmpty());
    EXPECT_EQ(messages.shown.size(), c.messages);
    if (bits) GlobalFree(bits);
  }
}

TEST(AlbumFile, TwoAlbumsBackToBackEachStopAtTheirEnd) {
  auto a = MakeRichAlbum();
  auto b = MakeLargeAlbum(QStringLiteral("second"), 3, 4);
  const QByteArray first = WriteAlbumBytes(*a);
  QByteArray both = first + WriteAlbumBytes(*b);
  QBuffer buffer(&both);
  buffer.open(QIODevice::ReadOnly);
  ArchiveReader reader(buffer, buffer.size());
  CQuirvelDoc readA;
  ASSERT_FALSE(readA.Serialize(reader, QStringLiteral("a.alb")).isError());
  EXPECT_EQ(reader.position(), first.size());
  CQuirvelDoc readB;
  ASSERT_FALSE(readB.Serialize(reader, QStringLiteral("a.alb")).isError());
  EXPECT_EQ(readB.sAlbumTitle, QStringLiteral("second"));
  EXPECT_EQ(readB.nbPicture, 3);
  EXPECT_EQ(reader.remaining(), 0);
}

TEST(AlbumFile, ThumbnailsAreSkippedWhileASummaryIsRead) {
  auto album = MakeRichAlbum(true);
  const QByteArray bytes = WriteAlbumBytes(*album);
  theApp.busy().bSkipThumbnails = true;
  CQuirvelDoc read;
  const ArchiveError error = ReadAlbumBytes(read, bytes);
  theApp.busy().bSkipThumbnails = false;
  ASSERT_FALSE(error.isError());
  for (const MyPicture *p = read.pFirstPicture; p; p = p->pNext) EXPECT_FALSE(p->thumbnail());
  EXPECT_EQ(read.nbPicture, 4);
}

TEST(AlbumFile, HugeDelayOfAnOldFileWrapsAsA32BitNumber) {
  // Found by the fuzzer: the seconds of a version-278 file multiplied past 32 bits.
  CQuirvelDoc empty;
  empty.sAlbumTitle.clear();
  empty.sAlbumComment.clear();
  QByteArray bytes = WriteOldAlbum(empty, 278);
  QByteArray delay;
  PutU32(delay, 0x30000000);
  bytes.replace(40, 4, delay);  // after the header, two empty texts and six numbers
  CQuirvelDoc read;
  ASSERT_FALSE(ReadAlbumBytes(read, bytes).isError());
  EXPECT_EQ(read.nDelaySlideshow, std::int32_t(0x30000000u * 10u));
}

TEST(AlbumFile, APicturePathLongerThanTheSystemAllowsIsRefused) {
  // Resolving such a path beside the album tries every tail of its folder: 40,000 separators once
  // cost half a minute of CPU wherever the path was resolved.
  for (const int length : {AlbumLimits::kMaxPathChars, AlbumLimits::kMaxPathChars + 1, 40000}) {
    SCOPED_TRACE(length);
    CQuirvelDoc album;
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->sFileName = QStringLiteral("C:") + QString(length - 7, QLatin1Char('\\')) + QStringLiteral("x.jpg");
    album.AppendPicture(p);
    CQuirvelDoc read;
    const ArchiveError error = ReadAlbumBytes(read, WriteAlbumBytes(album));
    if (length <= AlbumLimits::kMaxPathChars) {
      EXPECT_FALSE(error.isError()) << error.text.toStdString();
      continue;
    }
    EXPECT_EQ(error.kind, ArchiveError::Corrupt);
    EXPECT_TRUE(error.text.contains(QStringLiteral("longer than the system allows"))) << error.text.toStdString();
    EXPECT_EQ(read.pFirstPicture, nullptr);
  }
}

TEST(AlbumFile, CountsBeyondTheLimitsAreNeitherWrittenNorRead) {
  CQuirvelDoc album;
  for (std::uint32_t i = 0; i <= AlbumLimits::kMaxDefinitions; ++i) album.listKeywords.append(FieldDef(QStringLiteral("k"), 1));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  ArchiveWriter writer(buffer);
  EXPECT_EQ(album.Serialize(writer).kind, ArchiveError::TooLarge) << "an album that would not open again is not written";
  // A file claiming one keyword too many is refused before any keyword is made.
  CQuirvelDoc small;
  small.listKeywords.append(FieldDef(QStringLiteral("k"), 1));
  QByteArray bytes = WriteAlbumBytes(small);
  QByteArray one;
  PutU32(one, 1);
  QByteArray name;
  PutWide(name, QStringLiteral("k"));
  const qsizetype at = bytes.indexOf(one + name);
  ASSERT_GT(at, 0);
  QByteArray many;
  PutU32(many, AlbumLimits::kMaxDefinitions + 1);
  bytes.replace(at, 4, many);
  CQuirvelDoc read;
  EXPECT_EQ(ReadAlbumBytes(read, bytes).kind, ArchiveError::TooLarge);
}

namespace {
thread_local long t_allocationsLeft = -1;  // below zero: no end
thread_local bool t_refused = false;
}  // namespace

// This program's allocation function: the system's, but that a test can have it refuse memory
// on one thread. Its blocks are the C library's, freed as the standard library frees them. The
// thread sanitizer brings allocation functions of its own, through which it follows the blocks the
// libraries not built with it hand from thread to thread: under it the program keeps those, and
// no allocation is refused.
#if defined(__SANITIZE_THREAD__)
constexpr bool kAllocationsCanBeRefused = false;
#else
constexpr bool kAllocationsCanBeRefused = true;

void *operator new(std::size_t size) {
  if (t_allocationsLeft == 0) {
    t_refused = true;
    throw std::bad_alloc();
  }
  if (t_allocationsLeft > 0) --t_allocationsLeft;
  for (;;) {
    if (void *block = std::malloc(size ? size : 1)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
// The form that answers null rather than throwing (the standard library's temporary buffers): the
// same blocks, so that every delete of this program frees what its news gave.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
#endif

namespace {

// A valid header claiming a number of pictures (the program's largest unless given), then
// `zeros` bytes of zeros (2 GiB unless given): a run of zeros reads as one short, empty entry after
// another. The file is sparse and costs no disk.
QString writeAlbumOfZeroEntries(const testing_support::TempDir &dir, std::uint32_t count = AlbumLimits::kMaxPictures,
                                qint64 zeros = 2ll << 30) {
  CQuirvelDoc album;
  album.AppendPicture(new MyPicture(&album, QString(), PictureKind::Jpeg));
  album.pFirstPicture->sFileName = QStringLiteral("MARK");
  const QByteArray whole = WriteAlbumBytes(album);
  QByteArray mark;
  PutWide(mark, QStringLiteral("MARK"));
  // The entry starts with its status word, right after the picture count.
  const qsizetype countAt = whole.indexOf(mark) - 4 - 4;
  EXPECT_GT(countAt, 0);
  QByteArray head = whole.left(countAt);
  PutU32(head, count);
  const QString path = dir.file(QStringLiteral("zeros.alb"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(head) == head.size());
  EXPECT_TRUE(file.resize(head.size() + zeros));
  return path;
}

// While it exists, the allocations made with new on its thread succeed n times more, then fail
// as they do when the system has no memory left, each of them until it ends.
class RefusedAllocations {
 public:
  explicit RefusedAllocations(long n) {
    t_allocationsLeft = n;
    t_refused = false;
  }
  ~RefusedAllocations() { t_allocationsLeft = -1; }
  bool reached() const { return t_refused; }
};

class BudgetScope {
 public:
  explicit BudgetScope(std::uint64_t bytes) { AlbumLimits::SetMemoryBudget(bytes); }
  ~BudgetScope() { AlbumLimits::SetMemoryBudget(0); }
};

}  // namespace

TEST(AlbumMemory, AnAlbumBeyondTheMemoryBudgetIsRefusedWithASentence) {
  testing_support::TempDir dir;
  const QString path = writeAlbumOfZeroEntries(dir);
  // The machine's budget is some gigabytes; a small one trips after some thousand entries.
  EXPECT_GE(AlbumLimits::MemoryBudget(), std::uint64_t(64) << 20);
  BudgetScope budget(4 << 20);
  CQuirvelDoc album;
  const ArchiveError error = album.ReadAlbumFile(path);
  EXPECT_EQ(error.kind, ArchiveError::TooLarge);
  EXPECT_TRUE(error.text.contains(QStringLiteral("more memory than this computer can give"))) << error.text.toStdString();
  EXPECT_EQ(album.pFirstPicture, nullptr);
  EXPECT_EQ(album.RecountPictures(), 0);
  // Opened as the user opens it, the refusal is a box, and the album is left empty.
  testing_support::MessageRecorder messages;
  CQuirvelDoc opened;
  EXPECT_FALSE(opened.OnOpenDocument(path));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("more memory"))) << messages.shown[0].text.toStdString();
}

TEST(AlbumMemory, ACountTheFileOrTheMemoryCannotHoldIsRefusedBeforeAnyEntryIsBuilt) {
  // 2 GiB of empty entries used to be read for minutes, and gigabytes built, before the budget
  // ended it. Each row allows the read a few allocations only: the header's, none for entries.
  struct Case {
    const char *name;
    std::uint32_t count;
    qint64 zeros;
    ArchiveError::Kind kind;
    const char *sentence;
  } cases[] = {
      {"16 million entries in 2 GiB: more than a gigabyte of memory holds", AlbumLimits::kMaxPictures, 2ll << 30,
       ArchiveError::TooLarge, "more memory than this computer can give it (more than 1024 MB for its 16777216 pictures)"},
      {"a million entries in 50 MB: an entry of this version takes more than 50 bytes", 1000000, 50000000,
       ArchiveError::Corrupt, "claims more pictures than it can hold"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const QString path = writeAlbumOfZeroEntries(dir, c.count, c.zeros);
    BudgetScope budget(std::uint64_t(1) << 30);
    CQuirvelDoc album;
    ArchiveError error;
    bool refused = false;
    {
      RefusedAllocations refusal(500);
      error = album.ReadAlbumFile(path);
      refused = refusal.reached();
    }
    EXPECT_FALSE(refused) << "entries were built before the count was refused";
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_TRUE(error.text.contains(QString::fromUtf8(c.sentence))) << error.text.toStdString();
    EXPECT_EQ(album.pFirstPicture, nullptr);
  }
}

TEST(AlbumMemory, MemoryTheSystemRefusesEndsTheReadNotTheProgram) {
  // In a child held to a little more address space than it has, with no budget of the reader's
  // own: the allocation that fails is reported as the album's error.
  if (testing_support::RunsUnderSanitizer()) GTEST_SKIP() << "a sanitizer bounds the memory itself";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::TempDir dir;
  const QString path = writeAlbumOfZeroEntries(dir);
  auto readHeld = [&] {
    if (!testing_support::HoldAddressSpaceTo(256)) std::_Exit(3);
    AlbumLimits::SetMemoryBudget(~std::uint64_t(0));
    CQuirvelDoc album;
    const ArchiveError error = album.ReadAlbumFile(path);
    std::_Exit(error.kind == ArchiveError::TooLarge && album.pFirstPicture == nullptr ? 0 : 1);
  };
  EXPECT_EXIT(readHeld(), testing::ExitedWithCode(0), "");
}

TEST(AlbumMemory, AnAllocationRefusedAnywhereInTheReadEndsTheRead) {
  // Memory running out at each allocation of a read in turn, and staying out: whichever it is,
  // the read ends with the album's error and leaves the album empty. The entries are enough for
  // the album's lists and indexes to grow several times on the way.
  if (!kAllocationsCanBeRefused) GTEST_SKIP() << "no allocation is refused under the thread sanitizer";
  auto source = MakeRichAlbum();
  for (int i = 0; i < 200; ++i) {
    auto *p = new MyPicture(source.get(), QString(), PictureKind::Jpeg);
    p->sFileName = QStringLiteral("/p/%1.jpg").arg(i);
    source->AppendPicture(p);
  }
  const int pictures = source->RecountPictures();
  const QByteArray bytes = WriteAlbumBytes(*source);
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("many.alb"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto failEachInTurn = [&] {
    for (long n = 0;; ++n) {
      CQuirvelDoc album;
      ArchiveError error;
      bool refused = false;
      {
        RefusedAllocations refusal(n);
        error = album.ReadAlbumFile(path);
        refused = refusal.reached();
      }
      if (!refused) std::_Exit(!error.isError() && album.RecountPictures() == pictures ? 0 : 2);
      if (error.kind != ArchiveError::TooLarge || album.pFirstPicture != nullptr) {
        std::fprintf(stderr, "allocation %ld refused: error %d, %d pictures left\n", n, int(error.kind),
                     album.RecountPictures());
        std::_Exit(1);
      }
    }
  };
  EXPECT_EXIT(failEachInTurn(), testing::ExitedWithCode(0), "");
}

TEST(AlbumMemory, StoredThumbnailsCountWhereTheyAreHeldInMemory) {
  // Thirty 192 KiB thumbnails: more than the budget when the album is read from memory, where
  // their stored bytes stay; nothing when it is read from a file, where they stay on the disk.
  CQuirvelDoc album;
  album.llAlbumFlags &= ~AlbumFlag::CompressedThumbnails;
  for (int i = 0; i < 30; ++i) {
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->sFileName = QStringLiteral("/p/%1.jpg").arg(i);
    p->setThumbnail(MakeThumbnail(256, 256, i));
    album.AppendPicture(p);
  }
  const QByteArray bytes = WriteAlbumBytes(album);
  ASSERT_GT(bytes.size(), 5 << 20);
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("large-thumbnails.alb"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  }
  BudgetScope budget(4 << 20);
  CQuirvelDoc fromMemory;
  EXPECT_EQ(ReadAlbumBytes(fromMemory, bytes).kind, ArchiveError::TooLarge);
  CQuirvelDoc fromFile;
  ASSERT_FALSE(fromFile.ReadAlbumFile(path).isError());
  EXPECT_EQ(fromFile.RecountPictures(), 30);
  EXPECT_EQ(BlockBytes(fromFile.pFirstPicture->thumbnail().get()), BlockBytes(album.pFirstPicture->thumbnail().get()));
}
