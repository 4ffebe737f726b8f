// Self-running album packages: the builder's output checked byte for byte against the format as the
// test lays it out itself (not through the project's reader), the builder's result codes, and the
// reader on packages built here, older forms, cut, damaged and hostile packages.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>

#include "publishing/package.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::TempDir;

// Byte i comes from a right shift by 8 * i bits, so the lowest byte is first whatever the
// machine's own order: 259, which is 0x103, gives 03 01 00 00. The patches in the damage test are
// made with it as well.
QByteArray le32(std::uint32_t v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
  return b;
}

// Each QChar is one 16-bit unit, written low byte first: U+20AC gives AC 20. A character beyond
// U+FFFF takes two units and so four bytes, which agrees with the name lengths below, counted in
// units by QString::size().
QByteArray utf16le(const QString &s) {
  QByteArray b;
  for (QChar c : s) b += char(c.unicode() & 0xFF), b += char(c.unicode() >> 8);
  return b;
}

// The binary form of a GUID from its text: the first group as a little-endian 32-bit number, the
// next two as little-endian 16-bit numbers, the last eight bytes as written.
QByteArray guidBytes(const char *text) {
  // Without braces and dashes 32 hex digits are left, so raw holds 16 bytes and the mid() calls
  // cut it at 4, 6 and 8. The group B2A58F15 is turned round to 15 8F A5 B2, and 7D28 to 28 7D.
  const QByteArray hex = QByteArray(text).replace("{", "").replace("}", "").replace("-", "");
  const QByteArray raw = QByteArray::fromHex(hex);
  QByteArray b;
  b += raw.mid(0, 4);
  std::reverse(b.begin(), b.end());
  QByteArray g2 = raw.mid(4, 2), g3 = raw.mid(6, 2);
  std::reverse(g2.begin(), g2.end());
  std::reverse(g3.begin(), g3.end());
  return b + g2 + g3 + raw.mid(8);
}

// The two markers stand side by side as the last 32 bytes of a newly built package, this one
// first.
const QByteArray kFirstGuid = guidBytes("{B2A58F15-7D28-11D2-8D9A-0020182848C8}");
const QByteArray kSecondGuid = guidBytes("{A1B72482-3DA5-4EA3-9F55-0C266BC51E99}");

// The same seed gives the same bytes again, so a test can make its viewer a second time for the
// comparison instead of keeping it. bounded(256) yields 0 to 255, so zero bytes and bytes that are
// no text can occur in the data.
QByteArray randomBytes(int n, quint32 seed) {
  QRandomGenerator random(seed);
  QByteArray b(n, '\0');
  for (char &c : b) c = char(random.bounded(256));
  return b;
}

// One input for both sides of a comparison: build() writes the bytes to path and adds that file,
// expectedPackage() lays the same bytes out by hand. build() ignores rawName, so a package with
// such a name comes from expectedPackage() alone.
struct PackedFile {
  QString path;  // relative to the test folder; the stored name is its name part
  QByteArray bytes;
  std::uint32_t flags;
  QString rawName = QString();  // a stored name as is (hostile packages), instead of the name part
};

// The package as the format lays it out, made here from the parts.
QByteArray expectedPackage(const QByteArray &viewer, const QList<PackedFile> &files) {
  QByteArray data, directory;
  // Offsets count from the start of the whole package, not of the data, so the first file's offset
  // is the viewer's length. An empty file does not move the offset and shares it with the file
  // after it.
  std::uint32_t offset = std::uint32_t(viewer.size());
  for (const PackedFile &f : files) {
    // The test is isNull, not isEmpty: a rawName that is empty but not null is stored as a name of
    // length 0, which the reader has to refuse.
    const QString name = f.rawName.isNull() ? QFileInfo(f.path).fileName() : f.rawName;
    // An entry has 20 fixed bytes: size at 0, a zero at 4, data offset at 8, flags at 12, name
    // length in UTF-16 units at 16. The name follows with two bytes a unit and no end mark, so
    // "a.alb" makes an entry of 20 + 10 = 30 bytes. The damage test patches by these positions.
    directory += le32(std::uint32_t(f.bytes.size())) + le32(0) + le32(offset) + le32(f.flags) +
                 le32(std::uint32_t(name.size())) + utf16le(name);
    data += f.bytes;
    offset += std::uint32_t(f.bytes.size());
  }
  QByteArray out = viewer + data;
  // Taken before the directory is appended, while the length of out is still the directory's own
  // start.
  const std::uint32_t directoryOffset = std::uint32_t(out.size());
  out += directory;
  while (out.size() % 32) out += '\0';
  // The trailer is 64 bytes: count at 0, directory offset at 12, data start at 16, version at 20,
  // magic at 24, a zero at 28, the markers at 32 and 48. Since 64 is a multiple of 32, the whole
  // package keeps the alignment that the padding gave it.
  out += le32(std::uint32_t(files.size())) + le32(0) + le32(0) + le32(directoryOffset) + le32(std::uint32_t(viewer.size())) +
         le32(259) + QByteArray("QVKX") + le32(0) + kFirstGuid + kSecondGuid;
  return out;
}

// Builds a package of the files from a viewer of those bytes; returns the result code.
int build(const TempDir &dir, const QByteArray &viewer, const QList<PackedFile> &files, const QString &target = "out.pkg") {
  // The viewer, the files and the target share one folder, so no packed file may have the path
  // "viewer": it would replace the viewer before Build reads it.
  dir.write(QStringLiteral("viewer"), viewer);
  CAlbumPackage package;
  for (const PackedFile &f : files) {
    // The file has to exist before AddFile, which refuses a missing one. Both checks let the loop
    // go on, so a failure here shows up again in the result code or the bytes.
    EXPECT_TRUE(dir.write(f.path, f.bytes));
    EXPECT_TRUE(package.AddFile(dir.file(f.path), f.flags)) << f.path.toStdString();
  }
  return package.Build(dir.file(QStringLiteral("viewer")), dir.file(target));
}

TEST(PackageBuild, LayoutIsViewerFilesDirectoryPaddingAndTrailer) {
  TempDir dir;
  const QByteArray viewer = randomBytes(1001, 1);
  // Worked sizes: the data is 700 + 3000 + 0 + 10 + 33 = 3743 bytes and the entries take 42 + 38 +
  // 38 + 38 + 44 = 200. With the viewer's 1001 that makes 4944, so 16 zeros lead to 4960 and the
  // trailer to 5024.
  const QList<PackedFile> files = {
      {"album/Holiday.alb", randomBytes(700, 2), 0},
      {"x/beach.jpg", randomBytes(3000, 3), 0},
      {"x/empty.wav", QByteArray(), 1},
      {"y/beach.jpg", randomBytes(10, 4), 0},  // the same name from another folder is stored too
      {QStringLiteral("x/Øre \u20ac \u6f22\u5b57.png"), randomBytes(33, 5), 0},
  };
  ASSERT_EQ(build(dir, viewer, files), PackageResult::Success);
  const QByteArray package = dir.read(QStringLiteral("out.pkg"));
  const QByteArray expected = expectedPackage(viewer, files);
  ASSERT_EQ(package.size(), expected.size());
  // Compared inside EXPECT_TRUE, so a failure prints the message and not two arrays of some five
  // thousand bytes.
  EXPECT_TRUE(package == expected) << "the package differs from the format's layout";
  EXPECT_EQ(package.size() % 32, 0);
  // The trailer record is not at the very end: the second marker's last eight bytes are.
  EXPECT_EQ(package.right(8), kSecondGuid.right(8));
}

TEST(PackageBuild, ThePackageRunsAsTheViewerDoes) {
  TempDir dir;
  dir.write(QStringLiteral("viewer"), randomBytes(10, 60));
  dir.write(QStringLiteral("a.alb"), "album");
  // setPermissions replaces the whole mode, leaving read and execute for the owner. The package
  // has to take over the execute bit without the missing write bit, so copying the mode unchanged
  // would fail the last check.
  ASSERT_TRUE(QFile::setPermissions(dir.file("viewer"), QFile::ReadOwner | QFile::ExeOwner));  // read-only
  CAlbumPackage package;
  ASSERT_TRUE(package.AddFile(dir.file("a.alb"), 0));
  ASSERT_EQ(package.Build(dir.file("viewer"), dir.file("album")), PackageResult::Success);
  const QFileInfo built(dir.file(QStringLiteral("album")));
  EXPECT_TRUE(built.isExecutable());
  EXPECT_TRUE(built.isWritable()) << "the read-only mark of the viewer is not copied";
}

TEST(PackageBuild, OneFilePackageStartsItsDataRightAfterTheViewer) {
  TempDir dir;
  const QByteArray viewer = randomBytes(77, 6), file = randomBytes(5, 7);
  ASSERT_EQ(build(dir, viewer, {{"only.alb", file, 0}}), PackageResult::Success);
  const QByteArray package = dir.read(QStringLiteral("out.pkg"));
  // The name "only.alb" makes an entry of 36 bytes, so 77 + 5 + 36 = 118 is padded to 128, and
  // these last 64 bytes are the trailer alone.
  const QByteArray trailer = package.right(64);
  EXPECT_EQ(trailer.mid(16, 4), le32(77)) << "data start offset";
  // The directory starts at 77 + 5; the 8 skips the entry's size and zero fields. The value equals
  // the trailer's data start because nothing lies between the viewer and the first file.
  EXPECT_EQ(package.mid(77 + 5 + 8, 4), le32(77)) << "the entry's data offset";
  EXPECT_EQ(package.mid(77, 5), file);
  EXPECT_EQ(trailer.mid(0, 4), le32(1));
}

TEST(PackageBuild, PaddingBringsTheLengthToAMultipleOf32) {
  // Viewer + data + directory ("a" makes a 22-byte entry): 32 needs no padding, the others 1 to 31.
  struct Case {
    // With the 22-byte entry, 10 gives 32 and needs nothing, 11 gives 33 and needs 31 to reach 64,
    // 9 gives 31 and needs 1, 42 gives 64, and 26 gives 48 and needs 16.
    int viewer, padding;
  } cases[] = {{10, 0}, {11, 31}, {9, 1}, {42, 0}, {26, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.viewer);
    TempDir dir;
    ASSERT_EQ(build(dir, randomBytes(c.viewer, 8), {{"a", QByteArray(), 0}}), PackageResult::Success);
    const QByteArray package = dir.read(QStringLiteral("out.pkg"));
    EXPECT_EQ(package.size(), c.viewer + 22 + c.padding + 64);
    EXPECT_EQ(package.mid(c.viewer + 22, c.padding), QByteArray(c.padding, '\0'));
  }
}

TEST(PackageBuild, ResultCodesAndWhatTheyLeaveBehind) {
  TempDir dir;
  dir.write(QStringLiteral("viewer"), randomBytes(100, 9));
  dir.write(QStringLiteral("a.jpg"), randomBytes(100, 10));
  dir.write(QStringLiteral("out.pkg"), "an older package");
  struct Case {
    const char *what;
    // Each case changes one thing against a build that would work, so the code can be put down to
    // that one thing. An unusable viewer and an unwritable target share the code ViewerNotCopied.
    QString viewer, target;
    QStringList files;
    int expected;
  } cases[] = {
      {"no files", dir.file("viewer"), dir.file("out.pkg"), {}, PackageResult::NoEntries},
      {"no viewer", dir.file("missing-viewer"), dir.file("out.pkg"), {dir.file("a.jpg")}, PackageResult::ViewerNotCopied},
      {"viewer a folder", dir.path(), dir.file("out.pkg"), {dir.file("a.jpg")}, PackageResult::ViewerNotCopied},
      {"no target folder", dir.file("viewer"), dir.file("nowhere/out.pkg"), {dir.file("a.jpg")}, PackageResult::ViewerNotCopied},
      {"a file gone", dir.file("viewer"), dir.file("out.pkg"), {dir.file("a.jpg"), dir.file("gone.jpg")}, PackageResult::CannotRead},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew in each pass, because AddFile must find it and the removal below takes it away
    // again before Build. The last case therefore fails while packing, not while adding.
    dir.write(QStringLiteral("gone.jpg"), "here when added");
    CAlbumPackage package;
    for (const QString &f : c.files) ASSERT_TRUE(package.AddFile(f, 0));
    QFile::remove(dir.file(QStringLiteral("gone.jpg")));
    EXPECT_EQ(package.Build(c.viewer, c.target), c.expected);
    // A failed build leaves the older target as it was, and no temporary file beside it.
    EXPECT_EQ(dir.read(QStringLiteral("out.pkg")), QByteArray("an older package"));
    // The three files are viewer, a.jpg and out.pkg. Hidden files are listed too, so a leftover
    // temporary file with a leading dot would also raise the count.
    QDir folder(dir.path());
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 3) << folder.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
  }
}

TEST(PackageBuild, AddFileTakesRegularFilesOnly) {
  TempDir dir;
  dir.write(QStringLiteral("a.jpg"), "x");
  // Opening a pipe for reading normally waits until somebody writes to it, so an AddFile that
  // simply opened the path could hang here instead of failing.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.wav")).constData(), 0600), 0);
  CAlbumPackage package;
  EXPECT_TRUE(package.AddFile(dir.file("a.jpg"), 0));
  EXPECT_FALSE(package.AddFile(dir.file("pipe.wav"), 0));
  EXPECT_FALSE(package.AddFile(dir.path(), 0));
  EXPECT_FALSE(package.AddFile(dir.file("missing.jpg"), 0));
  EXPECT_EQ(package.Count(), 1);
  // A path written on another system splits at its backslashes too.
  EXPECT_EQ(PackageNameOf(QStringLiteral("C:\\site\\img\\a.jpg")), QStringLiteral("a.jpg"));
  EXPECT_EQ(PackageNameOf(QStringLiteral("/home/u/b.png")), QStringLiteral("b.png"));
}

TEST(PackageBuild, AFileThatChangedSinceItWasAddedIsPackedAsItIsNow) {
  TempDir dir;
  dir.write(QStringLiteral("viewer"), randomBytes(64, 11));
  dir.write(QStringLiteral("grows.wav"), randomBytes(10, 12));
  dir.write(QStringLiteral("shrinks.jpg"), randomBytes(5000, 13));
  CAlbumPackage package;
  ASSERT_TRUE(package.AddFile(dir.file("grows.wav"), 0));
  ASSERT_TRUE(package.AddFile(dir.file("shrinks.jpg"), 0));
  // The lengths go from 10 to 900 and from 5000 to 3. The second file must therefore start at 64 +
  // 900 = 964; with the length seen by AddFile it would be placed at 74.
  const QByteArray grown = randomBytes(900, 14), shrunk = randomBytes(3, 15);
  dir.write(QStringLiteral("grows.wav"), grown);
  dir.write(QStringLiteral("shrinks.jpg"), shrunk);
  ASSERT_EQ(package.Build(dir.file("viewer"), dir.file("out.pkg")), PackageResult::Success);
  EXPECT_EQ(dir.read(QStringLiteral("out.pkg")),
            expectedPackage(randomBytes(64, 11), {{"grows.wav", grown, 0}, {"shrinks.jpg", shrunk, 0}}));
}

TEST(PackageBuild, FourGibibytesOrMoreAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  dir.write(QStringLiteral("viewer"), randomBytes(64, 16));
  // A sparse file: its length counts, its blocks are never read.
  QFile big(dir.file(QStringLiteral("big.avi")));
  // A length of 2^32 is one more than a 32-bit size field can hold. The cast to qint64 is needed
  // because shifting a 32-bit int by 32 is undefined.
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  if (!big.resize(qint64(1) << 32)) GTEST_SKIP() << "the test folder holds no file of 4 GiB";
  big.close();
  CAlbumPackage package;
  ASSERT_TRUE(package.AddFile(big.fileName(), 0));
  EXPECT_EQ(package.Build(dir.file("viewer"), dir.file("out.pkg")), PackageResult::TooLarge);
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("out.pkg"))));
}

// --- reading ---

// A package in memory: a viewer of 100 bytes and these files.
QByteArray packageOf(const QList<PackedFile> &files) { return expectedPackage(randomBytes(100, 20), files); }

// The buffer is gone when this returns, so the tests that use it look at counts, entries and names
// afterwards and do not extract. Extraction is tested on packages opened from a file.
int openBytes(CAlbumPackage &package, const QByteArray &bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return package.Open(buffer, QStringLiteral("memory"));
}

TEST(PackageRead, ABuiltPackageReadsBackNamesSizesOffsetsAndBytes) {
  TempDir dir;
  const QList<PackedFile> files = {{"Holiday.alb", randomBytes(400, 21), 0},
                                   {"x/a.jpg", randomBytes(1000, 22), 1},
                                   {"x/silence.wav", QByteArray(), 0},
                                   {QStringLiteral("y/\u6f22.png"), randomBytes(7, 23), 0}};
  ASSERT_EQ(build(dir, randomBytes(333, 24), files), PackageResult::Success);
  CAlbumPackage package;
  ASSERT_EQ(package.Open(dir.file("out.pkg")), PackageResult::Success);
  ASSERT_EQ(package.Count(), files.size());
  // Follows the offsets an entry should have: 333, then 733, then 1733 for the empty sound and
  // 1733 again for the picture after it.
  std::uint64_t offset = 333;
  // The folder is made by the test because ExtractEntry does not create one: the last check of
  // this test gets CannotWrite for a folder that is missing.
  QDir(dir.path()).mkdir(QStringLiteral("extracted"));
  for (int i = 0; i < files.size(); ++i) {
    const PackageEntry &e = package.Entry(i);
    EXPECT_EQ(e.name, QFileInfo(files[i].path).fileName());
    EXPECT_EQ(e.size, std::uint64_t(files[i].bytes.size()));
    EXPECT_EQ(e.dataOffset, offset);
    EXPECT_EQ(e.flags, files[i].flags);
    offset += e.size;
    ASSERT_EQ(package.ExtractEntry(i, dir.file("extracted")), PackageResult::Success);
    EXPECT_EQ(dir.read("extracted/" + e.name), files[i].bytes);
  }
  // An entry is never written over a file that is there.
  EXPECT_EQ(package.ExtractEntry(0, dir.file("extracted")), PackageResult::CannotWrite);
  EXPECT_EQ(package.ExtractEntry(0, dir.file("no-such-folder")), PackageResult::CannotWrite);
}

TEST(PackageRead, EntriesAreFoundByTheNamePartWithoutCaseAndTheFirstOfTwoWins) {
  CAlbumPackage package;
  // The folders in these paths are dropped when the package is laid out, so entries 0 and 1 differ
  // in case alone and a search for either spelling matches both.
  ASSERT_EQ(openBytes(package, packageOf({{"a/Beach.JPG", "1", 0}, {"b/beach.jpg", "2", 0}, {"c.wav", "3", 0}})),
            PackageResult::Success);
  EXPECT_EQ(package.FindEntry(QStringLiteral("/home/someone/else/BEACH.jpg")), 0);
  EXPECT_EQ(package.FindEntry(QStringLiteral("C:\\Music\\c.WAV")), 2);
  // Nothing follows the last separator, so the name part is empty and must not match c.wav.
  EXPECT_EQ(package.FindEntry(QStringLiteral("c.wav/")), -1);
  EXPECT_EQ(package.FindEntry(QStringLiteral("d.wav")), -1);
}

TEST(PackageRead, TheMarkersAreFoundUnder6368BytesAppendedAfterTheTrailer) {
  const QByteArray package = packageOf({{"a.alb", "album", 0}});
  struct Case {
    // The markers take 32 bytes, so with 6367 extra bytes they begin 6399 bytes before the end and
    // are found, and with 6368 they begin 6400 before it and are not. Extra lengths of 1 and 31
    // also show that the reader accepts a file whose length is no multiple of 32.
    int extra, expected;
  } cases[] = {{0, PackageResult::Success}, {1, PackageResult::Success}, {31, PackageResult::Success},
               {6367, PackageResult::Success}, {6368, PackageResult::NoTrailer}, {20000, PackageResult::NoTrailer}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.extra);
    CAlbumPackage read;
    EXPECT_EQ(openBytes(read, package + QByteArray(c.extra, 'z')), c.expected);
    EXPECT_EQ(read.Count(), c.expected == PackageResult::Success ? 1 : 0);
  }
}

// Older packages: the 28-byte trailer record at the very end, entries by the version.
QByteArray olderPackage(std::uint32_t version, const QByteArray &name, const QByteArray &data) {
  QByteArray out = randomBytes(50, 30);
  const std::uint32_t dataOffset = std::uint32_t(out.size());
  out += data;
  const std::uint32_t directoryOffset = std::uint32_t(out.size());
  out += le32(std::uint32_t(data.size())) + le32(0) + le32(dataOffset);
  // Version 256 has no flags field, so its fixed part is 16 bytes instead of 20; a reader that
  // expected the field would take the name length for the flags.
  if (version >= 257) out += le32(1);
  // The length counts characters, not bytes: "old.alb" is 7 in either form, although it fills 14
  // bytes from version 258 on.
  out += le32(std::uint32_t(version >= 258 ? name.size() / 2 : name.size())) + name;
  out += le32(1) + le32(0) + le32(0) + le32(directoryOffset) + le32(dataOffset) + le32(version) + QByteArray("QVKX");
  return out;
}

TEST(PackageRead, OlderFormsAreReadByTheirVersion) {
  struct Case {
    // The versions cover each change of the entry. 256 must report flags 0 and turn the byte E9
    // into U+00E9, so its names are not read as UTF-8; 257 adds the flags, 258 the UTF-16 name.
    // The unknown 9999 is read in the layout of 258, not refused.
    std::uint32_t version;
    QByteArray name;
    QString expectedName;
    std::uint32_t flags;
  } cases[] = {
      {256, "caf\xe9.jpg", QStringLiteral("caf\u00e9.jpg"), 0},
      {257, "old.alb", QStringLiteral("old.alb"), 1},
      {258, utf16le(QStringLiteral("\u00e9t\u00e9.png")), QStringLiteral("\u00e9t\u00e9.png"), 1},
      {9999, utf16le(QStringLiteral("future.alb")), QStringLiteral("future.alb"), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    CAlbumPackage package;
    ASSERT_EQ(openBytes(package, olderPackage(c.version, c.name, "DATA")), PackageResult::Success);
    ASSERT_EQ(package.Count(), 1);
    EXPECT_EQ(package.Entry(0).name, c.expectedName);
    EXPECT_EQ(package.Entry(0).flags, c.flags);
    // The 50 bytes in front of the data stand for the viewer; the four bytes of "DATA" follow, and
    // the directory begins at 54.
    EXPECT_EQ(package.Entry(0).dataOffset, 50u);
    EXPECT_EQ(package.Entry(0).size, 4u);
  }
}

// A package damaged in one place: the reader refuses it whole and is left empty.
TEST(PackageRead, DamagedAndHostilePackagesAreRefusedWithTheirCodes) {
  const QByteArray good = packageOf({{"a.alb", "album bytes", 0}, {"b.jpg", "jpeg bytes", 0}});
  // In this package the directory runs from 121 to 181 with two entries of 30 bytes, 11 zeros pad
  // it to 192, and the trailer ends at 256. A count of 3 fails because those 11 bytes cannot hold
  // a third entry.
  const int trailer = good.size() - 64;
  const int directory = 100 + 21;  // viewer + data
  // Replaces as many bytes as it inserts in a copy of good, so the other fields keep their
  // positions and the value patched is the sole damage.
  auto patched = [&](int at, const QByteArray &bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
  // The bad name sits in the second entry, behind a good one, so the count of 0 checked below also
  // shows that entries already read are dropped.
  auto withName = [&](const QString &name) { return packageOf({{"a.alb", "album bytes", 0}, {"x", "x", 0, name}}); };
  struct Case {
    const char *what;
    // The patched numbers point out of their area: a size of 1000 from offset 100 ends far behind
    // the directory's start at 121, an offset of 20 lies in the viewer, and a name of 40 units
    // needs 80 bytes from 141, past the trailer's start at 192. The length 0xFFFFFFFF doubled no
    // longer fits 32 bits, so the check must not wrap.
    QByteArray bytes;
    int expected;
  } cases[] = {
      {"empty", QByteArray(), PackageResult::NoTrailer},
      {"shorter than 32 bytes", QByteArray(31, 'x'), PackageResult::NoTrailer},
      {"not a package", randomBytes(5000, 40), PackageResult::NoTrailer},
      {"cut in the trailer", good.left(good.size() - 10), PackageResult::NoTrailer},
      {"cut in the directory", good.left(directory + 10), PackageResult::NoTrailer},
      {"cut in the data", good.left(110), PackageResult::NoTrailer},
      {"wrong magic", patched(trailer + 24, "QVKY"), PackageResult::NoTrailer},
      {"second marker wrong", patched(good.size() - 1, "\x98"), PackageResult::NoTrailer},
      {"no entries", patched(trailer, le32(0)), PackageResult::NoEntries},
      {"count past the directory", patched(trailer, le32(3)), PackageResult::NoTrailer},
      {"count of four billion", patched(trailer, le32(0xFFFFFFFFu)), PackageResult::NoTrailer},
      {"directory past the end", patched(trailer + 12, le32(0x7FFFFFFF)), PackageResult::NoTrailer},
      {"directory before the data", patched(trailer + 12, le32(10)), PackageResult::NoTrailer},
      {"size past the directory", patched(directory, le32(1000)), PackageResult::NoTrailer},
      {"offset past the end", patched(directory + 8, le32(0xFFFFFFF0u)), PackageResult::NoTrailer},
      {"offset before the data", patched(directory + 8, le32(20)), PackageResult::NoTrailer},
      {"name length past the directory", patched(directory + 16, le32(40)), PackageResult::NoTrailer},
      {"name length of four billion", patched(directory + 16, le32(0xFFFFFFFFu)), PackageResult::NoTrailer},
      {"name with a slash", withName(QStringLiteral("../evil.so")), PackageResult::NoTrailer},
      {"name with a backslash", withName(QStringLiteral("..\\evil.so")), PackageResult::NoTrailer},
      {"name ..", withName(QStringLiteral("..")), PackageResult::NoTrailer},
      {"empty name", withName(QStringLiteral("")), PackageResult::NoTrailer},
      {"name with a NUL", withName(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")), PackageResult::NoTrailer},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CAlbumPackage package;
    EXPECT_EQ(openBytes(package, c.bytes), c.expected);
    EXPECT_EQ(package.Count(), 0);
  }
  // The same refusals from a file, and a file that cannot be opened.
  TempDir dir;
  dir.write(QStringLiteral("cut.exe"), good.left(good.size() - 1));
  CAlbumPackage package;
  EXPECT_EQ(package.Open(dir.file(QStringLiteral("cut.exe"))), PackageResult::NoTrailer);
  EXPECT_EQ(package.Open(dir.file(QStringLiteral("missing.exe"))), PackageResult::CannotOpen);
  EXPECT_EQ(package.Open(dir.path()), PackageResult::CannotOpen);
  // Like AddFile, Open has to turn a pipe away without waiting for a writer.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.exe")).constData(), 0600), 0);
  EXPECT_EQ(package.Open(dir.file(QStringLiteral("pipe.exe"))), PackageResult::CannotOpen);
}

TEST(PackageRead, TheNameCheckTakesBareNamesOnly) {
  // Dots are refused only when they are the whole name, as "." or "..", so names that merely begin
  // with or contain two dots pass.
  for (const char *name : {"a.jpg", "..a", "a..b.jpg", ". x", "\xc3\xa9t\xc3\xa9"}) EXPECT_TRUE(IsBarePackageName(QString::fromUtf8(name))) << name;
  for (const char *name : {"", ".", "..", "a/b", "a\\b", "/abs", "../x"}) EXPECT_FALSE(IsBarePackageName(QString::fromUtf8(name))) << name;
}

TEST(PackageRead, ExtractionGoesToAPrivateFolderThatLeavesWithThePackage) {
  TempDir dir;
  // 300001 is odd, so a copy in blocks of any even size ends with a partly filled one.
  const QByteArray one = randomBytes(300001, 50), two = randomBytes(9, 51);
  ASSERT_EQ(build(dir, randomBytes(64, 52), {{"a/song.wav", one, 1}, {"b/song.wav", two, 0}, {"c/page.html", "<p>", 0}}),
            PackageResult::Success);
  // Declared outside the block so that the paths outlive the package and can be checked once its
  // destructor has run.
  QString folder, first, second;
  {
    CAlbumPackage package;
    ASSERT_EQ(package.Open(dir.file("out.pkg")), PackageResult::Success);
    EXPECT_TRUE(package.TemporaryFolder().isEmpty()) << "nothing is made before it is needed";
    ASSERT_EQ(package.ExtractToTemp(0), PackageResult::Success);
    ASSERT_EQ(package.ExtractToTemp(1), PackageResult::Success);
    folder = package.TemporaryFolder();
    first = package.Entry(0).extractedPath;
    second = package.Entry(1).extractedPath;
    EXPECT_TRUE(first.startsWith(folder + QLatin1Char('/')));
    EXPECT_TRUE(second.startsWith(folder + QLatin1Char('/')));
    EXPECT_NE(first, second) << "two entries of one name keep their own bytes";
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), one);
    EXPECT_EQ(b.readAll(), two);
    EXPECT_TRUE(package.Entry(2).extractedPath.isEmpty());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther),
              QFile::Permissions()) << "the folder is the user's alone";
    // The package file cut since it was opened: the entry ends short and nothing is left of it.
    dir.write(QStringLiteral("out.pkg"), dir.read(QStringLiteral("out.pkg")).left(100));
    EXPECT_EQ(package.ExtractToTemp(2), PackageResult::CannotRead);
    EXPECT_TRUE(package.Entry(2).extractedPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/page.html")));
  }
  EXPECT_FALSE(QFileInfo::exists(first));
  EXPECT_FALSE(QFileInfo::exists(second));
  EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
