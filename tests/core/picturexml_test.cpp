// The picture XML form: what the encoder writes, reading it back into another album, the files it
// carries and where they may land, and damaged texts.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <cstdlib>

#include "core/albumdoc.h"
#include "core/picturexml.h"
#include "core/xmldocument.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

// The names of the root's children, in order.
QStringList childNames(const QByteArray &utf8) {
  // The text must parse before the walk starts. FindNextElement puts the document on the root, and
  // each FindNextChild then moves one child on until none is left, so repeated elements would show
  // up as repeated names.
  CXmlDocument doc;
  EXPECT_TRUE(doc.SetText(QString::fromUtf8(utf8)));
  QStringList names;
  doc.FindNextElement(QStringLiteral("Picture"));
  while (doc.FindNextChild()) names << doc.GetElementName(doc.GetCurrentChild());
  return names;
}

// A minimal text with the elements every picture text holds, and extra children before the end.
QByteArray pictureText(const QString &name, const QString &extra) {
  // The two-argument form of arg fills %1 and %2 in one pass, so a percent sign followed by a
  // digit inside the name is not replaced in turn. Name and extra go in without escaping: extra is
  // meant to be markup, and a name must not hold characters that XML reserves.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Picture><File><Name>%1</Name><Size>5</Size>"
                         "<DateTime>7</DateTime></File><Status>2</Status><w>4</w><h>3</h><bpp>24</bpp>"
                         "<DisplayMode>-1</DisplayMode><Transition>65535</Transition><RcCrop>1,2,3,4</RcCrop>%2</Picture>")
              .arg(name, extra))
      .toUtf8();
}

// Adds one "=" after whatever padding toBase64 has made, so the text closes with that sign for any
// length of input. Three bytes give four characters and no padding of their own; "WAVE", with four
// bytes, ends in "===" here. The reader leaves out data without the closing sign.
QString base64Of(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()) + QStringLiteral("="); }

}  // namespace

TEST(PictureXml, EncoderWritesTheElementsInOrderAndLeavesBinaryPartsOutOnRequest) {
  testing_support::TempDir dir;
  dir.write(QStringLiteral("beach.jpg"), QByteArray("JPEGDATA"));
  dir.write(QStringLiteral("surf.wav"), QByteArray("RIFFWAVE"));
  auto album = MakeRichAlbum();
  MyPicture *p = album->pFirstPicture;
  p->setFilePath(dir.file(QStringLiteral("beach.jpg")));
  // The command line names the sound file by its full path in the second field. The line that
  // starts with "*" is no command: its letters come out as the GlobalFlags attribute.
  p->sPlayCmd = QStringLiteral("wav|") + dir.file(QStringLiteral("surf.wav")) + QStringLiteral("|-|\r\n*RC");
  const QByteArray full = p->xmlEncode(0);
  EXPECT_TRUE(full.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Picture>"));
  // The declaration itself has 38 characters, and the carriage return and line feed after it make
  // 40.
  EXPECT_EQ(full.indexOf("<Picture>"), 40) << "the declaration takes 40 bytes";
  EXPECT_EQ(childNames(full),
            (QStringList{"File", "Status", "w", "h", "bpp", "DisplayMode", "Transition", "TransitionCLSID",
                         "TransitionParams", "RcCrop", "Comment", "URL", "PlayCmd", "Thumbnail", "Keywords",
                         "CustomFields", "PictureFile"}));
  EXPECT_TRUE(full.contains("<Name>beach.jpg</Name>"));
  EXPECT_TRUE(full.contains("<TransitionCLSID>{12345678-9ABC-DEF0-0102-030405060708}</TransitionCLSID>"));
  EXPECT_TRUE(full.contains("<RcCrop>10,20,300,400</RcCrop>"));
  EXPECT_TRUE(full.contains("<PlayCmd GlobalFlags=\"RC\">"));
  EXPECT_TRUE(full.contains("<File>surf.wav</File>"));
  // Both files hold 8 bytes, which Base64 turns into 12 characters with one padding sign. The
  // encoder puts them in a CDATA section, with nothing added after the padding.
  EXPECT_TRUE(full.contains("<FileData><![CDATA[UklGRldBVkU=]]></FileData>"));
  EXPECT_TRUE(full.contains("<PictureFile><![CDATA[SlBFR0RBVEE=]]></PictureFile>"));
  EXPECT_TRUE(full.contains("<kw>People</kw>"));
  EXPECT_TRUE(full.contains("<cf name=\"Time\" type=\"2\">52200</cf>"));
  // NoBinary drops the picture file and, for the sound, both its data and its File element. The
  // thumbnail is not covered by that flag and stays. FullPath puts the whole path into Name, where
  // the first encoding had only the file name.
  const QByteArray clipboard = p->xmlEncode(PictureXml::NoBinary | PictureXml::FullPath);
  EXPECT_FALSE(clipboard.contains("<PictureFile>"));
  EXPECT_FALSE(clipboard.contains("<FileData>"));
  EXPECT_FALSE(clipboard.contains("<File>surf.wav</File>"));
  EXPECT_TRUE(clipboard.contains("<Thumbnail><![CDATA["));
  EXPECT_TRUE(clipboard.contains(("<Name>" + dir.file(QStringLiteral("beach.jpg")) + "</Name>").toUtf8()));
}

TEST(PictureXml, CommentLines) {
  struct Case {
    const char *comment;
    QStringList lines;
  };
  // With CR LF between lines an empty line is kept as an empty Line element. With bare line feeds
  // empty pieces vanish, in the middle as well as at either end.
  const QList<Case> cases = {
      {"one\r\n\r\nthree", {"one", "", "three"}},
      {"one\n\nthree", {"one", "three"}},
      {"\nlone\n", {"lone"}},
  };
  for (const Case &c : cases) {
    MyPicture p;
    p.sComment = QString::fromLatin1(c.comment);
    CXmlDocument doc;
    // Binary parts are left out because this picture has no file to read. A failed ASSERT here
    // ends the whole test, so later cases do not run.
    ASSERT_TRUE(doc.SetText(QString::fromUtf8(p.xmlEncode(PictureXml::NoBinary))));
    doc.FindNextElement(QStringLiteral("Picture"));
    ASSERT_TRUE(doc.FindNextChild(QStringLiteral("Comment")));
    // FindNextChild only selects the Comment element; EnterChild makes it the parent, so that the
    // next searches run over its Line elements.
    ASSERT_TRUE(doc.EnterChild());
    QStringList lines;
    while (doc.FindNextChild(QStringLiteral("Line"))) lines << doc.GetChildText();
    EXPECT_EQ(lines, c.lines) << c.comment;
  }
}

TEST(PictureXml, ReadBackIntoAnotherAlbumWithItsOwnKeywordsAndFields) {
  auto source = MakeRichAlbum();
  MyPicture *p = source->pFirstPicture;
  const QByteArray text = p->xmlEncode(PictureXml::NoBinary);
  // The target must be declared before the copy: the copy holds a pointer to it, and locals are
  // destroyed in reverse order.
  CQuirvelDoc target;
  target.AppendKeyword(QStringLiteral("Wide"));  // known by name: reused
  target.AppendCustomField(QStringLiteral("Date"), kFieldDate);
  // The copy belongs to the target album, so names in the text are looked up, or added, there and
  // not in the source album.
  MyPicture copy(&target, QString(), PictureKind::Untyped);
  ASSERT_TRUE(copy.xmlDecode(text, QString()));
  EXPECT_EQ(copy.sFileName, QStringLiteral("beach.jpg"));
  EXPECT_EQ(copy.lStatus, p->lStatus);
  EXPECT_EQ(copy.dwFileSize, p->dwFileSize);
  EXPECT_EQ(copy.lFileTime, p->lFileTime);
  EXPECT_EQ(copy.w, p->w);
  EXPECT_EQ(copy.lDisplayMode, p->lDisplayMode);
  EXPECT_EQ(copy.lTransition, p->lTransition);
  EXPECT_EQ(copy.transitionID, p->transitionID);
  EXPECT_EQ(copy.sTransitionParameters, p->sTransitionParameters);
  EXPECT_EQ(copy.rcCrop, p->rcCrop);
  EXPECT_EQ(copy.sComment, p->sComment);
  EXPECT_EQ(copy.sURL, p->sURL);
  // The command comes back with the bare file name, since the text carried no sound data and no
  // folder was given to write into.
  EXPECT_EQ(copy.sPlayCmd, QStringLiteral("wav|surf.wav|-"));
  EXPECT_EQ(BlockBytes(copy.thumbnail().get()), BlockBytes(p->thumbnail().get()));
  // Keywords by name: "People" is new to the album (id 2), "Wide" was there (id 1).
  ASSERT_EQ(target.listKeywords.size(), 2);
  EXPECT_EQ(target.listKeywords[1].sName, QStringLiteral("People"));
  // The order is that of the source picture, while the numbers are the target's. Ids count from 1
  // and list positions from 0, so "People" at position 1 has id 2.
  EXPECT_EQ(copy.keywords, (QList<std::uint16_t>{2, 1}));
  // Custom fields by name; a list value arrives as text; the field of an unknown type is skipped.
  EXPECT_EQ(target.GetCustomFieldName(1), QStringLiteral("Date"));
  FieldDef *place = target.FindCustomFieldByName(QStringLiteral("Place"));
  ASSERT_TRUE(place);
  EXPECT_EQ(copy.findCustomField(place->nKeyID)->sText, QStringLiteral("Nice"));
  // "Date" was the first field added to the target, which makes its id 1; the value was attached
  // to that field instead of a second one of the same name.
  EXPECT_EQ(copy.findCustomField(1)->lTime, 1230000000);
  EXPECT_EQ(copy.findCustomField(1)->nType, kFieldDate);
  FieldDef *film = target.FindCustomFieldByName(QStringLiteral("Film"));
  ASSERT_TRUE(film);
  // The new field's definition keeps the list type, although the value stored in the picture is
  // plain text. The two types are independent, so a lookup by field type alone would misjudge this
  // value.
  EXPECT_EQ(film->nType, kFieldList);
  EXPECT_EQ(copy.findCustomField(film->nKeyID)->nType, kFieldText);
  EXPECT_EQ(copy.customFields.size(), 4);
}

TEST(PictureXml, CustomFieldNumbersIntoExistingAndNewValues) {
  CQuirvelDoc album;
  album.AppendCustomField(QStringLiteral("When"), kFieldDate);
  // "When" exists in the album with id 1; "At" does not, and the first reading adds it as id 2.
  // The second reading then finds both by name.
  const QByteArray text = pictureText(QStringLiteral("a.jpg"), QStringLiteral("<CustomFields><cf name=\"When\" type=\"1\">3600</cf>"
                                                                             "<cf name=\"At\" type=\"2\">90000</cf></CustomFields>"));
  MyPicture fresh(&album, QString(), 11);
  ASSERT_TRUE(fresh.xmlDecode(text, QString()));
  EXPECT_EQ(fresh.findCustomField(1)->nType, kFieldDate) << "a new value of type 1 is a date";
  EXPECT_EQ(fresh.findCustomField(2)->nType, kFieldTime) << "a new value of type 2 is a time";
  MyPicture existing(&album, QString(), 11);
  // Gives the picture a value before reading, which takes the other path: the number decides the
  // type, not the type attribute. The 3600 from the text replaces 99999999 and turns the value
  // into a time, though both the text and the field say date.
  existing.setCustomFieldTime(1, 99999999, false);
  ASSERT_TRUE(existing.xmlDecode(text, QString()));
  EXPECT_EQ(existing.findCustomField(1)->nType, kFieldTime) << "an existing value within a day becomes a time";
  EXPECT_EQ(existing.lTransition, 0xFFFFu) << "65535: the album's delay, no transition time";
  EXPECT_EQ(existing.rcCrop, (RECT{1, 2, 3, 4}));
}

TEST(PictureXml, DamagedOrIncompleteTextsChangeNothing) {
  const QList<QByteArray> texts = {
      QByteArray("not xml at all"),
      QByteArray("<Other><File/></Other>"),
      QByteArray("<Picture><File><Name>x</Name></File><Status>1</Status></Picture>"),  // required elements missing
      pictureText(QStringLiteral("x"), QString()).replace("<RcCrop>1,2,3,4</RcCrop>", ""),
      QByteArray("<Picture><File><Name>x</Name></File"),
      // A path no file can have: resolving it would try tens of thousands of tails.
      pictureText(QStringLiteral("C:") + QString(40000, QLatin1Char('\\')) + QStringLiteral("x.jpg"), QString()),
  };
  for (const QByteArray &t : texts) {
    MyPicture p;
    // The name and width serve as markers. Several of these texts hold a readable name or a width
    // of 4, so storing anything before the whole text is checked would show here.
    p.setFilePath(QStringLiteral("kept.jpg"));
    p.w = 9;
    EXPECT_FALSE(p.xmlDecode(t, QString())) << t.constData();
    EXPECT_EQ(p.sFileName, QStringLiteral("kept.jpg"));
    EXPECT_EQ(p.w, 9);
  }
  // A thumbnail whose Base64 lacks its closing "=", or whose bytes are no bitmap, is left out.
  const QByteArray dib = BlockBytes(MakeThumbnail(2, 2, 1));
  struct Case {
    QString thumbnail;
    bool kept;
  };
  // 42 bytes divide evenly by 3, so Base64 gives 56 characters and no padding, hence no closing
  // "=". The third case decodes well but is no bitmap, and the fourth has the closing sign after
  // characters outside the Base64 alphabet.
  for (const Case &c : {Case{base64Of(dib), true}, Case{QString::fromLatin1(dib.left(42).toBase64()), false},
                        Case{base64Of(QByteArray("not a bitmap at all, not at all")), false},
                        Case{QStringLiteral("@@@@="), false}}) {
    MyPicture p;
    // A bad thumbnail does not fail the reading: the picture is still accepted, only without it.
    ASSERT_TRUE(p.xmlDecode(pictureText(QStringLiteral("t.bmp"), QStringLiteral("<Thumbnail>%1</Thumbnail>").arg(c.thumbnail)),
                            QString()));
    EXPECT_EQ(p.hasThumbnail(), c.kept) << c.thumbnail.toStdString();
  }
}

TEST(PictureXml, EmbeddedFilesStayInTheirFolderAndNeverReplaceAnother) {
  testing_support::TempDir dir;
  // Only a path so far; the reading has to create the folder when it writes the first file.
  const QString folder = dir.file(QStringLiteral("in"));
  const QString data = base64Of(QByteArray("picture bytes"));
  struct Case {
    const char *name;
    const char *landsAs;  // inside the folder; null: nothing written
  };
  const Case cases[] = {
      {"plain.jpg", "plain.jpg"},
      {"../../escape.jpg", "escape.jpg"},
      {"C:\\Photos\\win.jpg", "win.jpg"},
      {"/etc/abs.jpg", "abs.jpg"},
      {"..", nullptr},
      {"dir/", nullptr},
  };
  // All cases share one folder, and the file left by the first is what the repeated reads of
  // plain.jpg below run into.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MyPicture p;
    // The name is cut down to its last part, with both slashes and backslashes as separators,
    // before it is joined to the folder.
    ASSERT_TRUE(p.xmlDecode(pictureText(QString::fromLatin1(c.name), QStringLiteral("<PictureFile><![CDATA[%1]]></PictureFile>").arg(data)),
                            folder));
    if (c.landsAs) {
      EXPECT_EQ(p.sFileName, folder + QLatin1Char('/') + QString::fromLatin1(c.landsAs));
      EXPECT_EQ(dir.read(QStringLiteral("in/") + QString::fromLatin1(c.landsAs)), QByteArray("picture bytes"));
    } else {
      // A name with no last part to use keeps its text as the picture's name, and the reading
      // still succeeds.
      EXPECT_EQ(p.sFileName, QString::fromLatin1(c.name));
    }
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("escape.jpg"))));
  // The same content again: the file is taken as it is; another content: a new name beside it.
  MyPicture same;
  // The data stands here as plain element text instead of CDATA; both are read alike.
  ASSERT_TRUE(same.xmlDecode(pictureText(QStringLiteral("plain.jpg"), QStringLiteral("<PictureFile>%1</PictureFile>").arg(data)), folder));
  EXPECT_EQ(same.sFileName, folder + QStringLiteral("/plain.jpg"));
  MyPicture other;
  ASSERT_TRUE(other.xmlDecode(pictureText(QStringLiteral("plain.jpg"),
                                          QStringLiteral("<PictureFile>%1</PictureFile>").arg(base64Of("other bytes"))),
                              folder));
  // Numbering starts at 2, placed before the extension.
  EXPECT_EQ(other.sFileName, folder + QStringLiteral("/plain (2).jpg"));
  EXPECT_EQ(dir.read(QStringLiteral("in/plain.jpg")), QByteArray("picture bytes"));
  EXPECT_EQ(dir.read(QStringLiteral("in/plain (2).jpg")), QByteArray("other bytes"));
  // Without a folder, or with an empty one, nothing is written.
  const int before = int(QDir(folder).entryList(QDir::Files).size());
  MyPicture none;
  ASSERT_TRUE(none.xmlDecode(pictureText(QStringLiteral("new.jpg"), QStringLiteral("<PictureFile>%1</PictureFile>").arg(data)), QString()));
  EXPECT_EQ(none.sFileName, QStringLiteral("new.jpg"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), before);
}

TEST(PictureXml, PlayCommandFilesAreWrittenAndTheCommandPointsAtThem) {
  testing_support::TempDir dir;
  const QString folder = dir.file(QStringLiteral("out"));
  // Three commands: one with data to write, one without any file, and one whose data "broken"
  // lacks the closing "=" and so is not written.
  const QString cmds = QStringLiteral(
                           "<PlayCmd GlobalFlags=\"W\">"
                           "<Cmd><CmdText>wav|C:\\music\\song.wav|-|from 1</CmdText><File>..\\song.wav</File>"
                           "<FileData>%1</FileData></Cmd>"
                           "<Cmd><CmdText>nop|x|-|v=-10</CmdText></Cmd>"
                           "<Cmd><CmdText>mid|m.mid</CmdText><File>m.mid</File><FileData>broken</FileData></Cmd>"
                           "</PlayCmd>")
                           .arg(base64Of("WAVE"));
  MyPicture p;
  p.sPlayCmd = QStringLiteral("replaced");
  ASSERT_TRUE(p.xmlDecode(pictureText(QStringLiteral("a.jpg"), cmds), folder));
  // Only the file field of the first command changes, to the path just written. The other two keep
  // their text, commands are joined by CR LF, and the global flags return as a last line after
  // "*". The earlier command is gone.
  EXPECT_EQ(p.sPlayCmd, QStringLiteral("wav|") + folder + QStringLiteral("/song.wav|-|from 1\r\nnop|x|-|v=-10\r\nmid|m.mid\r\n*W"));
  EXPECT_EQ(dir.read(QStringLiteral("out/song.wav")), QByteArray("WAVE"));
  // The backslash path "..\song.wav" would have led here, one level above the folder.
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("song.wav"))));
  // A folder that cannot be made ends the reading with false; what was read stays.
  dir.write(QStringLiteral("blocker"), "a file where the folder should be");
  MyPicture q;
  // Unlike a damaged text, which is refused before anything is stored, this one fails while files
  // are being written, so the fields are already set.
  EXPECT_FALSE(q.xmlDecode(pictureText(QStringLiteral("b.jpg"), cmds), dir.file(QStringLiteral("blocker/sub"))));
  EXPECT_EQ(q.sFileName, QStringLiteral("b.jpg"));
}

TEST(PictureXml, ExportedFunctions) {
  auto album = MakeRichAlbum();
  // The caller owns the returned text and must release it with std::free, after the last use of it
  // below.
  char *text = xmlEncodePicture(album->pFirstPicture, PictureXml::NoBinary);
  ASSERT_TRUE(text);
  EXPECT_EQ(QByteArray(text), album->pFirstPicture->xmlEncode(PictureXml::NoBinary));
  MyPicture copy(album.get(), QString(), 11);
  EXPECT_EQ(xmlDecodePicture(&copy, text, nullptr), 1);
  EXPECT_EQ(copy.sComment, album->pFirstPicture->sComment);
  EXPECT_EQ(copy.keywords, album->pFirstPicture->keywords) << "same album: the same keyword ids";
  std::free(text);
  // The exported form reports failure as 0, for a damaged text as well as for a null picture;
  // encoding a null picture gives a null pointer.
  EXPECT_EQ(xmlDecodePicture(&copy, "<broken", u""), 0);
  EXPECT_EQ(xmlDecodePicture(nullptr, "<Picture/>", nullptr), 0);
  EXPECT_EQ(xmlEncodePicture(nullptr, 0), nullptr);
}
