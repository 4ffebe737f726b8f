// Writing back through display-string codes: every writable code, custom fields of each type,
// codes that cannot be written and malformed code texts, the test-only mode, missing contexts and
// the exported C form.
#include <QtCore/QDir>

#include "core/displaystring.h"
#include "tests/core/displaystring_fixture.h"
#include "tests/support/testsupport.h"

using namespace dstest;

namespace {

// These tests write values back through display-string codes and then read the album, picture or
// program member that should have changed. Apply sends a code and its value to Apply2DisplayString
// together with the fixture's view, album and picture. A return of 1 means the code is writable,
// even when the value does not parse or nothing gets stored; 0 means it is not. Where a definition
// is asked for, the field output is checked too. Within one test the writes add up on the same
// objects, so the order of the steps matters.
class ApplyTest : public DisplayStringTest {
 public:
  // Passes the fixture's own contexts, with a real write and no definition output as defaults.
  // Tests that leave out the view, album or picture call Apply2DisplayString directly.
  int Apply(const QString &code, const QString &value, bool testOnly = false, FieldDef **field = nullptr) {
    return Apply2DisplayString(&view, &album, picture, code, value, testOnly, field);
  }
  // Shows the four stored edges, while the codes take a position and a size. A written "(1,2)
  // 30x40" therefore reads here as "1,2,31,42": right is 1+30 and bottom is 2+40.
  QString Crop() const {
    const RECT &r = picture->rcCrop;
    return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
  }
};

// One write and the state it must leave. The read function runs after the write and turns the
// member into text, so numbers, bit words, ids and strings fit one table.
struct WriteCase {
  const char16_t *code;
  const char16_t *value;
  std::function<QString(ApplyTest &)> read;
  const char16_t *expected;
};

// The rows share one album and picture, and several of them expect what an earlier row left
// behind. The short "5,6,7" expects the crop of the row before it, and "junk" for %pT expects the
// id written just above.
TEST_F(ApplyTest, EveryWritableCodeWritesItsValue) {
  // Hexadecimal shows how %Pd and %Py share lTransition: %Pd writes the low 16 bits, %Py the bits
  // above. 0x140019 is 20 above 25, %Py 3 turns it into 0x30019, and %Pd -1 fills only the low
  // half, giving 0x3ffff.
  auto hex = [](std::uint64_t v) { return QString::number(v, 16); };
  // Keep the crop rows before the %PH and %PW rows, which change the picture's size.
  // "-10,0,20000,30" spans -10 to 19990 and is cut to 0 and 640, the width the picture still has
  // there. Numbers skip leading blanks and stop at the first other character (" 10px" gives 10),
  // text without digits gives 0, and 99999999999 is held at 2147483647.
  const WriteCase cases[] = {
      {u"%AC", u"New comment", [](ApplyTest &t) { return t.album.sAlbumComment; }, u"New comment"},
      {u"%AF", u"Renamed", [](ApplyTest &t) { return t.album.GetTitle(); }, u"Renamed"},
      {u"%AN", u"Holiday", [](ApplyTest &t) { return t.album.sAlbumTitle; }, u"Holiday"},
      {u"%Ap", u"song.mid", [](ApplyTest &t) { return t.album.sPlayCmd; }, u"song.mid"},
      {u"%At", u"-1", [hex](ApplyTest &t) { return hex(t.album.llAlbumFlags); }, u"ffffffffffffffff"},
      {u"%At", u"5", [hex](ApplyTest &t) { return hex(t.album.llAlbumFlags); }, u"5"},
      {u"%af", u"/new", [](ApplyTest &t) { return t.album.sLastFolder; }, u"/new"},
      {u"%FC", u"Hello", [](ApplyTest &t) { return t.picture->sComment; }, u"Hello"},
      {u"%FP", u"/new/place.png", [](ApplyTest &t) { return t.picture->sFileName + '|' + t.picture->getShortFileName(); },
       u"/new/place.png|place.png"},
      {u"%FS", u"42", [](ApplyTest &t) { return QString::number(t.picture->dwFileSize); }, u"42"},
      {u"%RC", u"(1,2) 30x40", [](ApplyTest &t) { return t.Crop(); }, u"1,2,31,42"},
      {u"%RC", u"( 1, 2)30x 40", [](ApplyTest &t) { return t.Crop(); }, u"1,2,31,42"},
      {u"%Rc", u"5,6,7,8", [](ApplyTest &t) { return t.Crop(); }, u"5,6,12,14"},
      {u"%Rc", u"5,6,7", [](ApplyTest &t) { return t.Crop(); }, u"5,6,12,14"},
      {u"%RC", u"(1,2) 30", [](ApplyTest &t) { return t.Crop(); }, u"5,6,12,14"},
      // The crop stays inside the picture; an empty one clears it.
      {u"%Rc", u"-10,0,20000,30", [](ApplyTest &t) { return t.Crop(); }, u"0,0,640,30"},
      {u"%Rc", u"50,50,0,30", [](ApplyTest &t) { return t.Crop(); }, u"0,0,0,0"},
      {u"%PB", u"8", [](ApplyTest &t) { return QString::number(t.picture->bpp); }, u"8"},
      {u"%PD", u"-1", [](ApplyTest &t) { return QString::number(t.picture->lDisplayMode); }, u"-1"},
      {u"%PH", u" 10px", [](ApplyTest &t) { return QString::number(t.picture->h); }, u"10"},
      {u"%PW", u"abc", [](ApplyTest &t) { return QString::number(t.picture->w); }, u"0"},
      {u"%PW", u"99999999999", [](ApplyTest &t) { return QString::number(t.picture->w); }, u"2147483647"},
      {u"%PT", u"65538", [](ApplyTest &t) { return QString::number(t.picture->lStatus); }, u"65538"},
      {u"%PU", u"http://x/", [](ApplyTest &t) { return t.picture->sURL; }, u"http://x/"},
      {u"%Pp", u"a.wav", [](ApplyTest &t) { return t.picture->sPlayCmd; }, u"a.wav"},
      {u"%Pd", u"25", [hex](ApplyTest &t) { return hex(t.picture->lTransition); }, u"140019"},
      {u"%Py", u"3", [hex](ApplyTest &t) { return hex(t.picture->lTransition); }, u"30019"},
      {u"%Pd", u"-1", [hex](ApplyTest &t) { return hex(t.picture->lTransition); }, u"3ffff"},
      {u"%Ps", u"0", [](ApplyTest &t) { return QString::number(t.picture->nViewFlags); }, u"0"},
      {u"%Ps", u"7", [](ApplyTest &t) { return QString::number(t.picture->nViewFlags); }, u"1"},
      {u"%pT", u"{00000000-0000-0000-0000-000000000001}",
       [](ApplyTest &t) { return GuidToString(t.picture->transitionID); }, u"{00000000-0000-0000-0000-000000000001}"},
      {u"%pT", u"junk", [](ApplyTest &t) { return GuidToString(t.picture->transitionID); },
       u"{00000000-0000-0000-0000-000000000001}"},
      {u"%pT", u"", [](ApplyTest &t) { return GuidToString(t.picture->transitionID); },
       u"{00000000-0000-0000-0000-000000000000}"},
      {u"%pa", u"x=1", [](ApplyTest &t) { return t.picture->sTransitionParameters; }, u"x=1"},
      {u"%KP", u"4", [](ApplyTest &) { return QString::number(theApp.displayString().nCounterDigits); }, u"4"},
      // Accepted, and nothing is written.
      {u"%Ac", u"2000-01-01", [](ApplyTest &t) { return QString::number(t.album.dateCreated); }, u"0"},
      {u"%Am", u"2000-01-01", [](ApplyTest &t) { return QString::number(t.album.dateLastSaved); }, u"1577934245"},
      {u"%FD", u"2000-01-01", [](ApplyTest &t) { return QString::number(t.picture->lFileTime); }, u"1577934245"},
  };
  for (const WriteCase &c : cases) {
    const QString code = QString::fromUtf16(c.code);
    // Expects 1 from each row, also from those whose value is rejected or ignored; only the check
    // below tells a stored value from an unchanged one.
    EXPECT_EQ(Apply(code, QString::fromUtf16(c.value)), 1) << code.toStdString();
    EXPECT_EQ(c.read(*this), QString::fromUtf16(c.expected)) << code.toStdString() << " " << QString::fromUtf16(c.value).toStdString();
  }
}

// The kind and the other bits follow the written word, while one bit follows the picture as long
// as bits are loaded. The three writes cover that bit clear, that bit set, and no bits at all.
TEST_F(ApplyTest, StatusWordKeepsWhatTheLoadedBitsAre) {
  // The metafile bit tells how the loaded bits are drawn and freed: a written status keeps it.
  picture->hDIB = AllocateDIB(4, 4, 24);
  // The written word is 0x20802. Its 0x800 does not get through, because the picture has that bit
  // clear, and 0x20002 remains.
  EXPECT_EQ(Apply(QStringLiteral("%PT"), QString::number(0x800 | 0x20000 | PictureKind::Jpeg)), 1);
  EXPECT_EQ(picture->lStatus, std::uint32_t(0x20000 | PictureKind::Jpeg));
  picture->lStatus |= PictureStatus::Metafile;
  // The reverse case: the written 2 lacks the metafile bit, but the picture has it set, so it
  // stays and only the rest of the word is replaced.
  EXPECT_EQ(Apply(QStringLiteral("%PT"), QStringLiteral("2")), 1);
  EXPECT_EQ(picture->lStatus, std::uint32_t(PictureStatus::Metafile | PictureKind::Jpeg));
  // Cleared before freeBits() because the handle came from AllocateDIB and is no metafile; the bit
  // would have it freed as the wrong kind.
  picture->lStatus &= ~PictureStatus::Metafile;
  picture->freeBits();
  // Without bits the word is taken as it is.
  EXPECT_EQ(Apply(QStringLiteral("%PT"), QStringLiteral("2050")), 1);
  EXPECT_EQ(picture->lStatus, 2050u);
}

// Writing %AS changes nViewFlags of the album's pictures: -1 selects both pictures and 0 deselects
// both. Writing %AT fills the album's tabsSelected.
TEST_F(ApplyTest, SelectionCountAndActiveTab) {
  EXPECT_EQ(Apply(QStringLiteral("%AS"), QStringLiteral("5")), 1);
  EXPECT_EQ(picture->nViewFlags, 1u);
  // 6 has the selection bit 0 clear and two other bits set. Selecting stores 1 as the whole word,
  // so the other bits are gone afterwards.
  hidden->nViewFlags = 6;
  EXPECT_EQ(Apply(QStringLiteral("%AS"), QStringLiteral("-1")), 1);
  EXPECT_EQ(picture->nViewFlags, 1u);
  EXPECT_EQ(hidden->nViewFlags, 1u);
  // 3 is the selection bit plus bit 1. Deselecting clears bit 0 alone, so 2 is left; unlike
  // selecting, it keeps the other bits.
  hidden->nViewFlags = 3;
  EXPECT_EQ(Apply(QStringLiteral("%AS"), QStringLiteral("0")), 1);
  EXPECT_EQ(picture->nViewFlags, 0u);
  EXPECT_EQ(hidden->nViewFlags, 2u);

  // The value is a tab id, which becomes the only entry of the list. When expanded, the same code
  // gives the name of the view's tab instead, so the two directions do not mirror each other.
  EXPECT_EQ(Apply(QStringLiteral("%AT"), QStringLiteral("2")), 1);
  EXPECT_EQ(album.tabsSelected, QList<int>{2});
}

TEST_F(ApplyTest, WindowSizeAndCurrentFolder) {
  FakeFullScreen fullScreen;
  EXPECT_EQ(Apply(QStringLiteral("%SW"), QStringLiteral("640")), 1);  // no full-screen window: nothing
  theApp.slideshow().pFullScreenWnd = &fullScreen;
  EXPECT_EQ(Apply(QStringLiteral("%SW"), QStringLiteral("640")), 1);
  // Each code changes one dimension and keeps the other: 768 is the height the fake window started
  // with.
  EXPECT_EQ(fullScreen.size, QSize(640, 768));
  EXPECT_EQ(Apply(QStringLiteral("%SH"), QStringLiteral("480")), 1);
  EXPECT_EQ(fullScreen.size, QSize(640, 480));
  // One resize for each of the two writes made while the window was set.
  EXPECT_EQ(fullScreen.resizes, 2);

  testing_support::TempDir dir;
  // The current folder belongs to the whole process, so it is saved here and put back while the
  // temporary folder still exists. Later tests would otherwise start from a folder that is gone.
  const QString before = QDir::currentPath();
  EXPECT_EQ(Apply(QStringLiteral("%TF"), dir.path()), 1);
  // Compared in canonical form because the system may report the current folder with symbolic
  // links resolved, while the temporary path may still contain them.
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
  QDir::setCurrent(before);
}

TEST_F(ApplyTest, TransitionByProgramId) {
  // Takes the program's engine out so that the first write finds none. This pointer owns it until
  // the last line hands it back, which also deletes the fake engine.
  std::unique_ptr<TransitionEngine> saved(theApp.m_pTransitions.release());
  EXPECT_EQ(Apply(QStringLiteral("%pt"), QStringLiteral("Quirvel.Fade")), 1);  // no engine: unchanged
  // Starts from an empty id, so that the match below can only come from the write.
  picture->transitionID = GUID{};
  theApp.m_pTransitions.reset(new FakeTransitionEngine);
  EXPECT_EQ(Apply(QStringLiteral("%pt"), QStringLiteral("Quirvel.Fade")), 1);
  EXPECT_EQ(picture->transitionID, FakeTransitionEngine::Fade());
  // An unknown program id leaves the previous transition in place, while the empty text further
  // down clears it.
  EXPECT_EQ(Apply(QStringLiteral("%pt"), QStringLiteral("Not.Registered")), 1);
  EXPECT_EQ(picture->transitionID, FakeTransitionEngine::Fade());
  EXPECT_EQ(Apply(QStringLiteral("%pt"), QString()), 1);
  EXPECT_EQ(picture->transitionID, GUID{});
  theApp.m_pTransitions.reset(saved.release());
}

// The character after %C is the field id: 4 is 4, A is 10, B is 11 and C is 12. The album's
// definition supplies the type that is stored with the picture's value.
TEST_F(ApplyTest, CustomFieldsByType) {
  FieldDef *field = nullptr;
  EXPECT_EQ(Apply(QStringLiteral("%C4"), QStringLiteral("Zeiss"), false, &field), 1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->sName, QStringLiteral("Lens"));
  EXPECT_EQ(Expand(QStringLiteral("%C4")), QStringLiteral("Zeiss"));

  EXPECT_EQ(Apply(QStringLiteral("%CC"), QStringLiteral("Slide")), 1);
  ASSERT_NE(picture->findCustomField(12), nullptr);
  EXPECT_EQ(picture->findCustomField(12)->nType, kFieldList);
  EXPECT_EQ(Expand(QStringLiteral("%CC")), QStringLiteral("Slide"));

  // Dates and times read back as they were typed.
  struct TimeCase {
    const char *code, *typed;
    // Seconds since 1970 for a date, seconds since midnight for a time of day. 2020-03-04 is day
    // 18325, and 18325 * 86400 = 1583280000; 10:30 adds 37800. "10:30 PM" is 22.5 hours, or 81000.
    std::int32_t stored;
    int type;
    const char *shown;
  };
  // Each row overwrites the value of the row before it. "3/4/2020" is read with the month first. A
  // time field keeps only the time of day from a text with a date, and a stored time of 0 shows as
  // empty text.
  for (const TimeCase &c : {TimeCase{"%CA", "2020-03-04", 1583280000, kFieldDate, "2020-03-04"},
                            TimeCase{"%CA", "2020-03-04T10:30:00", 1583317800, kFieldDate, "2020-03-04"},
                            TimeCase{"%CA", "3/4/2020", 1583280000, kFieldDate, "2020-03-04"},
                            TimeCase{"%CA", "2020/03/04 - 10:30:00", 1583317800, kFieldDate, "2020-03-04"},
                            TimeCase{"%CA", "1850-06-01 08:00", 28800, kFieldTime, "08:00"},
                            TimeCase{"%CB", "10:30", 37800, kFieldTime, "10:30"},
                            TimeCase{"%CB", "10:30 PM", 81000, kFieldTime, "22:30"},
                            TimeCase{"%CB", "2020-03-04 07:15", 26100, kFieldTime, "07:15"},
                            TimeCase{"%CB", "not a time", 0, kFieldTime, ""}}) {
    const QString code = QString::fromLatin1(c.code);
    EXPECT_EQ(Apply(code, QString::fromLatin1(c.typed)), 1);
    const CustomFieldValue *v = picture->findCustomField(std::uint16_t(CustomFieldIdFromChar(code[2])));
    // Stops the test when no value was created, since the next line reads through the pointer.
    ASSERT_NE(v, nullptr) << c.typed;
    EXPECT_EQ(v->lTime, c.stored) << c.typed;
    // What the field shows (a date typed before 1900 keeps only its time of day, and the value
    // becomes a time of day).
    if (c.type == kFieldTime || c.stored != 0) {
      EXPECT_EQ(Expand(code), QString::fromLatin1(c.shown)) << c.typed;
    }
  }
  // Dates beyond what a time value holds store nothing.
  EXPECT_EQ(Apply(QStringLiteral("%CA"), QStringLiteral("2100-01-01")), 1);
  // 2100-01-01 would be 4102444800 seconds, above the 32-bit maximum of 2147483647. The field held
  // 28800 from the last %CA row, so this 0 was written and is not left over.
  EXPECT_EQ(picture->findCustomField(10)->lTime, 0);
}

TEST_F(ApplyTest, FieldOutputAndMissingContexts) {
  // Gives the output a non-null start value, so that a call that sets it to null can be told from
  // one that never touches it. It is set again before each later case for the same reason.
  FieldDef sentinel;
  FieldDef *field = &sentinel;
  // Test-only: the definition comes back, nothing changes.
  EXPECT_EQ(Apply(QStringLiteral("%C5"), QStringLiteral("text"), true, &field), 1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->nKeyID, 5);
  // The definition came from the album; the picture must not have gained a value for it.
  EXPECT_EQ(picture->findCustomField(5), nullptr);
  // Without a picture (the list window's column header test) the definition still comes back.
  field = &sentinel;
  EXPECT_EQ(Apply2DisplayString(nullptr, &album, nullptr, QStringLiteral("%CA"), QString(), true, &field), 1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->sName, QStringLiteral("Taken"));
  // A field the album does not have, or no album: writable code, no definition, nothing written.
  field = &sentinel;
  EXPECT_EQ(Apply(QStringLiteral("%C7"), QStringLiteral("x"), false, &field), 1);
  EXPECT_EQ(field, nullptr);
  EXPECT_EQ(picture->findCustomField(7), nullptr);
  field = &sentinel;
  // Definitions belong to the album, so without one even a field the picture has a value for
  // cannot be written. The value stays "Leica".
  EXPECT_EQ(Apply2DisplayString(nullptr, nullptr, picture, QStringLiteral("%C4"), QStringLiteral("x"), false, &field), 1);
  EXPECT_EQ(field, nullptr);
  EXPECT_EQ(Expand(QStringLiteral("%C4")), QStringLiteral("Leica"));
  // Other codes set the definition to none.
  field = &sentinel;
  EXPECT_EQ(Apply(QStringLiteral("%AC"), QStringLiteral("c"), false, &field), 1);
  EXPECT_EQ(field, nullptr);
  // Album and picture codes without their context are writable and write nothing.
  EXPECT_EQ(Apply2DisplayString(nullptr, nullptr, nullptr, QStringLiteral("%AN"), QStringLiteral("x"), false, nullptr), 1);
  EXPECT_EQ(Apply2DisplayString(nullptr, &album, nullptr, QStringLiteral("%FC"), QStringLiteral("x"), false, nullptr), 1);
  EXPECT_EQ(album.sAlbumTitle, QStringLiteral("Trip"));
}

// The list mixes unknown codes, codes that can only be read, texts without a leading % or cut off
// early, and text after a complete code. %C takes exactly one character, so %C12 has one too many;
// %SF needs its bracket closed and nothing after it.
TEST_F(ApplyTest, CodesThatCannotBeWrittenAndMalformedCodeTexts) {
  for (const char16_t *code : {u"%XY", u"%c4", u"%A#", u"%FN", u"%FE", u"%P#", u"%MV", u"%ZL", u"%LE", u"%%%", u"",
                               u"%", u"%F", u"FC%", u"%FCx", u"%C", u"%C12", u"%SF[a,b", u"%SF[a,b]x", u"%SF x"})
    EXPECT_EQ(Apply(QString::fromUtf16(code), QStringLiteral("1")), 0) << QString::fromUtf16(code).toStdString();
  EXPECT_EQ(picture->w, 640);
}

TEST_F(ApplyTest, TestOnlyChangesNothing) {
  // Present so that %SW and %SH have a window they could resize; the count of 0 at the end shows
  // that they did not.
  FakeFullScreen fullScreen;
  theApp.slideshow().pFullScreenWnd = &fullScreen;
  // A copy of the stored data, read back from the album's own bytes.
  CQuirvelDoc before;
  const ArchiveError copied = album_fixtures::ReadAlbumBytes(before, album_fixtures::WriteAlbumBytes(album));
  // Without a good copy the comparison at the end would mean nothing, so the test stops here.
  ASSERT_FALSE(copied.isError()) << copied.text.toStdString();
  // These values are remembered and checked one by one, next to the comparison of the stored album
  // data.
  const std::uint32_t flags = picture->nViewFlags;
  const int digits = theApp.displayString().nCounterDigits;
  const QString folder = QDir::currentPath();
  const QString info = theApp.displayString().strInfo;
  // "/" is a text that the comment and name codes would store and a folder that %TF could enter on
  // Unix-like systems, so a real write would show up in the checks below.
  for (const char16_t *code :
       {u"%AC", u"%AF", u"%AN", u"%AS", u"%AT", u"%Ap", u"%At", u"%af", u"%FC", u"%FP", u"%FS", u"%PB", u"%PD", u"%PH",
        u"%PT", u"%PW", u"%PU", u"%Pp", u"%Pd", u"%Py", u"%Ps", u"%RC", u"%Rc", u"%pT", u"%pt", u"%pa", u"%KP", u"%SW",
        u"%SH", u"%TF", u"%C4", u"%CA", u"%CB", u"%CC", u"%SF[a.vbs,f]"})
    EXPECT_EQ(Apply(QString::fromUtf16(code), QStringLiteral("/"), true), 1) << QString::fromUtf16(code).toStdString();
  // The comparison returns a description of the differences, so an empty text means that the
  // albums match.
  EXPECT_EQ(album_fixtures::CompareAlbums(album, before), QString());
  EXPECT_EQ(picture->nViewFlags, flags);
  EXPECT_EQ(album.GetTitle(), QStringLiteral("Trip.alb"));
  EXPECT_TRUE(album.tabsSelected.isEmpty());
  EXPECT_EQ(theApp.displayString().nCounterDigits, digits);
  EXPECT_EQ(QDir::currentPath(), folder);
  EXPECT_EQ(theApp.displayString().strInfo, info);
  EXPECT_EQ(fullScreen.resizes, 0);
}

// The exported form takes plain UTF-16 pointers and an int for test-only. A null value counts as
// empty text, a null code is not writable, and the definition output may be null.
TEST_F(ApplyTest, ExportedForm) {
  FieldDef *field = nullptr;
  EXPECT_EQ(Apply2DisplayString(&view, &album, picture, u"%FC", u"From a plug-in", 0, &field), 1);
  EXPECT_EQ(picture->sComment, QStringLiteral("From a plug-in"));
  EXPECT_EQ(Apply2DisplayString(&view, &album, picture, u"%C4", nullptr, 1, &field), 1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->nKeyID, 4);
  // The comment set above is cleared by the null value, so this is a real write and not a skipped
  // one.
  EXPECT_EQ(Apply2DisplayString(&view, &album, picture, u"%FC", nullptr, 0, nullptr), 1);
  EXPECT_EQ(picture->sComment, QString());
  EXPECT_EQ(Apply2DisplayString(&view, &album, picture, nullptr, u"x", 0, nullptr), 0);
  EXPECT_EQ(Apply2DisplayString(&view, &album, picture, u"%XY", u"x", 0, nullptr), 0);
}

}  // namespace
