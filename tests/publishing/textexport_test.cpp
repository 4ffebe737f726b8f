// The text and CSV lists: the lines of each form, the scope, the encodings, the CSV read back by
// Python's csv module cell for cell, and names that would leave the output folder.
#include <QtCore/QDir>
#include <QtCore/QFile>

#include "core/app.h"
#include "core/encodedtextfile.h"
#include "publishing/textexport.h"
#include "resources/ids.h"
#include "tests/publishing/exporttest.h"

using namespace export_test;

namespace {

class TextListTest : public ExportFixture {
 protected:
  // Three pictures: p00 with a comment of two lines and a keyword, p01 hidden, p02 selected with
  // custom-field values.
  void SetUp() override {
    ExportFixture::SetUp();
    pics = AddPictures(3);
    pics[0]->sComment = QStringLiteral("first line\r\nsecond line");
    pics[1]->lStatus |= PictureStatus::Hidden;
    pics[2]->nViewFlags |= 1;
    FieldDef *place = album->AppendKeyword(QStringLiteral("Place"));
    pics[0]->addKeyword(place->nKeyID);
    pics[0]->addKeyword(99);  // a keyword the album no longer defines
    settings.outputFile = QStringLiteral("list.txt");
  }

  QStringList Lines(const char *codec = "UTF-8") {
    return ReadText(out.file(QStringLiteral("list.txt")), codec).split(QStringLiteral("\r\n"));
  }
  bool Run() {
    TextListExporter writer(settings, *album, nullptr, reporter);
    return writer.Run();
  }

  QList<MyPicture *> pics;
};

}  // namespace

TEST_F(TextListTest, EachFormWritesItsLinesForThePicturesOfTheScope) {
  struct Case {
    const char *name;
    int form;
    int scope;
    QStringList expected;  // lines that must be there, in this order (others may lie between)
    QStringList absent;
  };
  const QString p0 = pics[0]->getFilePath(), p1 = pics[1]->getFilePath(), p2 = pics[2]->getFilePath();
  const Case cases[] = {
      {"bare, all", TextForm::Bare, ExportScope::All, {p0, p1, p2, QString()}, {QStringLiteral("Album name = Rome")}},
      {"bare, visible", TextForm::Bare, ExportScope::Visible, {p0, p2}, {p1}},
      {"standard, selected: the count is the album's",
       TextForm::Standard,
       ExportScope::Selected,
       {QStringLiteral("Album name = Rome"), QStringLiteral("Album comment = Holidays"),
        QStringLiteral("Slide size = 96"), QStringLiteral("Thumbnail size = 80"),
        QStringLiteral("Number of pictures = 3 (visible = 2)"), QString(), QStringLiteral("Image #1 : ") + p2},
       {p0}},
      {"standard, first comment line",
       TextForm::Standard,
       ExportScope::All,
       {QStringLiteral("Image #1 : ") + p0, QStringLiteral("  first line"), QStringLiteral("Image #2 : ") + p1},
       {QStringLiteral("second line")}},
      {"verbose, whole comment, keywords by name or id",
       TextForm::Verbose,
       ExportScope::All,
       {QStringLiteral("Keywords = "), QStringLiteral("\t[1]\tPlace"), QStringLiteral("Custom fields = "),
        QStringLiteral("Image #1 : ") + p0 + QStringLiteral("\tSize : 64x48 24"), QStringLiteral("  first line"),
        QStringLiteral("second line"), QStringLiteral("  Place|??99??")},
       {}},
      {"csv without custom fields",
       TextForm::Csv,
       ExportScope::All,
       {QStringLiteral("Name;Width;Height;BPP;Comment"), QStringLiteral("\"%1\";64;48;24;\"first line\"").arg(p0)},
       {QStringLiteral("second line")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    settings.simpleType = c.form;
    settings.scope = c.scope;
    ASSERT_TRUE(Run());
    EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_LIST_DONE));
    const QStringList lines = Lines();
    qsizetype at = 0;
    for (const QString &line : c.expected) {
      const qsizetype found = lines.indexOf(line, at);
      EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\n" << lines.join(u'|').toStdString();
      if (found >= 0) at = found + 1;
    }
    for (const QString &line : c.absent)
      EXPECT_FALSE(lines.join(u'\n').contains(line)) << line.toStdString();
  }
}

TEST_F(TextListTest, VerboseNamesEveryFieldValueAndMarksLostFields) {
  FieldDef *town = album->AppendCustomField(QStringLiteral("Town"), 0);
  pics[2]->setCustomFieldText(town->nKeyID, QStringLiteral("Roma"));
  pics[2]->setCustomFieldText(7, QStringLiteral("orphan"));  // no definition with id 7
  pics[2]->lStatus |= PictureStatus::MultiFrame;
  settings.simpleType = TextForm::Verbose;
  settings.scope = ExportScope::Selected;
  ASSERT_TRUE(Run());
  const QStringList lines = Lines();
  EXPECT_TRUE(lines.contains(QStringLiteral("\t[1]\tTown\t(String)")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Image #1 : %1\tSize : 64x48 24 [sub-pictures]").arg(pics[2]->getFilePath())));
  EXPECT_TRUE(lines.contains(QStringLiteral("  Town=Roma")));
  EXPECT_TRUE(lines.contains(QStringLiteral("  ??7??=orphan")));
}

TEST_F(TextListTest, CsvReadsBackWithPythonCellForCell) {
  QUIRVEL_REQUIRE_TOOL(HavePython(), "python3");
  FieldDef *note = album->AppendCustomField(QStringLiteral("Note; \"quoted\""), 0);
  FieldDef *when = album->AppendCustomField(QStringLiteral("Where"), 0);
  const QString tricky = QStringLiteral("semi;colon, comma \"quote\" é\r\nnext line");
  pics[0]->sComment = QStringLiteral("a \"quoted\"; comment\r\nnot this");
  pics[0]->setCustomFieldText(note->nKeyID, tricky);
  pics[1]->setCustomFieldText(when->nKeyID, QStringLiteral("Ostia ☀"));
  settings.simpleType = TextForm::Csv;
  for (const auto &[encoding, codec] : {std::pair{int(CEncodedTextFile::Utf8), "utf-8"},
                                        std::pair{int(CEncodedTextFile::Unicode), "utf-16-le"}}) {
    SCOPED_TRACE(codec);
    settings.encoding = encoding;
    ASSERT_TRUE(Run());
    QString error;
    const QList<QStringList> rows = ReadCsvWithPython(out.file(QStringLiteral("list.txt")), QLatin1String(codec), &error);
    ASSERT_EQ(rows.size(), 4) << error.toStdString();
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Name"), QStringLiteral("Width"), QStringLiteral("Height"),
                                    QStringLiteral("BPP"), QStringLiteral("Comment"), note->sName, when->sName}));
    EXPECT_EQ(rows[1], (QStringList{pics[0]->getFilePath(), QStringLiteral("64"), QStringLiteral("48"),
                                    QStringLiteral("24"), QStringLiteral("a \"quoted\"; comment"), tricky, QString()}));
    EXPECT_EQ(rows[2][6], QStringLiteral("Ostia ☀"));
    for (const QStringList &row : rows) EXPECT_EQ(row.size(), 7);
  }
}

TEST_F(TextListTest, EncodingsWriteTheirBytesWithoutByteOrderMark) {
  pics[0]->setFilePath(QStringLiteral("/x/é☀.jpg"));
  settings.simpleType = TextForm::Bare;
  settings.scope = ExportScope::All;
  struct Case {
    int encoding;
    QByteArray start;
  };
  const Case cases[] = {
      {CEncodedTextFile::Neutral, QByteArray("/\0x\0/\0\xE9\0\x00\x26", 10)},
      {CEncodedTextFile::Unicode, QByteArray("/\0x\0/\0\xE9\0\x00\x26", 10)},
      {CEncodedTextFile::Ansi, QByteArray("/x/\xE9?.jpg")},
      {CEncodedTextFile::Utf8, QByteArray("/x/\xC3\xA9\xE2\x98\x80.jpg")},
      {CEncodedTextFile::Utf8Ascii, QByteArray("/x/&#233;&#9728;.jpg")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding);
    settings.encoding = c.encoding;
    ASSERT_TRUE(Run());
    QFile file(out.file(QStringLiteral("list.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(c.start));
  }
}

TEST_F(TextListTest, AnEmptyScopeStillWritesTheHeader) {
  pics[2]->nViewFlags = 0;
  settings.scope = ExportScope::Selected;
  settings.simpleType = TextForm::Csv;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Lines(), (QStringList{QStringLiteral("Name;Width;Height;BPP;Comment"), QString()}));
  settings.simpleType = TextForm::Bare;
  ASSERT_TRUE(Run());
  EXPECT_EQ(QFileInfo(out.file(QStringLiteral("list.txt"))).size(), 0);
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_LIST_DONE));
}

TEST_F(TextListTest, ANameOutsideTheOutputFolderOrAFolderThatIsAFileWritesNothing) {
  const QString outside = QDir(out.path()).filePath(QStringLiteral("../escaped.txt"));
  struct Case {
    const char *name;
    QString folder;
    QString file;
  };
  ASSERT_TRUE(QFile(out.file(QStringLiteral("plain"))).open(QIODevice::WriteOnly));
  const Case cases[] = {
      {"parent folder", out.path(), QStringLiteral("../escaped.txt")},
      {"absolute", out.path(), QStringLiteral("/tmp/escaped.txt")},
      {"no output folder", QString(), QStringLiteral("list.txt")},
      {"folder is a file", out.file(QStringLiteral("plain")), QStringLiteral("list.txt")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    settings.outputFolder = c.folder;
    settings.outputFile = c.file;
    EXPECT_FALSE(Run());
    EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_OPEN_ERROR));
  }
  EXPECT_FALSE(QFileInfo::exists(outside));
  EXPECT_EQ(FilesBelow(out.path()), QStringList{QStringLiteral("plain")});
}
