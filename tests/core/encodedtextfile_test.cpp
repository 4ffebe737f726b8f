// The encoded text writer: the six encodings byte for byte, numbers and characters, long texts,
// and write errors that are reported rather than lost.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>

#include "core/encodedtextfile.h"
#include "tests/support/testsupport.h"

namespace {

// Runs the given writes against an in-memory buffer and returns the bytes that arrive, so the
// encoding tests can compare exact output. The encoding is set after attaching and before the
// first write, and Close must succeed before the buffer is read. The buffer is declared before the
// file, so it outlives the file that points to it. The last two tests work on real files and on a
// failing device instead.
QByteArray written(int encoding, const std::function<void(CEncodedTextFile &)> &write) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  CEncodedTextFile file;
  file.Attach(&buffer);
  file.SetEncoding(encoding);
  write(file);
  EXPECT_TRUE(file.Close());
  return buffer.data();
}

QByteArray text(int encoding, const QString &s) {
  return written(encoding, [&](CEncodedTextFile &f) { f.WriteText(s); });
}

TEST(EncodedTextFile, SixEncodingsByteForByte) {
  const QString sample = QString::fromUtf16(u"A;\u00e9\u20ac\U0001F600+~");
  // The sample is eight UTF-16 units, since U+1F600 takes the pair D83D DE00, hence 16 bytes in
  // the two-byte modes. Their expected arrays need an explicit length because the literals contain
  // zero bytes.
  struct Case { int mode; QByteArray bytes; } cases[] = {
      {CEncodedTextFile::Neutral, QByteArray("A\0;\0\xe9\0\xac\x20\x3d\xd8\x00\xde+\0~\0", 16)},
      {CEncodedTextFile::Ansi, QByteArray("A;\xe9???+~")},  // outside Latin-1: "?" per unit
      {CEncodedTextFile::Unicode, QByteArray("A\0;\0\xe9\0\xac\x20\x3d\xd8\x00\xde+\0~\0", 16)},
      {CEncodedTextFile::Utf8, QByteArray("A;\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80+~")},
      {CEncodedTextFile::Utf8Ascii, QByteArray("A;&#233;&#8364;&#128512;+~")},
      {CEncodedTextFile::Utf7, QByteArray("A+ADsA6SCs2D3eAA-+-+AH4-")},
  };
  for (const Case &c : cases) EXPECT_EQ(text(c.mode, sample), c.bytes) << "mode " << c.mode;
}

TEST(EncodedTextFile, Utf7FollowsTheRfc) {
  // A "+" opens a base64 run of UTF-16 units, high byte first. For "!", 0x0021 is split into
  // 000000 000010 0001, padded to 000100, which gives "ACE". A literal "+" becomes "+-".
  struct Case { const char16_t *in; const char *out; } cases[] = {
      {u"Hi Mom -\u263A-!", "Hi Mom -+Jjo--+ACE-"},  // RFC 2152's examples
      {u"\u65E5\u672C\u8A9E", "+ZeVnLIqe-"},
      {u"A\u2262\u0391.", "A+ImIDkQ."},                // no "-" before a character outside base64
      {u"1 + 1 = 2", "1 +- 1 +AD0 2"},
      {u"line\r\n\ttab", "line\r\n\ttab"},
      {u"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(CEncodedTextFile::EncodeUtf7(QString::fromUtf16(c.in)), QByteArray(c.out)) << c.out;
}

TEST(EncodedTextFile, NumbersCharactersAndEmptyTexts) {
  EXPECT_EQ(written(CEncodedTextFile::Utf8, [](CEncodedTextFile &f) { f.WriteInt(-5); }), QByteArray("-5"));
  EXPECT_EQ(written(CEncodedTextFile::Neutral, [](CEncodedTextFile &f) { f.WriteChar(QLatin1Char(';')); }),
            QByteArray("\x3b\x00", 2));
  EXPECT_EQ(written(CEncodedTextFile::Utf8Ascii, [](CEncodedTextFile &f) { f.WriteText(QString::fromUtf16(u"x\u20acy")); }),
            QByteArray("x&#8364;y"));
  // The writers return the file, so calls chain; the numbers are the lowest 16-bit and the highest
  // 32-bit value.
  EXPECT_EQ(written(CEncodedTextFile::Ansi,
                    [](CEncodedTextFile &f) { f.WriteShort(-32768).WriteChar(QLatin1Char(',')).WriteLong(2147483647); }),
            QByteArray("-32768,2147483647"));
  // An empty text gives no bytes in any of the six modes, so no byte order mark appears either.
  for (int mode = 0; mode <= 5; ++mode) EXPECT_EQ(text(mode, QString()), QByteArray()) << mode;
  EXPECT_EQ(text(6, QStringLiteral("lost")), QByteArray());  // an unknown mode writes nothing
  // A lone half of a surrogate pair is no character.
  EXPECT_EQ(text(CEncodedTextFile::Utf8Ascii, QString(QChar(0xD800))), QByteArray("&#65533;"));
}

TEST(EncodedTextFile, LongTextsAreWrittenWhole) {
  // Far beyond any fixed conversion buffer: every character arrives.
  QString longText;
  for (int i = 0; i < 40000; ++i) longText += QString::fromUtf16(u"\u00e9a\u4e2d");
  EXPECT_EQ(text(CEncodedTextFile::Utf8, longText), longText.toUtf8());
  const QByteArray refs = text(CEncodedTextFile::Utf8Ascii, longText);
  // Per repeat: "&#233;" is 6 bytes, "a" is 1 and "&#20013;" is 8, so 600000 in all.
  EXPECT_EQ(refs.size(), 40000 * (6 + 1 + 8));
  const QByteArray utf7 = text(CEncodedTextFile::Utf7, longText);
  EXPECT_GT(utf7.size(), 49152);
  // The text ends inside a base64 run, so the closing "-" shows that the end was reached.
  EXPECT_TRUE(utf7.endsWith('-'));
}

TEST(EncodedTextFile, FilesReplaceTheOldOneOnlyWhenComplete) {
  testing_support::TempDir dir;
  const QString path = dir.file("export.txt");
  ASSERT_TRUE(dir.write("export.txt", "old"));
  {
    CEncodedTextFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.m_bOpen, 1);
    file.SetEncoding(CEncodedTextFile::Utf8);
    file.WriteText(QStringLiteral("new"));
    EXPECT_EQ(dir.read("export.txt"), QByteArray("old"));  // not yet
  }  // closing at the end keeps what was written
  EXPECT_EQ(dir.read("export.txt"), QByteArray("new"));

  CEncodedTextFile aborted;
  ASSERT_TRUE(aborted.Open(path));
  aborted.WriteText(QStringLiteral("half"));
  // Abort drops the half-written text, so the file still holds the result of the earlier complete
  // write.
  aborted.Abort();
  EXPECT_EQ(dir.read("export.txt"), QByteArray("new"));

  CEncodedTextFile nowhere;
  QString error;
  EXPECT_FALSE(nowhere.Open(dir.file("no/such/folder/x.txt"), &error));
  EXPECT_EQ(nowhere.m_bOpen, 0);
  EXPECT_FALSE(error.isEmpty());
}

// A device that takes a few bytes and then fails, like a full disk.
class FailingDevice : public QIODevice {
 public:
  explicit FailingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *, qint64 len) override {
    // A write that does not fit is refused whole and leaves the room unchanged, so a shorter one
    // can still succeed afterwards.
    if (len > m_room) {
      setErrorString(QStringLiteral("No space left on device"));
      return -1;
    }
    m_room -= len;
    return len;
  }

 private:
  qint64 m_room;
};

TEST(EncodedTextFile, AWriteErrorIsReportedNotLost) {
  FailingDevice device(4);
  CEncodedTextFile file;
  file.Attach(&device);
  file.SetEncoding(CEncodedTextFile::Utf8);
  file.WriteText(QStringLiteral("abc"));
  EXPECT_FALSE(file.HasError());
  // "abc" left room for one byte, so "defgh" fails while "i" alone would fit. The error must
  // survive that later write.
  file.WriteText(QStringLiteral("defgh")).WriteText(QStringLiteral("i"));
  EXPECT_TRUE(file.HasError());
  EXPECT_TRUE(file.ErrorString().contains(QStringLiteral("No space left")));
  QString error;
  // Close reports the earlier failure too, so a caller that checks nothing but Close still learns
  // of it.
  EXPECT_FALSE(file.Close(&error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
