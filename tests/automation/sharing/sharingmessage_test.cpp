// The forms of picture sharing: messages as the conference carries them, the link's greeting, and
// units cut from what a peer sends, with whatever does not keep to them refused.
#include <gtest/gtest.h>

#include "automation/sharing/sharingmessage.h"
#include "tests/support/testsupport.h"

namespace {

using namespace sharing;

// Builds expected bytes by hand and compares them with what the encoders, decoders and unit reader
// give, so a change to the layout on both sides at once still fails here. Numbers are four bytes,
// lowest first: U32(11) is 0B 00 00 00. Messages and greetings are checked as bare units first;
// the last test then frames them with a length and cuts them out of a stream again.
QByteArray U32(std::uint32_t v) {
  return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF) + char(v >> 24);
}

TEST(SharingMessages, InstantMessagesAndPicturesHaveTheConferencesLayout) {
  // The count is in UTF-16 units and includes the terminating zero: "Hi" counts 3 and takes 6
  // bytes.
  EXPECT_EQ(EncodeInstantMessage(QStringLiteral("Hi")), U32(1) + U32(3) + QByteArray("H\0i\0\0\0", 6));
  const QByteArray xml(1000, 'x');
  const QByteArray picture = EncodePictureXml(xml);
  // Four bytes of type, four of length, 1000 of XML and a zero. The length word counts that zero
  // too, hence 1001.
  EXPECT_EQ(picture.size(), 1009);
  EXPECT_EQ(picture.left(8), U32(11) + U32(1001));
  EXPECT_EQ(picture.back(), '\0');

  const auto text = DecodeMessage(EncodeInstantMessage(QStringLiteral("Grüße")));
  ASSERT_TRUE(text);
  EXPECT_EQ(InstantMessageText(*text), QStringLiteral("Grüße"));
  const auto back = DecodeMessage(picture);
  ASSERT_TRUE(back);
  EXPECT_EQ(PictureXmlText(*back), xml);
}

TEST(SharingMessages, UnitsThatAreNoMessageAreRefusedAndOtherTypesKept) {
  const struct {
    const char *what;
    QByteArray unit;
    bool message;
  } cases[] = {
      {"a header cut short", U32(1) + QByteArray(2, 0), false},
      {"a text whose length disagrees with its bytes", U32(1) + U32(4) + QByteArray("H\0i\0\0\0", 6), false},
      {"a text without its terminating zero", U32(1) + U32(2) + QByteArray("H\0i\0", 4), false},
      {"a text of no characters at all", U32(1) + U32(0), false},
      {"a text of an odd number of bytes", U32(1) + U32(1) + QByteArray(3, 0), false},
      {"a text longer than any message", U32(1) + U32(kMaxTextCharacters + 2) + QByteArray(2 * (kMaxTextCharacters + 2), 0),
       false},
      {"an XML form without its terminating zero", U32(11) + U32(3) + QByteArray("<a>", 3), false},
      {"an XML form whose length disagrees", U32(11) + U32(9) + QByteArray("<a/>\0", 5), false},
      {"an archive record without its first word", U32(10) + U32(2) + QByteArray(2, 0), false},
      {"an archive record", U32(10) + U32(6) + QByteArray(6, 1), true},
      {"a message of another type", U32(77) + U32(123456) + QByteArray("anything", 8), true},
  };
  // A length must match only for types whose layout is known: type 77 claims 123456 with 8 bytes
  // behind it and is still kept.
  for (const auto &c : cases) EXPECT_EQ(DecodeMessage(c.unit).has_value(), c.message) << c.what;
}

TEST(SharingGreetings, AGreetingGivesThePeersNameAndAnythingElseNone) {
  EXPECT_EQ(DecodeGreeting(EncodeGreeting(QStringLiteral("ann@studio"))), QStringLiteral("ann@studio"));
  // A name is shown as text: control characters become blanks, and it is kept short.
  EXPECT_EQ(DecodeGreeting(EncodeGreeting(QStringLiteral("a\nb\x1b[31mc\u202Ed"))), QStringLiteral("a b [31mc d"));
  // The name is cut to the limit, while a unit that itself announces a longer name is refused
  // below.
  EXPECT_EQ(DecodeGreeting(EncodeGreeting(QString(200, 'n')))->size(), kMaxPeerName);
  const QByteArray good = EncodeGreeting(QStringLiteral("bob"));
  // Each altered row spoils one part of a good greeting: magic at byte 0, version at 4, character
  // count at 8, then two bytes a character.
  const struct {
    const char *what;
    QByteArray unit;
  } bad[] = {
      {"another magic", QByteArray("QVSX") + good.mid(4)},
      {"another version", good.left(4) + U32(2) + good.mid(8)},
      {"a name longer than allowed", good.left(8) + U32(kMaxPeerName + 1) + QByteArray(2 * (kMaxPeerName + 1), 'a')},
      {"a name cut short", good.left(good.size() - 1)},
      {"bytes behind the name", good + "x"},
      {"a web request", QByteArray("GET / HTTP/1.1\r\n\r\n")},
  };
  for (const auto &b : bad) EXPECT_FALSE(DecodeGreeting(b.unit)) << b.what;
}

TEST(SharingUnits, UnitsArriveWholeInAnyPiecesAndOversizedOnesAreRefusedBeforeTheyArrive) {
  const QByteArray one = EncodeGreeting(QStringLiteral("peer")), two = EncodeInstantMessage(QStringLiteral("Hello"));
  const QByteArray stream = Frame(one) + Frame(two) + Frame(QByteArray());
  // Pieces of 1 and 3 bytes split even the four-byte length; the whole stream at once makes one
  // append yield three units, the last one empty but still a unit.
  for (int piece : {1, 3, 7, int(stream.size())}) {
    UnitReader reader;
    reader.setLimit(kMaxUnitBytes);
    QList<QByteArray> units;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
      ASSERT_TRUE(reader.append(stream.mid(at, piece)));
      while (auto unit = reader.next()) units << *unit;
    }
    EXPECT_EQ(units, (QList<QByteArray>{one, two, QByteArray()})) << piece;
    EXPECT_EQ(reader.pending(), 0);
  }
  // Before the greeting a peer may send only a small unit; after it, up to the limit.
  UnitReader greeting;
  // No limit was set, so the starting one applies; the length alone is enough to refuse.
  EXPECT_FALSE(greeting.append(U32(kMaxGreetingBytes + 1)));
  EXPECT_TRUE(greeting.failed());
  EXPECT_EQ(greeting.pending(), 0) << "nothing is kept of a refused unit";
  UnitReader member;
  member.setLimit(kMaxUnitBytes);
  // A length equal to the limit is allowed; the unit just stays incomplete.
  EXPECT_TRUE(member.append(U32(kMaxUnitBytes) + "start"));
  EXPECT_FALSE(member.next());
  UnitReader second;
  second.setLimit(16);
  // The append succeeds because a good unit stands first. The length 17, over the limit of 16, is
  // met only once "small" has been taken.
  EXPECT_TRUE(second.append(Frame("small") + U32(17)));
  EXPECT_EQ(second.next(), QByteArray("small"));
  EXPECT_FALSE(second.next());
  EXPECT_TRUE(second.failed());
}

}  // namespace
