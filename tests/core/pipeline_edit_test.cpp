// Picture edits: frames, crop and rotation, pixels and rectangles, drawing into the bits, the
// clipboard in the program's format and as ordinary pictures, renaming a picture's file (never
// over another, never out of its folder, the album unchanged on failure), the desktop wallpaper
// through a fake desktop, and data blocks.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTransform>
#include <climits>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureclipboard.h"
#include "core/pictureedit.h"
#include "core/fileops.h"
#include "core/picturefilename.h"
#include "core/wallpaper.h"
#include "imaging/bmp.h"
#include "imaging/picturefile.h"
#include "imaging/qimagebridge.h"
#include "platform/replacefile.h"
#include "platform/scopedhook.h"
#include "tests/core/pipelinefixtures.h"
#include "tests/support/testsupport.h"

using namespace pipeline_test;

namespace {

PictureFrame FrameOf(int left, int top, int w, int h, int delay) {
  PictureFrame f;
  f.setBits(AllocateDIB(w, h, 8));
  f.left = left;
  f.top = top;
  f.delay = delay;
  return f;
}

// A desktop that records what it is asked; its answers come from the test.
struct FakeDesktop {
  QString desktop;
  QStringList programs;  // found on the PATH
  QStringList busServices;
  QString gsettingsKeys = QStringLiteral("picture-uri\npicture-options\n");
  QString xfconfList;
  int failExit = 0;         // exit code of every `set`
  QList<QStringList> runs;  // program then arguments
  QStringList busCalls;
  std::optional<ScopedHook<WallpaperSystem>> installed;

  FakeDesktop() {
    WallpaperSystem s;
    s.currentDesktop = [this] { return desktop; };
    s.findProgram = [this](const QString &p) {
      return programs.contains(p) ? QStringLiteral("/usr/bin/") + p : QString();
    };
    s.run = [this](const QString &program, const QStringList &args, QString *out, QString *err) {
      runs << (QStringList{program} + args);
      if (args.value(0) == QStringLiteral("list-keys")) *out = gsettingsKeys;
      if (args.contains(QStringLiteral("-l"))) *out = xfconfList;
      if (failExit) *err = QStringLiteral("No such schema");
      return args.value(0) == QStringLiteral("set") || args.contains(QStringLiteral("-s")) ? failExit : 0;
    };
    s.hasBusService = [this](const QString &service) { return busServices.contains(service); };
    s.callBus = [this](const QString &service, const QString &path, const QString &iface, const QString &method,
                       const QString &argument, QString *) {
      busCalls << QStringList{service, path, iface, method, argument}.join(QLatin1Char('|'));
      return true;
    };
    installed.emplace(SetWallpaperSystem, s);
  }
};

}  // namespace

TEST(PictureEdits, FramesStepRoundAndSpanTheirCanvas) {
  MyPicture p;
  EXPECT_EQ(p.startAnimation(), 0);
  EXPECT_EQ(p.nCurrentFrame, 0);
  EXPECT_EQ(p.nextFrame(), 1);
  EXPECT_EQ(p.nCurrentFrame, 0);
  p.hDIB = AllocateDIB(4, 4, 8);
  p.addFrame(FrameOf(0, 0, 4, 4, 100));
  p.frames[0].freeBits();
  p.frames[0].setBits(p.hDIB);  // the first frame shares the bits, as the readers leave it
  p.addFrame(FrameOf(10, 2, 5, 3, 200));
  p.addFrame(FrameOf(1, 20, 3, 3, 300));
  EXPECT_EQ(p.startAnimation(), 100);
  EXPECT_EQ(p.getCurrentFrameBits(), p.hDIB);
  p.nCurrentFrame = 3;
  p.nextFrame();
  EXPECT_EQ(p.nCurrentFrame, 1);
  p.previousFrame();
  EXPECT_EQ(p.nCurrentFrame, 3);
  PictureFrame *frame = nullptr;
  EXPECT_EQ(p.getCurrentFrameBits(&frame), p.frames[2].hDIB);
  EXPECT_EQ(frame, &p.frames[2]);
  EXPECT_EQ(p.getCurrentFrameOffset(), (POINT{1, 20}));
  EXPECT_EQ(p.getFrame(-1), &p.frames[2]);
  EXPECT_EQ(p.getFrame(3), nullptr);
  p.nCurrentFrame = 0;
  EXPECT_EQ(p.getFrame(-1), nullptr);
  EXPECT_EQ(p.getCurrentFrameOffset(), (POINT{0, 0}));
  p.computeCanvasSize();
  EXPECT_EQ(QSize(p.w, p.h), QSize(15, 23));
  // Freed with the record: the shared block once.
}

TEST(PictureEdits, CropRectangleAndRotationAreKeptInRange) {
  MyPicture p;
  p.w = 640;
  p.h = 480;
  struct Crop {
    RECT in;
    RECT stored;
  };
  const Crop crops[] = {{{50, 50, 50, 80}, {}},
                        {{-10, 0, 20000, 30}, {0, 0, 640, 30}},
                        {{300, 200, 100, 50}, {100, 50, 300, 200}},
                        {{0, 0, 0, 0}, {}}};
  for (const Crop &c : crops) {
    p.setCropRect(c.in.left, c.in.top, c.in.right, c.in.bottom);
    EXPECT_EQ(p.rcCrop, c.stored);
    EXPECT_EQ(p.hasCropRect(), !c.stored.isEmpty());
  }
  const std::pair<int, int> rotations[] = {{450, 90}, {720, 360}, {-90, 270}, {-360, 0}, {90, 90}, {0, 0}, {361, 1}};
  for (auto [in, stored] : rotations) {
    p.setRotation(in);
    EXPECT_EQ(p.nRotation, stored) << in;
  }
  // A rectangle turns with its picture; four quarter turns bring it back.
  const RECT bounds{0, 0, 100, 60};
  const RECT r{10, 5, 30, 25};
  EXPECT_EQ(RotateRect(r, bounds, 90), (RECT{35, 10, 55, 30}));
  EXPECT_EQ(RotateRect(r, bounds, 180), (RECT{70, 35, 90, 55}));
  EXPECT_EQ(RotateRect(r, bounds, 270), (RECT{5, 70, 25, 90}));
  EXPECT_EQ(RotateRect(r, bounds, 45), r);
  RECT turned = r, box = bounds;
  for (int i = 0; i < 4; ++i) {
    turned = RotateRect(turned, box, 90);
    box = RECT{0, 0, box.height(), box.width()};
  }
  EXPECT_EQ(turned, r);
  // The turned crop rectangle picks the same pixels from the turned picture.
  const QImage image = PhotoImage(100, 60);
  const QImage quarter = image.transformed(QTransform().rotate(90));
  const RECT q = RotateRect(r, bounds, 90);
  EXPECT_EQ(image.copy(10, 5, 20, 20).transformed(QTransform().rotate(90)),
            quarter.copy(q.left, q.top, q.width(), q.height()));
}

TEST(PictureEdits, PixelsAndRectanglesOfTheBits) {
  const QImage image = PhotoImage(20, 10);
  auto p = MemoryPicture(image);
  EXPECT_EQ(p->getPixel(3, 2), RGB(qRed(image.pixel(3, 2)), qGreen(image.pixel(3, 2)), qBlue(image.pixel(3, 2))));
  EXPECT_EQ(p->getPixel(20, 0), CLR_NONE);
  EXPECT_EQ(p->getPixel(-1, 0), CLR_NONE);
  p->setPixel(4, 5, RGB(1, 2, 3));
  EXPECT_EQ(p->getPixel(4, 5), RGB(1, 2, 3));
  p->setPixel(40, 5, RGB(1, 2, 3));  // outside: nothing
  // 8 bits read the colour table and are not written; fewer bits are not read.
  auto indexed = MemoryPicture(FewColourImage(8, 8, 5), 8);
  const COLORREF before = indexed->getPixel(1, 1);
  EXPECT_NE(before, CLR_NONE);
  indexed->setPixel(1, 1, RGB(9, 9, 9));
  EXPECT_EQ(indexed->getPixel(1, 1), before);
  EXPECT_EQ(MemoryPicture(FewColourImage(8, 8, 2), 1)->getPixel(1, 1), CLR_NONE);

  // Rows counted from the bottom, both ends included; what lies outside stays 0.
  const QImage photo = PhotoImage(30, 20);
  auto q = MemoryPicture(photo);
  GlobalBlockOwner part(q->extractRect(25, 15, 34, 22));  // columns 25..34, rows 15..22 from the bottom
  const QImage cut = ImageOf(part.get());
  ASSERT_EQ(cut.size(), QSize(10, 8));
  // Picture rows 15..19 from the bottom are rows 4..0 from the top; the rest of the cut is black.
  EXPECT_EQ(cut.copy(0, 3, 5, 5), photo.copy(25, 0, 5, 5));
  EXPECT_EQ(cut.pixel(7, 5), qRgb(0, 0, 0));
  EXPECT_EQ(cut.pixel(2, 1), qRgb(0, 0, 0));
  // An 8-bit picture keeps its depth and table; a 4-bit one goes through a drawing surface.
  auto eight = MemoryPicture(FewColourImage(16, 16, 20), 8);
  GlobalBlockOwner e(eight->extractRect(0, 0, 7, 7));
  EXPECT_EQ(LockedDIB(e.get()).bitCount(), 8);
  EXPECT_EQ(ImageOf(e.get()), ImageOf(eight->hDIB).copy(0, 8, 8, 8));
  auto four = MemoryPicture(FewColourImage(16, 16, 6), 4);
  GlobalBlockOwner f(four->extractRect(2, 2, 9, 9));
  EXPECT_EQ(ImageOf(f.get()), ImageOf(four->hDIB).copy(2, 6, 8, 8));
  EXPECT_EQ(q->extractRect(5, 5, 4, 9), nullptr);
  // A picture loaded for the cut is freed again.
  testing_support::TempDir dir;
  GlobalBlockOwner file(QImageToDIB(photo, 24));
  ASSERT_TRUE(WriteBmpFile(dir.file(QStringLiteral("x.bmp")), file.get()));
  auto r = PictureRecord(dir.file(QStringLiteral("x.bmp")), PictureKind::Bmp);
  GlobalBlockOwner g(r->extractRect(0, 0, 9, 9));
  EXPECT_TRUE(g);
  EXPECT_EQ(r->hDIB, nullptr);
}

TEST(PictureEdits, CoordinatesFarOutsideThePictureTouchOnlyWhatOverlaps) {
  // Scripts pass any numbers; nothing overflows (the sanitizer build checks), and the results are
  // those of the part that overlaps the picture.
  const QImage photo = PhotoImage(20, 10);
  for (int bits : {24, 4}) {
    SCOPED_TRACE(bits);
    auto p = MemoryPicture(bits == 24 ? photo : FewColourImage(20, 10, 6), bits);
    const QImage pixels = ImageOf(p->hDIB);
    // Columns 15 .. INT_MAX: too wide to make.
    EXPECT_EQ(p->extractRect(15, 0, INT_MAX, 4), nullptr);
    // Far to the left and far below: a black picture of the size asked.
    GlobalBlockOwner away(p->extractRect(INT_MIN, INT_MIN, INT_MIN + 3, INT_MIN + 2));
    ASSERT_TRUE(away);
    QImage black(4, 3, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(ImageOf(away.get()), black);
    // Reaching in from far outside: the overlap lands where it belongs.
    GlobalBlockOwner edge(p->extractRect(-60000, 8, 3, 9));  // the top two rows, columns 0..3
    ASSERT_TRUE(edge);
    const QImage cut = ImageOf(edge.get());
    EXPECT_EQ(cut.copy(cut.width() - 4, 0, 4, 2), pixels.copy(0, 0, 4, 2));
  }
  GlobalBlockOwner clip(QImageToDIB(PhotoImage(6, 4, 5), 24));
  ASSERT_TRUE(PictureClipboard::SetClipboardDIB(clip.get()));
  auto p = MemoryPicture(photo);
  for (const QPoint at : {QPoint(INT_MIN, 0), QPoint(INT_MAX, 0), QPoint(0, INT_MIN), QPoint(0, INT_MAX)}) {
    EXPECT_TRUE(p->paste(at.x(), at.y()));
    EXPECT_EQ(ImageOf(p->hDIB), photo);
  }
  RECT everywhere{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  EXPECT_TRUE(p->drawRectangle(everywhere, -1, 0, RGB(1, 2, 3), 0, 0, 0));
  EXPECT_EQ(p->getPixel(7, 7), RGB(1, 2, 3));
  RECT measured{INT_MAX - 5, 0, INT_MAX, 0};
  EXPECT_GT(p->drawText(QStringLiteral("Hello"), measured, QString(), 0, CLR_NONE, TextFormat::DT_CALCRECT), 0);
  EXPECT_EQ(measured.right, INT_MAX);
}

TEST(PictureEdits, DrawingIntoTheBits) {
  QImage white(60, 40, QImage::Format_RGB32);
  white.fill(Qt::white);
  auto p = MemoryPicture(white, 8);
  ASSERT_TRUE(p->drawRectangle(RECT{10, 10, 30, 20}, -1, 0, RGB(255, 0, 0), 0, 0, 0));
  EXPECT_EQ(p->bpp, 24);  // the picture comes back at the screen's depth
  EXPECT_EQ(p->getPixel(15, 15), RGB(255, 0, 0));
  EXPECT_EQ(p->getPixel(35, 15), RGB(255, 255, 255));
  ASSERT_TRUE(p->drawRectangle(RECT{40, 5, 58, 35}, 2, RGB(0, 0, 255), CLR_NONE, 2, 0, 0));
  EXPECT_EQ(p->getPixel(49, 20), RGB(255, 255, 255));  // an outline only
  ASSERT_TRUE(p->drawLine(0, 38, 59, 38, 1, 0, RGB(0, 128, 0)));
  EXPECT_EQ(p->getPixel(30, 38), RGB(0, 128, 0));
  RECT box{2, 2, 58, 30};
  const int height = p->drawText(QStringLiteral("Hello"), box, QString(), RGB(0, 0, 0), RGB(255, 255, 0), 0);
  EXPECT_GT(height, 0);
  EXPECT_EQ(p->getPixel(2, 2), RGB(255, 255, 0));  // opaque background behind the text
  // Measuring only: nothing drawn, the rectangle fits the text.
  RECT measure{0, 0, 1000, 0};
  const COLORREF unchanged = p->getPixel(50, 32);
  EXPECT_GT(p->drawText(QStringLiteral("Hello"), measure, QString(), 0, CLR_NONE, 0x400), 0);
  EXPECT_GT(measure.right, 0);
  EXPECT_LT(measure.right, 200);
  EXPECT_EQ(p->getPixel(50, 32), unchanged);
  // A picture that cannot be loaded draws nothing.
  MyPicture empty;
  empty.SetKind(PictureKind::Bmp);
  empty.setFilePath(QStringLiteral("/no/such/file.bmp"));
  EXPECT_EQ(empty.drawText(QStringLiteral("x"), box, QString(), 0, CLR_NONE, 0), -1);
  EXPECT_FALSE(empty.drawLine(0, 0, 1, 1, 1, 0, 0));
}

TEST(PictureEdits, ClipboardBitmapsRoundTripExactlyAndAsOrdinaryPictures) {
  const QImage photo = PhotoImage(20, 12);
  auto source = MemoryPicture(photo, 32);
  ASSERT_TRUE(source->copyToClipboard(0));
  GlobalBlockOwner back(PictureClipboard::GetClipboardDIB());
  ASSERT_TRUE(back);
  // Between windows of this program the packed bitmap comes back byte for byte.
  EXPECT_EQ(GlobalSize(back.get()), GlobalSize(source->hDIB));
  EXPECT_EQ(LockedDIB(back.get()).bitCount(), 32);
  EXPECT_EQ(ImageOf(back.get()), ImageOf(source->hDIB));
  // Other programs see an ordinary picture.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), ImageOf(source->hDIB));
  // An ordinary picture put there by another program is taken too.
  QGuiApplication::clipboard()->setImage(PhotoImage(9, 7, 3));
  GlobalBlockOwner foreign(PictureClipboard::GetClipboardDIB());
  EXPECT_EQ(ImageOf(foreign.get()), PhotoImage(9, 7, 3));
  // The thumbnail, a frame by its number, nothing past the frames.
  source->setThumbnail(QImageToDIB(PhotoImage(5, 3), 24));
  EXPECT_TRUE(source->copyToClipboard(-1));
  EXPECT_EQ(ImageOf(GlobalBlockOwner(PictureClipboard::GetClipboardDIB()).get()), PhotoImage(5, 3));
  EXPECT_FALSE(source->copyToClipboard(1));
  // A rectangle of the picture.
  ASSERT_TRUE(source->copyRectToClipboard(0, 0, 3, 3));
  EXPECT_EQ(ImageOf(GlobalBlockOwner(PictureClipboard::GetClipboardDIB()).get()),
            ImageOf(source->hDIB).copy(0, 8, 4, 4));
  // Bytes under the program's bitmap type that are no bitmap (another program may put anything
  // there) are passed over for the ordinary picture beside them, or give nothing.
  for (const QByteArray &junk : {QByteArray(), QByteArray("BM not a packed bitmap"), QByteArray(40, '\xff')}) {
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(PictureClipboard::kDibMimeType), junk);
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(PictureClipboard::GetClipboardDIB(), nullptr);
    auto *withImage = new QMimeData;
    withImage->setData(QString::fromLatin1(PictureClipboard::kDibMimeType), junk);
    withImage->setImageData(PhotoImage(5, 4, 2));
    QGuiApplication::clipboard()->setMimeData(withImage);
    EXPECT_EQ(ImageOf(GlobalBlockOwner(PictureClipboard::GetClipboardDIB()).get()), PhotoImage(5, 4, 2));
  }
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(PictureClipboard::GetClipboardDIB(), nullptr);
}

TEST(PictureEdits, PasteCopiesDirectlyOrThroughTheScreen) {
  const QImage patch = PhotoImage(6, 4, 5);
  struct Case {
    int clipBits, pictureBits;
    int resultBits;  // the picture's depth afterwards
  };
  // Deep pictures and equal depths copy directly; an 8-bit picture takes a 32-bit paste through
  // the screen and comes back at the screen's depth.
  const Case cases[] = {{32, 24, 24}, {24, 32, 32}, {24, 24, 24}, {32, 8, 24}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.clipBits * 100 + c.pictureBits);
    GlobalBlockOwner clip(QImageToDIB(patch, c.clipBits));
    ASSERT_TRUE(PictureClipboard::SetClipboardDIB(clip.get()));
    QImage base(16, 10, QImage::Format_RGB32);
    base.fill(c.pictureBits == 8 ? qRgb(255, 255, 255) : qRgb(10, 20, 30));
    auto p = MemoryPicture(base, c.pictureBits);
    ASSERT_TRUE(p->paste(12, -1));
    EXPECT_EQ(LockedDIB(p->hDIB).bitCount(), c.resultBits);
    const QImage result = ImageOf(p->hDIB);
    // Only the overlap is written: clipboard rows 1..3 on picture rows 0..2, columns 0..3 on 12..15.
    EXPECT_EQ(result.copy(12, 0, 4, 3), ImageOf(clip.get()).copy(0, 1, 4, 3));
    EXPECT_EQ(result.pixel(11, 0), base.pixel(11, 0));
    EXPECT_EQ(result.pixel(12, 3), base.pixel(12, 3));
  }
  // Nothing on the clipboard, or no bits: nothing pasted.
  QGuiApplication::clipboard()->clear();
  auto p = MemoryPicture(PhotoImage(4, 4));
  EXPECT_FALSE(p->paste(0, 0));
}

TEST(PictureEdits, PasteAsThumbnailKeepsOrRescales) {
  AppSettingsScope settings;
  theApp.m_nThumbSize = 40;
  GlobalBlockOwner clip(QImageToDIB(PhotoImage(100, 50), 24));
  ASSERT_TRUE(PictureClipboard::SetClipboardDIB(clip.get()));
  auto p = MemoryPicture(PhotoImage(8, 8));
  const HDIB bits = p->hDIB;
  ASSERT_TRUE(p->pasteToThumbnail(false));
  EXPECT_EQ(ImageOf(p->thumbnail().get()), PhotoImage(100, 50));
  ASSERT_TRUE(p->pasteToThumbnail(true));
  EXPECT_EQ(ImageOf(p->thumbnail().get()).size(), QSize(40, 20));
  EXPECT_EQ(p->hDIB, bits);
  EXPECT_EQ(QSize(p->w, p->h), QSize(8, 8));
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(p->pasteToThumbnail(true));
}

TEST(PictureEdits, ProgramClipboardFormatCarriesWholePictures) {
  // The block: a 20-byte header whose first value is the offset of the first text, the texts
  // each ended by a zero byte, then a 16-bit zero.
  const QByteArray block = PictureClipboard::BuildBlock({"<a/>", "<bb/>"});
  EXPECT_EQ(block.size(), 20 + 5 + 6 + 2);
  EXPECT_EQ(block.left(4), QByteArray("\x14\0\0\0", 4));
  EXPECT_EQ(block.mid(16, 4), QByteArray("\x01\0\0\0", 4));
  EXPECT_EQ(block.right(2), QByteArray(2, '\0'));
  EXPECT_EQ(PictureClipboard::ParseBlock(block), (QList<QByteArray>{"<a/>", "<bb/>"}));
  struct Damaged {
    const char *name;
    QByteArray bytes;
    QList<QByteArray> texts;
  };
  const Damaged damaged[] = {
      {"offset past the end", QByteArray("\xF0\0\0\0<a/>\0", 9), {}},
      {"offset inside itself", QByteArray("\x02\0\0\0<a/>\0", 9), {}},
      {"last text without its end", block.left(28), {"<a/>"}},
      {"too short", QByteArray("\x04\0", 2), {}},
      {"empty list", PictureClipboard::BuildBlock({}), {}},
  };
  for (const Damaged &d : damaged) EXPECT_EQ(PictureClipboard::ParseBlock(d.bytes), d.texts) << d.name;

  testing_support::TempDir dir;
  CQuirvelDoc album;
  QList<MyPicture *> pictures;
  for (int i = 0; i < 2; ++i) {
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->setFilePath(dir.file(QStringLiteral("p%1.jpg").arg(i)));
    p->sComment = QStringLiteral("comment %1").arg(i);
    p->setThumbnail(QImageToDIB(PhotoImage(6, 4, i), 24));
    album.AppendPicture(p);
    pictures << p;
  }
  ASSERT_TRUE(PictureClipboard::CopyPictures(pictures));
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(PictureClipboard::HasPictureData(data));
  EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(pictures[0]->getResolvedPath()),
                                       QUrl::fromLocalFile(pictures[1]->getResolvedPath())}));
  CQuirvelDoc other;
  const QList<MyPicture *> pasted = PictureClipboard::DecodePictureMimeData(data, &other);
  ASSERT_EQ(pasted.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pasted[i]->getFilePath(), pictures[i]->getResolvedPath());
    EXPECT_EQ(pasted[i]->sComment, pictures[i]->sComment);
    EXPECT_EQ(ImageOf(pasted[i]->thumbnail().get()), ImageOf(pictures[i]->thumbnail().get()));
    EXPECT_EQ(pasted[i]->pAlbum, &other);
  }
  qDeleteAll(pasted);
  // Texts that are not pictures are dropped.
  QMimeData junk;
  junk.setData(theApp.m_cfPicture, PictureClipboard::BuildBlock({"not xml", "<Picture>"}));
  EXPECT_TRUE(PictureClipboard::DecodePictureMimeData(&junk, &other).isEmpty());
  QMimeData plain;
  EXPECT_TRUE(PictureClipboard::DecodePictureMimeData(&plain, &other).isEmpty());
}

TEST(PictureEdits, RenamingStaysInTheFolderAndNeverReplaces) {
  testing_support::ScopedProfile profile;
  testing_support::TempDir dir;
  CQuirvelDoc album;
  auto add = [&](const QString &name) {
    dir.write(name, name.toUtf8());
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->setFilePath(dir.file(name));
    album.AppendPicture(p);
    return p;
  };
  struct Case {
    const char *file;
    const char *newName;
    bool keepExtension;
    const char *result;  // null: refused, nothing moved
  };
  dir.write(QStringLiteral("taken.jpg"), "someone else's");
  QDir(dir.path()).mkdir(QStringLiteral("sub"));
  const Case cases[] = {
      {"x.jpg", "y", true, "y.jpg"},     {"a.jpg", "b.png", true, "b.png"}, {"c.jpg", "d", false, "d"},
      {"e.tif", "e.tif", true, "e.tif"}, {"f.jpg", "taken", true, nullptr}, {"g.jpg", "../g", true, nullptr},
      {"h.jpg", "sub/h", true, nullptr}, {"i.jpg", "..", false, nullptr},   {"j.jpg", "", true, nullptr},
      {"k.jpg", "a\\b", true, nullptr},  {"noext", "named", true, "named"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    MyPicture *p = add(QLatin1String(c.file));
    album.SetModifiedFlag(false);
    const QString before = p->getFilePath();
    const bool renamed = p->renameFile(QString::fromUtf8(c.newName), c.keepExtension);
    EXPECT_EQ(renamed, c.result != nullptr);
    if (c.result) {
      const QString now = dir.file(QLatin1String(c.result));
      EXPECT_EQ(p->getFilePath(), now);
      EXPECT_EQ(p->getResolvedPath(), now);
      EXPECT_EQ(dir.read(QLatin1String(c.result)), QByteArray(c.file));
      EXPECT_EQ(album.FindPictureByPath(now), p);
      EXPECT_EQ(album.IsModified(), now != before);
    } else {
      EXPECT_EQ(p->getFilePath(), before);
      EXPECT_EQ(dir.read(QLatin1String(c.file)), QByteArray(c.file));
      EXPECT_FALSE(album.IsModified());
      EXPECT_FALSE(theApp.m_strLastError.isEmpty());
    }
  }
  EXPECT_EQ(dir.read(QStringLiteral("taken.jpg")), QByteArray("someone else's"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/../g.jpg")));
  // A file that is gone cannot be renamed; the record keeps its path.
  MyPicture *gone = add(QStringLiteral("gone.jpg"));
  QFile::remove(dir.file(QStringLiteral("gone.jpg")));
  album.SetModifiedFlag(false);
  EXPECT_FALSE(gone->renameFile(QStringLiteral("back"), true));
  EXPECT_EQ(gone->getFilePath(), dir.file(QStringLiteral("gone.jpg")));
  EXPECT_FALSE(album.IsModified());
  // The rename itself never replaces, even when asked to directly.
  int error = 0;
  EXPECT_FALSE(RenameNoReplace(dir.file(QStringLiteral("y.jpg")), dir.file(QStringLiteral("taken.jpg")), &error));
  EXPECT_EQ(error, EEXIST);
}

TEST(PictureEdits, WallpaperGoesThroughTheRunningDesktopsSetting) {
  testing_support::TempDir home;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  testing_support::MessageRecorder messages;
  const QString file = QStringLiteral("/home/u/Pic's \"dir\"/Quirvel Wallpaper.bmp");
  const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  const QString quotedUri =
      QStringLiteral("'") + QString(uri).replace(QStringLiteral("'"), QStringLiteral("\\'")) + QStringLiteral("'");
  {
    FakeDesktop d;
    d.desktop = QStringLiteral("ubuntu:GNOME");
    d.programs = {QStringLiteral("gsettings")};
    d.gsettingsKeys += QStringLiteral("picture-uri-dark\n");
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Set);
    ASSERT_EQ(d.runs.size(), 3);
    EXPECT_EQ(d.runs[0],
              (QStringList{QStringLiteral("/usr/bin/gsettings"), QStringLiteral("set"),
                           QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri"), quotedUri}));
    EXPECT_EQ(d.runs[2].mid(1), (QStringList{QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                             QStringLiteral("picture-uri-dark"), quotedUri}));
  }
  {
    FakeDesktop d;  // older GNOME: no dark picture
    d.desktop = QStringLiteral("Budgie:GNOME");
    d.programs = {QStringLiteral("gsettings")};
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Set);
    EXPECT_EQ(d.runs.size(), 2);
  }
  {
    FakeDesktop d;
    d.desktop = QStringLiteral("X-Cinnamon");
    d.programs = {QStringLiteral("gsettings")};
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Set);
    EXPECT_EQ(d.runs[0].value(2), QStringLiteral("org.cinnamon.desktop.background"));
  }
  {
    FakeDesktop d;
    d.desktop = QStringLiteral("MATE");
    d.programs = {QStringLiteral("gsettings")};
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Set);
    EXPECT_EQ(d.runs[0].mid(1), (QStringList{QStringLiteral("set"), QStringLiteral("org.mate.background"),
                                             QStringLiteral("picture-filename"),
                                             QStringLiteral("'/home/u/Pic\\'s \"dir\"/Quirvel Wallpaper.bmp'")}));
  }
  {
    FakeDesktop d;
    d.desktop = QStringLiteral("XFCE");
    d.programs = {QStringLiteral("xfconf-query")};
    d.xfconfList = QStringLiteral(
        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n/backdrop/screen0/monitorHDMI-1/workspace0/"
        "image-style\n"
        "/backdrop/screen0/monitorDP-2/workspace1/last-image\n");
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Set);
    ASSERT_EQ(d.runs.size(), 3);
    EXPECT_EQ(d.runs[1], (QStringList{QStringLiteral("/usr/bin/xfconf-query"), QStringLiteral("-c"),
                                      QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                                      QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                                      QStringLiteral("-s"), file}));
  }
  {
    FakeDesktop d;
    d.desktop = QStringLiteral("KDE");
    d.busServices = {QStringLiteral("org.kde.plasmashell")};
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Set);
    ASSERT_EQ(d.busCalls.size(), 1);
    EXPECT_TRUE(d.busCalls[0].startsWith(
        QStringLiteral("org.kde.plasmashell|/PlasmaShell|org.kde.PlasmaShell|evaluateScript|")));
    // The path is inside the script only as a string literal.
    EXPECT_TRUE(d.busCalls[0].contains(QStringLiteral("d.writeConfig(\"Image\", \"") + uri + QStringLiteral("\");")));
  }
  {
    FakeDesktop d;  // a known desktop without its tool, an unknown one, none at all
    d.desktop = QStringLiteral("GNOME");
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Unsupported);
    d.desktop = QStringLiteral("Hyprland");
    d.programs = {QStringLiteral("gsettings"), QStringLiteral("xfconf-query")};
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Unsupported);
    d.desktop.clear();
    EXPECT_EQ(SetDesktopWallpaper(file), WallpaperResult::Unsupported);
    EXPECT_TRUE(d.runs.isEmpty());
  }
  {
    FakeDesktop d;  // the tool fails: the reason is told
    d.desktop = QStringLiteral("GNOME");
    d.programs = {QStringLiteral("gsettings")};
    d.failExit = 1;
    QString error;
    EXPECT_EQ(SetDesktopWallpaper(file, &error), WallpaperResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("No such schema")));
  }

  // The picture's own command: written as a BMP into the pictures folder, then set; on a desktop
  // without a known setting, only the message.
  auto p = MemoryPicture(PhotoImage(30, 20));
  p->setCropRect(5, 5, 15, 10);
  {
    FakeDesktop d;
    EXPECT_EQ(p->setAsWallpaper(false, nullptr), 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("not supported here")));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Pictures/Quirvel Wallpaper.bmp"))));
  }
  {
    FakeDesktop d;
    d.desktop = QStringLiteral("GNOME");
    d.programs = {QStringLiteral("gsettings")};
    EXPECT_EQ(p->setAsWallpaper(true, nullptr), 1);
    const QString written = home.file(QStringLiteral("Pictures/Quirvel Wallpaper.bmp"));
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(QImage(written).convertToFormat(QImage::Format_RGB32), PhotoImage(30, 20).copy(5, 5, 10, 5));
    EXPECT_EQ(d.runs[0].value(4),
              QStringLiteral("'") + QUrl::fromLocalFile(written).toString(QUrl::FullyEncoded) + QStringLiteral("'"));
    // A save that fails (a full disk) sets nothing and says so.
    messages.shown.clear();
    d.runs.clear();
    {
      ScopedHook fault(PictureFileWriter::failNthWriteForTests, 1);
      EXPECT_EQ(p->setAsWallpaper(false, nullptr), 1);
    }
    EXPECT_TRUE(d.runs.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(QImage(written).size(), QSize(10, 5));  // the old wallpaper file is whole
  }
  qputenv("HOME", oldHome);
}

TEST(PictureEdits, DataBlocksInOrderAndSavedWhole) {
  MyPicture p;
  EXPECT_EQ(p.countPicData(), 0);
  EXPECT_EQ(p.getPicData(0), nullptr);
  for (int type : {2, 1, 2}) {
    void *data = std::malloc(3);
    std::memcpy(data, type == 1 ? "snd" : "icc", 3);
    auto *b = new PicDataBlock(type, data);
    b->nSize = 3;
    p.addPicData(b);
  }
  EXPECT_EQ(p.countPicData(), 3);
  EXPECT_EQ(p.getPicData(-5), p.getPicData(0));
  EXPECT_EQ(p.getPicData(1)->nType, 1);
  EXPECT_EQ(p.getPicData(3), nullptr);
  EXPECT_EQ(p.findPicData(2), p.getPicData(0));
  EXPECT_EQ(p.findPicData(7), nullptr);
  testing_support::TempDir dir;
  dir.write(QStringLiteral("old.wav"), QByteArray("an older, longer file"));
  EXPECT_TRUE(p.getPicData(1)->saveToFile(dir.file(QStringLiteral("old.wav"))));
  EXPECT_EQ(dir.read(QStringLiteral("old.wav")), QByteArray("snd"));
  EXPECT_FALSE(p.getPicData(1)->saveToFile(dir.path()));  // a folder is no file
  EXPECT_FALSE(p.getPicData(1)->saveToFile(dir.file(QStringLiteral("no/such/folder/x.wav"))));
  // A save that fails at any step leaves the old file as it was, until one goes through.
  bool saved = false;
  for (int n = 1; n < 50 && !saved; ++n) {
    {
      ScopedHook fault(ReplaceFileWriter::SetFaultHook, ReplaceFileWriter::NthStepFails(n));
      saved = p.getPicData(0)->saveToFile(dir.file(QStringLiteral("old.wav")));
    }
    EXPECT_EQ(dir.read(QStringLiteral("old.wav")), QByteArray(saved ? "icc" : "snd")) << n;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << n;
  }
  EXPECT_TRUE(saved);
  // Freeing the bits frees the blocks: they are read again with the file.
  p.freeBits();
  EXPECT_EQ(p.countPicData(), 0);
}
