// The archive's text forms and bounds: every length form written and read back, narrow texts
// widened, and reads that would pass the end refused with a kind.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <cstring>
#include <unistd.h>

#include "core/archive.h"
#include "tests/core/albumfixtures.h"
#include "tests/core/albumwriter_old.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

// Drives ArchiveWriter and ArchiveReader against each other and against bytes made by hand. The
// small tests work in memory: written turns a text into bytes, and readBack turns bytes into a
// text and an error. The large ones put a file on disk, so that reading ahead, skipping and
// seeking meet real block borders, and one cuts the file during the reading. Throughout, a
// reader's first failure stays with it, so checks that should succeed come before the one that
// fails.
QByteArray written(const QString &text) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  ArchiveWriter ar(buffer);
  ar.writeString(text);
  EXPECT_TRUE(ar.flush());
  return out;
}

// Takes the bytes by value because QBuffer wants a array it may change. Bytes left over are
// accepted only after a failure; a text read well must use up its input exactly.
QString readBack(QByteArray bytes, ArchiveError *error = nullptr) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  ArchiveReader ar(buffer, buffer.size());
  const QString s = ar.readString();
  if (error) *error = ar.error();
  EXPECT_TRUE(!ar.ok() || ar.remaining() == 0) << "a text stops at its own end";
  return s;
}

}  // namespace

TEST(Archive, EveryLengthFormOfWideTexts) {
  struct Case {
    int length;
    const char *prefix;  // the bytes before the characters
  };
  // The lengths lie on both sides of each change of form. 254 is the last to fit one byte, 0xFFFD
  // the last to fit the 16-bit word, and 70000 is 0x11170, hence 70 11 01 00.
  const Case cases[] = {
      {0, "fffeff00"},        {1, "fffeff01"},           {254, "fffefffe"},
      {255, "fffeffffff00"},  {0xFFFD, "fffefffffdff"},  {0xFFFE, "fffefffffffffeff0000"},
      {70000, "fffeffffffff70110100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    QString text(c.length, QChar(u'é'));
    const QByteArray bytes = written(text);
    const QByteArray prefix = QByteArray::fromHex(c.prefix);
    EXPECT_EQ(bytes.left(prefix.size()).toHex(), prefix.toHex());
    // Each character takes two bytes after the prefix, so the text of 254 makes 4 + 508 = 512
    // bytes.
    EXPECT_EQ(bytes.size(), prefix.size() + 2 * c.length);
    EXPECT_EQ(readBack(bytes), text);
  }
}

TEST(Archive, NarrowTextsAreWidenedByteByByte) {
  // 254 is the last length in one byte, 255 and 300 use the 16-bit word, and 0xFFFF the 32-bit
  // form. Each byte E9 must come back as the one character U+00E9.
  for (int length : {0, 5, 254, 255, 300, 0xFFFF}) {
    QByteArray text(length, '\xE9');
    QByteArray bytes;
    PutNarrow(bytes, text);
    EXPECT_EQ(readBack(bytes), QString(length, QChar(0xE9))) << length;
  }
}

TEST(Archive, ReadsPastTheEndFailWithAKindAndStick) {
  struct Case {
    const char *name;
    QByteArray bytes;
    ArchiveError::Kind kind;
  };
  // The first row promises 5 characters, 10 bytes, and has 4 bytes. The second has one byte where
  // the length word needs two. The third asks for 0x02000000 characters with none behind it, yet
  // must give TooLarge, so the limit on length counts before the bytes left.
  const QList<Case> cases = {
      {"length past the end", QByteArray::fromHex("fffeff0541004200"), ArchiveError::Corrupt},
      {"length word cut", QByteArray::fromHex("ffff"), ArchiveError::Corrupt},
      {"length beyond any text", QByteArray::fromHex("fffeffffffff00000002"), ArchiveError::TooLarge},
      {"length of the 64-bit form", QByteArray::fromHex("fffeffffffffffffffff"), ArchiveError::TooLarge},
  };
  for (const Case &c : cases) {
    ArchiveError error;
    EXPECT_EQ(readBack(c.bytes, &error), QString()) << c.name;
    EXPECT_EQ(error.kind, c.kind) << c.name;
    EXPECT_FALSE(error.text.isEmpty());
  }
  QByteArray three = QByteArray::fromHex("010203");
  QBuffer buffer(&three);
  buffer.open(QIODevice::ReadOnly);
  ArchiveReader ar(buffer, buffer.size());
  EXPECT_EQ(ar.readU16(), 0x0201);
  // One byte is left of the three, so four can't be had, and the result is zero rather than a part
  // of the number.
  EXPECT_EQ(ar.readU32(), 0u);
  EXPECT_FALSE(ar.ok());
  EXPECT_EQ(ar.readU8(), 0) << "after a failure every read gives zero";
  // One thing of one byte would pass this check on a fresh reader with a byte left; here the
  // earlier failure alone makes it false.
  EXPECT_FALSE(ar.checkCount(1, 1, "things"));
}

TEST(Archive, CountsAreCheckedAgainstTheBytesLeft) {
  QByteArray bytes(100, '\0');
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  ArchiveReader ar(buffer, buffer.size());
  // 25 words of 4 bytes fill the 100 bytes exactly, and one more would need 104. The good count
  // goes first because the bad one leaves the reader failed.
  EXPECT_TRUE(ar.checkCount(25, 4, "words"));
  EXPECT_FALSE(ar.checkCount(26, 4, "words"));
  EXPECT_EQ(ar.error().kind, ArchiveError::Corrupt);
  EXPECT_TRUE(ar.error().text.contains(QStringLiteral("words")));
}

TEST(Archive, WriterRefusesATextTheReaderWouldRefuse) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  ArchiveWriter ar(buffer);
  // One character over the limit is enough. The error shows at once, and flush must report it too,
  // so a caller that checks only flush still learns of it.
  ar.writeString(QString(int(kMaxArchiveStringChars) + 1, QLatin1Char('x')));
  EXPECT_EQ(ar.error().kind, ArchiveError::TooLarge);
  EXPECT_FALSE(ar.flush());
}

namespace {

// A file large enough to be read ahead: records of numbers and texts (some longer than the
// reader's buffer) between gaps the reader passes over, a few of them longer than the blocks on
// their way, and a block read whole.
struct LargeArchive {
  struct Record {
    std::uint32_t number;
    QString narrow, wide;
    std::int64_t gap;
  };
  std::vector<Record> records;
  QByteArray block;
  QByteArray bytes;

  LargeArchive() {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ArchiveWriter ar(buffer);
    for (std::uint32_t i = 0; i < 2500; ++i) {
      Record r{i * 7919u, QString(int(i % 97), QLatin1Char('a' + char(i % 26))), QString(int(i % 13), QChar(0x4E00 + int(i))), 0};
      // Replaces the short text in five records: 250, 750, 1250, 1750 and 2250.
      if (i % 500 == 250) r.narrow = QString(70000, QLatin1Char('n'));  // longer than the buffer
      // Records 399, 799 and so on up to 2399 get 9 MiB, six gaps and 54 MiB in all. The others
      // get from 0 to 8999 bytes.
      r.gap = i % 400 == 399 ? 9 << 20 : std::int64_t(i * 37 % 9000);
      records.push_back(r);
      ar.writeU32(r.number);
      // Narrow as the old files have them.
      QByteArray narrow;
      // writeString would produce the wide form, so the narrow text is built apart and added as
      // raw bytes.
      PutNarrow(narrow, r.narrow.toLatin1());
      ar.writeBytes(narrow.constData(), narrow.size());
      ar.writeString(r.wide);
      ar.writeBytes(QByteArray(qsizetype(r.gap), char(i)).constData(), r.gap);
    }
    for (int i = 0; i < 300000; ++i) block.append(char(i * 31));
    ar.writeBytes(block.constData(), block.size());
    ar.writeU32(0xC0FFEEu);
    // A fatal ASSERT can't be used in a constructor, so a failure here is recorded and the test
    // goes on.
    EXPECT_TRUE(ar.flush());
  }
};

}  // namespace

TEST(Archive, ALargeFileReadAheadReadsBackAsWritten) {
  const LargeArchive archive;
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("large.bin"));
  ASSERT_TRUE(dir.write(QStringLiteral("large.bin"), archive.bytes));
  // Guards the fixture itself: were the gaps made smaller, the test could pass without reading far
  // enough ahead.
  ASSERT_GT(archive.bytes.size(), 32 << 20);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ArchiveReader ar(file, file.size());
  for (const LargeArchive::Record &r : archive.records) {
    // Fatal checks, since one wrong length would shift all the records after it and bury the first
    // fault under thousands more.
    ASSERT_EQ(ar.readU32(), r.number);
    ASSERT_EQ(ar.readString(), r.narrow) << r.number;
    ASSERT_EQ(ar.readString(), r.wide) << r.number;
    const std::int64_t before = ar.position();
    ASSERT_TRUE(ar.skip(r.gap));
    ASSERT_EQ(ar.position(), before + r.gap);
  }
  QByteArray block(archive.block.size(), '\0');
  ASSERT_TRUE(ar.readBytes(block.data(), block.size()));
  EXPECT_EQ(block, archive.block);
  EXPECT_EQ(ar.readU32(), 0xC0FFEEu);
  EXPECT_TRUE(ar.ok());
  EXPECT_EQ(ar.remaining(), 0);
  // Reading beyond the known end counts as Corrupt, unlike the IO error of a file that ends before
  // its stated size.
  EXPECT_EQ(ar.readU8(), 0);
  EXPECT_EQ(ar.error().kind, ArchiveError::Corrupt);

  // Back to the start, as the reader of files without a header does.
  ArchiveReader again(file, file.size());
  // Both readers share one open file, so this one must begin at byte 0 wherever the first left
  // off.
  ASSERT_EQ(again.readU32(), archive.records[0].number);
  ASSERT_TRUE(again.skip(20 << 20));
  // By now the reader is 20 MiB on. Going back must not serve bytes held from there, which the
  // number and text below would show.
  ASSERT_TRUE(again.seek(0));
  EXPECT_EQ(again.readU32(), archive.records[0].number);
  EXPECT_EQ(again.readString(), archive.records[0].narrow);
}

TEST(Archive, AFileCutWhileItIsReadAheadFailsAsUnreadable) {
  const LargeArchive archive;
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("cut.bin"));
  ASSERT_TRUE(dir.write(QStringLiteral("cut.bin"), archive.bytes));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ArchiveReader ar(file, file.size());
  ASSERT_EQ(ar.readU32(), archive.records[0].number);
  // Another program cuts the file to a third.
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), archive.bytes.size() / 3), 0);
  // The results are ignored, as the loop only carries the reader past the cut. The first number is
  // already read, so each round starts with the texts and ends with the number of the next record.
  for (const LargeArchive::Record &r : archive.records) {
    ar.readString();
    ar.readString();
    ar.skip(r.gap);
    ar.readU32();
  }
  EXPECT_FALSE(ar.ok());
  // The reader was given the full size before the cut, so its bounds still allow these reads and
  // the failure comes from the file.
  EXPECT_EQ(ar.error().kind, ArchiveError::IO);
  EXPECT_FALSE(ar.error().text.isEmpty());
}

TEST(Archive, ARecordStraddlingTwoBlocksReadAheadAfterALeapIsReadWhole) {
  // The reader leaps over a thumbnail of more than a block and lands a few bytes before the end of
  // the block it lands in: the record there reaches into the next block. Rows: the bytes left in
  // the block where it lands, and a record of 4 bytes or of a buffer's worth.
  constexpr std::int64_t kBlock = 1 << 20;
  struct Case {
    std::int64_t leftInBlock;
    std::int64_t record;
  } cases[] = {{1, 4}, {3, 4}, {4, 4}, {100, 64 * 1024}, {64 * 1024 - 1, 64 * 1024}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.leftInBlock << " bytes left of the block, a record of " << c.record);
    QByteArray bytes(qsizetype(12 * kBlock), '\0');
    // The pattern repeats every 251 bytes, which doesn't divide the block size, so data taken from
    // the wrong block at the same offset won't match.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 % 251);
    testing_support::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("leap.bin"), bytes));
    QFile file(dir.file(QStringLiteral("leap.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ArchiveReader ar(file, file.size());
    std::uint32_t first = 0;
    std::memcpy(&first, bytes.constData(), 4);
    ASSERT_EQ(ar.readU32(), first);
    const std::int64_t landing = 3 * kBlock - c.leftInBlock;
    // Four bytes are already read, so the skip is that much shorter. For the first row the landing
    // is 3145728 - 1 = 3145727.
    ASSERT_TRUE(ar.skip(landing - 4));
    QByteArray record(qsizetype(c.record), '\0');
    ASSERT_TRUE(ar.readBytes(record.data(), c.record)) << ar.error().text.toStdString();
    EXPECT_EQ(record, bytes.mid(qsizetype(landing), qsizetype(c.record)));
    // The byte behind the record shows that the reader also stands in the right place afterwards.
    EXPECT_EQ(ar.readU8(), std::uint8_t(bytes[qsizetype(landing + c.record)]));
    EXPECT_TRUE(ar.ok());
  }
}
