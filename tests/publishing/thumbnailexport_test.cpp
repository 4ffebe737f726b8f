// Thumbnail files: their names (folder level, affix before or after, the JPEG/GIF and JPEG/PNG
// choice by colours), what they hold, the album's order where two share a name, names that would
// leave the folder, a folder that cannot be made, and what a stop leaves.
#include <QtCore/QDir>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include "core/app.h"
#include "core/render.h"
#include "imaging/qimagebridge.h"
#include "publishing/exportpaths.h"
#include "publishing/thumbnailexport.h"
#include "resources/ids.h"
#include "tests/publishing/exporttest.h"

using namespace export_test;

namespace {

class ThumbnailFilesTest : public ExportFixture {
 protected:
  bool Run(int threads = 0) {
    ThumbnailExporter writer(settings, *album, nullptr, reporter);
    writer.SetThreads(threads);
    const bool done = writer.Run();
    written = writer.Written();
    errors = writer.Errors();
    return done;
  }
  int written = 0, errors = 0;
};

}  // namespace

TEST(ExportPaths, JoinInFolderKeepsNamesBelowTheFolder) {
  struct Case {
    const char *relative;
    const char *expected;  // null: refused
  };
  const Case cases[] = {
      {"a.jpg", "/out/a.jpg"},        {"Rome\\img.jpg", "/out/Rome/img.jpg"}, {"./x//y.jpg", "/out/x/y.jpg"},
      {"../a.jpg", nullptr},          {"x/../../a.jpg", nullptr},             {"/etc/a.jpg", nullptr},
      {"\\\\server\\a.jpg", nullptr}, {"C:\\a.jpg", nullptr},                 {"", nullptr},
      {"./", nullptr},                {"a..b.jpg", "/out/a..b.jpg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.relative);
    QString out = QStringLiteral("untouched");
    EXPECT_EQ(JoinInFolder(QStringLiteral("/out/"), QString::fromUtf8(c.relative), &out), c.expected != nullptr);
    EXPECT_EQ(out, c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("untouched"));
  }
  EXPECT_EQ(AffixedName(QStringLiteral("Rome.v2/img"), QStringLiteral("_th"), false), QStringLiteral("Rome.v2/img_th"));
}

TEST_F(ThumbnailFilesTest, NamesFollowLevelAffixAndTheThumbnailsColours) {
  // A photo: a thumbnail of many colours.
  QImage gradient(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) gradient.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
  MyPicture *photo = AddImage(QStringLiteral("Rome/img1.jpg"), gradient);
  // A picture whose thumbnail has a colour table.
  MyPicture *drawing = AddPicture(QStringLiteral("Rome/plan.png"), Qt::blue, 64, 48, true);
  drawing->setThumbnail(QImageToDIB(DIBToQImage(drawing->thumbnail().get()), 8));
  struct Case {
    int level, mode, type;
    const char *folder, *photo, *drawing;
  };
  const Case cases[] = {
      {1, 0, SaveType::JpegLarge, "", "Rome/img1_th.jpg", "Rome/plan_th.png"},
      {0, 1, SaveType::JpegThumbnail, "", "_thimg1.jpg", "_thplan.gif"},
      {0, 0, SaveType::Bmp, "small", "small/img1_th.bmp", "small/plan_th.bmp"},
      {0, 0, 0, "", "img1_th.jpg", "plan_th.png"},  // no type chosen: the picture's own extension
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << c.mode << c.type);
    settings.subFolderLevel = c.level;
    settings.affixMode = c.mode;
    settings.saveType = c.type;
    settings.thumbFolder = QString::fromUtf8(c.folder);
    EXPECT_EQ(ThumbnailRelativeName(settings, *photo), QString::fromUtf8(c.photo));
    EXPECT_EQ(ThumbnailRelativeName(settings, *drawing), QString::fromUtf8(c.drawing));
  }
}

TEST_F(ThumbnailFilesTest, EveryThumbnailIsWrittenAsItIsOnEveryCore) {
  AddPictures(12);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    QDir(out.path()).removeRecursively();
    ASSERT_TRUE(Run(threads));
    EXPECT_EQ(written, 12);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_THUMBS_DONE).arg(12).arg(0));
    const QList<MyPicture *> &pics = QList<MyPicture *>(album->Order().pictures.begin(), album->Order().pictures.end());
    for (int i = 0; i < 12; ++i) {
      const QString file = out.file(ThumbnailRelativeName(settings, *pics[i]));
      const QImage written = QImage(file);
      const QImage held = DIBToQImage(pics[i]->thumbnail().get());
      ASSERT_EQ(written.size(), held.size()) << file.toStdString();
      EXPECT_TRUE(Near(written.pixelColor(written.width() / 2, written.height() / 2), ColourOf(i), 12));
    }
  }
}

TEST_F(ThumbnailFilesTest, OfTwoPicturesWithOneNameTheLaterOneIsLeft) {
  AddPicture(QStringLiteral("a/same.jpg"), Qt::red);
  AddPictures(6);
  AddPicture(QStringLiteral("b/same.jpg"), Qt::blue);
  ASSERT_TRUE(Run(4));
  EXPECT_EQ(written, 8);
  const QImage left(out.file(ThumbnailRelativeName(settings, *album->Order().pictures.back())));
  EXPECT_TRUE(Near(left.pixelColor(40, 30), Qt::blue));
}

TEST_F(ThumbnailFilesTest, ANameLeadingOutOfTheFolderIsAnError) {
  AddPictures(2);
  settings.affix = QStringLiteral("/../../escaped");
  settings.affixMode = 1;
  ASSERT_TRUE(Run());
  EXPECT_EQ(written, 0);
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(FilesBelow(QFileInfo(out.path()).absolutePath()).filter(QStringLiteral("escaped")).isEmpty());
}

TEST_F(ThumbnailFilesTest, AFolderThatCannotBeMadeStopsTheRun) {
  AddPicture(QStringLiteral("first.jpg"), Qt::red);
  AddPicture(QStringLiteral("sub/second.jpg"), Qt::green);
  AddPicture(QStringLiteral("third.jpg"), Qt::blue);
  settings.subFolderLevel = 1;
  // The second one's folder is a file.
  const QString sub = QFileInfo(pictures.path()).fileName();
  ASSERT_TRUE(QDir().mkpath(out.file(sub)));
  ASSERT_TRUE(QFile(out.file(QStringLiteral("sub"))).open(QIODevice::WriteOnly));
  EXPECT_FALSE(Run());
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_OPEN_ERROR));
  EXPECT_EQ(written, 1);
  EXPECT_FALSE(QFileInfo::exists(out.file(sub + QStringLiteral("/third_th.jpg"))));
}

TEST_F(ThumbnailFilesTest, AStopLeavesTheThumbnailsItCounted) {
  const QList<MyPicture *> pics = AddPictures(40);
  // A thumbnail of a later picture from an earlier export stays (the workers may have written it
  // anew before the stop).
  const QString earlier = ThumbnailRelativeName(settings, *pics[30]);
  QFile old(out.file(earlier));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
  old.close();
  reporter.stopAt = 3;
  // The user stops once the workers have written the last one.
  const QString last = out.file(ThumbnailRelativeName(settings, *pics.last()));
  reporter.onStep = [&](int step) {
    QDeadlineTimer deadline(10000);
    while (step == 1 && !QFileInfo::exists(last) && !deadline.hasExpired()) QThread::msleep(1);
  };
  EXPECT_FALSE(Run(4));
  EXPECT_EQ(written, 3);
  EXPECT_EQ(reporter.ends, 1);
  EXPECT_EQ(reporter.totals, QList<int>{40});
  // The workers write ahead of the turns: what they wrote for pictures after the stop is gone
  // again, and nothing half written is left beside the files.
  QStringList left{earlier};
  for (int i = 0; i < 3; ++i) left << ThumbnailRelativeName(settings, *pics[i]);
  left.sort();
  EXPECT_EQ(FilesBelow(out.path()), left);
  // Without a folder nothing is done.
  settings.outputFolder.clear();
  reporter.statuses.clear();
  EXPECT_FALSE(Run());
  EXPECT_TRUE(reporter.statuses.isEmpty());
}
