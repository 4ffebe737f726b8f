// The archive's text forms and bounds: every length form written and read back, narrow texts
// widened, and reads that would pass the end refused with a kind.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>

#include "core/archive.h"
#include "tests/core/albumfixtures.h"
#include "tests/core/albumwriter_old.h"

using namespace album_fixtures;

namespace {

QByteArray written(const QString &text) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  ArchiveWriter ar(buffer);
  ar.writeString(text);
  EXPECT_TRUE(ar.flush());
  return out;
}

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
    EXPECT_EQ(bytes.size(), prefix.size() + 2 * c.length);
    EXPECT_EQ(readBack(bytes), text);
  }
}

TEST(Archive, NarrowTextsAreWidenedByteByByte) {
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
  EXPECT_EQ(ar.readU32(), 0u);
  EXPECT_FALSE(ar.ok());
  EXPECT_EQ(ar.readU8(), 0) << "after a failure every read gives zero";
  EXPECT_FALSE(ar.checkCount(1, 1, "things"));
}

TEST(Archive, CountsAreCheckedAgainstTheBytesLeft) {
  QByteArray bytes(100, '\0');
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  ArchiveReader ar(buffer, buffer.size());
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
  ar.writeString(QString(int(kMaxArchiveStringChars) + 1, QLatin1Char('x')));
  EXPECT_EQ(ar.error().kind, ArchiveError::TooLarge);
  EXPECT_FALSE(ar.flush());
}
