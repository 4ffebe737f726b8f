// Thumbnails and rendered copies: every kind against Qt's scaler on an independent decoder's output, the fit modes,
// crop and margins, the area-averaging resampler against a direct computation, pixel access,
// drawing a thumbnail into a cell, thumbnails of many pictures on worker threads, and the album's
// thumbnail optimisation.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <cmath>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "core/resample.h"
#include "core/thumbnail.h"
#include "core/thumbnailbatch.h"
#include "imaging/bmp.h"
#include "imaging/codecsettings.h"
#include "imaging/dibconvert.h"
#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "tests/core/albumfixtures.h"
#include "tests/core/pipelinefixtures.h"
#include "tests/support/exiffixture.h"
#include "tests/support/testsupport.h"

using namespace pipeline_test;

namespace {

const char *extensionOf(int kind) {
  static const char *names[] = {"", ".bmp", ".jpg", ".gif", ".png", ".pcx", ".tif", ".tga", ".wmf"};
  return names[kind];
}

// The area-averaging resampler written out directly from its definition: each destination pixel
// averages, per component with integer division, the window of max(2, trunc(step)) source pixels
// on each axis centred on the middle of the area that pixel stands for, clipped to the source.
QImage DirectAreaAverage(const QImage &src, int w, int h, const QRect &r) {
  QImage out(w, h, QImage::Format_RGB32);
  const double dx = double(r.width()) / w, dy = double(r.height()) / h;
  const int kx = std::max(2, int(dx)), ky = std::max(2, int(dy));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int cx = std::min(r.width() - 1, int(std::floor(dx * (i + 0.5))));
      const int cy = std::min(r.height() - 1, int(std::floor(dy * (j + 0.5))));
      long sr = 0, sg = 0, sb = 0, n = 0;
      for (int v = cy - ky / 2; v < cy - ky / 2 + ky; ++v)
        for (int u = cx - kx / 2; u < cx - kx / 2 + kx; ++u) {
          if (u < 0 || v < 0 || u >= r.width() || v >= r.height()) continue;
          const QRgb c = src.pixel(r.left() + u, r.top() + v);
          sr += qRed(c);
          sg += qGreen(c);
          sb += qBlue(c);
          ++n;
        }
      out.setPixel(i, j, qRgb(int(sr / n), int(sg / n), int(sb / n)));
    }
  return out;
}

// The picture as the pixel operations read it.
QImage PixelsOf(HDIB dib) {
  LockedDIB d(dib);
  QImage out(d.width(), d.height(), QImage::Format_RGB32);
  for (int y = 0; y < d.height(); ++y)
    for (int x = 0; x < d.width(); ++x) {
      const COLORREF c = GetDIBPixel(d.header(), d.bits(), x, y);
      out.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  return out;
}

class RecordingStatus : public StatusProgressSink {
 public:
  void beginProgress(int) override {}
  void stepProgress(int) override {}
  void endProgress() override {}
  void setMessageText(const QString &text) override { messages << text; }
  QStringList messages;
};

}  // namespace

TEST(Thumbnails, EveryKindMatchesQtsScalerOnAnIndependentDecode) {
  QUIRVEL_REQUIRE_TOOL(NetpbmAvailable(), "netpbm");
  AppSettingsScope settings;
  theApp.settings().nThumbSize = 120;
  theApp.settings().nStretchMode = HALFTONE;
  theApp.settings().nAutoOptimizeTh = 1;
  testing_support::TempDir dir;
  struct Case {
    int kind;
    int maxDiff;      // largest difference of a channel
    double meanDiff;  // mean difference of a channel
  };
  // Lossless kinds decode alike and are scaled by the same smooth scaler: equal. A JPEG thumbnail
  // comes from a reduced decode, whose scaling inside the transform differs a little from Qt's
  // (measured: at most 18, mean 0.36 on this picture; allowed: 32 and 1.0).
  const Case cases[] = {{PictureKind::Bmp, 0, 0},  {PictureKind::Jpeg, 32, 1.0}, {PictureKind::Gif, 0, 0},
                        {PictureKind::Png, 0, 0},  {PictureKind::Pcx, 0, 0},     {PictureKind::Tiff, 0, 0},
                        {PictureKind::Targa, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    const QString path = dir.file(QStringLiteral("t") + QLatin1String(extensionOf(c.kind)));
    const QImage image =
        c.kind == PictureKind::Gif || c.kind == PictureKind::Pcx ? FewColourImage(640, 480, 60) : PhotoImage(640, 480);
    ASSERT_TRUE(WritePictureFile(path, c.kind, image));
    auto p = PictureRecord(path, c.kind);
    ASSERT_TRUE(p->makeThumbnail(nullptr, true, false, false));
    EXPECT_EQ(p->hDIB, nullptr);
    EXPECT_EQ(QSize(p->w, p->h), QSize(640, 480));
    const QImage reference =
        DecodeIndependently(path, c.kind).scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int maxDiff = 0;
    double mean = 0;
    ASSERT_TRUE(CompareImages(ImageOf(p->thumbnail().get()), reference, &maxDiff, &mean));
    EXPECT_LE(maxDiff, c.maxDiff);
    EXPECT_LE(mean, c.meanDiff);
    // A rendered copy reads the whole picture: the JPEG decoders then differ only in rounding.
    GlobalBlockOwner rendered(p->renderToDIB(200, 150, nullptr, ThumbnailFit::KeepAspect, CLR_NONE, 0, false));
    const QImage renderReference =
        DecodeIndependently(path, c.kind).scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_TRUE(CompareImages(ImageOf(rendered.get()), renderReference, &maxDiff, &mean));
    EXPECT_LE(maxDiff, c.kind == PictureKind::Jpeg ? 4 : 0);
  }
  // A metafile against the shapes it draws, drawn by Qt and scaled alike.
  const QString wmf = dir.file(QStringLiteral("t.wmf"));
  ASSERT_TRUE(dir.write(QStringLiteral("t.wmf"), PlaceableMetafile(240, 180,
                                                                   {{QRect(0, 0, 240, 180), qRgb(250, 250, 250)},
                                                                    {QRect(30, 20, 100, 80), qRgb(200, 40, 0)},
                                                                    {QRect(140, 90, 80, 70), qRgb(0, 90, 200)}})));
  QImage drawn(240, 180, QImage::Format_RGB32);
  drawn.fill(qRgb(250, 250, 250));
  QPainter painter(&drawn);
  painter.fillRect(QRect(30, 20, 100, 80), QColor(200, 40, 0));
  painter.fillRect(QRect(140, 90, 80, 70), QColor(0, 90, 200));
  painter.end();
  auto m = PictureRecord(wmf, PictureKind::Metafile);
  ASSERT_TRUE(m->makeThumbnail(nullptr, true, false, false));
  int maxDiff = 0;
  double mean = 0;
  ASSERT_TRUE(CompareImages(ImageOf(m->thumbnail().get()),
                            drawn.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), &maxDiff, &mean));
  // Shapes played straight at the small size have sharp edges where the scaled drawing blends.
  EXPECT_LE(mean, 3.0);
  GlobalBlockOwner rendered(m->renderToDIB(240, 180, nullptr, ThumbnailFit::KeepAspect, CLR_NONE, 0, false));
  ASSERT_TRUE(CompareImages(ImageOf(rendered.get()), drawn, &maxDiff, &mean));
  EXPECT_LE(mean, 1.0);
}

TEST(Thumbnails, CameraPhotosStandUprightOneByOneAndOnWorkers) {
  AppSettingsScope settings;
  theApp.settings().nStretchMode = HALFTONE;
  theApp.settings().nAutoOptimizeTh = 0;
  testing_support::TempDir dir;
  CQuirvelDoc album;
  album.nThumbSize = 64;
  // 640 x 480 as seen, stored as each orientation says: the thumbnails come from a reduced decode.
  const QImage shown = PhotoImage(640, 480);
  const QImage reference = shown.scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QList<MyPicture *> batch;
  std::vector<std::unique_ptr<MyPicture>> single;
  for (int o = 1; o <= 8; ++o) {
    const QString path = dir.file(QStringLiteral("c%1.jpg").arg(o));
    ASSERT_TRUE(WriteCameraJpeg(path, testing_support::StoredPicture(shown, o), o));
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->setFilePath(path);
    album.AppendPicture(p);
    batch << p;
    single.push_back(PictureRecord(path, PictureKind::Jpeg));
  }
  ThumbnailBatchOptions options;
  options.threads = 2;
  EXPECT_EQ(BuildThumbnails(&album, batch, options), 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(testing::Message() << "orientation " << i + 1);
    MyPicture &one = *single[std::size_t(i)];
    ASSERT_TRUE(one.makeThumbnail(&album, true, false, false));
    for (MyPicture *p : {&one, batch[i]}) {
      EXPECT_EQ(QSize(p->w, p->h), QSize(640, 480));
      int maxDiff = 0;
      double mean = 0;
      ASSERT_TRUE(CompareImages(ImageOf(p->thumbnail().get()), reference, &maxDiff, &mean));
      EXPECT_LE(mean, 2.0);
    }
  }
}

TEST(Thumbnails, FitModesMarginsAndBackground) {
  AppSettingsScope settings;
  theApp.settings().nStretchMode = HALFTONE;
  const COLORREF brush = RGB(10, 200, 30);
  struct Case {
    QSize picture;
    int fit;
    int mx, my;
    QSize thumbnail;
    QRect drawn;  // where the picture lies; the rest is background
  };
  const Case cases[] = {
      {{800, 600}, ThumbnailFit::KeepAspect, 0, 0, {160, 120}, {0, 0, 160, 120}},
      {{800, 600}, ThumbnailFit::Centred, 0, 0, {160, 160}, {0, 20, 160, 120}},
      {{800, 600}, ThumbnailFit::Stretch, 0, 0, {160, 160}, {0, 0, 160, 160}},
      {{600, 800}, ThumbnailFit::KeepAspect, 0, 0, {120, 160}, {0, 0, 120, 160}},
      {{600, 800}, ThumbnailFit::Centred, 0, 0, {160, 160}, {20, 0, 120, 160}},
      {{800, 600}, ThumbnailFit::KeepAspect, 5, 3, {170, 126}, {5, 3, 160, 120}},
      {{800, 600}, ThumbnailFit::Centred, 4, 4, {168, 168}, {4, 24, 160, 120}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(
        QStringLiteral("%1x%2 fit %3").arg(c.picture.width()).arg(c.picture.height()).arg(c.fit).toStdString());
    // A picture in one colour shows exactly where it was drawn.
    QImage image(c.picture, QImage::Format_RGB32);
    image.fill(qRgb(200, 100, 50));
    auto p = MemoryPicture(image);
    ASSERT_TRUE(p->buildThumbnail(160, 160, true, c.fit, brush, false, c.mx, c.my));
    EXPECT_EQ(p->hDIB, nullptr);
    const QImage t = ImageOf(p->thumbnail().get());
    ASSERT_EQ(t.size(), c.thumbnail);
    for (const QPoint pt : {QPoint(0, 0), QPoint(t.width() - 1, t.height() - 1), c.drawn.center(),
                            QPoint(t.width() / 2, 1), QPoint(1, t.height() / 2)})
      EXPECT_EQ(t.pixel(pt), c.drawn.contains(pt) ? qRgb(200, 100, 50) : qRgb(10, 200, 30)) << pt.x() << "," << pt.y();
  }
  // The album's thumbnail size when the width is -1.
  CQuirvelDoc album;
  album.nThumbSize = 50;
  auto q = MemoryPicture(PhotoImage(100, 100));
  q->pAlbum = &album;
  ASSERT_TRUE(q->buildThumbnail(-1, 0, false, ThumbnailFit::KeepAspect, CLR_NONE, false, 0, 0));
  EXPECT_EQ(ImageOf(q->thumbnail().get()).size(), QSize(50, 50));
  EXPECT_NE(q->hDIB, nullptr);
  q->pAlbum = nullptr;
}

TEST(Thumbnails, CropTakesThePartOfThePicture) {
  AppSettingsScope settings;
  theApp.settings().nStretchMode = HALFTONE;
  const QImage image = PhotoImage(400, 300);
  auto p = MemoryPicture(image);
  p->setCropRect(100, 50, 300, 250);
  ASSERT_TRUE(p->buildThumbnail(100, 100, false, ThumbnailFit::KeepAspect, CLR_NONE, true, 0, 0));
  const QImage reference =
      image.copy(100, 50, 200, 200).scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int maxDiff = 0;
  double mean = 0;
  ASSERT_TRUE(CompareImages(ImageOf(p->thumbnail().get()), reference, &maxDiff, &mean));
  EXPECT_EQ(maxDiff, 0);
  // Without the crop flag the whole picture is taken.
  ASSERT_TRUE(p->buildThumbnail(100, 100, false, ThumbnailFit::KeepAspect, CLR_NONE, false, 0, 0));
  EXPECT_EQ(ImageOf(p->thumbnail().get()).size(), QSize(100, 75));
}

TEST(Thumbnails, AreaAverageResamplerMatchesItsDefinition) {
  struct Case {
    QSize source;
    QRect rect;
    QSize result;
    int bits;
  };
  const Case cases[] = {
      {{100, 80}, {0, 0, 100, 80}, {33, 27}, 24}, {{64, 64}, {0, 0, 64, 64}, {20, 20}, 32},
      {{90, 70}, {10, 5, 60, 50}, {17, 13}, 24},  {{50, 40}, {0, 0, 50, 40}, {30, 25}, 24},
      {{48, 36}, {0, 0, 48, 36}, {12, 9}, 16},    {{40, 30}, {0, 0, 40, 30}, {10, 7}, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    const QImage image = c.bits == 8 ? FewColourImage(c.source.width(), c.source.height(), 50)
                                     : PhotoImage(c.source.width(), c.source.height());
    GlobalBlockOwner dib(QImageToDIB(image, c.bits));
    const QImage exact = PixelsOf(dib.get());
    const RECT rect{c.rect.left(), c.rect.top(), c.rect.left() + c.rect.width(), c.rect.top() + c.rect.height()};
    GlobalBlockOwner out(AreaAverageResample(c.result.width(), c.result.height(), rect, dib.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(LockedDIB(out.get()).bitCount(), 24);
    EXPECT_EQ(ImageOf(out.get()), DirectAreaAverage(exact, c.result.width(), c.result.height(), c.rect));
  }
  // It neither shifts nor darkens: against Qt's smooth scaler the picture stays in place.
  const QImage photo = PhotoImage(300, 200);
  GlobalBlockOwner dib(QImageToDIB(photo, 24));
  GlobalBlockOwner out(AreaAverageResample(60, 40, RECT{0, 0, 300, 200}, dib.get()));
  int maxDiff = 0;
  double mean = 0;
  ASSERT_TRUE(CompareImages(ImageOf(out.get()), photo.scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                            &maxDiff, &mean));
  EXPECT_LE(mean, 2.0);
  // Pictures it cannot read give nothing.
  GlobalBlockOwner four(QImageToDIB(FewColourImage(20, 20, 4), 4));
  EXPECT_EQ(AreaAverageResample(5, 5, RECT{0, 0, 20, 20}, four.get()), nullptr);
  EXPECT_EQ(AreaAverageResample(0, 5, RECT{0, 0, 20, 20}, dib.get()), nullptr);
}

TEST(Thumbnails, AreaAverageStretchModeGivesOnlyTheScaledPicture) {
  AppSettingsScope settings;
  theApp.settings().nStretchMode = kStretchAreaAverage;
  const QImage image = PhotoImage(800, 600);
  auto p = MemoryPicture(image);
  ASSERT_TRUE(p->buildThumbnail(160, 160, false, ThumbnailFit::Centred, RGB(255, 0, 0), false, 8, 8));
  const QImage t = ImageOf(p->thumbnail().get());
  EXPECT_EQ(t.size(), QSize(160, 120));
  GlobalBlockOwner copy(QImageToDIB(image, 24));
  EXPECT_EQ(t, DirectAreaAverage(PixelsOf(copy.get()), 160, 120, QRect(0, 0, 800, 600)));
  // Palette pictures and enlargements go through the stretch instead (with its canvas).
  auto small = MemoryPicture(PhotoImage(40, 30));
  ASSERT_TRUE(small->buildThumbnail(160, 160, false, ThumbnailFit::Centred, RGB(255, 0, 0), false, 0, 0));
  EXPECT_EQ(ImageOf(small->thumbnail().get()).size(), QSize(160, 160));
  auto palette = MemoryPicture(FewColourImage(800, 600, 30), 8);
  ASSERT_TRUE(palette->buildThumbnail(160, 160, false, ThumbnailFit::Centred, RGB(255, 0, 0), false, 0, 0));
  EXPECT_EQ(ImageOf(palette->thumbnail().get()).size(), QSize(160, 160));
}

TEST(Thumbnails, StretchModesShrinkAsTheirNamesSay) {
  // One-pixel black lines on white: the dark-keeping mode keeps them, the light-keeping mode and
  // the smooth mode do not leave them black.
  QImage lines(40, 40, QImage::Format_RGB32);
  lines.fill(Qt::white);
  for (int y = 0; y < 40; y += 4)
    for (int x = 0; x < 40; ++x) lines.setPixel(x, y, qRgb(0, 0, 0));
  const QImage dark = StretchImage(lines, 10, 10, BLACKONWHITE);
  const QImage light = StretchImage(lines, 10, 10, WHITEONBLACK);
  const QImage smooth = StretchImage(lines, 10, 10, HALFTONE);
  const QImage nearest = StretchImage(lines, 10, 10, COLORONCOLOR);
  EXPECT_EQ(dark.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(light.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_GT(qRed(smooth.pixel(5, 5)), 100);
  EXPECT_LT(qRed(smooth.pixel(5, 5)), 255);
  EXPECT_EQ(nearest.size(), QSize(10, 10));
  EXPECT_TRUE(StretchImage(lines, 0, 10, HALFTONE).isNull());
}

TEST(Thumbnails, PixelAccessByDepth) {
  struct Case {
    int bits;
    QRgb written;
    COLORREF read;  // what is read back
  };
  // 16 bits keep the top five bits of each component and read them back times 8.
  const Case cases[] = {{16, qRgb(0xFF, 0x80, 0x0F), RGB(0xF8, 0x80, 0x08)},
                        {24, qRgb(1, 2, 3), RGB(1, 2, 3)},
                        {32, qRgb(200, 100, 50), RGB(200, 100, 50)}};
  for (const Case &c : cases) {
    GlobalBlockOwner dib(AllocateDIB(5, 4, c.bits));
    LockedDIB d(dib.get());
    SetDIBPixel(d.header(), d.bits(), 3, 1, RGB(qRed(c.written), qGreen(c.written), qBlue(c.written)));
    EXPECT_EQ(GetDIBPixel(d.header(), d.bits(), 3, 1), c.read) << c.bits;
    EXPECT_EQ(GetDIBPixel(d.header(), d.bits(), 2, 1), RGB(0, 0, 0)) << c.bits;
    // y counts from the top: row 1 from the top is stored third from the bottom.
    EXPECT_EQ(d.row(2)[3 * (c.bits / 8) + 1], c.bits == 16 ? 0x7E : GetGValue(c.read)) << c.bits;
  }
  GlobalBlockOwner indexed(QImageToDIB(FewColourImage(8, 8, 5), 8));
  LockedDIB d(indexed.get());
  const QRgb expected = ImageOf(indexed.get()).pixel(6, 2);
  EXPECT_EQ(GetDIBPixel(d.header(), d.bits(), 6, 2), RGB(qRed(expected), qGreen(expected), qBlue(expected)));
}

TEST(Thumbnails, DrawnIntoACellOnScreenAndOnPaper) {
  AppSettingsScope settings;
  theApp.settings().nSlideSize = 100;
  auto p = MemoryPicture(PhotoImage(80, 40));
  ASSERT_TRUE(p->buildThumbnail(80, 80, false, 0, CLR_NONE, false, 0, 0));
  const QImage thumb = ImageOf(p->thumbnail().get());
  // On the screen at its own size, centred in the slide size, 2 pixels below the cell's top.
  QImage screen(200, 120, QImage::Format_RGB32);
  screen.fill(Qt::white);
  {
    QPainter painter(&screen);
    p->drawThumbnail(painter, QRect(20, 10, 100, 100), 80, false);
  }
  EXPECT_EQ(screen.copy(30, 12, 80, 40), thumb);
  EXPECT_EQ(screen.pixel(29, 12), qRgb(255, 255, 255));
  // Without a thumbnail (or comparison copy): a red cross.
  QImage cross(50, 50, QImage::Format_RGB32);
  cross.fill(Qt::white);
  {
    QPainter painter(&cross);
    p->drawThumbnail(painter, QRect(0, 0, 50, 50), 40, true);
  }
  EXPECT_EQ(cross.pixel(25, 25), qRgb(255, 0, 0));
  EXPECT_EQ(cross.pixel(9, 40), qRgb(255, 0, 0));
  EXPECT_EQ(cross.pixel(25, 5), qRgb(255, 255, 255));
  // On paper, scaled to the given width.
  testing_support::TempDir dir;
  QPdfWriter pdf(dir.file(QStringLiteral("t.pdf")));
  QPainter paper(&pdf);
  p->drawThumbnail(paper, QRect(0, 0, 1000, 1000), 400, false);
  paper.end();
  EXPECT_GT(QFileInfo(dir.file(QStringLiteral("t.pdf"))).size(), 1000);
}

TEST(Thumbnails, ManyPicturesOnWorkersEqualOneByOne) {
  QUIRVEL_REQUIRE_TOOL(NetpbmAvailable(), "netpbm");
  AppSettingsScope settings;
  theApp.settings().nStretchMode = HALFTONE;
  theApp.settings().nAutoOptimizeTh = 1;
  testing_support::TempDir dir;
  CQuirvelDoc album;
  album.nThumbSize = 64;
  QList<MyPicture *> batch;
  std::vector<std::unique_ptr<MyPicture>> single;
  const QList<QImage> frames = {FewColourImage(30, 20, 9, 1), FewColourImage(30, 20, 9, 2)};
  ASSERT_TRUE(dir.write(QStringLiteral("anim.gif"), AnimatedGif(frames, 5)));
  ASSERT_TRUE(dir.write(QStringLiteral("m.wmf"), PlaceableMetafile(60, 30, {{QRect(0, 0, 60, 30), qRgb(9, 9, 9)}})));
  struct Entry {
    QString name;
    int kind;
    int rotation;
  };
  QList<Entry> entries;
  for (int kind = PictureKind::Bmp; kind <= PictureKind::Targa; ++kind) {
    const QString name = QStringLiteral("p%1").arg(kind) + QLatin1String(extensionOf(kind));
    ASSERT_TRUE(WritePictureFile(dir.file(name), kind,
                                 kind == 3 || kind == 5 ? FewColourImage(90, 70, 20) : PhotoImage(90, 70, kind)));
    entries << Entry{name, kind, kind == 2 ? 90 : 0};
  }
  entries << Entry{QStringLiteral("anim.gif"), PictureKind::Gif, 0}
          << Entry{QStringLiteral("m.wmf"), PictureKind::Metafile, 0}
          << Entry{QStringLiteral("missing.jpg"), PictureKind::Jpeg, 0}
          << Entry{QStringLiteral("page.html"), PictureKind::Html, 0};
  for (const Entry &e : entries) {
    for (int copy = 0; copy < 2; ++copy) {
      auto *p = new MyPicture(&album, QString(), std::uint32_t(e.kind));
      p->setFilePath(dir.file(e.name));
      p->setRotation(e.rotation);
      if (copy == 0) {
        album.AppendPicture(p);
        batch << p;
      } else {
        p->pAlbum = nullptr;
        single.emplace_back(p);
      }
    }
  }
  int calls = 0;
  ThumbnailBatchOptions options;
  options.threads = 3;
  options.progress = [&calls](int done, MyPicture *, bool) { return ++calls == done; };
  EXPECT_EQ(BuildThumbnails(&album, batch, options), int(entries.size()) - 1);
  EXPECT_EQ(calls, entries.size());
  for (int i = 0; i < batch.size(); ++i) {
    SCOPED_TRACE(entries[i].name.toStdString());
    MyPicture &one = *single[std::size_t(i)];
    one.makeThumbnail(&album, true, true, false);
    MyPicture &many = *batch[i];
    EXPECT_EQ(many.hasThumbnail(), one.hasThumbnail());
    if (one.hasThumbnail()) {
      EXPECT_EQ(ImageOf(many.thumbnail().get()), ImageOf(one.thumbnail().get()));
    }
    EXPECT_EQ(QSize(many.w, many.h), QSize(one.w, one.h));
    EXPECT_EQ(many.bpp, one.bpp);
    EXPECT_EQ(many.lStatus, one.lStatus);
    EXPECT_EQ(many.hDIB, nullptr);
  }
  // A stop from the progress call leaves what was stored.
  for (MyPicture *p : batch) p->freeThumbnail();
  options.progress = [](int done, MyPicture *, bool) { return done < 3; };
  BuildThumbnails(&album, batch, options);
  EXPECT_TRUE(batch[2]->thumbnail());
  EXPECT_FALSE(batch[3]->thumbnail());
}

TEST(Thumbnails, WorkersFollowTheCodecSettingsTheBatchStartedWith) {
  // The workers read the settings record while the user interface wrote it: a data race. They get
  // a copy now, taken when the batch starts.
  const QByteArray jpeg = album_fixtures::JpegFailingAfterItsHeader();
  ASSERT_FALSE(jpeg.isEmpty());
  testing_support::TempDir dir;
  CQuirvelDoc album;
  QList<MyPicture *> pictures;
  for (int i = 0; i < 120; ++i) {
    const QString name = QStringLiteral("p%1.jpg").arg(i);
    ASSERT_TRUE(dir.write(name, jpeg));
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->setFilePath(dir.file(name));
    album.AppendPicture(p);
    pictures << p;
  }
  const CodecSettings saved = codecSettings();
  codecSettings().keepPartialJpeg = true;
  ThumbnailBatchOptions options;
  options.threads = 2;
  // The user changes the setting back and forth while the workers read.
  options.progress = [](int done, MyPicture *, bool) {
    codecSettings().keepPartialJpeg = done % 2 == 0;
    return true;
  };
  EXPECT_EQ(BuildThumbnails(&album, pictures, options), pictures.size());
  codecSettings() = saved;
}

TEST(PictureLoad, AJobReadsWithTheCodecSettingsOfWhenItWasMade) {
  // The show reads ahead on a worker: what the job carries, taken on the window's thread, rules
  // the read, never the record the window may be writing meanwhile.
  const QByteArray jpeg = album_fixtures::JpegFailingAfterItsHeader();
  ASSERT_FALSE(jpeg.isEmpty());
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write(QStringLiteral("p.jpg"), jpeg));
  CQuirvelDoc album;
  auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
  p->setFilePath(dir.file(QStringLiteral("p.jpg")));
  album.AppendPicture(p);
  const CodecSettings saved = codecSettings();
  for (const bool keep : {true, false}) {
    codecSettings().keepPartialJpeg = keep;
    const PictureLoadJob job = MakePictureLoadJob(*p, false, false);
    codecSettings().keepPartialJpeg = !keep;
    PictureReadResult result;
    ReadPictureForLoad(job, result);
    EXPECT_EQ(result.bits != nullptr, keep);
  }
  codecSettings() = saved;
}

TEST(Thumbnails, AlbumOptimisationReducesToPalettesAndTellsTheSaving) {
  AppSettingsScope settings;
  RecordingStatus status;
  ScopedHook installed(InstallStatusProgressSink, &status);
  CQuirvelDoc album;
  auto *few = new MyPicture(&album, QString(), PictureKind::Bmp);
  few->setThumbnail(QImageToDIB(FewColourImage(40, 30, 12), 24));
  auto *many = new MyPicture(&album, QString(), PictureKind::Bmp);
  many->setThumbnail(QImageToDIB(PhotoImage(40, 30), 24));
  auto *none = new MyPicture(&album, QString(), PictureKind::Bmp);
  album.AppendPicture(few);
  album.AppendPicture(many);
  album.AppendPicture(none);
  const std::size_t before = GlobalSize(few->thumbnail().get());
  album.SetModifiedFlag(false);
  const QImage colours = ImageOf(few->thumbnail().get());
  EXPECT_EQ(album.OptimizeThumbnails(), 1);
  EXPECT_EQ(LockedDIB(few->thumbnail().get()).bitCount(), 4);
  EXPECT_EQ(ImageOf(few->thumbnail().get()), colours);
  EXPECT_EQ(LockedDIB(many->thumbnail().get()).bitCount(), 24);
  ASSERT_FALSE(status.messages.isEmpty());
  EXPECT_EQ(status.messages.last(),
            QStringLiteral("1 file(s) processed, %1 bytes saved").arg(before - GlobalSize(few->thumbnail().get())));
  EXPECT_FALSE(album.IsModified());
  EXPECT_FALSE(album.OptimizeThumbnail(few));
  EXPECT_FALSE(album.OptimizeThumbnail(none));
}
