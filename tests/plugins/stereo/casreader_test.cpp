// The Cut-and-Send reader: messages byte for byte as the protocol has them, whatever the reads
// they arrive in; pictures decoded as they come; and what is not the protocol (binary bytes, a
// line or a picture that is too long, a hostile name) failing the connection.
#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>

#include "core/base64.h"
#include "plugins/stereo/casreader.h"
#include "tests/plugins/stereo/casreader_fuzz_driver.h"
#include "tests/plugins/stereo/stereotestkit.h"

namespace {

using duospec::CasMessage;
using duospec::CasReader;

// Each UTF-16 unit goes out as two bytes in the machine's own byte order, without the terminating
// zero, so "VER\r\n" becomes 10 bytes. The array copies the bytes, so a temporary string may be
// passed.
QByteArray wire(const QString &text) { return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2); }

// A packed bitmap's bytes, as the source sends the half it does not show.
QByteArray bitmapBytes(int width, int height) {
  HDIB dib = stereo_test::MakeFilled(width, height, 24, [](int x, int y) { return stereo_test::Rgb{x % 256, y % 256, 7}; });
  // GlobalSize can be trusted here only as the size of the whole block: header and padded rows are
  // copied together. The copy has to be made before the unlock and the free, since the pointer is
  // worth nothing after them.
  QByteArray bytes(static_cast<const char *>(GlobalLock(dib)), qsizetype(GlobalSize(dib)));
  GlobalUnlock(dib);
  GlobalFree(dib);
  return bytes;
}

// The Base64 text stands on a single line between the header line and a line holding only a dot,
// which ends the picture. The name is put in as given, so a test can pass blanks around it.
QString pictureMessage(const QString &name, const QByteArray &bytes) {
  QString body;
  CBase64Codec().EncodeByteArray(bytes, body);
  return QStringLiteral("IMG ") + name + QStringLiteral("\r\n") + body + QStringLiteral("\r\n.\r\n");
}

// Everything the reader makes of the stream fed in reads of `step` bytes.
std::vector<CasMessage> read(const QByteArray &stream, qsizetype step, QString *error = nullptr,
                             CasReader::Role role = CasReader::Role::kDisplay) {
  CasReader reader(role);
  std::vector<CasMessage> out;
  // The last read is cut to what is left: 10 bytes in steps of 7 arrive as 7 and 3. A step of 0
  // would never end the loop. The first read that is refused ends it, and the messages finished
  // before that stay in the result.
  for (qsizetype at = 0; at < stream.size(); at += step)
    if (!reader.feed(stream.constData() + at, std::min(step, stream.size() - at), out)) break;
  if (error) *error = reader.error();
  return out;
}

TEST(CasReader, MessagesArriveWholeWhateverTheReads) {
  const QByteArray picture = bitmapBytes(3, 2);  // 40 + 2 x 12 = 64 bytes
  QByteArray exact = bitmapBytes(4, 1);         // 40 + 12 = 52 bytes: one more makes 3 x n
  // Two zero bytes bring 52 to 54 = 3 x 18, a size for which Base64 needs no padding of its own.
  // The picture above has 64 = 3 x 21 + 1 bytes and does need it, so both endings are covered.
  exact.append('\0').append('\0');
  exact.resize(54);
  ASSERT_EQ(exact.size() % 3, 0);
  const QString stream = QStringLiteral("VER\r\n") + pictureMessage(QStringLiteral("left.jps"), picture) +
                         QStringLiteral("PIC left.jps|{00000000-0000-0000-0000-000000000001}|1500\r\n") +
                         QStringLiteral("hello\r\n") + pictureMessage(QStringLiteral(" exact.jps "), exact) +
                         QStringLiteral("+OK\r\n");
  const QByteArray bytes = wire(stream);
  // Steps of 1, 3 and 7 cut characters in the middle, because a character is two bytes; 2 and 64
  // cut between characters; the last step hands over the whole stream in one read.
  for (qsizetype step : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(64), bytes.size()}) {
    QString error;
    const std::vector<CasMessage> m = read(bytes, step, &error);
    ASSERT_TRUE(error.isEmpty()) << step << ": " << qPrintable(error);
    // An ASSERT, because the lines below index the vector and would read past its end if a message
    // were missing.
    ASSERT_EQ(m.size(), 6u) << step;
    EXPECT_EQ(m[0].kind, CasMessage::kGreeting);
    EXPECT_EQ(m[1].kind, CasMessage::kPicture);
    EXPECT_EQ(m[1].name, QStringLiteral("left.jps"));
    EXPECT_EQ(m[1].bytes, picture) << step;
    EXPECT_TRUE(m[1].complete);
    EXPECT_EQ(m[2].kind, CasMessage::kSelection);
    EXPECT_EQ(m[2].name, QStringLiteral("left.jps"));
    // A selection keeps its whole line, without the line end, next to the name taken out of it.
    EXPECT_EQ(m[2].line, QStringLiteral("PIC left.jps|{00000000-0000-0000-0000-000000000001}|1500"));
    EXPECT_EQ(m[3].kind, CasMessage::kOther);
    EXPECT_EQ(m[4].name, QStringLiteral("exact.jps")) << "blanks around the name go";
    EXPECT_EQ(m[4].bytes, exact) << "a single = ends a picture of 3 x n bytes";
    EXPECT_TRUE(m[4].complete);
    EXPECT_EQ(m[5].kind, CasMessage::kAcknowledgement);
  }
  // The source reads answers only.
  const std::vector<CasMessage> answers = read(wire(QStringLiteral("+OK\r\nVER\r\n")), 3, nullptr, CasReader::Role::kSource);
  // The greeting is still a message in this role and does not fail the stream; it just comes out
  // as kOther where a display would get kGreeting.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].kind, CasMessage::kAcknowledgement);
  EXPECT_EQ(answers[1].kind, CasMessage::kOther);
}

TEST(CasReader, APictureThatDoesNotEndWholeIsStillAMessage) {
  // Its Base64 has no closing "=": handled (and answered) as a picture that cannot be used.
  QString body;
  // Dropping the last of 64 bytes leaves 63 = 3 x 21, so the text ends in exactly one "=", the
  // closing mark. The check below makes sure of that before the mark is chopped off.
  CBase64Codec().EncodeByteArray(bitmapBytes(3, 2).left(63), body);
  ASSERT_TRUE(body.endsWith(QLatin1Char('=')) && !body.endsWith(QStringLiteral("==")));
  body.chop(1);
  const std::vector<CasMessage> m = read(wire(QStringLiteral("IMG a\r\n") + body + QStringLiteral("\r\n.\r\nVER\r\n")), 5);
  // The greeting after the broken picture is the second message, which shows that the reader found
  // the end of the picture and carried on with the next line.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_FALSE(m[0].complete);
  const std::vector<CasMessage> empty = read(wire(QStringLiteral("IMG a\r\n.\r\n")), 1);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_FALSE(empty[0].complete) << "a picture message without a picture";
}

TEST(CasReader, WhatIsNotTheProtocolFailsTheConnection) {
  QByteArray binary(4096, Qt::Uninitialized);
  // A fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
  QRandomGenerator rng(5);
  for (char &c : binary) c = char(rng.bounded(256));
  QByteArray header = bitmapBytes(2, 2).left(40);
  QByteArray huge = header;
  // Only the width is changed and only these 40 bytes are sent, with no dot line after them. The
  // refusal therefore has to come from the decoded header and cannot wait for the end of the
  // picture.
  reinterpret_cast<BITMAPINFOHEADER *>(huge.data())->biWidth = 70000;
  QString hugeBody;
  CBase64Codec().EncodeByteArray(huge, hugeBody);
  QString longBody;
  // The header describes 2 x 2 pixels, 40 + 2 x 8 = 56 bytes in all, and 8192 bytes more follow
  // it.
  CBase64Codec().EncodeByteArray(bitmapBytes(2, 2) + QByteArray(8192, 'x'), longBody);
  // Several of these streams stop before their line or picture is finished, so the reader has to
  // refuse them while data is still coming in.
  struct Case {
    const char *name;
    QByteArray stream;
    const char *error;  // part of the reason
  } cases[] = {
      {"binary bytes", binary, "no text"},
      {"a NUL character", wire(QStringLiteral("VER")) + QByteArray(2, '\0'), "no text"},
      {"half a surrogate pair", wire(QString(QChar(0xDC00)) + QStringLiteral("x\r\n")), "no text"},
      {"a line without end", wire(QString(CasReader::kMaxLine + 1, u'a')), "longer than"},
      {"a name that climbs", wire(QStringLiteral("IMG ../../.bashrc\r\n")), "bare file name"},
      {"a name from the root", wire(QStringLiteral("IMG /etc/passwd\r\n")), "bare file name"},
      {"a selection naming a folder", wire(QStringLiteral("PIC ..\\|-|0\r\n")), "bare file name"},
      {"a header no picture has", wire(QStringLiteral("IMG a\r\n") + hugeBody), "cannot hold"},
      {"more than the header says", wire(QStringLiteral("IMG a\r\n") + longBody), "larger than"},
      {"a dot inside the picture", wire(QStringLiteral("IMG a\r\nYWJj.YWJj")), "no Base64"},
      {"a bad end", wire(QStringLiteral("IMG a\r\nYWJj=\r\n.x\r\n")), "no Base64"},
  };
  for (const Case &c : cases) {
    QString error;
    // The messages are ignored and only the reason counts. Reads of 7 bytes put cuts inside
    // characters here too.
    read(c.stream, 7, &error);
    EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << qPrintable(error);
  }
}

TEST(CasReader, NamesAreReducedToBareNames) {
  // Both kinds of slash separate folders, and the last part is kept. A ".." anywhere, a leading
  // slash, a drive letter, a trailing slash or a line feed refuses the whole name instead of being
  // stripped, while a tab passes.
  struct Case {
    const char *name;
    const char *bare;  // empty: hostile
  } cases[] = {
      {"pair.jps", "pair.jps"},       {"pictures\\pair.jps", "pair.jps"}, {"a/b/pair.jps", "pair.jps"},
      {"..", ""},                     {"a/../b.jps", ""},                 {"/abs.jps", ""},
      {"\\\\server\\x.jps", ""},      {"C:\\x.jps", ""},                  {"dir/", ""},
      {"bad\tname", "bad\tname"},      {"bad\nname", ""},                  {"", ""},
  };
  // Refusal is reported as an empty name, so a caller has to test for that before using the
  // result. Qt compares a null and an empty string as equal, so either would pass here.
  for (const Case &c : cases) EXPECT_EQ(CasReader::BareName(QString::fromLatin1(c.name)), QString::fromLatin1(c.bare)) << c.name;
  EXPECT_TRUE(CasReader::BareName(QString(300, u'a')).isEmpty()) << "longer than a file name can be";
}

// The fuzz target's checks on a few inputs of each kind, so that they hold in the ordinary run
// too; inputs the fuzz target fails on are added here, bytes inline.
TEST(CasReader, FuzzChecksHold) {
  // Each input has one byte in front of the stream. The zero byte needs its length given, since
  // the constructor would otherwise stop at it and leave the array empty. The last input ends in
  // the middle of a line.
  const QByteArray inputs[] = {
      QByteArray("\x03") + wire(QStringLiteral("VER\r\nIMG x\r\nYWJj=\r\n.\r\nPIC x|-|0\r\n")),
      QByteArray("\x00", 1) + wire(QStringLiteral("IMG ../x\r\n")),
      QByteArray("\x10") + QByteArray(300, '\xff'),
      QByteArray("\x01") + wire(QStringLiteral("+OK\r\n+OK")),
  };
  for (const QByteArray &in : inputs) {
    // An empty text means that the checks held. On failure the input is printed in hex, ready to
    // be written into the table above.
    const QString failure = casreader_fuzz::run(reinterpret_cast<const std::uint8_t *>(in.constData()), std::size_t(in.size()));
    EXPECT_TRUE(failure.isEmpty()) << in.toHex().constData() << ": " << qPrintable(failure);
  }
}

}  // namespace
