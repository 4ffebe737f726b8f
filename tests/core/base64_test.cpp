// The Base64 codec: byte-exact encodings with the closing "=" and line breaks, decoding results
// (success only on "="), damaged texts, round trips and decoding into a file.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

#include "core/app.h"
#include "core/base64.h"
#include "tests/fuzz/base64_fuzz_driver.h"
#include "tests/support/testsupport.h"

namespace {

// The tests pin CBase64Codec from both sides: tables give exact texts and results, while buffers
// from bytesOf, the same on every run because the seed fixes the generator, go through round
// trips. Decoding in parts shares one Base64DecodeState between DecodePart calls, and its outcome
// is held against DecodeText on the whole text. Long runs are then damaged or changed one
// character at a time. The Base64File fixture adds the file side, where DecodeToFile must leave
// the target alone unless the text decodes with result 1.
QByteArray bytesOf(int n, int seed) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator rng(seed);
  for (int i = 0; i < n; ++i) b[i] = char(rng.bounded(256));
  return b;
}

TEST(Base64Codec, EncodesByteExact) {
  // 54 bytes are 18 groups of three and so 72 characters, exactly one full line; the sizes around
  // it in the table show where a break appears.
  const QByteArray a54(54, 'a');
  // Lines of "YWFh" (aaa) make the line breaks easy to see.
  const QString full = QString(QStringLiteral("YWFh")).repeated(18);
  // A break is due only when something follows a line filled by whole groups. 52 bytes make 17
  // groups (68 characters) and a padded tail of 4, which ends at 72 with no break; 55 bytes fill
  // 72 first, so CR LF comes before "YQ==".
  struct Case { const char *name; QByteArray in; QString text; } cases[] = {
      {"no bytes", "", QStringLiteral("=")},
      {"one byte", "a", QStringLiteral("YQ==")},
      {"two bytes", "ab", QStringLiteral("YWI=")},
      {"three bytes get an extra =", "abc", QStringLiteral("YWJj=")},
      {"the whole alphabet's top end", QByteArray("\xfb\xef\xbe\xff", 4), QStringLiteral("++++/w==")},
      {"zero bytes", QByteArray(3, '\0'), QStringLiteral("AAAA=")},
      {"51 bytes: 68 characters, no break", QByteArray(51, 'a'), QString(full).left(68) + u'='},
      {"52 bytes: the tail reaches 72, no break after it", QByteArray(52, 'a'), full.left(68) + QStringLiteral("YQ==")},
      {"54 bytes: a full line, CR LF and =", a54, full + QStringLiteral("\r\n=")},
      {"55 bytes: break before the tail", QByteArray(55, 'a'), full + QStringLiteral("\r\nYQ==")},
      {"108 bytes: two lines", QByteArray(108, 'a'), full + QStringLiteral("\r\n") + full + QStringLiteral("\r\n=")},
      {"110 bytes", QByteArray(110, 'a'), full + QStringLiteral("\r\n") + full + QStringLiteral("\r\nYWE=")},
  };
  CBase64Codec codec;
  for (const Case &c : cases) {
    QString text;
    EXPECT_EQ(codec.EncodeByteArray(c.in, text), 1) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    QString viaPointer;
    codec.Encode(c.in.constData(), c.in.size(), viaPointer);
    EXPECT_EQ(viaPointer, c.text) << c.name;
    QByteArray bytes;
    EXPECT_EQ(codec.EncodeToBytes(c.in, bytes), 1) << c.name;
    // The expected text is reused by dropping its breaks: for 54 bytes, 72 characters, CR LF and
    // "=" become 73 characters in one piece.
    EXPECT_EQ(bytes, c.text.toLatin1().replace("\r\n", "")) << c.name << ": 8-bit form has no line breaks";
  }
}

TEST(Base64Codec, DecodesWithResultOnlyAtEquals) {
  // Result 1 needs a "=", but bytes can come back without it: "YWJj" stops on a group boundary and
  // keeps "abc" with result 0, while a group cut short empties the output. In "YWJjY=" the lone
  // symbol carries only 6 bits, less than a byte, so it is dropped and the text still succeeds.
  struct Case { const char *name; QString text; QByteArray bytes; int result; } cases[] = {
      {"own text", QStringLiteral("YWJj="), "abc", 1},
      {"no closing =", QStringLiteral("YWJj"), "abc", 0},
      {"line break after the last group", QStringLiteral("YWJj\r\n"), "", 0},
      {"one byte padded", QStringLiteral("YQ=="), "a", 1},
      {"one byte, single =", QStringLiteral("YQ="), "a", 1},
      {"one byte unpadded", QStringLiteral("YQ"), "", 0},
      {"two bytes", QStringLiteral("YWI="), "ab", 1},
      {"two bytes unpadded", QStringLiteral("YWI"), "", 0},
      {"empty text", QString(), "", 0},
      {"only =", QStringLiteral("="), "", 1},
      {"= after one symbol", QStringLiteral("YWJjY="), "abc", 1},
      {"four groups", QStringLiteral("YWJjYWJjYQ=="), "abcabca", 1},
      {"group cut short", QStringLiteral("YWJjYWJ"), "", 0},
      {"blanks and breaks skipped", QStringLiteral(" Y\tW J\r\nj\n="), "abc", 1},
      {"blanks only", QStringLiteral(" \r\n\t"), "", 0},
      {"bad character empties", QStringLiteral("YWJjYW*j="), "", 0},
      {"bad character in the first group", QStringLiteral("Y-Jj="), "", 0},
      {"NUL character", QString::fromUtf16(u"YW\0j=", 5), "", 0},
      {"Latin-1 letter", QString::fromUtf16(u"YW\u00e9j="), "", 0},
      // Low byte 0x4A is "J": a wide character must not pass for the symbol its low byte names.
      {"wide character", QString::fromUtf16(u"YW\u014aj="), "", 0},
      {"wide character with the low byte of =", QString::fromUtf16(u"YWJj\u013d"), "", 0},
      {"text after = ignored", QStringLiteral("YWJj=*!garbage"), "abc", 1},
      {"extra = signs", QStringLiteral("YQ====="), "a", 1},
      {"binary", QStringLiteral("++++/w=="), QByteArray("\xfb\xef\xbe\xff", 4), 1},
  };
  CBase64Codec codec;
  for (const Case &c : cases) {
    // Starting with old content shows that a failed decode clears the output and a successful one
    // replaces it instead of appending.
    QByteArray out("stale");
    EXPECT_EQ(codec.DecodeText(c.text, out), c.result) << c.name;
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

TEST(Base64Codec, DecodeBufferStopsAtItsLength) {
  // Two complete texts stand back to back, so a decoder reading past the given length would meet a
  // "=" and report success where 0 is due.
  const char16_t buffer[] = u"YWJj=YWJj=";
  CBase64Codec codec;
  QByteArray out;
  EXPECT_EQ(codec.DecodeBuffer(buffer, 4, out), 0);
  EXPECT_EQ(out, QByteArray("abc"));
  EXPECT_EQ(codec.DecodeBuffer(buffer, 5, out), 1);
  EXPECT_EQ(out, QByteArray("abc"));
  // Three symbols are an incomplete group without "=", so the "abc" of the call before has to go.
  EXPECT_EQ(codec.DecodeBuffer(buffer, 3, out), 0);
  EXPECT_EQ(out, QByteArray());
  EXPECT_EQ(codec.DecodeBuffer(nullptr, 10, out), 0);
  EXPECT_EQ(codec.DecodeBuffer(buffer, -1, out), 0);
  EXPECT_EQ(out, QByteArray());
}

TEST(Base64Codec, RoundTripsAndAgreesWithQt) {
  CBase64Codec codec;
  // The sizes cover each remainder of division by three and reach past four full lines, since 4 *
  // 54 = 216 bytes.
  for (int n = 0; n <= 260; ++n) {
    const QByteArray in = bytesOf(n, n);
    QString text;
    codec.EncodeByteArray(in, text);
    QByteArray back;
    ASSERT_EQ(codec.DecodeText(text, back), 1) << n;
    ASSERT_EQ(back, in) << n;
    // Lines are 72 characters, each ended by CR LF, except the last.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (int i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 72) << n;
    ASSERT_LE(lines.last().size(), 72) << n;
    // A break is never the end of the text: 54 bytes split into a 72-character line and "=", and
    // 53 bytes fill 72 characters with no break at all.
    ASSERT_FALSE(lines.last().isEmpty()) << n;
    // The 8-bit form is standard Base64 plus the closing "=" when no padding was due.
    QByteArray bytes;
    codec.EncodeToBytes(in, bytes);
    // Qt pads only incomplete groups, so three bytes give "YWJj" there and "YWJj=" here; with n %
    // 3 of 1 or 2 the padding already closes the text.
    ASSERT_EQ(bytes, in.toBase64() + (n % 3 == 0 ? "=" : "")) << n;
    ASSERT_EQ(QString(text).remove(QStringLiteral("\r\n")), QString::fromLatin1(bytes)) << n << ": the wide form says the same";
    ASSERT_EQ(codec.DecodeText(QString::fromLatin1(bytes), back), 1) << n;
    ASSERT_EQ(back, in) << n;
  }
}

TEST(Base64Codec, DecodingInPartsGivesWhatTheWholeTextGives) {
  CBase64Codec codec;
  QString own;
  codec.EncodeByteArray(bytesOf(200, 3), own);
  const QString texts[] = {own, QStringLiteral("YWJjY="), QStringLiteral(" Y\tW J\r\nj\n="), QStringLiteral("YWJjYW*j="),
                           QStringLiteral("YQ====="), QStringLiteral("YWJj")};
  for (const QString &text : texts) {
    QByteArray whole;
    const int result = codec.DecodeText(text, whole);
    // The cut runs from 0 to the full size inclusive, so either part may be empty, and it also
    // falls inside groups, between CR and LF and among the closing "=" signs.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
      // The state carries an unfinished group from one part to the next, so each cut needs a fresh
      // one, while both calls of a cut must share it together with the output.
      Base64DecodeState state;
      QByteArray parts;
      const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
      codec.DecodePart(chars, cut, state, parts);
      // With "YQ=====" cut after four characters the first part has already ended the text; the
      // second call must then keep kEnded and add nothing.
      const Base64DecodeState::Status status = codec.DecodePart(chars + cut, text.size() - cut, state, parts);
      ASSERT_EQ(status == Base64DecodeState::kEnded, result == 1) << qPrintable(text) << " cut at " << cut;
      // DecodeText hands back no bytes for a failed text, whereas the parts may have been written
      // before the bad character came, so only the status is compared then.
      if (status != Base64DecodeState::kFailed) {
        ASSERT_EQ(parts, whole) << qPrintable(text) << " cut at " << cut;
      }
    }
  }
}

// Long texts go through the decoder 32 characters at a time: a character that is no symbol fails
// the text wherever it stands in such a run.
TEST(Base64Codec, ABadCharacterAnywhereInALongRunFails) {
  CBase64Codec codec;
  QByteArray bytes;
  // 120 bytes give 160 symbols and "=", which is five full runs of 32; the 8-bit form has no
  // breaks, so positions in the text are positions in the runs.
  codec.EncodeToBytes(bytesOf(120, 9), bytes);
  const QString text = QString::fromLatin1(bytes);
  QByteArray whole;
  ASSERT_EQ(codec.DecodeText(text, whole), 1);
  // The loop stops before the last character, the closing "=", so it damages symbols only.
  for (qsizetype at = 0; at + 1 < text.size(); ++at) {
    // Two of these are wide characters whose low bytes, 0x4A and 0x41, are the symbols "J" and
    // "A", and one of them has its top bit set as well; narrowing to 8 bits without a range check
    // would let both through.
    for (char16_t bad : {u'*', u'\u014a', u'\u8041', u'\0', u'.'}) {
      QString damaged = text;
      damaged[at] = QChar(bad);
      QByteArray out("stale");
      ASSERT_EQ(codec.DecodeText(damaged, out), 0) << "at " << at << " " << int(bad);
      ASSERT_TRUE(out.isEmpty()) << "at " << at;
    }
  }
}

// Every character, at several places of runs the decoder takes 32 at a time, gives what it gives
// when the decoder takes the text three characters at a time (one character at a time inside).
TEST(Base64Codec, EveryCharacterInALongRunDecodesAsAlone) {
  CBase64Codec codec;
  QByteArray bytes;
  codec.EncodeToBytes(bytesOf(96, 11), bytes);
  const QString text = QString::fromLatin1(bytes);
  // 96 bytes are 128 symbols, four full runs; an earlier "=" would end the text before the later
  // places are reached.
  ASSERT_GE(text.indexOf(u'='), 128);
  std::vector<char16_t> characters;
  for (unsigned c = 0; c < 0x400; ++c) characters.push_back(char16_t(c));
  // Each low byte is paired with high bytes 0x41, 0x80 and 0xFF, so each symbol, blank and "="
  // also turns up as the low half of a wide character.
  for (unsigned low = 0; low < 0x100; ++low) {
    characters.push_back(char16_t(0x4100 | low));
    characters.push_back(char16_t(0x8000 | low));
    characters.push_back(char16_t(0xFF00 | low));
  }
  // The places are the first and last character of the first two runs, one inside the first, and
  // 100, inside the fourth.
  for (const qsizetype at : {0, 13, 31, 32, 63, 100}) {
    for (const char16_t c : characters) {
      QString changed = text;
      changed[at] = QChar(c);
      QByteArray whole("stale");
      // Not every change fails the text. A "=" at 13 ends it after three groups and a lone symbol,
      // giving 9 bytes; a blank is skipped, leaving 127 symbols and so 95 bytes.
      const int result = codec.DecodeText(changed, whole);
      Base64DecodeState state;
      QByteArray alone;
      const char16_t *chars = reinterpret_cast<const char16_t *>(changed.constData());
      // The calls go on after the text has ended or failed, so the state must hold its verdict:
      // the final "=" may not turn an earlier failure into kEnded.
      for (qsizetype from = 0; from < changed.size(); from += 3)
        codec.DecodePart(chars + from, std::min<qsizetype>(3, changed.size() - from), state, alone);
      ASSERT_EQ(result == 1, state.status == Base64DecodeState::kEnded) << "at " << at << " " << int(c);
      if (result == 1) {
        ASSERT_EQ(whole, alone) << "at " << at << " " << int(c);
      }
    }
  }
}

TEST(Base64Codec, TextCutAnywhereNeverDecodesWithSuccess) {
  CBase64Codec codec;
  const QByteArray in = bytesOf(100, 7);
  QString text;
  codec.EncodeByteArray(in, text);
  // Every cut before the first "=" loses the marker of a complete text.
  for (qsizetype cut = 0; cut <= text.indexOf(u'='); ++cut) {
    QByteArray out;
    EXPECT_EQ(codec.DecodeText(text.left(cut), out), 0) << cut;
    // A cut inside a group gives no bytes, which passes as the empty prefix; a cut on a group
    // boundary may keep the groups before it.
    EXPECT_TRUE(in.startsWith(out)) << cut;
    EXPECT_LE(out.size(), cut * 3 / 4 + 1) << cut;
  }
}

// The fuzz target's checks on a few inputs of each kind, so that they hold in the ordinary run too;
// inputs the fuzz target fails on are added here, bytes inline.
TEST(Base64Codec, FuzzChecksHold) {
  // Inputs with NUL bytes state their length, because QByteArray would otherwise stop at the first
  // NUL and keep only "Y".
  const QByteArray inputs[] = {
      QByteArray(),
      QByteArray("Y\0W\0J\0j\0\r\0\n\0=\0", 14),  // "YWJj\r\n=" as 16-bit characters
      QByteArray("Y\0W\0J\0j\0", 8),                // no "=": bytes kept, no success
      QByteArray("Y\0\x3d\x01J\0j\0=\0", 10),     // a wide character whose low byte is "="
      QByteArray("YWFhYWFhYWFh\r\nYQ=="),
      QByteArray(300, '\xff'),
  };
  for (const QByteArray &in : inputs) {
    // run returns a description of the check that failed, empty when all hold; the hex of the
    // input goes into the message so that it can be reproduced.
    const QString failure = base64_fuzz::run(reinterpret_cast<const std::uint8_t *>(in.constData()), size_t(in.size()));
    EXPECT_TRUE(failure.isEmpty()) << in.toHex().constData() << ": " << qPrintable(failure);
  }
}

class Base64File : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir.path());  // the log file is written to the current folder
    // theApp is shared by the whole test program, so its setting is remembered here and put back
    // in TearDown.
    m_oldDebug = theApp.settings().nDebug;
    theApp.settings().nDebug = 1;
  }
  void TearDown() override {
    theApp.settings().nDebug = m_oldDebug;
    // TearDown runs before m_dir is destroyed, so the process has left the folder by then.
    QDir::setCurrent(m_oldCurrent);
  }
  testing_support::TempDir m_dir;
  QString m_oldCurrent;
  int m_oldDebug = 0;
};

TEST_F(Base64File, WritesOnlyWhatDecodesWithSuccess) {
  CBase64Codec codec;
  const QString target = m_dir.file(QStringLiteral("out.bin"));
  ASSERT_TRUE(codec.DecodeToFile(QStringLiteral("YWJj="), target));
  EXPECT_EQ(m_dir.read(QStringLiteral("out.bin")), QByteArray("abc"));
  // The second content is shorter on purpose: overwriting without truncation would leave "abc" in
  // the file.
  ASSERT_TRUE(codec.DecodeToFile(QStringLiteral("YQ=="), target));
  EXPECT_EQ(m_dir.read(QStringLiteral("out.bin")), QByteArray("a")) << "an existing file is replaced";

  // The three failures differ in kind: bytes decoded but no "=", a bad character, and an empty
  // text. Each is tried on an existing target and on a new one, which must not be created.
  for (const QString &bad : {QStringLiteral("YWJj"), QStringLiteral("YW*j="), QString()}) {
    EXPECT_FALSE(codec.DecodeToFile(bad, target)) << qPrintable(bad);
    EXPECT_EQ(m_dir.read(QStringLiteral("out.bin")), QByteArray("a")) << "a failed decode leaves the file alone";
    EXPECT_FALSE(codec.DecodeToFile(bad, m_dir.file(QStringLiteral("new.bin"))));
    EXPECT_FALSE(QFile::exists(m_dir.file(QStringLiteral("new.bin"))));
  }
  EXPECT_FALSE(QFile::exists(m_dir.file(QStringLiteral("Quirvel.log")))) << "decode failures are not file errors";
}

TEST_F(Base64File, FileErrorIsLoggedUnderB64) {
  CBase64Codec codec;
  // The text itself decodes with success, so only the missing folder can make the call fail.
  const QString target = m_dir.file(QStringLiteral("missing-folder/out.bin"));
  EXPECT_FALSE(codec.DecodeToFile(QStringLiteral("YWJj="), target));
  EXPECT_FALSE(QFile::exists(target));
  const QString log = QString::fromUtf8(m_dir.read(QStringLiteral("Quirvel.log")));
  EXPECT_TRUE(log.contains(QStringLiteral("[B64]\tFile could not be opened: ["))) << qPrintable(log);
  EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n"))) << qPrintable(log);
  // Hidden files are listed too, since a temporary file with a leading dot would otherwise go
  // unnoticed.
  const QStringList leftovers = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(leftovers, QStringList{QStringLiteral("Quirvel.log")}) << "no temporary file is left";
}

}  // namespace
