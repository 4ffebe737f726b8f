// Expanding display strings: every code against a small album, picture and view, each code without
// its context, the template syntax, the edge cases users meet (trims, counters, custom fields,
// dotted folders), the output limit and the exported C form.
#include <QtCore/QDir>

#include "core/displaystring.h"
#include "tests/core/displaystring_fixture.h"
#include "tests/fuzz/displaystring_fuzz_driver.h"
#include "tests/support/testsupport.h"

using namespace dstest;

namespace {

// These tests expand templates against the fixture's small album, picture and view and compare the
// resulting text. Most of them go through ExpectAll, which runs a table of templates with the
// contexts it is given, so the same tables also cover a missing view, album or picture. Codes
// about the program read theApp, which the ExpandTest constructor and some tests fill first.
// Expansion can change state too: %KP advances a counter, so the order of such calls matters. The
// last tests cover the output limit, the exported buffer form and the fuzz checks.
struct Case {
  const char16_t *templ;
  const char16_t *expected;
};

// Adds the program-wide values that the fixed expectations below rely on, and the table runner.
class ExpandTest : public DisplayStringTest {
 protected:
  ExpandTest() {
    theApp.m_strVersion = QStringLiteral("9.1");
    // Two monitors side by side. %D0 is the area around both: 1280+1920 = 3200 wide and 1080 high,
    // the larger of the two heights.
    theApp.BuildMonitorTable({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)});
    // %SW and %SH read their 800 and 600 from this setting when expanded, also while a full-screen
    // window exists.
    theApp.settings().rcFullScreen = RECT{0, 0, 800, 600};
  }

  // Takes the contexts as arguments, and each of them may be null. A failing row does not stop the
  // others, and the message names its template.
  void ExpectAll(const QList<Case> &cases, CView *v, CQuirvelDoc *a, MyPicture *p) {
    for (const Case &c : cases) {
      const QString templ = QString::fromUtf16(c.templ);
      EXPECT_EQ(Expand(templ, v, a, p), QString::fromUtf16(c.expected)) << "template " << templ.toStdString();
    }
  }
};

TEST_F(ExpandTest, EveryCodeOfTheFileAndPictureLists) {
  // Some values are derived: %FK is 123456 / 1024 rounded down to 120, and %PT and %Pt show one
  // status word, 131074 and 0x00020002. %1C ends at the first line break. %Rc gives left, top,
  // width and height, the form in which it is written back.
  ExpectAll({{u"%FP", u"/photos/holiday.2020/photo.jpg"},
             {u"%RP", u"/photos/holiday.2020/photo.jpg"},
             {u"%FN", u"photo.jpg"},
             {u"%BF", u"photo"},
             {u"%FE", u"jpg"},
             {u"%FS", u"123456"},
             {u"%FK", u"120"},
             {u"%FD", u"2020/01/02 - 03:04:05"},
             {u"%P#", u"1"},
             {u"%FC", u"First line\r\nSecond"},
             {u"%1C", u"First line"},
             {u"%PS", u"640x480 24 [2]"},
             {u"%PW", u"640"},
             {u"%PH", u"480"},
             {u"%PB", u"24"},
             {u"%PF", u"2"},
             {u"%Pw", u"32"},
             {u"%Ph", u"24"},
             {u"%Pb", u"24"},
             {u"%PU", u"http://example.org/"},
             {u"%Pp", u"play.wav"},
             {u"%Ps", u"1"},
             {u"%PT", u"131074"},
             {u"%Pt", u"00020002"},
             {u"%PK", u"Sea,Sun,"},
             {u"%Pk", u"Sea, Sun, "},
             {u"%PD", u"3"},
             {u"%Pd", u"-2"},
             {u"%Py", u"20"},
             {u"%p#", u"1"},
             {u"%RC", u"(10,20) 100x200"},
             {u"%Rc", u"10,20,100,200"},
             {u"%pT", u"{12345678-9ABC-DEF0-0102-030405060708}"},
             {u"%pa", u"dir=1"}},
            &view, &album, picture);
}

TEST_F(ExpandTest, EveryCodeOfTheAlbumList) {
  // %A# counts both pictures of the album, %V# only the one the view shows. %AK has no comma after
  // its last keyword, unlike %PK for a picture. The creation date is 0 and still prints, as the
  // first second of 1970. %PC and %PN are 0 because no print job is set.
  ExpectAll({{u"%AF", u"Trip.alb"},
             {u"%AP", u"/albums/Trip.alb"},
             {u"%Af", u"/albums"},
             {u"%AN", u"Trip"},
             {u"%AC", u"Summer"},
             {u"%Ac", u"1970/01/01 - 00:00:00"},
             {u"%Am", u"2020/01/02 - 03:04:05"},
             {u"%A#", u"2"},
             {u"%a#", u"1"},
             {u"%V#", u"1"},
             {u"%AS", u"1"},
             {u"%AV", u"01.21"},
             {u"%AT", u"Sun"},
             {u"%AK", u"Sea,Sun"},
             {u"%Ap", u"music.mid"},
             {u"%At", u"80100005"},
             {u"%af", u"/last"},
             {u"%PC", u"0"},
             {u"%PN", u"0"}},
            &view, &album, picture);
}

TEST_F(ExpandTest, EveryCodeOfTheProgramAndItsWindows) {
  FakeFullScreen fullScreen;
  theApp.slideshow().pFullScreenWnd = &fullScreen;
  auto *engine = new FakeTransitionEngine;
  // Keeps the program's own engine alive while the fake takes its place. theApp owns the fake from
  // the reset below until the last line, which deletes it and puts the saved engine back.
  std::unique_ptr<TransitionEngine> savedEngine(theApp.m_pTransitions.release());
  theApp.m_pTransitions.reset(engine);
  PrintPageInfo page{3, 7};
  // Points at a local variable, so it must be null again before the test returns.
  theApp.printing().pPrintInfo = &page;
  ExpectAll({{u"%MV", u"9.1"},
             {u"%PC", u"3"},
             {u"%PN", u"7"},
             {u"%ZL", u"1/2"},
             {u"%FX", u"DX"},
             {u"%FR", u"25.5"},
             {u"%Fr", u"12"},
             {u"%pt", u"Quirvel.Fade"},
             {u"%SW", u"800"},
             {u"%SH", u"600"},
             {u"%DN", u"2"},
             {u"%D0", u"0,0,3200,1080"},
             {u"%D1", u"0,0,1280,1024"},
             {u"%D2", u"1280,0,1920,1080"},
             {u"%D3", u""},
             {u"%D9", u""}},
            &view, &album, picture);
  EXPECT_EQ(Expand(QStringLiteral("%TF")), QDir::currentPath());
  // A format with only the year keeps the comparison steady although the clock moves between the
  // two calls. The expected year is taken in UTC.
  theApp.settings().strDateTimeFormat = QStringLiteral("%Y");
  EXPECT_EQ(Expand(QStringLiteral("%ST")), QString::number(QDateTime::currentDateTimeUtc().date().year()));

  // Zoom: enlargements, the modes without a zoom level, the other drawing.
  fullScreen.zoom = 3;
  // Enlargements print as "x" and the factor, reductions as a fraction such as the 1/2 above.
  EXPECT_EQ(Expand(QStringLiteral("%ZL")), QStringLiteral("x3"));
  // The high bit must not hide the mode in the low bits: this is still mode 1, which has no zoom
  // level, so %ZL is empty.
  fullScreen.modeWord = 0x80000001;  // mode 1 (fit), transitions bit set
  EXPECT_EQ(Expand(QStringLiteral("[%ZL]")), QStringLiteral("[]"));
  fullScreen.surfaces = false;
  EXPECT_EQ(Expand(QStringLiteral("%FX")), QStringLiteral("GDI"));

  theApp.printing().pPrintInfo = nullptr;
  theApp.m_pTransitions.reset(savedEngine.release());
}

TEST_F(ExpandTest, CodesWithoutTheirContextProduceNothing) {
  // Plain text survives when the codes around it give nothing, and the brackets make an empty
  // result visible. %RP, %P#, %PK and %V# need the album even though the picture or the view is
  // there.
  ExpectAll({{u"%AN - %AC", u" - "},
             {u"[%AF%AP%Af%AN%AC%Ac%Am%A#%a#%AS%AV%AK%Ap%At%af%cA]", u"[]"},
             {u"[%RP%P#%PK%Pk%V#%AT]", u"[]"}},
            &view, nullptr, picture);
  // The first "]" after %SF closes its argument list; the second is the plain bracket that ends
  // the output.
  ExpectAll({{u"[%FP%RP%FN%BF%FE%Fe%FS%FK%FD%P#%FC%1C%PS%PW%PH%PB%PF%Pw%Ph%Pb%PU%Pp%Ps%PT%Pt%PK%Pk%PD%Pd%Py]",
              u"[]"},
             {u"[%p#%RC%Rc%pT%pt%pa%C4%SF[a.vbs,f]]", u"[]"}},
            &view, &album, nullptr);
  // Position, count and tab name come from the view, so an album and a picture alone are not
  // enough.
  ExpectAll({{u"[%V#%AT%p#]", u"[]"}}, nullptr, &album, picture);
  // Without a full-screen window, a transition engine or a print job.
  ExpectAll({{u"[%ZL%FX%pt]", u"[]"}, {u"%FR %Fr", u"0 0"}, {u"%PC/%PN", u"0/0"}}, &view, &album, picture);
  // A picture without a thumbnail has no thumbnail values.
  picture->freeThumbnail();
  EXPECT_EQ(Expand(QStringLiteral("[%Pw%Ph%Pb]")), QStringLiteral("[]"));
}

// %FP prints the path as stored, %RP the place where the album finds the file. The stored folder
// is /elsewhere, but a photo.jpg lies next to the album file, and with the Relocatable flag set
// %RP gives that one.
TEST_F(ExpandTest, ResolvedPathIsWhereTheAlbumFindsThePicture) {
  testing_support::TempDir dir;
  // The file has to exist for the lookup to find it, so the test stops if it cannot be written.
  ASSERT_TRUE(dir.write(QStringLiteral("photo.jpg"), "x"));
  album.SetPathName(dir.file(QStringLiteral("Trip.alb")), false);
  album.llAlbumFlags |= AlbumFlag::Relocatable;
  picture->setFilePath(QStringLiteral("/elsewhere/photo.jpg"));
  EXPECT_EQ(Expand(QStringLiteral("%FP|%RP")), QStringLiteral("/elsewhere/photo.jpg|") + dir.file(QStringLiteral("photo.jpg")));
  // A picture record of no album is resolved through the album of the template.
  MyPicture loose;
  loose.setFilePath(QStringLiteral("/elsewhere/photo.jpg"));
  EXPECT_EQ(Expand(QStringLiteral("%RP"), &view, &album, &loose), dir.file(QStringLiteral("photo.jpg")));
}

TEST_F(ExpandTest, ViewPositionsCountOnlyWhatTheViewShows) {
  // The view lists the hidden picture first, so the picture is second in the view while it stays
  // first in the album.
  view.visible = {hidden, picture};
  EXPECT_EQ(Expand(QStringLiteral("%p# of %V#, %P# of %A#")), QStringLiteral("2 of 2, 1 of 2"));
  // A picture that the view does not show has position 0, since positions count from 1.
  view.visible = {hidden};
  EXPECT_EQ(Expand(QStringLiteral("%p#")), QStringLiteral("0"));
  view.tab = 0;  // the "All" tab has no keyword name
  EXPECT_EQ(Expand(QStringLiteral("[%AT]")), QStringLiteral("[]"));
  view.tab = 77;  // no keyword has that id
  EXPECT_EQ(Expand(QStringLiteral("[%AT]")), QStringLiteral("[]"));

  // A view with its own index is asked instead of walked.
  IndexedView indexed;
  // The same order as in the plain view above, so the result is 2 either way; only the lookup
  // count shows that the view's own index was used.
  indexed.visible = {hidden, picture};
  EXPECT_EQ(Expand(QStringLiteral("%p#"), &indexed, &album, picture), QStringLiteral("2"));
  EXPECT_EQ(indexed.lookups, 1);

  // A picture that is not in the album stands at position 0.
  MyPicture loose;
  EXPECT_EQ(Expand(QStringLiteral("%P#"), &view, &album, &loose), QStringLiteral("0"));
}

TEST_F(ExpandTest, TemplateSyntax) {
  // Unknown or cut-off codes are copied unchanged, and upper and lower case differ. A bracket
  // after a code that takes no arguments is plain text. In the last row U+0146 has the low byte
  // 0x46, which is "F", so the code reads as %FN.
  ExpectAll({{u"plain text", u"plain text"},
             {u"100%% sure", u"100% sure"},
             {u"a%|b", u"a\r\nb"},
             {u"%XY and %ab", u"%XY and %ab"},
             {u"ends with %", u"ends with %"},
             {u"ends with %F", u"ends with %F"},
             {u"ends with %C", u"ends with %C"},
             {u"%FN[x]", u"photo.jpg[x]"},
             {u"%fn", u"%fn"},
             // Only the low 8 bits of a code's characters count.
             {u"%\u0146N", u"photo.jpg"}},
            &view, &album, picture);
}

TEST_F(ExpandTest, CustomFieldValuesAndNames) {
  // Field 3 is defined as "Camera", but the picture has no value for it: %C3 is empty while %c:
  // gives the name.
  ExpectAll({{u"[%C3]", u"[]"},
             {u"%C4", u"Leica"},
             {u"%CA", u"2020-01-02"},
             {u"%cA", u"Taken"},
             {u"%c4 %cB %cC", u"Lens At Film"},
             // Ids from characters: ":" is 3, "!" is negative and names nothing.
             {u"%c:", u"Camera"},
             {u"[%c!%C!]", u"[]"}},
            &view, &album, picture);
  // Up to "9" the id is the character minus 48, so "!" (33) gives -15. ":" (58) falls in the next
  // range, minus 55, and gives 3. "[" (91) is in the one after that, minus 61, and gives 30. 0x100
  // comes back unchanged.
  for (const auto &[c, id] : {std::pair{u'0', 0}, {u'9', 9}, {u'A', 10}, {u'Z', 35}, {u'a', 36}, {u'z', 61},
                              {u':', 3}, {u'[', 30}, {u'!', -15}, {char16_t(0x100), 0x100}})
    EXPECT_EQ(CustomFieldIdFromChar(QChar(c)), id) << int(c);
}

TEST_F(ExpandTest, ArgumentCodes) {
  // Arguments are expanded before use: the quoted "%LN[abcd]" becomes 4, and %LE returns "phot".
  // Without quotes the first "]" ends the list; the count then starts with the 0 of an %LN without
  // arguments, so nothing is taken and the last "]" stays as text. Negative or unreadable counts
  // take nothing, and a count that is too large takes the whole text.
  ExpectAll({{u"%LE[%FN,3]", u"pho"},
             {u"%RI[%FN,3]", u"jpg"},
             {u"%LN[%FN]", u"9"},
             {u"%LN", u"0"},
             {u"%LN[]", u"0"},
             {u"%ML[%AN]", u"trip"},
             {u"%MU[%AN]", u"TRIP"},
             {u"%LE[\"a, b\",3]", u"a, "},
             {u"%LE[%FN,\"%LN[abcd]\"]", u"phot"},
             {u"%LE[%FN,%LN[abcd]]", u"]"},
             {u"%LE[%FN,-4]", u""},
             {u"%LE[%FN,99999999999]", u"photo.jpg"},
             {u"%RI[%FN,x]", u""},
             // Arguments that do not read leave the "[" on as plain text.
             {u"%LE[a b,2]%FE", u"[a b,2]jpg"},
             {u"%ML[%AN", u"[Trip"}},
            &view, &album, picture);
}

TEST_F(ExpandTest, TrimsActOnlyOnWhatCameBefore) {
  // %TL removes blanks from the start of the output so far, which is why "%TL x" keeps the blank
  // that follows it. %TR and %Tr both remove blanks, tabs and line breaks from its end, including
  // the break that %| has just added.
  ExpectAll({{u" x%TL", u"x"},
             {u"%TL x", u" x"},
             {u"x \t%TR.", u"x."},
             {u"x \r\n%Tr", u"x"},
             {u"x%| %Tr|", u"x|"},
             {u"x\r\n %TR", u"x"},
             {u"%AC  %TR", u"Summer"}},
            &view, &album, picture);
}

TEST_F(ExpandTest, BatchRenameCounterPadsAndAdvances) {
  // Each %KP prints the counter padded with zeros and then adds one, so the results below depend
  // on the order of the calls.
  theApp.displayString().nRenameCounter = 7;
  theApp.displayString().nCounterDigits = 3;
  picture->setFilePath(QStringLiteral("/photos/A.JPG"));
  EXPECT_EQ(Expand(QStringLiteral("%KP.%Fe")), QStringLiteral("007.jpg"));
  EXPECT_EQ(theApp.displayString().nRenameCounter, 8);
  // Two codes in one template take two numbers, which leaves the counter at 10.
  EXPECT_EQ(Expand(QStringLiteral("%KP%KP")), QStringLiteral("008009"));
  // The sign counts towards the width: -5 in three places is "-05".
  theApp.displayString().nRenameCounter = -5;
  EXPECT_EQ(Expand(QStringLiteral("%KP")), QStringLiteral("-05"));
  theApp.displayString().nCounterDigits = 0;
  // With 0 digits nothing is padded. The largest number is still printed, and the counter then
  // wraps to the smallest.
  theApp.displayString().nRenameCounter = INT32_MAX;
  EXPECT_EQ(Expand(QStringLiteral("%KP")), QStringLiteral("2147483647"));
  EXPECT_EQ(theApp.displayString().nRenameCounter, INT32_MIN);
}

TEST_F(ExpandTest, FileNamesWithAndWithoutExtensions) {
  struct NameCase {
    const char *path, *name, *base, *ext, *lowerExt;
  };
  // Only a dot in the file name itself starts an extension, not one in a folder such as
  // holiday.2020. A backslash separates folders as well, and the last dot counts, so ".hidden" has
  // an empty base name.
  for (const NameCase &c : {NameCase{"/a/holiday.2020/README", "README", "README", "", ""},
                            NameCase{"C:\\Pics\\Trip.v2\\IMG.JPG", "IMG.JPG", "IMG", "JPG", "jpg"},
                            NameCase{"/a/.hidden", ".hidden", "", "hidden", "hidden"},
                            NameCase{"photo.tar.GZ", "photo.tar.GZ", "photo.tar", "GZ", "gz"}}) {
    picture->setFilePath(QString::fromUtf8(c.path));
    EXPECT_EQ(Expand(QStringLiteral("%FN|%BF|%FE|%Fe")),
              QStringLiteral("%1|%2|%3|%4").arg(c.name, c.base, c.ext, c.lowerExt))
        << c.path;
  }
  // An album directly in the root has no folder name in front of the slash, so %Af is empty.
  album.SetPathName(QStringLiteral("/x.alb"), false);
  EXPECT_EQ(Expand(QStringLiteral("[%Af]")), QStringLiteral("[]"));
}

TEST_F(ExpandTest, LargeAndOddValuesStayInRange) {
  picture->dwFileSize = 0xFFFFFFFFu;
  picture->rcCrop = RECT{INT32_MIN, 0, INT32_MAX, 1};
  picture->lStatus = 0x80000001u;
  // 4294967295 / 1024 rounded down is 4194303; the size is treated as unsigned.
  EXPECT_EQ(Expand(QStringLiteral("%FS %FK")), QStringLiteral("4294967295 4194303"));
  // The width is 2147483647 - (-2147483648) = 4294967295, which does not fit in 32 signed bits, so
  // the subtraction has to be done in a wider type.
  EXPECT_EQ(Expand(QStringLiteral("%Rc")), QStringLiteral("-2147483648,0,4294967295,1"));
  // The same word twice: %PT prints it as a signed number, %Pt as eight hexadecimal digits.
  EXPECT_EQ(Expand(QStringLiteral("%PT %Pt")), QStringLiteral("-2147483647 80000001"));
  // A thumbnail block too small for a header is no thumbnail.
  picture->setThumbnail(GlobalAlloc(GHND, 8));
  EXPECT_EQ(Expand(QStringLiteral("[%Pw]")), QStringLiteral("[]"));
}

TEST_F(ExpandTest, OutputStopsAtTheLimit) {
  // The longest output is one character below the limit. A text of exactly this length must come
  // through whole, and a longer one is cut to it.
  const int max = kDisplayStringLimit - 1;
  EXPECT_EQ(Expand(QString(20000, QLatin1Char('x'))).size(), max);
  EXPECT_EQ(Expand(QString(max, QLatin1Char('x'))).size(), max);

  // Counts and widths from templates and settings are clamped, never allocated as asked.
  theApp.displayString().nCounterDigits = 1000000000;
  theApp.displayString().nRenameCounter = 1;
  const QString counter = Expand(QStringLiteral("%KP"));
  EXPECT_EQ(counter.size(), max);
  // Zeros in front and the 1 at the end show that the width was cut down and not the number.
  EXPECT_TRUE(counter.startsWith(QStringLiteral("000")) && counter.endsWith(QStringLiteral("01")));

  // Once the output is full the expansion ends: later codes do not run.
  theApp.displayString().nCounterDigits = 0;
  theApp.displayString().nRenameCounter = 5;
  // The plain text alone exceeds the limit, so %KP is not reached and the counter stays at 5.
  EXPECT_EQ(Expand(QString(max + 1, QLatin1Char('y')) + QStringLiteral("%KP")).size(), max);
  EXPECT_EQ(theApp.displayString().nRenameCounter, 5);

  // A cut never leaves half a surrogate pair.
  const QString pair = QString::fromUtf16(u"\U0001F600");
  // One place is left and the pair needs two, so the whole pair is dropped and the result is one
  // shorter than the maximum.
  const QString cut = Expand(QString(max - 1, QLatin1Char('z')) + pair);
  EXPECT_EQ(cut.size(), max - 1);
  // One character from either side of the pair would be half of it, so %LE and %RI return nothing.
  EXPECT_EQ(Expand(QStringLiteral("%LE[\"%1\",1]").arg(pair)), QString());
  EXPECT_EQ(Expand(QStringLiteral("%RI[\"a%1\",1]").arg(pair)), QString());

  // Nested arguments expand; attempts at deeper nesting stay bounded.
  EXPECT_EQ(Expand(QStringLiteral("%ML[\"%MU[%FN]\"]")), QStringLiteral("photo.jpg"));
  QString nested = QStringLiteral("%FN");
  // Quotes inside a quoted argument are doubled, so each round doubles all earlier quotes and adds
  // two: 2, 6, 14 and finally 8190. Only the length of the result is checked, not its text.
  for (int i = 0; i < 12; ++i) nested = QStringLiteral("%ML[\"%1\"]").arg(QString(nested).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
  EXPECT_LE(Expand(nested).size(), max);
  const QString wide = QStringLiteral("%ML[\"%1\"]").arg(QString(max, QLatin1Char('w')));
  // Either half could fill the output by itself; together they must still stop at the maximum.
  EXPECT_EQ(Expand(wide + wide).size(), max);
}

TEST_F(ExpandTest, ResultReplacesTheOutputAndTheTemplateMayBeTheResult) {
  QString text = QStringLiteral("%AN!");
  // The template and the output are the same string, so the template must not be overwritten while
  // it is still being read. The result replaces the old text and is not appended to it.
  ExpandDisplayString(&view, &album, picture, text, text);
  EXPECT_EQ(text, QStringLiteral("Trip!"));
}

TEST_F(ExpandTest, ExportedFormCopiesIntoTheCallersBuffer) {
  char16_t buffer[16];
  EXPECT_EQ(ExpandDisplayString(&view, &album, picture, u"%AN - %AC", buffer, 16), 13);
  EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("Trip - Summer"));
  // Cut to the buffer, always terminated; the return tells the full length.
  EXPECT_EQ(ExpandDisplayString(&view, &album, picture, u"%FN", buffer, 4), 9);
  EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("pho"));
  // A null template counts as empty: the length is 0 and the buffer still gets its terminator.
  EXPECT_EQ(ExpandDisplayString(nullptr, nullptr, nullptr, nullptr, buffer, 16), 0);
  EXPECT_EQ(buffer[0], 0);
  // With no buffer and size 0 only the length is returned, so a caller can measure first and then
  // allocate one more for the terminator.
  EXPECT_EQ(ExpandDisplayString(nullptr, &album, nullptr, u"%AN", nullptr, 0), 4);
}

// The fuzz target's checks on its seeds and on a few inputs of each kind, so that they hold in the
// ordinary run too; inputs the fuzz target fails on are added here, bytes inline.
TEST_F(ExpandTest, FuzzChecksHold) {
  // The inline inputs cover empty and cut-off codes, unclosed arguments, extreme numbers, long
  // runs of one character and bytes that are not valid UTF-8.
  QList<QByteArray> inputs = {
      QByteArray(),
      QByteArray("%"),
      QByteArray("%C"),
      QByteArray("%LE[\"\"\"\",9]"),
      QByteArray("%SF[\n"),
      QByteArray("%Rc\n2147483647,2147483647,2147483647,2147483647"),
      QByteArray("%RC\n(-2147483648,-2147483648) -2147483648x-2147483648"),
      QByteArray("%CA\n99999-99-99"),
      QByteArray("\x01%KP\n2147483647"),
      QByteArray(5000, '['),
      QByteArray(3000, '%').append("|%"),
      QByteArray("%\xc4\x86N%\xff\xfe"),
  };
  const QDir seeds(::testing_support::sourceDir() + QStringLiteral("/tests/fuzz/seeds/displaystring"));
  for (const QString &name : seeds.entryList(QDir::Files)) {
    QFile f(seeds.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    inputs << f.readAll();
  }
  // Fails when the seed folder is missing or empty, since the loop above would then have added
  // nothing without a word.
  EXPECT_FALSE(seeds.entryList(QDir::Files).isEmpty());
  for (const QByteArray &in : inputs) {
    // The driver returns an empty text when its checks hold and a description of the failure
    // otherwise. The message prints the first 40 bytes in hexadecimal because the inputs need not
    // be readable text.
    const QString failure = displaystring_fuzz::run(reinterpret_cast<const std::uint8_t *>(in.constData()), size_t(in.size()));
    EXPECT_TRUE(failure.isEmpty()) << in.left(40).toHex().constData() << ": " << qPrintable(failure);
  }
}

}  // namespace
