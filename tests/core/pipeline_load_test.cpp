// Loading a picture record's bits: every kind against an independent decoder, rotation, the
// plug-ins' picture processing, frames of animated and multi-page pictures, embedded colour
// profiles against lcms2, reduced JPEG decoding, album links, videos and stock pictures.
#include <gtest/gtest.h>

#include <QtGui/QImageReader>
#include <QtGui/QTransform>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "core/thumbnail.h"
#include "imaging/bmp.h"
#include "imaging/dibgeometry.h"
#include "imaging/qimagebridge.h"
#include "platform/scopedhook.h"
#include "tests/core/pipelinefixtures.h"
#include "tests/support/exiffixture.h"
#include "tests/support/testsupport.h"

using namespace pipeline_test;

namespace {

// Each kind's fixture: a photo for the formats that hold one, few colours for the palette ones.
QImage fixtureFor(int kind, int w, int h) {
  return kind == PictureKind::Gif || kind == PictureKind::Pcx ? FewColourImage(w, h, 40) : PhotoImage(w, h);
}

const char *extensionOf(int kind) {
  static const char *names[] = {"", ".bmp", ".jpg", ".gif", ".png", ".pcx", ".tif", ".tga", ".wmf"};
  return names[kind];
}

}  // namespace

TEST(PictureLoad, EveryKindLoadsAsAnIndependentDecoderReadsIt) {
  QUIRVEL_REQUIRE_TOOL(NetpbmAvailable(), "netpbm");
  testing_support::TempDir dir;
  for (int kind = PictureKind::Bmp; kind <= PictureKind::Targa; ++kind) {
    SCOPED_TRACE(kind);
    const QString path = dir.file(QStringLiteral("pic") + QLatin1String(extensionOf(kind)));
    ASSERT_TRUE(WritePictureFile(path, kind, fixtureFor(kind, 61, 45)));
    auto p = PictureRecord(path, kind);
    ASSERT_TRUE(p->loadBits(false, false, false));
    EXPECT_EQ(p->w, 61);
    EXPECT_EQ(p->h, 45);
    EXPECT_GT(p->bpp, 0);
    int maxDiff = 0;
    double mean = 0;
    ASSERT_TRUE(CompareImages(ImageOf(p->hDIB), DecodeIndependently(path, kind), &maxDiff, &mean));
    // Lossless kinds agree exactly; the JPEG decoders may round their transforms differently.
    EXPECT_LE(maxDiff, kind == PictureKind::Jpeg ? 6 : 0);
    // Loading again while the bits are there changes nothing.
    const HDIB bits = p->hDIB;
    EXPECT_TRUE(p->loadBits(false, false, false));
    EXPECT_EQ(p->hDIB, bits);
  }
}

TEST(PictureLoad, AFileThatCannotBeReadLeavesNoBitsAndSaysWhy) {
  testing_support::TempDir dir;
  dir.write(QStringLiteral("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 16));
  struct Case {
    const char *name;
    int kind;
  };
  const Case cases[] = {{"missing.bmp", PictureKind::Bmp},
                        {"broken.jpg", PictureKind::Jpeg},
                        {"missing.gif", PictureKind::Gif},
                        {"missing.wmf", PictureKind::Metafile}};
  QStringList errors;
  ScopedHook sink(SetCodecErrorSink, [&errors](void *, const QString &text) { errors << text; });
  for (const Case &c : cases) {
    errors.clear();
    auto p = PictureRecord(dir.file(QLatin1String(c.name)), c.kind);
    EXPECT_FALSE(p->loadBits(true, false, false)) << c.name;
    EXPECT_FALSE(errors.isEmpty()) << c.name;
    EXPECT_EQ(p->hDIB, nullptr);
    EXPECT_FALSE(p->makeThumbnail(nullptr, true, false, false));
    EXPECT_FALSE(p->thumbnail());
  }
}

TEST(PictureLoad, RotationTurnsThePictureOfEveryDepth) {
  testing_support::TempDir dir;
  const QImage source = FewColourImage(13, 7, 2);
  for (int bits : {1, 4, 8, 24}) {
    GlobalBlockOwner dib(QImageToDIB(bits == 24 ? PhotoImage(13, 7) : source, bits));
    const QString path = dir.file(QStringLiteral("r%1.bmp").arg(bits));
    ASSERT_TRUE(WriteBmpFile(path, dib.get()));
    const QImage unturned = ImageOf(dib.get());
    for (int angle : {90, 180, 270}) {
      SCOPED_TRACE(QStringLiteral("%1 bits, %2 degrees").arg(bits).arg(angle).toStdString());
      auto p = PictureRecord(path, PictureKind::Bmp);
      p->setRotation(angle);
      ASSERT_TRUE(p->loadBits(false, false, false));
      EXPECT_EQ(p->bpp, bits);
      EXPECT_EQ(ImageOf(p->hDIB), unturned.transformed(QTransform().rotate(angle)));
      EXPECT_EQ(p->w, angle == 180 ? 13 : 7);
    }
  }
}

TEST(PictureLoad, CameraOrientationTurnsThePictureBeforeTheAlbumsRotation) {
  testing_support::TempDir dir;
  // The picture as the camera's user saw it; the file holds it turned as the camera was held.
  const QImage shown = PhotoImage(48, 32);
  for (int o = 1; o <= 8; ++o) {
    const QImage stored = testing_support::StoredPicture(shown, o);
    const QString jpeg = dir.file(QStringLiteral("o%1.jpg").arg(o));
    const QString tiff = dir.file(QStringLiteral("o%1.tif").arg(o));
    ASSERT_TRUE(WriteCameraJpeg(jpeg, stored, o));
    ASSERT_TRUE(WriteMultiPageTiff(tiff, {stored}, {o}));
    // What Qt's decoder makes of the stored rows, turned as the tag says.
    QImageReader reader(jpeg);
    reader.setAutoTransform(false);
    const QImage decoded = testing_support::ShownPicture(reader.read(), o);
    ASSERT_EQ(decoded.size(), shown.size());
    for (int rotation : {0, 90}) {
      SCOPED_TRACE(testing::Message() << "orientation " << o << ", album rotation " << rotation);
      const QImage expected = decoded.transformed(QTransform().rotate(rotation));
      auto p = PictureRecord(jpeg, PictureKind::Jpeg);
      p->setRotation(rotation);
      ASSERT_TRUE(p->loadBits(false, false, false));
      EXPECT_EQ(QSize(p->w, p->h), expected.size());
      int maxDiff = 0;
      double mean = 0;
      ASSERT_TRUE(CompareImages(ImageOf(p->hDIB), expected, &maxDiff, &mean));
      EXPECT_LE(maxDiff, 6);
      // A rendered copy shows the same; the file is not changed.
      GlobalBlockOwner rendered(p->renderToDIB(0, 0, nullptr, 0, CLR_NONE, 0, false, 0, 0));
      ASSERT_TRUE(CompareImages(ImageOf(rendered.get()), expected, &maxDiff, &mean));
      EXPECT_LE(maxDiff, 6);

      auto t = PictureRecord(tiff, PictureKind::Tiff);
      t->setRotation(rotation);
      ASSERT_TRUE(t->loadBits(true, false, false));
      const QImage lossless = shown.convertToFormat(QImage::Format_RGB32);
      EXPECT_EQ(ImageOf(t->hDIB), lossless.transformed(QTransform().rotate(rotation)));
      EXPECT_EQ(QSize(t->w, t->h), expected.size());
    }
  }
  // Each page of a multi-page file stands as its own tag says.
  const QString pages = dir.file(QStringLiteral("pages.tif"));
  const QImage second = PhotoImage(20, 12, 2);
  ASSERT_TRUE(WriteMultiPageTiff(
      pages, {testing_support::StoredPicture(shown, 6), testing_support::StoredPicture(second, 4)}, {6, 4}));
  auto p = PictureRecord(pages, PictureKind::Tiff);
  ASSERT_TRUE(p->loadBits(true, false, false));
  ASSERT_EQ(p->frames.size(), 2);
  EXPECT_EQ(p->frames[0].hDIB, p->hDIB);
  EXPECT_EQ(ImageOf(p->frames[0].hDIB), shown.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(ImageOf(p->frames[1].hDIB), second.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(p->frames[1].width, 20);
}

TEST(PictureLoad, PluginProcessingFirstResultWinsAndOwnsTheBlock) {
  AppSettingsScope settings;
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("p.bmp"));
  GlobalBlockOwner original(QImageToDIB(PhotoImage(20, 10), 24));
  ASSERT_TRUE(WriteBmpFile(path, original.get()));
  HDIB given = nullptr;
  // Declines; not asked (no processing flag); replaces the bits and disposes of those it got;
  // never reached.
  FakeProcessor declines([](HDIB) { return HDIB(nullptr); });
  FakeProcessor notAsking([](HDIB) { return AllocateDIB(1, 1, 24); }, QuirvelXtension::kPostLoad);
  FakeProcessor replaces([&](HDIB bits) {
    given = bits;
    HDIB out = RotateDIB(bits, 180);
    GlobalFree(bits);
    return out;
  });
  FakeProcessor later([](HDIB) { return AllocateDIB(2, 2, 24); });
  theApp.m_plugins = {&declines, &notAsking, &replaces, &later};

  auto p = PictureRecord(path, PictureKind::Bmp);
  ASSERT_TRUE(p->loadBits(false, false, true));
  EXPECT_EQ(declines.calls, 1);
  EXPECT_EQ(notAsking.calls, 0);
  EXPECT_EQ(replaces.calls, 1);
  EXPECT_EQ(later.calls, 0);
  EXPECT_EQ(replaces.lastPath, path);
  EXPECT_NE(p->hDIB, given);
  EXPECT_EQ(ImageOf(p->hDIB), ImageOf(original.get()).transformed(QTransform().rotate(180)));

  // Without plug-ins asked for, none runs.
  auto q = PictureRecord(path, PictureKind::Bmp);
  ASSERT_TRUE(q->loadBits(false, false, false));
  EXPECT_EQ(replaces.calls, 1);

  // A plug-in that hands back something without a size leaves no bits.
  FakeProcessor empty([](HDIB bits) {
    GlobalFree(bits);
    return GlobalAlloc(GHND, 8);
  });
  theApp.m_plugins = {&empty};
  auto r = PictureRecord(path, PictureKind::Bmp);
  EXPECT_FALSE(r->loadBits(false, false, true));
  EXPECT_EQ(r->hDIB, nullptr);
}

TEST(PictureLoad, AnimatedGifFramesShareTheFirstBlockAndSurviveFreeing) {
  testing_support::TempDir dir;
  const QList<QImage> frames = {FewColourImage(24, 16, 8, 1), FewColourImage(24, 16, 8, 2),
                                FewColourImage(24, 16, 8, 3)};
  const QString path = dir.file(QStringLiteral("anim.gif"));
  ASSERT_TRUE(dir.write(QStringLiteral("anim.gif"), AnimatedGif(frames, 7)));
  auto p = PictureRecord(path, PictureKind::Gif);
  ASSERT_TRUE(p->loadBits(true, false, false));
  ASSERT_EQ(p->frames.size(), 3);
  EXPECT_EQ(p->frames[0].hDIB, p->hDIB);
  EXPECT_EQ(p->bAnimated, 1);
  EXPECT_EQ(p->startAnimation(), 70);
  QImageReader reader(path);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ImageOf(p->frames[i].hDIB), reader.read().convertToFormat(QImage::Format_RGB32)) << i;
    EXPECT_EQ(p->frames[i].delay, 70);
  }
  // Freeing the bits alone leaves the first frame holding its block; a new load replaces the
  // frames instead of adding to them.
  p->freeBits();
  EXPECT_EQ(p->hDIB, nullptr);
  ASSERT_EQ(p->frames.size(), 3);
  EXPECT_TRUE(LockedDIB(p->frames[0].hDIB).valid());
  ASSERT_TRUE(p->loadBits(true, false, false));
  EXPECT_EQ(p->frames.size(), 3);
  EXPECT_EQ(p->frames[0].hDIB, p->hDIB);
  p->freeBits(false, true);
  EXPECT_TRUE(p->frames.isEmpty());

  // A thumbnail of the animation marks it as having several frames; a one-frame GIF is not marked.
  auto animated = PictureRecord(path, PictureKind::Gif);
  ASSERT_TRUE(animated->makeThumbnail(nullptr, true, false, false));
  EXPECT_TRUE(animated->lStatus & PictureStatus::MultiFrame);
  EXPECT_EQ(animated->hDIB, nullptr);
  EXPECT_TRUE(animated->frames.isEmpty());
  ASSERT_TRUE(dir.write(QStringLiteral("one.gif"), AnimatedGif({frames[0]}, 7)));
  auto single = PictureRecord(dir.file(QStringLiteral("one.gif")), PictureKind::Gif);
  ASSERT_TRUE(single->makeThumbnail(nullptr, true, false, false));
  EXPECT_FALSE(single->lStatus & PictureStatus::MultiFrame);
}

TEST(PictureLoad, TiffPagesBecomeFramesWithTheFirstPageShared) {
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("pages.tif"));
  const QList<QImage> pages = {PhotoImage(30, 20, 1), PhotoImage(22, 28, 2)};
  ASSERT_TRUE(WriteMultiPageTiff(path, pages));
  auto p = PictureRecord(path, PictureKind::Tiff);
  ASSERT_TRUE(p->loadBits(true, false, false));
  ASSERT_EQ(p->frames.size(), 2);
  EXPECT_EQ(p->frames[0].hDIB, p->hDIB);
  EXPECT_EQ(p->bAnimated, 0);
  EXPECT_EQ(ImageOf(p->frames[1].hDIB), pages[1].convertToFormat(QImage::Format_RGB32));
  // The canvas holds every page.
  EXPECT_EQ(p->w, 30);
  EXPECT_EQ(p->h, 28);
  // Without all frames only the first page is read.
  auto first = PictureRecord(path, PictureKind::Tiff);
  ASSERT_TRUE(first->loadBits(false, false, false));
  EXPECT_TRUE(first->frames.isEmpty());
  EXPECT_EQ(ImageOf(first->hDIB), pages[0].convertToFormat(QImage::Format_RGB32));
}

TEST(PictureLoad, EmbeddedProfileIsConvertedTowardsTheDisplayAsLcmsDoes) {
  AppSettingsScope settings;
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("wide.jpg"));
  const QByteArray profile = WideGamutProfile();
  QByteArray sound("RIFF\x10\0\0\0WAVEfmt ", 16);
  sound.append(QByteArray(8, 'x'));
  ASSERT_TRUE(WriteJpegWithProfile(path, PhotoImage(40, 30), profile, sound));

  // Without colour management the pixels stay as the file has them.
  theApp.m_bICMAvailable = false;
  auto plain = PictureRecord(path, PictureKind::Jpeg);
  ASSERT_TRUE(plain->loadBits(false, false, false));
  // The profile comes first, then the sound.
  ASSERT_EQ(plain->countPicData(), 2);
  EXPECT_EQ(plain->getPicData(0)->nType, PicDataBlock::IccProfile);
  EXPECT_EQ(QByteArray(static_cast<const char *>(plain->getPicData(0)->pData), plain->getPicData(0)->nSize), profile);
  EXPECT_EQ(plain->getPicData(1)->nType, PicDataBlock::Sound);
  EXPECT_EQ(plain->findPicData(PicDataBlock::Sound), plain->getPicData(1));

  // With it, from the embedded profile to the display's (sRGB here), as lcms2 converts them.
  theApp.m_bICMAvailable = true;
  theApp.m_icm = MyICMInfo();
  auto managed = PictureRecord(path, PictureKind::Jpeg);
  ASSERT_TRUE(managed->loadBits(false, false, false));
  int maxDiff = 0;
  double mean = 0;
  const QImage reference = LcmsToSrgb(ImageOf(plain->hDIB), profile);
  ASSERT_TRUE(CompareImages(ImageOf(managed->hDIB), reference, &maxDiff, &mean));
  EXPECT_LE(maxDiff, 1);
  // The conversion changed the colours (the profile is not sRGB's).
  ASSERT_TRUE(CompareImages(ImageOf(managed->hDIB), ImageOf(plain->hDIB), &maxDiff, &mean));
  EXPECT_GT(maxDiff, 10);
}

TEST(PictureLoad, ThumbnailLoadsDecodeJpegReducedButKeepTheWholeSize) {
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("big.jpg"));
  ASSERT_TRUE(WritePictureFile(path, PictureKind::Jpeg, PhotoImage(1600, 1200)));
  int w = 0, h = 0;
  ASSERT_TRUE(ReadJpegFrameSize(path, &w, &h));
  EXPECT_EQ(QSize(w, h), QSize(1600, 1200));
  struct Case {
    int rotation;
    int box;
    QSize bits;    // the decoded size: the largest reduction that still covers the box
    QSize record;  // the whole picture's size
  };
  const Case cases[] = {{0, 80, {200, 150}, {1600, 1200}},
                        {0, 300, {400, 300}, {1600, 1200}},
                        {90, 80, {150, 200}, {1200, 1600}},
                        {0, 0, {1600, 1200}, {1600, 1200}}};
  for (const Case &c : cases) {
    auto p = PictureRecord(path, PictureKind::Jpeg);
    p->setRotation(c.rotation);
    ASSERT_TRUE(LoadPictureBits(*p, true, false, false, c.box, c.box));
    LockedDIB d(p->hDIB);
    EXPECT_EQ(QSize(d.width(), d.height()), c.bits) << c.box;
    EXPECT_EQ(QSize(p->w, p->h), c.record) << c.box;
  }
  // A camera photo stored sideways decodes reduced to cover the box as it is shown: 1600 x 400
  // stored, 400 x 1600 shown, into a box of 100 x 400 needs a quarter of it (400 x 100 stored).
  const QString sideways = dir.file(QStringLiteral("sideways.jpg"));
  ASSERT_TRUE(WriteCameraJpeg(sideways, PhotoImage(1600, 400), 6));
  int orientation = 0;
  ASSERT_TRUE(ReadJpegFrameSize(sideways, &w, &h, &orientation));
  EXPECT_EQ(orientation, 6);
  auto turned = PictureRecord(sideways, PictureKind::Jpeg);
  ASSERT_TRUE(LoadPictureBits(*turned, true, false, false, 100, 400));
  EXPECT_EQ(QSize(LockedDIB(turned->hDIB).width(), LockedDIB(turned->hDIB).height()), QSize(100, 400));
  EXPECT_EQ(QSize(turned->w, turned->h), QSize(400, 1600));
  // A thumbnail that keeps the bits loads them whole.
  auto kept = PictureRecord(path, PictureKind::Jpeg);
  ASSERT_TRUE(kept->makeThumbnail(nullptr, false, false, false));
  EXPECT_EQ(LockedDIB(kept->hDIB).width(), 1600);
  auto freed = PictureRecord(path, PictureKind::Jpeg);
  ASSERT_TRUE(freed->makeThumbnail(nullptr, true, false, false));
  EXPECT_EQ(freed->w, 1600);
  EXPECT_EQ(LockedDIB(freed->thumbnail().get()).width(), theApp.m_nThumbSize);
}

TEST(PictureLoad, AlbumLinkReadsTheLinkedAlbumsSummary) {
  testing_support::ScopedProfile profile;
  testing_support::TempDir dir;
  CQuirvelDoc linked;
  linked.OnNewDocument();
  linked.sAlbumTitle = QStringLiteral("Holidays");
  linked.sAlbumComment = QStringLiteral("Summer 2023");
  linked.AppendKeyword(QStringLiteral("beach"));
  for (int i = 0; i < 3; ++i) {
    auto *p = new MyPicture(&linked, QString(), PictureKind::Bmp);
    p->setFilePath(QStringLiteral("/nowhere/%1.bmp").arg(i));
    linked.AppendPicture(p);
  }
  const QString albumPath = dir.file(QStringLiteral("linked.alb"));
  ASSERT_FALSE(linked.WriteAlbumFile(albumPath).isError());

  AlbumLinkPicture entry(nullptr, QString(), PictureKind::Album);
  entry.setFilePath(albumPath);
  ASSERT_TRUE(entry.makeThumbnail(nullptr, true, false, false));
  EXPECT_TRUE(entry.thumbnail());
  EXPECT_EQ(entry.nLinkVersion, kAlbumVersion);
  EXPECT_EQ(entry.sLinkTitle, QStringLiteral("Holidays"));
  EXPECT_EQ(entry.sComment, QStringLiteral("Holidays\r\nSummer 2023"));
  EXPECT_EQ(entry.nLinkPictures, 3);
  ASSERT_EQ(entry.listLinkKeywords.size(), 1);
  EXPECT_EQ(entry.w, 200);
  EXPECT_EQ(entry.h, 160);

  // A file that is no album gives no picture and changes nothing.
  testing_support::MessageRecorder messages;
  dir.write(QStringLiteral("not.alb"), QByteArray("this is no album at all, only text"));
  AlbumLinkPicture other(nullptr, QString(), PictureKind::Album);
  other.setFilePath(dir.file(QStringLiteral("not.alb")));
  EXPECT_FALSE(other.loadBits(false, false, false));
  EXPECT_EQ(other.nLinkVersion, 0);
  EXPECT_TRUE(other.sComment.isEmpty());
  EXPECT_FALSE(theApp.m_bReadingSummary);
  EXPECT_FALSE(theApp.m_bSkipThumbnails);
}

TEST(PictureLoad, VideosAndPlaceholdersShowTheStockBitmaps) {
  AppSettingsScope settings;
  theApp.m_nThumbSize = 80;
  theApp.m_nAutoOptimizeTh = 0;
  struct Case {
    int kind;
    bool placeholder;
    QSize thumbnail;
  };
  // A video keeps the 32 x 32 symbol's own size unless it stands as a placeholder; a placeholder
  // of any other kind shows the 200 x 160 "no picture" bitmap in the thumbnail's box.
  const Case cases[] = {{PictureKind::Video, false, {32, 32}},
                        {PictureKind::Video, true, {80, 80}},
                        {PictureKind::Jpeg, true, {80, 64}},
                        {PictureKind::Html, false, {80, 64}}};
  for (const Case &c : cases) {
    MyPicture p;
    p.SetKind(c.kind);
    p.setFilePath(QStringLiteral("/no/such/file"));
    if (c.kind == PictureKind::Video) p.lStatus |= PictureStatus::VideoStock;
    ASSERT_TRUE(p.makeThumbnail(nullptr, true, false, c.placeholder)) << c.kind;
    const ThumbnailRef pixels = p.thumbnail();
    LockedDIB t(pixels.get());
    EXPECT_EQ(QSize(t.width(), t.height()), c.thumbnail) << c.kind;
    EXPECT_EQ(p.hDIB, nullptr);
  }
  // The video symbol is a 4-bit picture.
  MyPicture video;
  video.SetKind(PictureKind::Video);
  video.lStatus |= PictureStatus::VideoStock;
  ASSERT_TRUE(video.makeThumbnail(nullptr, false, false, false));
  EXPECT_EQ(LockedDIB(video.hDIB).bitCount(), 4);
  // With a reader of video information installed, its frame is the picture.
  ScopedValue videoInfo(ThePictureLoadServices().loadVideoInfo, [](MyPicture &p, const QString &) {
    p.w = 64;
    p.h = 48;
    return QImageToDIB(PhotoImage(64, 48), 24);
  });
  MyPicture withInfo;
  withInfo.SetKind(PictureKind::Video);
  withInfo.lStatus |= PictureStatus::VideoStock;
  ASSERT_TRUE(withInfo.loadBits(false, false, false));
  EXPECT_EQ(LockedDIB(withInfo.hDIB).width(), 64);
}

TEST(PictureLoad, BitsFromTheThumbnailAreACopyOfIt) {
  MyPicture p;
  p.SetKind(PictureKind::Jpeg);
  p.setFilePath(QStringLiteral("/no/such.jpg"));
  p.lStatus |= PictureStatus::BitsFromThumbnail;
  p.setThumbnail(QImageToDIB(PhotoImage(8, 6), 24));
  ASSERT_TRUE(p.loadBits(true, false, true));
  EXPECT_NE(p.hDIB, p.thumbnail().get());
  EXPECT_EQ(ImageOf(p.hDIB), ImageOf(p.thumbnail().get()));
}

TEST(PictureLoad, BitsThatAreNoMetafileNeverCountAsOne) {
  // A status word from an album file may carry the metafile bit on a record whose bits come from
  // its thumbnail or from a video: those bits are packed bitmaps, and are drawn and freed as such.
  ScopedValue videoInfo(ThePictureLoadServices().loadVideoInfo, [](MyPicture &, const QString &) {
    return QImageToDIB(PhotoImage(16, 12), 24);
  });
  struct Case {
    const char *name;
    int kind;
    std::uint32_t status;
  };
  const Case cases[] = {
      {"bits from the thumbnail", PictureKind::Metafile, PictureStatus::BitsFromThumbnail | PictureStatus::Metafile},
      {"a video's frame", PictureKind::Video, PictureStatus::VideoStock | PictureStatus::Metafile},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MyPicture p;
    p.SetKind(c.kind);
    p.setFilePath(QStringLiteral("/no/such/file"));
    p.lStatus |= c.status;
    p.setThumbnail(QImageToDIB(PhotoImage(8, 6), 24));
    ASSERT_TRUE(p.loadBits(true, false, false));
    ASSERT_FALSE(p.lStatus & PictureStatus::Metafile);
    ASSERT_TRUE(p.buildThumbnail(4, 4, true, ThumbnailFit::KeepAspect, CLR_NONE, false, 0, 0));
    EXPECT_TRUE(LockedDIB(p.thumbnail().get()).valid());
    EXPECT_EQ(p.hDIB, nullptr);
  }
}

TEST(PictureLoad, MetafileKeepsItsHeaderSizeAndDrawsThumbnails) {
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("shapes.wmf"));
  ASSERT_TRUE(dir.write(QStringLiteral("shapes.wmf"), PlaceableMetafile(200, 100,
                                                                        {{QRect(0, 0, 100, 100), qRgb(200, 0, 0)},
                                                                         {QRect(100, 0, 100, 100), qRgb(0, 0, 200)}})));
  auto p = PictureRecord(path, PictureKind::Metafile);
  ASSERT_TRUE(p->loadBits(true, false, false));
  EXPECT_TRUE(p->lStatus & PictureStatus::Metafile);
  EXPECT_EQ(QSize(p->w, p->h), QSize(200, 100));
  ASSERT_TRUE(p->buildThumbnail(80, 80, false, 0, CLR_NONE, false, 0, 0));
  const QImage thumb = ImageOf(p->thumbnail().get());
  EXPECT_EQ(thumb.size(), QSize(80, 40));
  EXPECT_EQ(thumb.pixel(15, 20), qRgb(200, 0, 0));
  EXPECT_EQ(thumb.pixel(65, 20), qRgb(0, 0, 200));
  // A size the album file gives (or a script writes) may be huge: the proportion still holds.
  p->w = 2000000000;
  p->h = 1000000000;
  ASSERT_TRUE(p->buildThumbnail(80, 80, false, 0, CLR_NONE, false, 0, 0));
  EXPECT_EQ(ImageOf(p->thumbnail().get()).size(), QSize(80, 40));
  // The metafile is released with the bits.
  p->freeBits();
  EXPECT_EQ(p->hDIB, nullptr);
}
