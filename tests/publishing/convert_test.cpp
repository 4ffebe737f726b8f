// Convert and resize: the boxes (standard, custom, portrait, exact with padding, none), crops,
// stamps, folder levels, skipped files, a failure and a stop ending the run, names that would
// leave the folder, pictures that share a target converted in the album's order, and the same
// files from one thread or many, checked by pixels against the album's pictures.
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>

#include "core/app.h"
#include "core/render.h"
#include "core/thumbnail.h"
#include "imaging/codecsettings.h"
#include "publishing/convert.h"
#include "resources/ids.h"
#include "tests/core/albumfixtures.h"
#include "tests/publishing/exporttest.h"

using namespace export_test;

namespace {

// Converts the fixture's album into the output folder with the settings in convert, which a test
// changes between runs. By default pictures keep their size (choice 8) and existing files are
// overwritten, so a test can run several times into one folder and check the latest result.
class ConvertTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    convert.targetFolder = out.path();
    convert.targetType = SaveType::Png;
    convert.sizeChoice = 8;
    convert.skipExisting = false;
  }
  // Makes a new converter each time, so the counts are those of the last run alone. They are
  // copied after a failure too, since the tests check how far a failed run got.
  bool Run(int threads = 0) {
    PictureConverter converter(convert, *album, nullptr, reporter);
    converter.SetThreads(threads);
    const bool done = converter.Run();
    converted = converter.Converted();
    skipped = converter.Skipped();
    return done;
  }
  // A file that is missing or unreadable gives a null image of size 0 x 0, which the size checks
  // then report.
  QImage Result(const QString &name) { return QImage(out.file(name)); }
  // A picture of four quarters in the pictures folder, added to the album.
  MyPicture *AddQuarters(const QString &name, int width, int height) {
    const QImage image = testing_support::QuartersPicture(width, height);
    // EXPECT, because ASSERT can't be used in a function that returns a value. The suffix of the
    // name picks the file format.
    EXPECT_TRUE(image.save(pictures.file(name)));
    return album->AddPictureFile(pictures.file(name), true);
  }
  ConvertSettings convert;
  int converted = 0, skipped = 0;
};

}  // namespace

TEST_F(ConvertTest, PicturesAreFittedIntoTheirBox) {
  AddQuarters(QStringLiteral("wide.png"), 200, 100);
  AddQuarters(QStringLiteral("tall.png"), 150, 200);
  struct Case {
    const char *name;
    int choice, width, height;
    bool portrait, exact;
    QSize wide, tall;
  };
  // Pictures are enlarged as well as reduced. In 320 x 200 the wide one grows by 1.6 to 320 x 160,
  // while the tall one already has the full height of 200. Turned to 768 x 1024, the box takes the
  // tall one at 5.12 times its size, which fills it exactly.
  const Case cases[] = {
      {"320 x 200", 0, 0, 0, false, false, QSize(320, 160), QSize(150, 200)},
      {"custom", 7, 100, 100, false, false, QSize(100, 50), QSize(75, 100)},
      {"portrait turns the box of a tall picture", 3, 0, 0, true, false, QSize(1024, 512), QSize(768, 1024)},
      {"exact size", 7, 120, 90, false, true, QSize(120, 90), QSize(120, 90)},
      {"no resize, exact or not", 8, 0, 0, false, true, QSize(200, 100), QSize(150, 200)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    convert.sizeChoice = c.choice;
    convert.customWidth = c.width;
    convert.customHeight = c.height;
    convert.portraitLandscape = c.portrait;
    convert.exactSize = c.exact;
    // None of the quarters sampled below has this colour, so finding it means padding.
    convert.fillColor = RGB(255, 0, 255);
    ASSERT_TRUE(Run());
    EXPECT_EQ(converted, 2);
    const QImage wide = Result(QStringLiteral("wide.png")), tall = Result(QStringLiteral("tall.png"));
    EXPECT_EQ(wide.size(), c.wide);
    EXPECT_EQ(tall.size(), c.tall);
    // The quarters stay where they were.
    EXPECT_TRUE(Near(wide.pixelColor(wide.width() / 4, wide.height() / 4 + (c.exact && c.choice != 8 ? 20 : 0)), Qt::red));
    EXPECT_TRUE(Near(tall.pixelColor(tall.width() * 3 / 4, tall.height() * 3 / 4), Qt::yellow));
    // In 120 x 90 the wide picture becomes 120 x 60, leaving 15 rows above and below; the tall one
    // is about 67 wide, leaving some 26 columns on either side. Choice 8 has no box to pad, even
    // with exact size set.
    if (c.exact && c.choice != 8) {
      // Padded with the fill colour: above and below the wide one, left and right of the tall one.
      EXPECT_TRUE(Near(wide.pixelColor(60, 2), QColor(255, 0, 255)));
      EXPECT_TRUE(Near(tall.pixelColor(2, 45), QColor(255, 0, 255)));
    }
  }
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_CONV_DONE));
}

TEST_F(ConvertTest, ACropAndAStampShowInTheNewPicture) {
  MyPicture *p = AddQuarters(QStringLiteral("q.png"), 200, 100);
  p->setCropRect(100, 0, 200, 100);  // the green and yellow half
  convert.useCrop = true;
  convert.stamp = 1;
  convert.stampText = QStringLiteral("%FN");
  convert.stampFont.lfHeight = -20;
  convert.stampFont.lfFaceName = QStringLiteral("DejaVu Sans");
  convert.stampFont.lfWeight = 700;
  convert.stampColor = RGB(0, 0, 0);
  // Here -1 stands for the right and bottom edges, as the checks of the two corners show.
  convert.stampX = -1;
  convert.stampY = -1;
  ASSERT_TRUE(Run());
  const QImage result = Result(QStringLiteral("q.png"));
  // The cropped half is 100 x 100 and isn't resized, so the sample points below are pixels of the
  // crop itself.
  ASSERT_EQ(result.size(), QSize(100, 100));
  EXPECT_FALSE(Shows(result, Qt::red, 10));
  EXPECT_TRUE(Near(result.pixelColor(10, 10), Qt::green));
  // The text lies at the bottom right corner.
  EXPECT_TRUE(Shows(result.copy(40, 70, 60, 30), Qt::black, 10));
  EXPECT_FALSE(Shows(result.copy(0, 0, 60, 60), Qt::black, 1));

  // A picture stamp at 1:1, from the left.
  QImage mark(10, 10, QImage::Format_RGB32);
  mark.fill(Qt::magenta);
  ASSERT_TRUE(mark.save(pictures.file(QStringLiteral("mark.png"))));
  convert.stamp = 2;
  convert.stampFile = pictures.file(QStringLiteral("mark.png"));
  // The 10 x 10 mark covers pixels 5 to 14 both ways, so (9, 9) lies in it and (20, 20) is still
  // the green quarter.
  convert.stampX = 5;
  convert.stampY = 5;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Near(Result(QStringLiteral("q.png")).pixelColor(9, 9), Qt::magenta));
  EXPECT_TRUE(Near(Result(QStringLiteral("q.png")).pixelColor(20, 20), Qt::green));
}

TEST_F(ConvertTest, FolderLevelsSkippedFilesAndNamesOutsideTheFolder) {
  AddPicture(QStringLiteral("Rome/a.jpg"), Qt::red);
  // One level keeps the picture's parent folder, so Rome/a.jpg ends up in Rome below the target
  // folder.
  convert.subFolderLevel = 1;
  convert.targetType = SaveType::Bmp;
  // Neither folder of this path exists yet; the run has to make them.
  convert.targetFolder = out.file(QStringLiteral("new/place"));
  ASSERT_TRUE(Run());
  EXPECT_TRUE(QFileInfo::exists(out.file(QStringLiteral("new/place/Rome/a.bmp"))));
  // Skipped: the file there stays as it was.
  QFile existing(out.file(QStringLiteral("new/place/Rome/a.bmp")));
  // Opening for writing empties the converted picture, so the file is exactly the four bytes
  // written next and any conversion over it would change its size.
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();
  convert.skipExisting = true;
  ASSERT_TRUE(Run());
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(QFileInfo(existing.fileName()).size(), 4);
  // A stored path whose parent is ".." would lead out of the target folder.
  album->Order().pictures[0]->setFilePath(pictures.file(QStringLiteral("x/../a.jpg")));
  convert.skipExisting = false;
  // With one folder level the target would be new/place/../a.bmp, that is new/a.bmp, which the
  // last check looks for.
  EXPECT_FALSE(Run());
  EXPECT_TRUE(reporter.Last().startsWith(theApp.LoadString(ids::IDS_CAPTION_ERROR)));
  EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("new/a.bmp"))));
}

TEST_F(ConvertTest, AFailureOrAStopEndsTheRunAfterThePictureBeforeIt) {
  const QList<MyPicture *> pics = AddPictures(6);
  ASSERT_TRUE(QFile::remove(pics[2]->getFilePath()));
  // One thread takes the pictures in order, so exactly the two before the missing third are done.
  EXPECT_FALSE(Run(1));
  EXPECT_EQ(converted, 2);
  EXPECT_TRUE(reporter.Last().startsWith(theApp.LoadString(ids::IDS_CAPTION_ERROR))) << reporter.Last().toStdString();
  EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("p03.png"))));

  album->DeletePictures({pics[2]});
  // Emptied so that the files of the failed run don't mix with those of the next.
  QDir(out.path()).removeRecursively();
  reporter.stopAt = 2;
  EXPECT_FALSE(Run(1));
  EXPECT_EQ(converted, 2);
  // A stop returns false like a failure, but its last message is the ordinary one for a finished
  // run.
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_CONV_DONE));
}

TEST_F(ConvertTest, APartlyDecodedPictureIsConvertedOnlyWhenTheSettingKeepsIt) {
  const QByteArray jpeg = album_fixtures::JpegFailingAfterItsHeader();
  ASSERT_FALSE(jpeg.isEmpty());
  ASSERT_TRUE(pictures.write(QStringLiteral("damaged.jpg"), jpeg));
  ASSERT_NE(album->AddPictureFile(pictures.file(QStringLiteral("damaged.jpg")), true), nullptr);
  // A copy of settings the whole program shares. The checks in the loop are EXPECTs, which don't
  // leave the test, so the line that puts the copy back is reached.
  const CodecSettings saved = codecSettings();
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    QDir(out.path()).removeRecursively();
    codecSettings().keepPartialJpeg = keep;
    EXPECT_EQ(Run(2), keep);
    EXPECT_EQ(converted, keep ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(out.file(QStringLiteral("damaged.png"))), keep);
    // The picture keeps its full size although its data fails after the header.
    if (keep) EXPECT_EQ(Result(QStringLiteral("damaged.png")).size(), QSize(48, 32));
  }
  codecSettings() = saved;
}

TEST_F(ConvertTest, PicturesSharingATargetAreConvertedInTheAlbumsOrder) {
  AddPicture(QStringLiteral("a/same.jpg"), Qt::red);
  // Eight other pictures lie between the two that share same.png, so with four threads the order
  // of those two isn't given by chance.
  AddPictures(8);
  AddPicture(QStringLiteral("b/same.jpg"), Qt::blue);
  ASSERT_TRUE(Run(4));
  EXPECT_EQ(converted, 10);
  // With overwriting on, the later picture in the album has to win.
  EXPECT_TRUE(Near(Result(QStringLiteral("same.png")).pixelColor(30, 30), Qt::blue));
  convert.skipExisting = true;
  // The folder is empty again, so the one skipped file can only be the target the first picture
  // wrote in this same run.
  QDir(out.path()).removeRecursively();
  ASSERT_TRUE(Run(4));
  EXPECT_EQ(skipped, 1);
  EXPECT_TRUE(Near(Result(QStringLiteral("same.png")).pixelColor(30, 30), Qt::red));
}

TEST_F(ConvertTest, OneThreadAndManyWriteTheSameFiles) {
  // The widths run from 300 to 370, so no two sources are alike and a mix-up between threads would
  // change a digest.
  for (int i = 0; i < 8; ++i) AddQuarters(QStringLiteral("q%1.png").arg(i), 300 + 10 * i, 200);
  convert.targetType = SaveType::Jpeg;
  convert.sizeChoice = 7;
  convert.customWidth = 160;
  convert.customHeight = 160;
  // One line of name and SHA-1 for each file. Comparing two such lists finds missing, additional
  // and differing files, and expects them in the same order.
  auto digests = [this] {
    QStringList sums;
    for (const QString &file : FilesBelow(out.path())) {
      QFile f(out.file(file));
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      sums << file + QLatin1Char(' ') + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
    }
    return sums;
  };
  ASSERT_TRUE(Run(1));
  const QStringList one = digests();
  EXPECT_EQ(one.size(), 8);
  QDir(out.path()).removeRecursively();
  ASSERT_TRUE(Run(6));
  EXPECT_EQ(digests(), one);
  // Each is the album's picture made smaller, by pixels.
  const QImage first = Result(QStringLiteral("q0.jpg"));
  // Scaled to the exact size of the result, since 300 x 200 in a box of 160 gives a height of
  // 106.67 that has to be rounded.
  const QImage expected = QImage(pictures.file(QStringLiteral("q0.png"))).scaled(first.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sum = 0;
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x) {
      const QColor a = first.pixelColor(x, y), b = expected.pixelColor(x, y);
      sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
  // The mean difference per colour channel, out of 255. JPEG loss and another scaling method make
  // it more than zero.
  EXPECT_LT(sum / (3.0 * first.width() * first.height()), 4.0);
}
