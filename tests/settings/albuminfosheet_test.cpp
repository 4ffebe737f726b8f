// The album information sheet and the new-album wizard, driven through their widgets: what OK
// and Finish store (saved and read back), that Cancel and refused input leave the album as it
// was, the keyword tree's parent links, the custom fields' ids, list values and templates.
#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeWidget>

#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "core/playcommandtext.h"
#include "settings/albuminfopages.h"
#include "settings/albuminfosheet.h"
#include "tests/core/albumfixtures.h"
#include "tests/settings/sheetcontrols.h"
#include "tests/support/testsupport.h"
#include "windows/ctrlid.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ScopedProfile;
using namespace album_fixtures;

using sheet_controls::Find;
using sheet_controls::Type;

// Clicks near the top left corner instead of the middle, because a check box takes clicks only on
// its indicator and text and may be laid out much wider than both. A null from Find is skipped, so
// a missing control ends in no click, not in a crash.
void Click(QWidget *page, int id) {
  if (auto *b = Find<QAbstractButton>(page, id)) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4));
}

// Builds a keyword record. A parent of 0 puts the keyword at the top level; any other value is the
// id of the parent keyword, not its position in the list.
FieldDef Kw(const QString &name, std::uint16_t id, std::int32_t status = 0, std::uint16_t parent = 0) {
  FieldDef k(name, id);
  k.nStatus = status;
  k.nParentID = parent;
  return k;
}

QStringList Texts(const QList<MessageRequest> &shown) {
  QStringList out;
  for (const MessageRequest &r : shown) out << r.text;
  return out;
}

// One sheet on an album, shown offscreen as the album window would show it.
struct SheetRun {
  // The sheet's constructor has no parameter for the wizard mode; the mode goes through the
  // application's global opening state, so it must be set before the sheet is built.
  explicit SheetRun(CQuirvelDoc &album, bool wizard = false) {
    theApp.opening().bWizardMode = wizard;
    sheet = std::make_unique<CAlbumInfoPropSheet>(album, QStringLiteral("Album information"), nullptr);
    sheet->show();
  }
  // Resets the global mode so that a wizard run does not carry over into the next sheet. The body
  // runs before the members are destroyed, so the sheet is still alive at this point.
  ~SheetRun() { theApp.opening().bWizardMode = false; }
  // Opens a page by making it active, as a tab click does.
  template <typename P>
  P *Open(P *page) {
    // A refused page change is recorded as a failure, but the page is returned all the same, so
    // calls can be chained on the result.
    EXPECT_TRUE(sheet->SetActivePage(page));
    return page;
  }
  // The ASSERT leaves only this helper, not the test that called it. A test that depends on the
  // press therefore checks Closed() or the active page afterwards.
  void Press(int id) {
    QPushButton *b = sheet->GetButton(id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Closing only hides the sheet. The object lives as long as the SheetRun, which is why tests can
  // still read result(), m_bTabsChanged and the pages after OK.
  bool Closed() const { return !sheet->isVisible(); }
  std::unique_ptr<CAlbumInfoPropSheet> sheet;
};

// The album as saved, its time of saving blanked: two saves a second apart are the same album.
QByteArray Saved(CQuirvelDoc &album) {
  // The album is written first and its save time read afterwards, so that a time set during the
  // write is the one searched for in the bytes.
  QByteArray bytes = WriteAlbumBytes(album);
  const std::uint32_t saved = std::uint32_t(album.dateLastSaved);
  // Spells the time as four bytes, lowest first: 0x01020304 gives 04 03 02 01.
  const char stamp[4] = {char(saved & 0xFF), char((saved >> 8) & 0xFF), char((saved >> 16) & 0xFF),
                         char(saved >> 24)};
  // The search starts at offset 8, so the first eight bytes are never touched, and only the first
  // match is blanked. If the time is not found, the bytes are returned as they are.
  const qsizetype at = bytes.indexOf(QByteArray(stamp, 4), 8);
  if (at >= 0) bytes.replace(at, 4, QByteArray(4, '\0'));
  return bytes;
}

// Saves the album to memory and reads it into a new one, so tests see what survives the file
// format and not just what is in memory. A read error fails the test but still yields a non-null
// album.
std::unique_ptr<CQuirvelDoc> Reread(CQuirvelDoc &album) {
  auto copy = std::make_unique<CQuirvelDoc>();
  EXPECT_FALSE(ReadAlbumBytes(*copy, WriteAlbumBytes(album)).isError());
  return copy;
}

QStringList TreeLines(QTreeWidget *tree) {
  QStringList out;
  // Writes the tree depth first, two spaces for each level, so a grandchild such as Louvre appears
  // as "    Louvre". The lambda has a named std::function type because it calls itself through the
  // captured reference.
  std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
    out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
  return out;
}

// A new fixture is built for each test, so edits to the album do not leak between tests. Members
// are built in the order written and destroyed in reverse: the profile is in place before the
// album exists and outlives it. The recorder collects messages in shown and takes prepared replies
// from answers.
class AlbumSheet : public ::testing::Test {
 protected:
  ScopedProfile profile;
  MessageRecorder messages;
  std::unique_ptr<CQuirvelDoc> album = MakeRichAlbum();
};

TEST_F(AlbumSheet, PropertySheetHasItsPagesInOrderAndNoApplyButton) {
  SheetRun run(*album);
  QStringList titles;
  for (int i = 0; i < run.sheet->GetPageCount(); ++i) titles << run.sheet->GetPage(i)->windowTitle();
  EXPECT_EQ(titles, (QStringList{"General settings", "Keywords", "Custom fields", "Color and Appearance", "List view",
                                 "Album Viewer settings"}));
  EXPECT_EQ(run.sheet->GetButton(ids::ID_APPLY_NOW), nullptr);
  // The General page shows the album's facts.
  QWidget *general = run.sheet->GeneralPage();
  EXPECT_EQ(Find<QLabel>(general, 1010)->text(), QStringLiteral("4 (visible:3)"));
  EXPECT_EQ(Find<QLabel>(general, 1182)->text(), QStringLiteral("01.21"));
  // The display mode is the item's data, not its row. The same number is kept in the low 16 bits
  // of the album's low flags.
  EXPECT_EQ(Find<QComboBox>(general, 1012)->currentData().toInt(), 7);
}

TEST_F(AlbumSheet, CancelLeavesTheAlbumExactlyAsItWas) {
  // Taken before the sheet is built, so that changes made by merely constructing it or opening
  // pages would be caught as well.
  const QByteArray before = Saved(*album);
  SheetRun run(*album);
  Type(run.sheet->GeneralPage(), 1008, QStringLiteral("Changed"));
  auto *kw = run.Open(run.sheet->KeywordsPage());
  Type(kw, 1029, QStringLiteral("New keyword"));
  Click(kw, 1030);
  kw->Tree()->setCurrentItem(kw->Tree()->topLevelItem(0));
  // Deletes an existing keyword after one was added, so both kinds of edit are pending when Cancel
  // is pressed.
  Click(kw, 1031);
  auto *cf = run.Open(run.sheet->FieldsPage());
  cf->FieldList()->setCurrentRow(0);
  Click(cf, 1207);
  auto *color = run.Open(run.sheet->ColorPage());
  color->GammaSlider()->setValue(10);
  run.Press(ids::IDCANCEL);
  EXPECT_TRUE(run.Closed());
  EXPECT_EQ(Saved(*album), before);
  EXPECT_FALSE(album->IsModified());
  // Cancel discards the pending edits without asking.
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(AlbumSheet, OkStoresTheOpenedPagesAndTheSavedAlbumShowsThem) {
  SheetRun run(*album);
  QWidget *general = run.sheet->GeneralPage();
  Type(general, 1008, QStringLiteral("Summer"));
  Type(general, 1104, QStringLiteral("By the sea"));
  // The delay is typed in seconds and stored in whole tenths. 1.25 s is 12.5 tenths and is stored
  // as 12: the half is dropped, not rounded up.
  Type(general, 1009, QStringLiteral("1.25"));
  // The entry is looked up by its mode number, so the test does not depend on the order of the
  // list.
  Find<QComboBox>(general, 1012)->setCurrentIndex(Find<QComboBox>(general, 1012)->findData(13));
  Click(general, 1114);  // autoflip on
  Click(general, 1487);  // transitions off
  auto *viewer = run.Open(run.sheet->ViewerPage());
  Click(viewer, 1440);  // navigation bar off: the bit is set
  Click(viewer, 1390);
  Type(viewer, 1460, QStringLiteral("(c) Me"));
  // Remembered before OK to show that storing these pages leaves the high flag word alone.
  const std::uint32_t high = album->FlagsHigh();
  run.Press(ids::IDOK);
  ASSERT_TRUE(run.Closed());
  EXPECT_EQ(run.sheet->result(), ids::IDOK);
  EXPECT_TRUE(album->IsModified());
  // No keyword was edited here, so the flag stays clear; the keyword tree test shows edits setting
  // it.
  EXPECT_FALSE(run.sheet->m_bTabsChanged);

  auto reread = Reread(*album);
  EXPECT_EQ(reread->sAlbumTitle, QStringLiteral("Summer"));
  EXPECT_EQ(reread->sAlbumComment, QStringLiteral("By the sea"));
  EXPECT_EQ(reread->nDelaySlideshow, 12);
  const std::uint32_t low = reread->FlagsLow();
  EXPECT_EQ(low & 0xFFFF, 13u);
  EXPECT_TRUE(low & AlbumFlag::AutoFlip);
  EXPECT_FALSE(low & AlbumFlag::SlideTransitions);
  EXPECT_TRUE(low & AlbumFlag::NoNavigationBar);
  EXPECT_TRUE(low & AlbumFlag::ViewerAutoStart);
  EXPECT_EQ(reread->FlagsHigh(), high);
  EXPECT_EQ(reread->sAlbumCopyright, QStringLiteral("(c) Me"));
  // Pages never opened keep the album's values.
  EXPECT_EQ(CompareDefinitions(reread->listKeywords, MakeRichAlbum()->listKeywords, true), QString());
  EXPECT_EQ(reread->dGamma, 1.8);
}

TEST_F(AlbumSheet, OkWithEveryPageOpenedButNothingChangedKeepsTheAlbum) {
  SheetRun run(*album);
  // Opening is what makes a page take part in OK, so each page is visited to have all of them
  // write back what they loaded.
  for (int i = 0; i < run.sheet->GetPageCount(); ++i) run.sheet->SetActivePage(i);
  run.Press(ids::IDOK);
  ASSERT_TRUE(run.Closed());
  // OK marks the album as modified even when the stored values equal the old ones. The comparison
  // below returns an empty text when it finds no difference.
  EXPECT_TRUE(album->IsModified());
  EXPECT_EQ(CompareAlbums(*album, *MakeRichAlbum()), QString());
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(AlbumSheet, BackgroundMusicTakesPlayableFilesOnly) {
  testing_support::TempDir dir;
  // Every file holds the single byte x, so the kind of command can come only from the name and
  // from the file being there, not from its contents.
  for (const char *name : {"a.mp3", "b.wav", "c d.wav", "e.mid", "f.vbs", "notes.txt"}) dir.write(QString::fromLatin1(name), "x");
  // An empty line means the file must be refused; the loop derives the expected return value from
  // that. An accepted file gives a kind, a bar and the full path. A .wav with a space in its path
  // is expected as media, not wav.
  struct Case {
    QString file, line;
  } cases[] = {
      {QStringLiteral("a.mp3"), QStringLiteral("media|") + dir.file(QStringLiteral("a.mp3"))},
      {QStringLiteral("b.wav"), QStringLiteral("wav|") + dir.file(QStringLiteral("b.wav"))},
      {QStringLiteral("c d.wav"), QStringLiteral("media|") + dir.file(QStringLiteral("c d.wav"))},
      {QStringLiteral("e.mid"), QStringLiteral("mid|") + dir.file(QStringLiteral("e.mid"))},
      {QStringLiteral("f.vbs"), QStringLiteral("script|") + dir.file(QStringLiteral("f.vbs"))},
      {QStringLiteral("notes.txt"), QString()},
      {QStringLiteral("missing.mp3"), QString()},
      {QString(), QString()},  // the folder itself
  };
  for (const Case &c : cases) {
    QString line;
    EXPECT_EQ(BuildPlayCommandForFile(dir.file(c.file), line), !c.line.isEmpty()) << c.file.toStdString();
    EXPECT_EQ(line, c.line) << c.file.toStdString();
  }

  // Emptied so that the final comparison sees only the commands added here.
  album->sPlayCmd.clear();
  SheetRun run(*album);
  run.sheet->GeneralPage()->AddMusicFiles(
      {dir.file(QStringLiteral("a.mp3")), dir.file(QStringLiteral("notes.txt")), dir.file(QStringLiteral("b.wav"))});
  EXPECT_EQ(Texts(messages.shown), QStringList{QStringLiteral("\"notes.txt\" cannot be played as background music; it was not added.")});
  // The refused file in the middle does not stop the one after it. The accepted commands are
  // stored in the order given, with a line break between them and none at the end.
  run.Press(ids::IDOK);
  EXPECT_EQ(album->sPlayCmd, cases[0].line + QStringLiteral("\r\n") + cases[1].line);
}

TEST_F(AlbumSheet, DelayAndDisplayModeEdges) {
  struct Case {
    QString delay;
    int stored;
  } cases[] = {{QStringLiteral("0.05"), 0}, {QStringLiteral("7"), 70}, {QStringLiteral("0.3"), 3}};
  // The same album goes through all cases. Counted in tenths, 0.05 s is half a tenth and becomes
  // 0, 7 s becomes 70 and 0.3 s becomes 3.
  for (const Case &c : cases) {
    // Replaces only the low 16 bits and keeps the other flags. With no matching entry the box has
    // no selection, and OK must then leave the 12 in place instead of storing a mode taken from
    // the empty selection.
    album->SetFlagsLow((album->FlagsLow() & ~0xFFFFu) | 12);  // a mode without an entry
    SheetRun run(*album);
    EXPECT_EQ(Find<QComboBox>(run.sheet->GeneralPage(), 1012)->currentIndex(), -1);
    Type(run.sheet->GeneralPage(), 1009, c.delay);
    run.Press(ids::IDOK);
    EXPECT_EQ(album->nDelaySlideshow, c.stored) << c.delay.toStdString();
    EXPECT_EQ(album->FlagsLow() & 0xFFFF, 12u);
  }
}

TEST_F(AlbumSheet, BadInputIsRefusedWithItsMessageAndChangesNothing) {
  // The delay's upper limit fits its storage in tenths: 214748364 seconds are 2147483640 tenths,
  // just below the largest signed 32-bit value, 2147483647; one second more would exceed it.
  struct Case {
    const char *what;
    int page;  // 0 General, 3 Colour
    int control;
    QString text;
    QString message;
  } cases[] = {
      {"delay not a number", 0, 1009, QStringLiteral("abc"), QStringLiteral("Please enter a number.")},
      {"negative delay", 0, 1009, QStringLiteral("-1"), QStringLiteral("Enter a delay from 0 to 214748364 seconds.")},
      {"delay too long", 0, 1009, QStringLiteral("1e12"), QStringLiteral("Enter a delay from 0 to 214748364 seconds.")},
      {"thumbnail size not a number", 3, 1024, QStringLiteral("big"), QStringLiteral("Please enter an integer.")},
      {"slide size too large", 3, 1034, QStringLiteral("100000"), QStringLiteral("Enter a size from 16 to 2048 pixels.")},
      {"thumbnail larger than slide", 3, 1024, QStringLiteral("121"),
       QStringLiteral("Slide size should be greater than thumbnail size")},
  };
  const QByteArray before = Saved(*album);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    messages.shown.clear();
    SheetRun run(*album);
    // A valid change on another page. Since the album must stay byte for byte the same, this shows
    // that a refusal on one page also keeps the other pages from being stored.
    Type(run.sheet->GeneralPage(), 1008, QStringLiteral("Not stored"));
    // The two page types differ, so one side is cast to the common base to give the conditional a
    // single type.
    CMyPropPage *page = c.page == 0 ? static_cast<CMyPropPage *>(run.sheet->GeneralPage()) : run.sheet->ColorPage();
    // Opens the Colour page in each case, also when the bad value is on General, and then returns
    // to the page under test.
    run.Open(run.sheet->ColorPage());
    run.Open(page);
    Type(page, c.control, c.text);
    run.Press(ids::IDOK);
    EXPECT_FALSE(run.Closed());
    EXPECT_EQ(Texts(messages.shown), QStringList{c.message});
    EXPECT_EQ(run.sheet->GetActivePage(), page);
    EXPECT_EQ(Saved(*album), before);
    EXPECT_FALSE(album->IsModified());
    run.Press(ids::IDCANCEL);
  }
  // Equal sizes pass.
  SheetRun run(*album);
  // The fixture's slide size is 120: 121 was refused above and 120 is accepted here.
  Type(run.Open(run.sheet->ColorPage()), 1024, QStringLiteral("120"));
  // A changed thumbnail size brings up the question about rebuilding, so the answer No is prepared
  // before OK.
  messages.answers = {mb::IDNO};
  run.Press(ids::IDOK);
  EXPECT_TRUE(run.Closed());
  EXPECT_EQ(album->nThumbSize, 120);
}

TEST_F(AlbumSheet, KeywordTreeKeepsParentLinksIdsAndPictures) {
  // A child listed before its parent, a grandchild, and a keyword whose parent is gone.
  album->listKeywords.clear();
  album->listKeywords.append(Kw(QStringLiteral("Paris"), 7, 0, 3));
  album->listKeywords.append(Kw(QStringLiteral("People"), 1, kKeywordTab));
  album->listKeywords.append(Kw(QStringLiteral("Places"), 3));
  album->listKeywords.append(Kw(QStringLiteral("Louvre"), 2, 0, 7));
  album->listKeywords.append(Kw(QStringLiteral("Orphan"), 4, 0, 99));
  MyPicture *picture = album->pFirstPicture;
  // The picture carries all the keywords except Places, including People, which is deleted below.
  picture->keywords = {1, 2, 4, 7};

  SheetRun run(*album);
  auto *kw = run.Open(run.sheet->KeywordsPage());
  QTreeWidget *tree = kw->Tree();
  // Parents are found by id wherever they stand in the list: Paris comes first there but ends up
  // under Places (3), and Louvre under Paris (7). Orphan names parent 99, which does not exist,
  // and is shown at the top level.
  EXPECT_EQ(TreeLines(tree), (QStringList{"People", "Places", "  Paris", "    Louvre", "Orphan"}));
  // The first keyword is current as soon as the page opens, so its name and its tab box are
  // already filled in.
  EXPECT_EQ(Find<QLineEdit>(kw, 1029)->text(), QStringLiteral("People"));
  EXPECT_TRUE(Find<QCheckBox>(kw, 1201)->isChecked());

  // Places moves up with its children; People is deleted; two keywords are added.
  tree->setCurrentItem(tree->topLevelItem(1));
  // The move buttons are children of control 1278 and are told apart by object name, not by
  // number.
  QTest::mouseClick(FindControl(kw, 1278)->findChild<QAbstractButton *>(QStringLiteral("moveUp")), Qt::LeftButton);
  EXPECT_EQ(TreeLines(tree), (QStringList{"Places", "  Paris", "    Louvre", "People", "Orphan"}));
  tree->setCurrentItem(tree->topLevelItem(1));
  Click(kw, 1031);
  for (const char *name : {"Beach", "Sunset"}) {
    Type(kw, 1029, QString::fromLatin1(name));
    // Comparing with a QByteArray compares the characters; two plain char pointers would compare
    // addresses. Only Sunset gets an expression.
    Type(kw, 1568, name == QByteArray("Sunset") ? QStringLiteral("pic.w > 1") : QString());
    Click(kw, 1030);
  }
  // Clearing the expression with Update makes Sunset an ordinary keyword again.
  Type(kw, 1568, QString());
  // Update acts on the current keyword, which is Sunset, the one added last.
  Click(kw, 1566);
  EXPECT_TRUE(run.sheet->m_bTabsChanged);
  run.Press(ids::IDOK);
  ASSERT_TRUE(run.Closed());

  // In memory a dangling parent stays as it was (the album file drops it when read back).
  auto reread = Reread(*album);
  // Each entry reads name:id:parent:status. The list is stored in tree order from top to bottom,
  // so parents now come before their children.
  QStringList stored;
  for (const FieldDef &k : album->listKeywords)
    stored << QStringLiteral("%1:%2:%3:%4").arg(k.sName).arg(k.nKeyID).arg(k.nParentID).arg(k.nStatus);
  // New ids continue above the highest one, 7, giving 8 and 9, although People's id 1 has become
  // free.
  EXPECT_EQ(stored, (QStringList{"Places:3:0:0", "Paris:7:3:0", "Louvre:2:7:0", "Orphan:4:99:0", "Beach:8:0:0",
                                 "Sunset:9:0:0"}));
  // Deleting People removed its id 1 from the picture; the other ids stay, including that of
  // Orphan.
  EXPECT_EQ(reread->pFirstPicture->keywords, (QList<std::uint16_t>{2, 4, 7}));
}

TEST_F(AlbumSheet, KeywordIdsAreNeverReusedAndSortingDisablesMoving) {
  SheetRun run(*album);  // keywords 1, 2 and 5
  auto *kw = run.Open(run.sheet->KeywordsPage());
  for (const char *name : {"Zoo", "Apple"}) {
    Type(kw, 1029, QString::fromLatin1(name));
    Click(kw, 1030);
  }
  // Apple (7) is current: deleted, and the next one still gets a new id.
  Click(kw, 1031);
  // Zoo took 6 and Apple 7. With Apple gone the highest id left is 6, yet Mango must get 8, or it
  // could be taken for the deleted keyword.
  Type(kw, 1029, QStringLiteral("Mango"));
  Click(kw, 1030);
  // Turns sorting on. The order then comes from the names, so moving by hand is disabled. Siblings
  // are sorted among themselves, and Family stays under People.
  Click(kw, 1342);
  EXPECT_FALSE(FindControl(kw, 1278)->isEnabled());
  EXPECT_EQ(TreeLines(kw->Tree()), (QStringList{"Mango", "People", "  Family", "Wide", "Zoo"}));
  // Adding with an empty name does nothing.
  Type(kw, 1029, QString());
  Click(kw, 1030);
  run.Press(ids::IDOK);
  QStringList ids;
  for (const FieldDef &k : album->listKeywords) ids << QStringLiteral("%1=%2").arg(k.sName).arg(k.nKeyID);
  EXPECT_EQ(ids, (QStringList{"Mango=8", "People=1", "Family=2", "Wide=5", "Zoo=6"}));
  EXPECT_TRUE(album->FlagsLow() & AlbumFlag::SortedKeywords);
}

TEST_F(AlbumSheet, CustomFieldsKeepTheirIdsAndCarryRenamedValuesIntoPictures) {
  MyPicture *picture = album->pFirstPicture;  // Place=Nice, Film=Fuji
  SheetRun run(*album);
  auto *cf = run.Open(run.sheet->FieldsPage());
  QListWidget *fields = cf->FieldList();
  // Delete Date (2); add Roll as a list; rename the film value Fuji to Velvia.
  fields->setCurrentRow(1);
  // Row 1 is Date, with id 2. Its deletion must also take the field's values out of the pictures.
  Click(cf, 1207);
  Type(cf, 1205, QStringLiteral("Roll"));
  // Row 3 of the type box is the list type, stored as type 6: the row and the stored number are
  // different things. Only list fields have values, so the value controls are enabled for it.
  Find<QComboBox>(cf, 1210)->setCurrentIndex(3);
  Click(cf, 1206);
  EXPECT_TRUE(FindControl(cf, 1374)->isEnabled());
  Type(cf, 1380, QStringLiteral("36"));
  Click(cf, 1375);
  fields->setCurrentRow(2);  // Film
  EXPECT_TRUE(FindControl(cf, 1374)->isEnabled());
  // Row 1 is Fuji, between Agfa and Kodak. Pictures hold the chosen value as text, so renaming it
  // in the field must also rewrite the pictures that use it.
  cf->ValueList()->setCurrentRow(1);
  Type(cf, 1380, QStringLiteral("Velvia"));
  Click(cf, 1377);
  run.Press(ids::IDOK);
  ASSERT_TRUE(run.Closed());

  auto reread = Reread(*album);
  QStringList stored;
  for (const FieldDef &f : reread->listCustomFields) {
    QStringList values;
    for (const FieldChoice &c : f.choices) values << c.sValue;
    stored << QStringLiteral("%1:%2:%3:%4").arg(f.sName).arg(f.nKeyID).arg(f.nType).arg(values.join(QLatin1Char(',')));
  }
  // The remaining fields keep their ids and leave a gap at 2; Roll gets 5, the number after the
  // highest.
  EXPECT_EQ(stored, (QStringList{"Place:1:0:", "Time:3:2:", "Film:4:6:Agfa,Velvia,Kodak", "Roll:5:6:36"}));
  MyPicture *p = reread->pFirstPicture;
  EXPECT_EQ(p->findCustomField(2), nullptr);
  ASSERT_NE(p->findCustomField(4), nullptr);
  EXPECT_EQ(p->findCustomField(4)->sText, QStringLiteral("Velvia"));
  EXPECT_EQ(p->findCustomField(1)->sText, QStringLiteral("Nice"));
  // The rename is carried once: a second store step changes nothing more.
  picture->findCustomField(4)->sText = QStringLiteral("Fuji");
  // The picture was set back to the old value by hand. If the rename were still pending, this
  // second store would turn it into Velvia again.
  run.sheet->FieldsPage()->Apply();
  EXPECT_EQ(picture->findCustomField(4)->sText, QStringLiteral("Fuji"));
}

TEST_F(AlbumSheet, FieldTemplatesBuildAndRoundTrip) {
  album->listCustomFields.clear();
  // A user template 2 without a template 1 is not listed.
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("UserCFTemplate_2"), QStringLiteral("Lost|A|S"));
  SheetRun run(*album);
  auto *cf = run.Open(run.sheet->FieldsPage());
  QComboBox *templates = cf->TemplateCombo();
  // Only the built-in templates are counted. User templates are numbered from 1, and the entry
  // stored under 2 is not reached because 1 is missing.
  EXPECT_EQ(templates->count(), 7);
  EXPECT_EQ(templates->currentIndex(), -1);
  Click(cf, 1218);  // nothing selected: nothing happens
  EXPECT_EQ(cf->FieldList()->count(), 0);
  templates->setCurrentIndex(templates->findText(QStringLiteral("Film")));
  Click(cf, 1218);
  QStringList built;
  for (int row = 0; row < cf->FieldList()->count(); ++row)
    built << QStringLiteral("%1/%2/%3").arg(cf->Record(row)->sName).arg(cf->Record(row)->nKeyID).arg(cf->Record(row)->choices.size());
  // Each entry reads name/id/number of values. The album has no fields left, so ids start at 1.
  EXPECT_EQ(built, (QStringList{"Type/1/3", "Film/2/5", "Iso/3/7"}));
  // A list field without values goes into the template as its letter alone and comes back.
  Type(cf, 1205, QStringLiteral("Empty"));
  Find<QComboBox>(cf, 1210)->setCurrentIndex(3);
  Click(cf, 1206);
  Type(cf, 1205, QStringLiteral("Place"));
  Find<QComboBox>(cf, 1210)->setCurrentIndex(0);
  Click(cf, 1206);
  // Saves the current fields as a user template. Number 1 is free, so it takes that place and the
  // name User_1.
  Click(cf, 1219);
  const QString text = theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("UserCFTemplate_1"));
  // The text is the template's name followed by pairs of field name and type letter, separated by
  // bars. A list's values follow its letter, each after a ¶: Type is a list with Color, Slide and
  // B&W.
  EXPECT_TRUE(text.startsWith(QStringLiteral("User_1|Type|L¶Color¶Slide¶B&W|"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("|Empty|L|Place|S"))) << text.toStdString();
  // Cancel drops the fields from the album, but the template is already in the profile, where the
  // next sheet finds it.
  run.Press(ids::IDCANCEL);

  SheetRun again(*album);
  auto *cf2 = again.Open(again.sheet->FieldsPage());
  cf2->TemplateCombo()->setCurrentIndex(cf2->TemplateCombo()->findText(QStringLiteral("User_1")));
  // Stops here if the template is not listed, since applying with nothing selected does nothing
  // and the later comparison would only hide the cause.
  ASSERT_GE(cf2->TemplateCombo()->currentIndex(), 0);
  Click(cf2, 1218);
  QStringList names;
  for (int row = 0; row < cf2->FieldList()->count(); ++row)
    names << cf2->Record(row)->sName + QLatin1Char('/') + GetFieldTypeName(cf2->Record(row)->nType, true) +
                 QString::number(cf2->Record(row)->choices.size());
  EXPECT_EQ(names, (QStringList{"Type/L3", "Film/L5", "Iso/L7", "Empty/L0", "Place/S0"}));
}

TEST_F(AlbumSheet, ColourPageStoresGammaCommentsAndAsksBeforeRebuilding) {
  SheetRun run(*album);
  auto *color = run.Open(run.sheet->ColorPage());
  EXPECT_EQ(Find<QLabel>(color, 1326)->text(), QStringLiteral("1.8"));
  // The slider counts hundredths: 150 is a gamma of 1.5.
  color->GammaSlider()->setValue(150);
  EXPECT_EQ(Find<QLabel>(color, 1326)->text(), QStringLiteral("1.5"));
  // Transparent and shadowed are on: unchecking Transparent clears and disables Shadowed.
  Click(color, 1139);
  EXPECT_FALSE(Find<QCheckBox>(color, 1345)->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(color, 1345)->isEnabled());
  Click(color, 1015);
  Type(color, 1024, QStringLiteral("90"));
  // The answer must be ready before OK, because the new thumbnail size brings up the question
  // while the press is handled. Even with No, the new size of 90 is stored.
  messages.answers = {mb::IDNO};
  run.Press(ids::IDOK);
  ASSERT_TRUE(run.Closed());
  EXPECT_EQ(Texts(messages.shown),
            QStringList{QStringLiteral("The thumbnail size has changed.\nDo you want to rebuild the thumbnails?")});
  auto reread = Reread(*album);
  EXPECT_EQ(reread->dGamma, 1.5);
  EXPECT_EQ(reread->sICMInfo, QStringLiteral("G:1.5"));
  EXPECT_EQ(reread->lCommentFlags, 0x0200);
  EXPECT_TRUE(reread->FlagsLow() & AlbumFlag::NoComments);
  EXPECT_EQ(reread->nThumbSize, 90);
  // The tab font was not chosen and the keywords did not change: it stays.
  EXPECT_EQ(reread->fontTabs, MakeRichAlbum()->fontTabs);
}

// The sheet names no facility this system does not use (a drawing surface, a video player of
// another system): no box offers them, and the album keeps the flags they stood for.
TEST_F(AlbumSheet, ColourPageOffersNoForeignFacilityAndKeepsItsFlags) {
  // Runs once with both flags clear and once with both set, to show that storing the page neither
  // sets nor clears them.
  for (const std::uint32_t kept : {0u, std::uint32_t(AlbumFlag::DirectDraw | AlbumFlag::DirectShowVideo)}) {
    album->SetFlagsLow((album->FlagsLow() & ~std::uint32_t(AlbumFlag::DirectDraw | AlbumFlag::DirectShowVideo)) | kept);
    SheetRun run(*album);
    auto *color = run.Open(run.sheet->ColorPage());
    for (QAbstractButton *b : color->findChildren<QAbstractButton *>())
      for (const char *word : {"Direct", "DLL"}) EXPECT_FALSE(b->text().contains(QLatin1String(word))) << b->text().toStdString();
    EXPECT_EQ(FindControl(color, 1343), nullptr);
    EXPECT_EQ(FindControl(color, 1348), nullptr);
    Click(color, 1015);  // a change on the page, so that OK stores it
    run.Press(ids::IDOK);
    ASSERT_TRUE(run.Closed());
    EXPECT_EQ(album->FlagsLow() & (AlbumFlag::DirectDraw | AlbumFlag::DirectShowVideo), kept);
  }
}

TEST_F(AlbumSheet, WizardBuildsANewAlbumEndToEnd) {
  CQuirvelDoc fresh;
  fresh.OnNewDocument();
  const QString version = std::exchange(theApp.m_strVersion, QStringLiteral("1.00"));
  // Restores the version on every way out, including an ASSERT that returns early. It is declared
  // before the sheet and so runs after the sheet is destroyed.
  const auto restore = qScopeGuard([&] { theApp.m_strVersion = version; });
  SheetRun run(fresh, true);
  QStringList titles;
  for (int i = 0; i < run.sheet->GetPageCount(); ++i) titles << run.sheet->GetPage(i)->windowTitle();
  EXPECT_EQ(titles, (QStringList{"Welcome to Quirvel !", "General settings", "Keywords", "Custom fields",
                                 "Color and Appearance", "Adding pictures to the new album"}));
  // The caution runs: nothing leaves the page, Cancel and closing do nothing.
  auto *welcome = run.sheet->WelcomePage();
  EXPECT_FALSE(run.sheet->GetButton(ids::ID_WIZNEXT)->isEnabled());
  EXPECT_FALSE(run.sheet->GetButton(ids::IDCANCEL)->isEnabled());
  EXPECT_FALSE(FindControl(welcome, 1384)->isEnabled());
  // The disabled Cancel button is not the only way out: closing the window and rejecting the
  // dialog must be held back as well.
  run.sheet->close();
  run.sheet->reject();
  EXPECT_FALSE(run.Closed());
  // The button is enabled after a delay, so this keeps processing events and checking for up to
  // five seconds.
  QTRY_VERIFY_WITH_TIMEOUT(FindControl(welcome, 1384)->isEnabled(), 5000);
  Click(welcome, 1145);
  // The choice is written to the profile at the click, not at Finish, and its value is the program
  // version.
  EXPECT_EQ(theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("NoWizNewFile")), theApp.m_strVersion);
  Click(welcome, 1384);
  EXPECT_TRUE(run.sheet->GetButton(ids::ID_WIZNEXT)->isEnabled());
  EXPECT_TRUE(run.sheet->GetButton(ids::IDCANCEL)->isEnabled());
  run.Press(ids::ID_WIZNEXT);
  // No Open is needed in the wizard: each press of Next makes the following page active, as the
  // checks on the last two pages confirm.
  Type(run.sheet->GeneralPage(), 1008, QStringLiteral("Wizard album"));
  run.Press(ids::ID_WIZNEXT);
  Type(run.sheet->KeywordsPage(), 1029, QStringLiteral("Friends"));
  Click(run.sheet->KeywordsPage(), 1030);
  run.Press(ids::ID_WIZNEXT);
  auto *cf = run.sheet->FieldsPage();
  cf->TemplateCombo()->setCurrentIndex(cf->TemplateCombo()->findText(QStringLiteral("Date & Time")));
  Click(cf, 1218);
  run.Press(ids::ID_WIZNEXT);
  EXPECT_EQ(run.sheet->GetActivePage(), run.sheet->ColorPage());
  run.Press(ids::ID_WIZNEXT);
  EXPECT_EQ(run.sheet->GetActivePage(), run.sheet->AddPicturesPage());
  EXPECT_TRUE(run.sheet->GetButton(ids::ID_WIZFINISH)->isVisible());
  EXPECT_TRUE(run.sheet->GetButton(ids::ID_WIZFINISH)->isEnabled());
  run.Press(ids::ID_WIZFINISH);
  ASSERT_TRUE(run.Closed());
  // The wizard ends with the Finish button's own id, not with IDOK.
  EXPECT_EQ(run.sheet->result(), ids::ID_WIZFINISH);
  auto reread = Reread(fresh);
  EXPECT_EQ(reread->sAlbumTitle, QStringLiteral("Wizard album"));
  ASSERT_EQ(reread->listKeywords.size(), 1);
  EXPECT_EQ(reread->listKeywords[0].sName, QStringLiteral("Friends"));
  QStringList fields;
  for (const FieldDef &f : reread->listCustomFields) fields << f.sName;
  EXPECT_EQ(fields, (QStringList{"Date", "Time"}));
  EXPECT_TRUE(fresh.IsModified());
}

TEST_F(AlbumSheet, EveryPageKeepsItsControlsInside) {
  for (bool wizard : {false, true}) {
    SheetRun run(*album, wizard);
    for (int i = 0; i < run.sheet->GetPageCount(); ++i) {
      CMyPropPage *page = run.sheet->GetPage(i);
      // Opens the page directly instead of stepping to it, since the wizard's welcome page holds
      // back Next until its caution is confirmed.
      page->EnsureOpened();
      run.sheet->adjustSize();
      page->setVisible(true);
      // Gives the page its preferred size, but at least its minimum, and the event processing
      // below lets the layout settle before positions are read.
      page->resize(page->sizeHint().expandedTo(page->minimumSizeHint()));
      QApplication::processEvents();
      for (QWidget *child : page->findChildren<QWidget *>()) {
        // Leaves out controls hidden on purpose, and children that are windows of their own, such
        // as popups, which do not lie inside the page.
        if (!child->isVisibleTo(page) || child->isWindow()) continue;
        // Controls may be nested in other widgets, so their position is converted to the page's
        // coordinates before comparing.
        const QRect box(child->mapTo(page, QPoint(0, 0)), child->size());
        EXPECT_TRUE(page->rect().contains(box))
            << page->windowTitle().toStdString() << ": " << child->objectName().toStdString();
      }
      // One picture for each page and mode, for example albuminfo-wizard-0.png, so the layout can
      // also be looked at by eye.
      const QString shot = testing_support::testOutputDir() +
                           QStringLiteral("/albuminfo-%1-%2.png").arg(wizard ? "wizard" : "sheet").arg(i);
      page->grab().save(shot);
    }
    run.Press(ids::IDCANCEL);
  }
}

}  // namespace
