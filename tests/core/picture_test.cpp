// The picture record: kinds by extension and by content, file names, custom-field values and the
// functions exported to plug-ins.
#include <gtest/gtest.h>

#include "core/albumdoc.h"
#include "core/pictureexports.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"

// Checks how a picture's kind is found and what its record keeps. The kind comes from the
// extension of a name or from the first bytes of the data, and a third function goes the other way
// and puts a kind's extension on a path. The record tests fill a MyPicture by hand and read it
// back through its methods. The last test uses the functions for plug-ins, which need a picture
// that belongs to an album with named fields, so it sets up the album first.
TEST(PictureKinds, FromExtension) {
  struct Case {
    const char *path;
    bool all;
    bool strict;
    int kind;
  };
  // Without "all", clip.mp3 gives 0; with it, 21. "strict" turns the 0 of a name without an
  // extension into -1 and leaves x.bmp at 1. Only a dot after the last separator counts, whichever
  // slash is used, so dir.old gives no extension, and in clip.mp4.txt the last one decides.
  const Case cases[] = {
      {"photo.JPEG", false, false, 2},   {"a.jps", false, false, 2},      {"a.mpo", false, false, 2},
      {"x.Gif", false, false, 3},        {"x.pns", false, false, 4},      {"x.pcx", false, false, 5},
      {"x.tiff", false, false, 6},       {"x.tga", false, false, 7},      {"x.emf", false, false, 8},
      {"x.lst", false, false, 10},       {"x.alb", false, false, 30},     {"x.flv", false, false, 31},
      {"x.html", false, false, 20},      {"clip.mp3", false, false, 0},   {"clip.mp3", true, false, 21},
      {"s.midi", true, false, 15},       {"s.js", true, false, 13},       {"s.vbs", true, false, 12},
      {"c:\\dir.old\\file", false, false, 0}, {"c:\\dir.old\\file", false, true, -1},
      {"/dir.old/file", false, true, -1}, {"noext", false, true, -1},     {"x.bmp", false, true, 1},
      // Videos in today's containers, whatever the case of their names.
      {"clip.mp4", false, false, 31},    {"CLIP.MP4", false, true, 31},   {"clip.m4v", false, false, 31},
      {"clip.mkv", false, false, 31},    {"clip.webm", false, false, 31}, {"clip.WebM", false, false, 31},
      {"clip.ogv", false, false, 31},    {"clip.3gp", false, false, 31},  {"clip.mts", false, false, 31},
      {"clip.m2ts", false, false, 31},   {"clip.mov", false, false, 31},  {"page.htm", false, false, 20},
      {"clip.mp4.txt", false, false, 0}, {"mp4", false, false, 0},        {"/videos.mkv/notes", false, true, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GetPictureTypeFromExtension(QString::fromLatin1(c.path), c.all, c.strict), c.kind) << c.path;
}

TEST(PictureKinds, FromContent) {
  // Pads the given bytes with zeros up to size, which must be at least the length of the list. The
  // list holds int so that values above 127 can be written without a cast.
  auto bytes = [](std::initializer_list<int> b, int size = 32) {
    QByteArray out(size, '\0');
    int i = 0;
    for (int v : b) out[i++] = char(v);
    return out;
  };
  QByteArray bmp = bytes({'B', 'M'});
  // Byte 14 is the low byte of the size of the header that follows the 14-byte file header: 40 in
  // the Windows form, 12 in the old OS/2 form.
  bmp[14] = 40;
  QByteArray os2 = bmp;
  os2[14] = 12;
  // The four bytes after RIFF hold a length and may be anything; the type of the content stands at
  // offset 8.
  QByteArray avi = bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '});
  struct Case {
    const char *name;
    QByteArray data;
    int kind;
  };
  const QList<Case> cases = {
      {"jpeg", bytes({0xFF, 0xD8, 0xFF}), 2},
      {"gif", bytes({'G', 'I', 'F', '8', '9', 'a'}), 3},
      {"gif 87", bytes({'G', 'I', 'F', '8', '7', 'a'}), 3},
      {"png", bytes({0x89, 'P', 'N', 'G', '\r', '\n'}), 4},
      {"bmp", bmp, 1},
      {"os/2 bmp is not recognised", os2, 0},
      {"asf", bytes({0x30, 0x26, 0xB2, 0x75}), 31},
      {"mpeg", bytes({0x00, 0x00, 0x01, 0xBA}), 31},
      {"avi", avi, 31},
      {"pcx", bytes({0x0A, 0x05, 0x01}), 5},
      {"pcx version 0", bytes({0x0A, 0x00, 0x21, 0xD8}), 5},
      {"targa", bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0}), 7},
      {"placeable metafile", bytes({0xD7, 0xCD, 0xC6, 0x9A}), 8},
      {"too short for jpeg", bytes({0xFF, 0xD8}, 4), 0},
      {"nothing known", bytes({1, 2, 3, 4}), 0},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    // The same name without an extension serves for each case, so only the content can decide.
    dir.write(QStringLiteral("f"), c.data);
    EXPECT_EQ(GetPictureTypeFromContent(dir.file(QStringLiteral("f"))), c.kind) << c.name;
  }
  // A file that cannot be found gives the same 0 as unknown content.
  EXPECT_EQ(GetPictureTypeFromContent(dir.file(QStringLiteral("absent"))), 0);
  // Only the bytes given are looked at: a "BM" file cut before its header size word is nothing,
  // whatever lies beyond its end.
  EXPECT_EQ(GetPictureTypeFromBytes(reinterpret_cast<const unsigned char *>(bmp.constData()), 18), 1);
  // The header size takes bytes 14 to 17, so 18 is the shortest length that holds it. The pointer
  // still leads to all 32 bytes: code that read past n would find the 40 and answer 1.
  for (std::size_t n : {15, 16, 17})
    EXPECT_EQ(GetPictureTypeFromBytes(reinterpret_cast<const unsigned char *>(bmp.constData()), n), 0) << n;
}

TEST(PictureKinds, ExtensionForKind) {
  struct Case {
    const char *path;
    int kind;
    const char *result;
  };
  // An extension is replaced, or added where there is none; the dot in d.x belongs to the folder
  // and is left alone. Kind 9 writes .jps, though reading .jps gives kind 2, so the two directions
  // are not exact opposites. Kind 99 has no extension and leaves the path as it was.
  const Case cases[] = {
      {"a.bmp", 2, "a.jpg"},       {"a", 4, "a.png"},          {"d.x/a", 6, "d.x/a.tif"},
      {"c:\\d.x\\a", 30, "c:\\d.x\\a.alb"}, {"a.jpg", 9, "a.jps"}, {"a.jpg", 99, "a.jpg"},
      {"a.txt", 20, "a.html"},
  };
  for (const Case &c : cases) {
    QString path = QString::fromLatin1(c.path);
    // The path is changed in place. The result is 1 even for kind 99, so it does not tell whether
    // anything changed.
    EXPECT_EQ(SetExtensionForPictureType(path, c.kind), 1);
    EXPECT_EQ(path, QString::fromLatin1(c.result)) << c.path;
  }
}

TEST(PictureRecord, FileNamesWithParentFolders) {
  struct Case {
    const char *path;
    int n;
    const char *result;
  };
  // n is how many parent folders to keep in front of the name. The drive or the leading slash is
  // never part of the result, so asking for 5 folders of /home/u/a.jpg gives home/u/a.jpg, the
  // same as 2. Separators are kept as written.
  const Case cases[] = {
      {"C:\\a\\b\\c.jpg", 0, "c.jpg"},      {"C:\\a\\b\\c.jpg", 2, "a\\b\\c.jpg"},
      {"C:\\c.jpg", 2, "c.jpg"},            {"/home/u/a.jpg", 1, "u/a.jpg"},
      {"/home/u/a.jpg", 2, "home/u/a.jpg"}, {"/home/u/a.jpg", 5, "home/u/a.jpg"},
      {"mixed\\dir/x.jpg", 1, "dir/x.jpg"}, {"x", 3, "x"},
      {"\\", 1, ""},                        {"", 0, ""},
  };
  for (const Case &c : cases) {
    MyPicture p;
    p.setFilePath(QString::fromLatin1(c.path));
    EXPECT_EQ(p.getFileName(c.n), QString::fromLatin1(c.result)) << c.path << " " << c.n;
  }
  MyPicture p;
  p.setFilePath(QStringLiteral("C:\\Photos\\x.jpg"));
  // "C:\Photos\" is ten characters, at 0 to 9, so the name starts at 10.
  EXPECT_EQ(p.nNameOffset, 10);
  EXPECT_EQ(p.getShortFileName(), QStringLiteral("x.jpg"));
  p.sComment = QStringLiteral("first\r\nsecond");
  EXPECT_EQ(p.getCommentFirstLine(), QStringLiteral("first"));
}

TEST(PictureRecord, ContentAndEditability) {
  MyPicture p;
  p.lStatus = PictureKind::Jpeg;
  EXPECT_TRUE(p.hasBitmapContent());
  EXPECT_TRUE(p.isEditableFormat());
  p.lStatus = PictureKind::Html;
  EXPECT_FALSE(p.hasBitmapContent());
  // lStatus carries flag bits beside the kind, so the kind has to be recognised with a flag set as
  // well.
  p.lStatus = PictureKind::Video | PictureStatus::VideoStock;
  EXPECT_FALSE(p.hasBitmapContent());
  EXPECT_FALSE(p.isEditableFormat());
  p.lStatus = PictureKind::Untyped;
  EXPECT_FALSE(p.isEditableFormat()) << "no bits";
  // For an Untyped picture the answer depends on more than lStatus: it turns true once there are
  // bits in hDIB, and false again when the path a.bmp is set.
  p.hDIB = album_fixtures::MakeThumbnail(2, 2, 0);
  EXPECT_TRUE(p.isEditableFormat());
  p.setFilePath(QStringLiteral("a.bmp"));
  EXPECT_FALSE(p.isEditableFormat());
}

TEST(PictureRecord, CustomFieldValuesAndKeywords) {
  MyPicture p;
  EXPECT_EQ(p.addKeyword(3), 1);
  EXPECT_EQ(p.addKeyword(3), 0);
  EXPECT_TRUE(p.findKeyword(3));
  EXPECT_FALSE(p.findKeyword(4));
  p.setCustomFieldText(1, QStringLiteral("x"));
  // Field 1 already has a value, so the number decides and not the flag: 86400, the seconds of a
  // whole day, makes a date, and 86399 a time of day. For a new value the flag decides, which is
  // why 5 with false becomes a date in field 3.
  p.setCustomFieldTime(1, 86400, false);
  EXPECT_EQ(p.findCustomField(1)->nType, kFieldDate) << "86400 on an existing value is a date";
  p.setCustomFieldTime(1, 86399, false);
  EXPECT_EQ(p.findCustomField(1)->nType, kFieldTime);
  p.setCustomFieldTime(2, 86400, true);
  EXPECT_EQ(p.findCustomField(2)->nType, kFieldTime) << "a new value takes the flag";
  p.setCustomFieldTime(3, 5, false);
  EXPECT_EQ(p.findCustomField(3)->nType, kFieldDate);
  p.setCustomFieldText(3, QStringLiteral("t"));
  EXPECT_EQ(p.findCustomField(3)->nType, kFieldText);
  // Setting a field again replaces its value and type, so six calls on three fields leave three
  // values.
  EXPECT_EQ(p.customFields.size(), 3);
  EXPECT_TRUE(p.removeCustomField(2));
  EXPECT_EQ(p.findCustomField(2), nullptr);
}

TEST(PictureExports, CommentUrlPlayCommandAndCustomFields) {
  CQuirvelDoc album;
  // Fields are numbered from 1 in the order they are added: Place is 1 and When is 2, the number
  // used to find its value below.
  album.AppendCustomField(QStringLiteral("Place"), kFieldText);
  album.AppendCustomField(QStringLiteral("When"), kFieldDate);
  auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
  album.AppendPicture(p);
  SetPictureComment(p, u"hello");
  SetPictureURL(p, u"http://x");
  SetPicturePlayCmd(p, nullptr);
  EXPECT_EQ(p->sComment, QStringLiteral("hello"));
  EXPECT_EQ(p->sURL, QStringLiteral("http://x"));
  EXPECT_TRUE(p->sPlayCmd.isEmpty());
  EXPECT_EQ(SetPictureCField(p, u"place", u"Rome", 0), 0) << "names compare with case";
  EXPECT_EQ(SetPictureCField(p, u"Place", u"Rome", 0), 1);
  // The value keeps a type of its own: When was added as a date field, yet the value stored here
  // is a time.
  EXPECT_EQ(SetPictureCField(p, u"When", nullptr, -5), 1);
  EXPECT_EQ(p->findCustomField(2)->nType, kFieldTime) << "a negative value is below 86400: a time of day";
  char16_t buffer[8];
  EXPECT_EQ(GetPictureCField(p, u"Place", buffer, 8), 1);
  EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("Rome"));
  EXPECT_EQ(buffer[7], 0);
  // Filled beforehand so that a text that was not copied would show. "Rome" takes all four places,
  // so the reader has to pass the length itself.
  char16_t exact[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetPictureCField(p, u"Place", exact, 4), 1);
  EXPECT_EQ(QString::fromUtf16(exact, 4), QStringLiteral("Rome")) << "no terminator when the text fills the buffer";
  EXPECT_EQ(GetPictureCField(p, u"Nothing", buffer, 8), 0);
  // The field exists but the picture has no value for it, which gives the same 0 as an unknown
  // name.
  album.AppendCustomField(QStringLiteral("Empty"), kFieldText);
  EXPECT_EQ(GetPictureCField(p, u"Empty", buffer, 8), 0) << "no value";
  // A picture without an album has no field names to search, so the call gives 0, as it does for a
  // null picture.
  MyPicture orphan;
  EXPECT_EQ(SetPictureCField(&orphan, u"Place", u"x", 0), 0);
  EXPECT_EQ(SetPictureCField(nullptr, u"Place", u"x", 0), 0);
}
