// Thumbnails of albums read from files: kept as stored until their pixels are asked for, every
// reader getting the pixels the album reader has always given (damaged streams included); saving
// writes unchanged thumbnails back byte for byte and compresses changed ones as zlib streams; the
// cache of made pixels keeps its bound; a file changed by another program is never saved over.
#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/pictureclipboard.h"
#include "core/safesavefile.h"
#include "core/services.h"
#include "core/thumbnailcache.h"
#include "imaging/dib.h"
#include "resources/ids/album_ids.h"
#include "tests/core/albumfixtures.h"
#include "tests/core/albumwriter_old.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

QByteArray Bytes(const ThumbnailRef &pixels) { return BlockBytes(pixels.get()); }

HDIB BlockOf(const QByteArray &bytes) {
  HDIB block = GlobalAlloc(GMEM_MOVEABLE, std::size_t(bytes.size()));
  std::memcpy(GlobalLocker<char>(block).get(), bytes.constData(), std::size_t(bytes.size()));
  return block;
}

// What the album reader has always made of a thumbnail item at `at` (size, then for a compressed
// one the length and the stream): a zero-filled block of the size with what zlib inflates into
// it, unless the size is impossible or the header does not fit the block. Empty: no thumbnail.
QByteArray EagerReader(const QByteArray &file, qsizetype at, bool compressed) {
  const std::uint32_t size = qFromLittleEndian<std::uint32_t>(file.constData() + at);
  if (!compressed) {
    const QByteArray raw = file.mid(at + 4, size);
    GlobalBlockOwner block(BlockOf(raw));
    return IsPlausibleThumbnail(block.get()) ? raw : QByteArray();
  }
  const std::uint32_t length = qFromLittleEndian<std::uint32_t>(file.constData() + at + 4);
  if (size > kMaxThumbnailBytes || std::uint64_t(size) > (std::uint64_t(length) + 1) * 1032 + 64) return QByteArray();
  QByteArray out(qsizetype(size), '\0');
  uLongf produced = size;
  uncompress(reinterpret_cast<Bytef *>(out.data()), &produced, reinterpret_cast<const Bytef *>(file.constData() + at + 8),
             length);
  GlobalBlockOwner block(BlockOf(out));
  return IsPlausibleThumbnail(block.get()) ? out : QByteArray();
}

// Where the first picture's thumbnail item starts in a file written from the rich album.
qsizetype FirstThumbnailAt(const QByteArray &file, const CQuirvelDoc &album) {
  QByteArray sizeWord;
  PutU32(sizeWord, std::uint32_t(GlobalSize(album.pFirstPicture->thumbnail().get())));
  return file.indexOf(sizeWord);
}

// The stored bytes of every picture of an album, in list order (empty for none).
QList<QByteArray> StoredBytes(const CQuirvelDoc &album) {
  QList<QByteArray> out;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) {
    const StoredThumbnail &stored = p->storedThumbnail();
    QByteArray bytes(qsizetype(stored.length), '\0');
    if (stored) {
      EXPECT_TRUE(ReadStoredThumbnailBytes(stored, bytes.data()));
    }
    out << bytes;
  }
  return out;
}

QByteArray ZlibInflate(const QByteArray &stream, std::uint32_t size) {
  QByteArray out(qsizetype(size), '\0');
  uLongf produced = size;
  if (uncompress(reinterpret_cast<Bytef *>(out.data()), &produced, reinterpret_cast<const Bytef *>(stream.constData()),
                 uLong(stream.size())) != Z_OK || produced != size)
    return QByteArray("not a whole zlib stream");
  return out;
}

QImage Drawn(const MyPicture &picture) {
  QImage image(160, 160, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter painter(&image);
  const_cast<MyPicture &>(picture).drawThumbnail(painter, QRect(10, 10, 120, 120), 100, false);
  return image;
}

// Records what reaches the status bar's message pane.
class Told : public ProgressRecorder {
 public:
  int count(const QString &start) const {
    int n = 0;
    for (const QString &m : messages) n += m.startsWith(start) ? 1 : 0;
    return n;
  }
};

QString damagedText() { return theApp.LoadString(ids::IDS_THUMBNAIL_DAMAGED).section(QLatin1Char('"'), 0, 0); }

// Files that the test's process still holds open although they were replaced or removed.
int OpenDeletedFiles(const QString &folder) {
  int n = 0;
  for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
    const QString target = fd.symLinkTarget();
    n += target.startsWith(folder) && target.endsWith(QStringLiteral(" (deleted)")) ? 1 : 0;
  }
  return n;
}

}  // namespace

TEST(AlbumThumbnails, EveryReaderGetsThePixelsTheAlbumReaderAlwaysGave) {
  // The old writer makes the files (with zlib itself); each case damages the first picture's
  // thumbnail item; the expected pixels are what the eager reader made of the same bytes.
  struct Case {
    const char *name;
    bool compressed;
    std::function<void(QByteArray &, qsizetype at)> damage;
  };
  auto put = [](QByteArray &f, qsizetype at, std::uint32_t v) {
    QByteArray w;
    PutU32(w, v);
    f.replace(at, 4, w);
  };
  auto zAt = [](const QByteArray &f, qsizetype at) { return qsizetype(qFromLittleEndian<std::uint32_t>(f.constData() + at + 4)); };
  const QList<Case> cases = {
      {"intact", true, [](QByteArray &, qsizetype) {}},
      {"checksum damaged", true, [&](QByteArray &f, qsizetype at) { f[at + 8 + zAt(f, at) - 1] = char(f[at + 8 + zAt(f, at) - 1] ^ 0xFF); }},
      {"stream header damaged", true, [](QByteArray &f, qsizetype at) { f[at + 8] = 0; f[at + 9] = 0; }},
      {"stream cut short", true,
       [&](QByteArray &f, qsizetype at) {
         // A whole stream of fewer bytes than the size says: those bytes, then zeros.
         const std::uint32_t size = qFromLittleEndian<std::uint32_t>(f.constData() + at);
         const QByteArray head = ZlibInflate(f.mid(at + 8, zAt(f, at)), size).left(size - 10);
         QByteArray packed(int(compressBound(uLong(head.size()))), '\0');
         uLongf n = uLongf(packed.size());
         compress(reinterpret_cast<Bytef *>(packed.data()), &n, reinterpret_cast<const Bytef *>(head.constData()), uLong(head.size()));
         QByteArray item;
         PutU32(item, std::uint32_t(n));
         f.replace(at + 4, 4 + zAt(f, at), item + packed.left(qsizetype(n)));
       }},
      {"inflated size impossible for the stream", true, [&](QByteArray &f, qsizetype at) { put(f, at, 60u << 20); }},
      {"flipped byte inside the stream", true, [&](QByteArray &f, qsizetype at) { f[at + 20] = char(f[at + 20] ^ 0x55); }},
      {"raw intact", false, [](QByteArray &, qsizetype) {}},
      {"raw header damaged", false, [](QByteArray &f, qsizetype at) { f[at + 4] = 0x7F; }},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto source = MakeRichAlbum(c.compressed);
    QByteArray file = WriteOldAlbum(*source, kAlbumVersion);
    const qsizetype at = FirstThumbnailAt(file, *source);
    ASSERT_GT(at, 0);
    c.damage(file, at);
    const QByteArray expected = EagerReader(file, at, c.compressed);
    const QString path = dir.file(QStringLiteral("album.alb"));
    ASSERT_TRUE(dir.write(QStringLiteral("album.alb"), file));
    // Each reader on an album just opened: none of them may rely on another having looked first.
    auto open = [&] {
      auto album = std::make_unique<CQuirvelDoc>();
      EXPECT_FALSE(album->ReadAlbumFile(path).isError());
      EXPECT_EQ(album->nbPicture, 4);
      return album;
    };
    MyPicture holder;  // a record holding the expected pixels, drawn and saved the same way
    holder.setThumbnail(expected.isEmpty() ? nullptr : BlockOf(expected));

    EXPECT_EQ(Bytes(open()->pFirstPicture->thumbnail()), expected) << "the pixels";
    EXPECT_EQ(open()->pFirstPicture->hasThumbnail(), !expected.isEmpty()) << "whether there is one";
    {
      auto album = open();
      QString text;
      ExpandDisplayString(nullptr, album.get(), album->pFirstPicture, QStringLiteral("%Pw x %Ph x %Pb"), text);
      QString reference;
      ExpandDisplayString(nullptr, album.get(), &holder, QStringLiteral("%Pw x %Ph x %Pb"), reference);
      EXPECT_EQ(text, reference) << "the size codes of display strings";
    }
    {
      auto album = open();
      MyPicture decoded;
      ASSERT_TRUE(decoded.xmlDecode(album->pFirstPicture->xmlEncode(0), QString()));
      EXPECT_EQ(Bytes(decoded.thumbnail()), expected) << "the picture XML form";
    }
    {
      auto album = open();
      const bool saved = album->pFirstPicture->saveThumbnail(dir.file(QStringLiteral("t.bmp")), 1);
      EXPECT_EQ(saved, !expected.isEmpty());
      if (saved) {
        ASSERT_TRUE(holder.saveThumbnail(dir.file(QStringLiteral("r.bmp")), 1));
        EXPECT_EQ(dir.read(QStringLiteral("t.bmp")), dir.read(QStringLiteral("r.bmp"))) << "saving the thumbnail";
      }
    }
    {
      auto album = open();
      MyPicture *p = album->pFirstPicture;
      p->lStatus |= PictureStatus::BitsFromThumbnail;
      const bool loaded = p->loadBits(false, false, false);
      EXPECT_EQ(loaded, !expected.isEmpty());
      if (loaded) {
        EXPECT_EQ(BlockBytes(p->hDIB), expected) << "bits copied from the thumbnail";
      }
    }
    {
      auto album = open();
      // Cells are as wide as the album's slides.
      MyPicture inAlbum;
      inAlbum.pAlbum = album.get();
      inAlbum.setThumbnail(expected.isEmpty() ? nullptr : BlockOf(expected));
      EXPECT_EQ(Drawn(*album->pFirstPicture), Drawn(inAlbum)) << "drawing into a cell";
    }
    {
      auto album = open();
      QGuiApplication::clipboard()->clear();
      EXPECT_EQ(album->pFirstPicture->copyToClipboard(-1), !expected.isEmpty());
      if (!expected.isEmpty()) {
        GlobalBlockOwner clip(PictureClipboard::GetClipboardDIB());
        EXPECT_EQ(BlockBytes(clip.get()), expected) << "the clipboard";
      }
    }
    {
      // Saved in the other form and read again: the same pixels.
      auto album = open();
      album->llAlbumFlags ^= AlbumFlag::CompressedThumbnails;
      ASSERT_FALSE(album->WriteAlbumFile(dir.file(QStringLiteral("other.alb"))).isError());
      CQuirvelDoc again;
      ASSERT_FALSE(again.ReadAlbumFile(dir.file(QStringLiteral("other.alb"))).isError());
      EXPECT_EQ(Bytes(again.pFirstPicture->thumbnail()), expected) << "saved in the other form";
    }
    // The other pictures are untouched by the damage.
    auto album = open();
    EXPECT_EQ(Bytes(album->GetPictureByIndex(1)->thumbnail()), Bytes(source->GetPictureByIndex(1)->thumbnail()));
    EXPECT_EQ(Bytes(album->GetPictureByIndex(2)->thumbnail()), Bytes(source->GetPictureByIndex(2)->thumbnail()));
  }
}

TEST(AlbumThumbnails, ImpossibleSizesLeaveTheThumbnailOutAndTheAlbumOpens) {
  // Whether the size passes the limit of any thumbnail or only what its stream can inflate to,
  // the thumbnail is left out (and told once) and the rest of the album is read.
  auto source = MakeRichAlbum(true);
  const QByteArray whole = WriteAlbumBytes(*source);
  const qsizetype at = FirstThumbnailAt(whole, *source);
  ASSERT_GT(at, 0);
  const qsizetype z = qFromLittleEndian<std::uint32_t>(whole.constData() + at + 4);
  auto sized = [&](std::uint32_t size, qsizetype streamLength) {
    QByteArray item;
    PutU32(item, size);
    PutU32(item, std::uint32_t(streamLength));
    QByteArray damaged = whole;
    damaged.replace(at, 8 + z, item + QByteArray(streamLength, '\x5A'));
    return damaged;
  };
  struct Case {
    const char *name;
    QByteArray file;
  };
  const QList<Case> cases = {
      {"size beyond any thumbnail", sized(0x7FFFFFFF, z)},
      {"size just beyond the limit, from a stream long enough for it", sized(kMaxThumbnailBytes + 1, 70000)},
      {"size within the limit that the stream cannot inflate to", sized(60u << 20, z)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Told told;
    CQuirvelDoc read;
    const ArchiveError error = ReadAlbumBytes(read, c.file);
    ASSERT_FALSE(error.isError()) << error.text.toStdString();
    EXPECT_EQ(read.nbPicture, 4);
    EXPECT_FALSE(read.pFirstPicture->thumbnail());
    EXPECT_EQ(read.pFirstPicture->sComment, source->pFirstPicture->sComment);
    EXPECT_EQ(Bytes(read.GetPictureByIndex(1)->thumbnail()), Bytes(source->GetPictureByIndex(1)->thumbnail()));
    EXPECT_EQ(told.count(damagedText()), 1);
  }
}

TEST(AlbumThumbnails, UnchangedThumbnailsAreWrittenBackByteForByteAndChangedOnesRecompressed) {
  testing_support::TempDir dir;
  auto source = MakeLargeAlbum(QStringLiteral("S"), 6, 12);
  source->llAlbumFlags |= AlbumFlag::CompressedThumbnails;
  QByteArray file = WriteOldAlbum(*source, kAlbumVersion);
  // The fourth thumbnail's checksum is damaged; nobody looks at it before the save.
  {
    QByteArray sizeWord;
    PutU32(sizeWord, std::uint32_t(GlobalSize(source->GetPictureByIndex(3)->thumbnail().get())));
    qsizetype at = -1;
    for (int i = 0; i <= 3; ++i) at = file.indexOf(sizeWord, at + 1);
    const qsizetype z = qFromLittleEndian<std::uint32_t>(file.constData() + at + 4);
    file[at + 8 + z - 1] = char(file[at + 8 + z - 1] ^ 0xFF);
  }
  ASSERT_TRUE(dir.write(QStringLiteral("a.alb"), file));
  CQuirvelDoc album;
  ASSERT_FALSE(album.ReadAlbumFile(dir.file(QStringLiteral("a.alb"))).isError());
  const QList<QByteArray> before = StoredBytes(album);
  album.pFirstPicture->sComment = QStringLiteral("changed comment");
  // Picture 1 gets new pixels; picture 2 is looked at and drawn, which changes nothing.
  HDIB changed = MakeThumbnail(14, 9, 99);
  const QByteArray changedPixels = BlockBytes(changed);
  album.GetPictureByIndex(1)->setThumbnail(changed);
  Drawn(*album.GetPictureByIndex(2));
  const QByteArray seenPixels = Bytes(album.GetPictureByIndex(2)->thumbnail());
  ASSERT_FALSE(album.WriteAlbumFile(dir.file(QStringLiteral("b.alb"))).isError());

  CQuirvelDoc saved;
  ASSERT_FALSE(saved.ReadAlbumFile(dir.file(QStringLiteral("b.alb"))).isError());
  const QList<QByteArray> after = StoredBytes(saved);
  ASSERT_EQ(after.size(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    if (i == 1) {
      EXPECT_NE(after[i], before[i]);
      // A stream plain zlib reads.
      EXPECT_EQ(ZlibInflate(after[i], saved.GetPictureByIndex(1)->storedThumbnail().size), changedPixels);
    } else {
      EXPECT_EQ(after[i], before[i]) << "written back byte for byte";
    }
  }
  EXPECT_EQ(Bytes(saved.GetPictureByIndex(2)->thumbnail()), seenPixels);
  EXPECT_EQ(saved.pFirstPicture->sComment, QStringLiteral("changed comment"));
  // The album saved reads its thumbnails from the file written, and they are the same pixels.
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) {
    ASSERT_TRUE(p->storedThumbnail());
    EXPECT_EQ(QFileInfo(p->storedThumbnail().bytes->path()).fileName(), QStringLiteral("b.alb"));
  }
  EXPECT_EQ(Bytes(album.GetPictureByIndex(1)->thumbnail()), changedPixels);
  EXPECT_EQ(StoredBytes(album), after);
}

// The bytes of album files written by every path of a save, fixed: the save may be made faster,
// never different. Each step saves the album read back from the step before with some thumbnails
// changed, so the file mixes thumbnails copied back, compressed from pixels, inflated to the raw
// form or compressed from it, and none. The sums are of the files as this program wrote them with
// the libdeflate that Debian 12 ships, the save date zeroed.
TEST(AlbumThumbnails, EveryPathOfASaveWritesTheSameBytesAsBefore) {
  // Photo-like pixels of varied sizes: ramps with an occasional step of noise.
  auto photo = [](int i) {
    const int w = 20 + i % 37, h = 15 + i % 23;
    HDIB dib = AllocateDIB(w, h, 24);
    GlobalLocker<unsigned char> lock(dib);
    unsigned char *bits = DIBBitsPointer(lock.get());
    std::uint32_t state = std::uint32_t(i) * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x) {
        state = state * 1664525u + 1013904223u;
        bits[y * DibRowBytes(w, 24) + x] = static_cast<unsigned char>(x / 4 + y * 3 + i * 7 + ((state >> 29) == 0 ? 1 : 0));
      }
    return dib;
  };
  struct Step {
    bool compressed;
    int changeEvery;  // these thumbnails get new pixels before the save (0: none)
    const char *sha256;
  };
  // From pixels; then mostly copied back; then to the raw form; then compressed from it.
  const Step steps[] = {
      {true, 0, "612f2ef723661f3667f36c9192b1010f4c8ff7908d9572a260d11fd0e328c06c"},
      {true, 3, "1422397f0165668627fc59ac7db614bd6d393dc32e148055fb04fa6b74956898"},
      {false, 5, "138ac5bede8cdf7ce8eb9f0c8a420c7bd6658ad0795b7d62bc209bcaefd89d15"},
      {true, 7, "34bad51855d761b23ffe0c2b266ef3a8c472f031d467520d0350062f602db3e6"},
  };
  constexpr int kPictures = 1200;  // more than the workers run ahead, and more than the copy window
  testing_support::TempDir dir;
  auto album = std::make_unique<CQuirvelDoc>();
  album->sAlbumTitle.clear();
  album->sAlbumComment.clear();
  album->dateCreated = 1300000000;
  for (int i = 0; i < kPictures; ++i) {
    auto *p = new MyPicture(album.get(), QString(), PictureKind::Jpeg);
    p->setFilePath(QStringLiteral("/photos/img_%1.jpg").arg(i));
    p->sComment = QStringLiteral("Picture %1").arg(i);
    if (i % 50 != 7) p->setThumbnail(photo(i));
    album->AppendPicture(p);
  }
  int round = 0;
  for (const Step &step : steps) {
    SCOPED_TRACE(round);
    if (step.compressed) album->llAlbumFlags |= AlbumFlag::CompressedThumbnails;
    else album->llAlbumFlags &= ~AlbumFlag::CompressedThumbnails;
    int i = 0;
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext, ++i)
      if (step.changeEvery && i % step.changeEvery == 0 && i % 50 != 7) p->setThumbnail(photo(kPictures * (round + 1) + i));
    const QString path = dir.file(QStringLiteral("step%1.alb").arg(round));
    ASSERT_FALSE(album->WriteAlbumFile(path).isError());
    QByteArray bytes = dir.read(QStringLiteral("step%1.alb").arg(round));
    // The save date: after the magic word, the version, the empty title and comment, the creation date.
    constexpr qsizetype kSaveDateAt = 4 + 4 + 4 + 4 + 4;
    ASSERT_EQ(qFromLittleEndian<std::int32_t>(bytes.constData() + kSaveDateAt), album->dateLastSaved);
    std::memset(bytes.data() + kSaveDateAt, 0, 4);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(), step.sha256);
    album = std::make_unique<CQuirvelDoc>();
    ASSERT_FALSE(album->ReadAlbumFile(path).isError());
    ++round;
  }
}

TEST(AlbumThumbnails, TheCompressionFlagDecidesTheFormOfEveryThumbnailAtTheNextSave) {
  testing_support::TempDir dir;
  for (bool compressedBefore : {true, false}) {
    SCOPED_TRACE(compressedBefore);
    auto source = MakeLargeAlbum(QStringLiteral("F"), 5, 10);
    if (compressedBefore) source->llAlbumFlags |= AlbumFlag::CompressedThumbnails;
    else source->llAlbumFlags &= ~AlbumFlag::CompressedThumbnails;
    ASSERT_FALSE(source->WriteAlbumFile(dir.file(QStringLiteral("a.alb"))).isError());
    CQuirvelDoc album;
    ASSERT_FALSE(album.ReadAlbumFile(dir.file(QStringLiteral("a.alb"))).isError());
    album.llAlbumFlags ^= AlbumFlag::CompressedThumbnails;
    album.GetPictureByIndex(4)->setThumbnail(MakeThumbnail(7, 7, 70));
    ASSERT_FALSE(album.WriteAlbumFile(dir.file(QStringLiteral("b.alb"))).isError());
    CQuirvelDoc saved;
    ASSERT_FALSE(saved.ReadAlbumFile(dir.file(QStringLiteral("b.alb"))).isError());
    const QList<QByteArray> stored = StoredBytes(saved);
    int i = 0;
    for (const MyPicture *p = saved.pFirstPicture; p; p = p->pNext, ++i) {
      SCOPED_TRACE(i);
      const QByteArray pixels = i == 4 ? BlockBytes(MakeThumbnail(7, 7, 70)) : Bytes(source->GetPictureByIndex(i)->thumbnail());
      EXPECT_EQ(p->storedThumbnail().compressed, !compressedBefore);
      EXPECT_EQ(compressedBefore ? stored[i] : ZlibInflate(stored[i], p->storedThumbnail().size), pixels);
      EXPECT_EQ(Bytes(p->thumbnail()), pixels);
    }
  }
}

TEST(AlbumThumbnails, SavingOverTheOpenAlbumKeepsItsThumbnailsWhateverStepFails) {
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("album.alb"));
  QList<QByteArray> pixels;
  {
    auto source = MakeLargeAlbum(QStringLiteral("K"), 300, 16);
    source->llAlbumFlags |= AlbumFlag::CompressedThumbnails;
    for (const MyPicture *p = source->pFirstPicture; p; p = p->pNext) pixels << Bytes(p->thumbnail());
    ASSERT_FALSE(source->WriteAlbumFile(path).isError());
  }
  CQuirvelDoc album;
  ASSERT_FALSE(album.ReadAlbumFile(path).isError());
  album.pFirstPicture->sComment = QStringLiteral("new");
  auto sameThumbnails = [&] {
    qsizetype i = 0;
    for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext, ++i)
      if (i >= pixels.size() || Bytes(p->thumbnail()) != pixels[i]) return false;
    return i == pixels.size();
  };
  for (SafeSaveFile::Operation op : {SafeSaveFile::Operation::Write, SafeSaveFile::Operation::Sync, SafeSaveFile::Operation::Rename}) {
    for (int n = 1;; ++n) {
      int seen = 0;
      const auto previous = SafeSaveFile::setFaultInjector([&](SafeSaveFile::Operation o) { return o == op && ++seen == n; });
      const ArchiveError error = album.WriteAlbumFile(path);
      SafeSaveFile::setFaultInjector(previous);
      ThumbnailCache::instance().clear();  // every thumbnail made again from its file
      ASSERT_TRUE(sameThumbnails()) << "failure " << n;
      if (!error.isError()) break;
      ASSERT_LT(n, 100);
    }
  }
  // The file replaced is let go of once nothing reads from it.
  EXPECT_EQ(OpenDeletedFiles(dir.path()), 0);
  CQuirvelDoc saved;
  ASSERT_FALSE(saved.ReadAlbumFile(path).isError());
  EXPECT_EQ(saved.pFirstPicture->sComment, QStringLiteral("new"));
}

TEST(AlbumThumbnails, AnAlbumFileChangedByAnotherProgramIsToldOnceAndNeverSavedFrom) {
  // Rewritten in place, the way a copy over it writes: cut short, or byte for byte as long with
  // its times put back (a save once copied such new bytes as the thumbnails of pictures: the
  // change time is the one stamp no program can set back).
  const auto cutShort = [](const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    f.seek(0);
    f.write(QByteArray(bytes.size() / 2, 'x'));
    f.resize(bytes.size() / 2);
  };
  const auto sameSizeAndTimes = [](const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    ASSERT_EQ(::stat(name.constData(), &before), 0);
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      QByteArray bytes = f.readAll();
      for (qsizetype i = bytes.size() / 4; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ 0x5A);
      f.seek(0);
      ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The times put back; the change time moves on with the next tick of the file system's clock.
    struct stat after {};
    for (int tries = 0; tries < 200; ++tries) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
      ASSERT_EQ(::stat(name.constData(), &after), 0);
      if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  };
  const struct {
    const char *name;
    std::function<void(const QString &)> rewrite;
  } cases[] = {{"cut short", cutShort}, {"same size, times put back", sameSizeAndTimes}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const QString path = dir.file(QStringLiteral("album.alb"));
    auto source = MakeLargeAlbum(QStringLiteral("C"), 5, 8);
    source->llAlbumFlags |= AlbumFlag::CompressedThumbnails;
    ASSERT_FALSE(source->WriteAlbumFile(path).isError());
    CQuirvelDoc album;
    ASSERT_FALSE(album.ReadAlbumFile(path).isError());
    c.rewrite(path);
    if (HasFatalFailure()) return;
    Told told;
    const QString changed = theApp.LoadString(ids::IDS_ALBUM_FILE_CHANGED).section(QLatin1Char('"'), 0, 0);
    for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) {
      EXPECT_FALSE(p->thumbnail());
      EXPECT_TRUE(p->hasThumbnail()) << "nothing is decided against a thumbnail that cannot be read";
    }
    EXPECT_EQ(told.count(changed), 1);
    const ArchiveError error = album.WriteAlbumFile(dir.file(QStringLiteral("copy.alb")));
    EXPECT_EQ(error.kind, ArchiveError::IO);
    EXPECT_TRUE(error.text.startsWith(changed)) << error.text.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("copy.alb"))));
  }
}

TEST(AlbumThumbnails, TheCacheKeepsItsBoundAndLetsGoOfTheLeastRecentlyUsed) {
  testing_support::TempDir dir;
  auto source = MakeLargeAlbum(QStringLiteral("L"), 40, 20);
  source->llAlbumFlags |= AlbumFlag::CompressedThumbnails;
  ASSERT_FALSE(source->WriteAlbumFile(dir.file(QStringLiteral("a.alb"))).isError());
  CQuirvelDoc album;
  ASSERT_FALSE(album.ReadAlbumFile(dir.file(QStringLiteral("a.alb"))).isError());
  ThumbnailCache &cache = ThumbnailCache::instance();
  const std::size_t oldLimit = cache.limit();
  const std::size_t one = GlobalSize(source->pFirstPicture->thumbnail().get());
  cache.clear();
  cache.setLimit(5 * one);
  const ThumbnailRef held = album.pFirstPicture->thumbnail();
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) {
    ASSERT_TRUE(p->thumbnail());
    EXPECT_LE(cache.bytes(), cache.limit());
  }
  EXPECT_EQ(cache.count(), 5u);
  // A block let go of by the cache stays whole for whoever holds it.
  EXPECT_EQ(Bytes(held), Bytes(source->pFirstPicture->thumbnail()));
  // The most recently used stay; asking for one again makes it the most recent.
  std::uint64_t key;
  StoredThumbnail stored;
  const MyPicture *last = album.GetLastPicture();
  EXPECT_FALSE(last->thumbnailToMake(&key, &stored) && !cache.find(key)) << "the last one is held";
  ASSERT_TRUE(album.pFirstPicture->thumbnailToMake(&key, &stored));
  EXPECT_FALSE(cache.find(key)) << "the first one was let go of";
  // Pages made ahead by the workers keep the bound too.
  std::vector<const MyPicture *> page, next;
  int i = 0;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext, ++i) (i < 3 ? page : next).push_back(p);
  PrepareThumbnails(page, next);
  cache.waitForWorkers();
  EXPECT_LE(cache.bytes(), cache.limit());
  for (const MyPicture *p : page) {
    ASSERT_TRUE(p->thumbnailToMake(&key, &stored));
    EXPECT_TRUE(cache.find(key)) << "the page made now is held";
  }
  cache.setLimit(oldLimit);
}

TEST(AlbumThumbnails, SavingLetsTheWindowsPaintWhileTheAlbumIsBusy) {
  class CountingPump : public LongWorkPump {
   public:
    explicit CountingPump(int *busy) : m_busy(busy) {}
    void pump() override { *m_busy += theApp.busy().bAlbumBusy ? 1 : 0; }

   private:
    int *m_busy;
  };
  int busyPumps = 0;
  Services().beginLongWork = [&]() -> std::unique_ptr<LongWorkPump> { return std::make_unique<CountingPump>(&busyPumps); };
  testing_support::TempDir dir;
  auto album = MakeLargeAlbum(QStringLiteral("P"), 400, 24);
  album->llAlbumFlags |= AlbumFlag::CompressedThumbnails;
  const ArchiveError error = album->WriteAlbumFile(dir.file(QStringLiteral("a.alb")));
  Services().beginLongWork = nullptr;
  ASSERT_FALSE(error.isError());
  EXPECT_GE(busyPumps, 400) << "between every two entries";
  EXPECT_FALSE(theApp.busy().bAlbumBusy);
}
