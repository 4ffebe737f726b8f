// Rendering and saving: the preferred save type, every save type written and read back by an
// independent decoder, rendered copies turned, cropped and resized, stamps, numbered names, and
// saves that fail half-way (a full disk) leaving the old file as it was.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImageReader>
#include <QtGui/QTransform>
#include <QtWidgets/QLabel>

#include "core/app.h"
#include "core/pictureedit.h"
#include "core/render.h"
#include "core/stamp.h"
#include "core/thumbnail.h"
#include "imaging/bmp.h"
#include "imaging/dibrender.h"
#include "imaging/picturefile.h"
#include "imaging/qimagebridge.h"
#include "platform/replacefile.h"
#include "platform/scopedhook.h"
#include "tests/core/pipelinefixtures.h"
#include "tests/support/testsupport.h"

using namespace pipeline_test;

namespace {

QStringList filesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Both fault hooks of the picture writers at once: the n-th file operation fails.
struct WriteFault {
  explicit WriteFault(int n)
      : pictureFile(PictureFileWriter::failNthWriteForTests, n),
        replaceFile(ReplaceFileWriter::SetFaultHook, ReplaceFileWriter::NthStepFails(n)) {}
  ScopedHook<int> pictureFile;
  ScopedHook<ReplaceFileWriter::FaultHook> replaceFile;
};

}  // namespace

TEST(Render, PreferredSaveTypeFollowsTheColourTable) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    GlobalBlockOwner dib(AllocateDIB(4, 4, bits));
    EXPECT_EQ(GetPreferredSaveType(dib.get()), bits <= 8 ? 3 : 2) << bits;
  }
  EXPECT_EQ(GetPreferredSaveType(nullptr), 2);
  GlobalBlockOwner junk(GlobalAlloc(GHND, 10));
  EXPECT_EQ(GetPreferredSaveType(junk.get()), 2);
}

TEST(Render, EverySaveTypeIsWrittenAndReadsBack) {
  testing_support::TempDir dir;
  const QImage photo = PhotoImage(50, 40);
  GlobalBlockOwner deep(QImageToDIB(photo, 24));
  GlobalBlockOwner palette(QImageToDIB(FewColourImage(50, 40, 30), 8));
  struct Case {
    int type;
    bool palettePicture;
    const char *written;  // the file name after the extension was fixed, or null: nothing written
    double tolerance;     // mean difference of a channel: JPEG at the default quality 75 (4.4 measured)
  };
  const Case cases[] = {
      {1, false, "out.bmp", 0},  {2, false, "out.jpg", 6}, {9, false, "out.jps", 6}, {16, false, "out.jpg", 6},
      {17, false, "out.jpg", 6}, {3, true, "out.gif", 0},  {4, false, "out.png", 0}, {6, false, "out.tif", 0},
      {3, false, nullptr, 0},  // a GIF holds at most 8 bits per pixel
      {5, false, nullptr, 0},    {7, false, nullptr, 0},   {0, false, nullptr, 0},   {8, false, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    QString path = dir.file(QStringLiteral("out.xyz"));
    HDIB dib = c.palettePicture ? palette.get() : deep.get();
    const bool saved = SaveDIBToFile(dib, c.type, path, true, QStringLiteral("a comment"));
    EXPECT_EQ(saved, c.written != nullptr);
    if (!c.written) {
      EXPECT_TRUE(filesIn(dir.path()).isEmpty());
      continue;
    }
    EXPECT_EQ(path, dir.file(QLatin1String(c.written)));
    const QImage back = c.type == 6 ? DecodeIndependently(path, PictureKind::Tiff)
                                    : QImageReader(path, c.type == 9 ? "jpg" : "").read();
    int maxDiff = 0;
    double mean = 0;
    ASSERT_TRUE(CompareImages(back, ImageOf(dib), &maxDiff, &mean));
    EXPECT_LE(mean, c.tolerance);
    if (c.tolerance == 0) {
      EXPECT_EQ(maxDiff, 0);
    }
  }
  // Without fixing the extension the path is written as given.
  QString path = dir.file(QStringLiteral("kept.name"));
  ASSERT_TRUE(SaveDIBToFile(deep.get(), 4, path, false));
  EXPECT_EQ(path, dir.file(QStringLiteral("kept.name")));
  EXPECT_EQ(QImageReader(path).format(), QByteArray("png"));
}

TEST(Render, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  testing_support::TempDir dir;
  GlobalBlockOwner dib(QImageToDIB(PhotoImage(40, 30), 24));
  for (int type : {1, 2, 4, 6}) {
    QString path = dir.file(QStringLiteral("keep.bin"));
    SetExtensionForPictureType(path, type);
    ASSERT_TRUE(dir.write(QFileInfo(path).fileName(), QByteArray("the old content")));
    // Every file operation in turn fails, as a full disk would fail it, until the save goes through.
    bool done = false;
    for (int n = 1; n < 200 && !done; ++n) {
      WriteFault fault(n);
      QString target = path;
      done = SaveDIBToFile(dib.get(), type, target, false);
      if (!done) {
        EXPECT_EQ(dir.read(QFileInfo(path).fileName()), QByteArray("the old content")) << type << " fault " << n;
        EXPECT_EQ(filesIn(dir.path()).size(), 1) << type << " fault " << n;
      }
    }
    EXPECT_TRUE(done) << type;
    EXPECT_EQ(filesIn(dir.path()).size(), 1);
    QFile::remove(path);
  }
}

TEST(Render, RenderedCopiesAreResizedTurnedAndCropped) {
  AppSettingsScope settings;
  theApp.m_nStretchMode = HALFTONE;
  testing_support::TempDir dir;
  const QImage image = PhotoImage(120, 80);
  const QString path = dir.file(QStringLiteral("src.bmp"));
  GlobalBlockOwner source(QImageToDIB(image, 24));
  ASSERT_TRUE(WriteBmpFile(path, source.get()));

  // No size and no crop: the picture as it is, turned; the record ends unloaded.
  auto p = PictureRecord(path, PictureKind::Bmp);
  GlobalBlockOwner turned(p->renderToDIB(0, 0, nullptr, 0, CLR_NONE, 90, false));
  ASSERT_TRUE(turned);
  EXPECT_EQ(ImageOf(turned.get()), image.transformed(QTransform().rotate(90)));
  EXPECT_EQ(p->hDIB, nullptr);

  // A size: scaled as a thumbnail would be.
  GlobalBlockOwner small(p->renderToDIB(60, 60, nullptr, ThumbnailFit::Centred, RGB(0, 0, 255), 0, false));
  const QImage s = ImageOf(small.get());
  ASSERT_EQ(s.size(), QSize(60, 60));
  EXPECT_EQ(s.pixel(30, 2), qRgb(0, 0, 255));
  EXPECT_EQ(s.copy(0, 10, 60, 40), image.scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

  // The crop rectangle, turned with the picture; a missing size is the crop's.
  p->setRotation(0);
  p->w = 120;
  p->h = 80;
  p->setCropRect(10, 20, 50, 70);
  GlobalBlockOwner cropped(p->renderToDIB(0, 0, nullptr, 0, CLR_NONE, 90, true));
  const QImage expected = image.transformed(QTransform().rotate(90)).copy(10, 10, 50, 40);
  EXPECT_EQ(ImageOf(cropped.get()), expected);

  // Bits loaded before stay with the record, untouched.
  ASSERT_TRUE(p->loadBits(false, true, false));
  const HDIB bits = p->hDIB;
  GlobalBlockOwner again(p->renderToDIB(30, 30, nullptr, 0, CLR_NONE, 180, true));
  EXPECT_EQ(p->hDIB, bits);
  EXPECT_EQ(ImageOf(p->hDIB), image);

  // A picture of few colours comes back as a palette picture.
  const QString fewPath = dir.file(QStringLiteral("few.bmp"));
  GlobalBlockOwner few(QImageToDIB(FewColourImage(80, 60, 6), 24));
  ASSERT_TRUE(WriteBmpFile(fewPath, few.get()));
  auto f = PictureRecord(fewPath, PictureKind::Bmp);
  GlobalBlockOwner reduced(f->renderToDIB(40, 30, nullptr, 0, CLR_NONE, 0, false));
  EXPECT_LE(LockedDIB(reduced.get()).bitCount(), 8);

  // A picture that cannot be loaded renders nothing.
  auto missing = PictureRecord(dir.file(QStringLiteral("gone.bmp")), PictureKind::Bmp);
  EXPECT_EQ(missing->renderToDIB(10, 10, nullptr, 0, CLR_NONE, 0, false), nullptr);
}

TEST(Render, ACropRectangleReachingOutsideThePictureTakesThePartInside) {
  AppSettingsScope settings;
  theApp.m_nStretchMode = HALFTONE;
  const QImage image = PhotoImage(120, 80);
  auto p = MemoryPicture(image);
  // As an album file may hold it: far above and below the picture, and past its right edge.
  p->rcCrop = RECT{100, -2147483000, 400, 2147483000};
  const QImage inside = image.copy(100, 0, 20, 80);
  for (int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    GlobalBlockOwner cut(p->renderToDIB(0, 0, nullptr, 0, CLR_NONE, rotation, true));
    ASSERT_TRUE(cut);
    EXPECT_EQ(ImageOf(cut.get()), inside.transformed(QTransform().rotate(rotation)));
  }
  ASSERT_TRUE(p->buildThumbnail(10, 40, false, ThumbnailFit::KeepAspect, CLR_NONE, true, 0, 0));
  EXPECT_EQ(ImageOf(p->thumbnail().get()), inside.scaled(10, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

TEST(Render, MetafileCopiesKeepTheirProportionsAndCropTheRightPart) {
  AppSettingsScope settings;
  theApp.m_nStretchMode = HALFTONE;
  testing_support::TempDir dir;
  // Left half red, right half blue.
  ASSERT_TRUE(dir.write(QStringLiteral("halves.wmf"), PlaceableMetafile(200, 100,
                                                                        {{QRect(0, 0, 100, 100), qRgb(200, 0, 0)},
                                                                         {QRect(100, 0, 100, 100), qRgb(0, 0, 200)}})));
  auto p = PictureRecord(dir.file(QStringLiteral("halves.wmf")), PictureKind::Metafile);
  ASSERT_TRUE(p->loadBits(false, false, false));
  ASSERT_EQ(QSize(p->w, p->h), QSize(200, 100));
  struct Case {
    const char *name;
    int width, height, fit;
    RECT crop;  // empty: none
    QSize size;
    QRgb left, right;  // colours at the middle of the left and right quarter
    QRgb background;   // at the top centre (the canvas of fit mode 1), or 0: not looked at
  };
  const QRgb red = qRgb(200, 0, 0), blue = qRgb(0, 0, 200), green = qRgb(0, 255, 0);
  const Case cases[] = {
      {"keep proportions", 160, 160, ThumbnailFit::KeepAspect, {}, {160, 80}, red, blue, 0},
      {"centred", 160, 160, ThumbnailFit::Centred, {}, {160, 160}, red, blue, green},
      {"stretched", 50, 80, ThumbnailFit::Stretch, {}, {50, 80}, red, blue, 0},
      {"crop at its own size", 0, 0, ThumbnailFit::KeepAspect, {100, 0, 200, 100}, {100, 100}, blue, blue, 0},
      {"crop resized", 40, 40, ThumbnailFit::KeepAspect, {0, 0, 100, 100}, {40, 40}, red, red, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    p->setCropRect(c.crop.left, c.crop.top, c.crop.right, c.crop.bottom);
    GlobalBlockOwner out(p->renderToDIB(c.width, c.height, nullptr, c.fit, RGB(0, 255, 0), 0, !c.crop.isEmpty()));
    ASSERT_TRUE(out);
    const QImage image = ImageOf(out.get());
    ASSERT_EQ(image.size(), c.size);
    const int y = image.height() / 2;
    EXPECT_EQ(image.pixel(image.width() / 4, y), c.left);
    EXPECT_EQ(image.pixel(image.width() * 3 / 4, y), c.right);
    if (c.background) {
      EXPECT_EQ(image.pixel(image.width() / 2, 2), c.background);
    }
  }
}

TEST(Render, RenderToFileStampsSavesAndTellsTheStatusWindow) {
  AppSettingsScope settings;
  testing_support::TempDir dir;
  QImage white(100, 60, QImage::Format_RGB32);
  white.fill(Qt::white);
  const QString path = dir.file(QStringLiteral("white.bmp"));
  GlobalBlockOwner source(QImageToDIB(white, 24));
  ASSERT_TRUE(WriteBmpFile(path, source.get()));
  auto p = PictureRecord(path, PictureKind::Bmp);
  p->sComment = QStringLiteral("described");

  // A picture stamp at a negative position counts from the right and bottom edges.
  const QString stampPath = dir.file(QStringLiteral("stamp.bmp"));
  QImage red(10, 6, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  GlobalBlockOwner stampBits(QImageToDIB(red, 24));
  ASSERT_TRUE(WriteBmpFile(stampPath, stampBits.get()));
  StampInfo stamp(stampPath, POINT{-1, -1});
  EXPECT_EQ(stamp.stampWidth, 10);

  QLabel status;
  const QString out = dir.file(QStringLiteral("new/folder/out.png"));
  ASSERT_TRUE(p->renderToFile(out, 1, 0, 0, &status, &stamp, 0, CLR_NONE, 0, false));
  EXPECT_EQ(status.text(), QStringLiteral("Saving '%1'...").arg(out));
  const QImage written =
      QImageReader(dir.file(QStringLiteral("new/folder/out.bmp"))).read().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(written.size(), QSize(100, 60));
  EXPECT_EQ(written.pixel(99, 59), qRgb(255, 0, 0));
  EXPECT_EQ(written.pixel(90, 54), qRgb(255, 0, 0));
  EXPECT_EQ(written.pixel(89, 59), qRgb(255, 255, 255));

  // A text stamp draws its expanded text in its colour, twice for a stereo pair.
  StampInfo text(QStringLiteral("%FN"), LOGFONT{}, RGB(0, 0, 255), POINT{2, 2});
  text.stereoCopy = 1;
  ASSERT_TRUE(p->renderToFile(dir.file(QStringLiteral("text.bmp")), 1, 0, 0, nullptr, &text, 0, CLR_NONE, 0, false));
  EXPECT_EQ(text.expandedText, QStringLiteral("white.bmp"));
  const QImage withText =
      QImageReader(dir.file(QStringLiteral("text.bmp"))).read().convertToFormat(QImage::Format_RGB32);
  auto bluish = [&](int x0, int x1) {
    for (int y = 0; y < 30; ++y)
      for (int x = x0; x < x1; ++x)
        if (qBlue(withText.pixel(x, y)) > 200 && qRed(withText.pixel(x, y)) < 100) return true;
    return false;
  };
  EXPECT_TRUE(bluish(0, 50));
  EXPECT_TRUE(bluish(50, 100));

  // No stamp (kind -1) leaves the picture as it is; a failed save reports false.
  StampInfo none;
  GlobalBlockOwner plain(none.apply(source.get()));
  EXPECT_EQ(ImageOf(plain.get()), ImageOf(source.get()));
  {
    WriteFault fault(1);
    EXPECT_FALSE(
        p->renderToFile(dir.file(QStringLiteral("fails.bmp")), 1, 0, 0, nullptr, nullptr, 0, CLR_NONE, 0, false));
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("fails.bmp"))));

  // The thumbnail: saved with the type's extension; nothing without one.
  EXPECT_FALSE(p->saveThumbnail(dir.file(QStringLiteral("thumb")), 1));
  p->setThumbnail(QImageToDIB(white.scaled(10, 6), 24));
  EXPECT_TRUE(p->saveThumbnail(dir.file(QStringLiteral("thumb")), 4));
  EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("thumb.png"))));
}

TEST(Render, NumberedNamesAndExtensions) {
  struct Case {
    const char *base;
    int number;
    int type;
    bool force;
    const char *result;
  };
  const Case cases[] = {
      {"C:\\out\\pic.jpg", 5, 3, false, "C:\\out\\pic05.gif"}, {"C:\\out\\pic.jpg", 1, 3, false, "C:\\out\\pic.jpg"},
      {"/out/pic.jpg", 1, 4, true, "/out/pic01.png"},          {"/out/pic", 12, 1, false, "/out/pic12.bmp"},
      {"/out.d/pic", 3, 2, false, "/out.d/pic03.jpg"},         {"/out/pic.jpg", 7, 8, false, "/out/pic07.x"},
  };
  for (const Case &c : cases) {
    QString out;
    MakeNumberedFileName(out, QString::fromLatin1(c.base), c.number, c.type, c.force);
    EXPECT_EQ(out, QString::fromLatin1(c.result)) << c.base << " " << c.number;
  }
  struct Ext {
    const char *path;
    const char *ext;
    const char *result;
  };
  const Ext exts[] = {{"a.jpg", ".png", "a.png"},
                      {"dir.x/a", ".png", "dir.x/a.png"},
                      {"dir.x\\a", ".bmp", "dir.x\\a.bmp"},
                      {"a", "", "a"},
                      {"a.b.c", "", "a.b"}};
  for (const Ext &e : exts) {
    QString p = QString::fromLatin1(e.path);
    ReplaceFileExtension(p, QString::fromLatin1(e.ext));
    EXPECT_EQ(p, QString::fromLatin1(e.result));
  }
}
