// The Picture information dialog driven from an album window as a user drives it: what OK writes
// into the pictures of the album (saved and read back), that Cancel leaves the album as it was even
// after navigating, the selection mode whose undecided marks and unticked apply boxes leave the
// pictures alone, the read-only mode, the in-place editors of each field type with good and bad
// input, dropped files, and that every control lies inside the dialog (screenshots in the test
// output).
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/services.h"
#include "resources/ids.h"
#include "settings/albuminfosheet.h"
#include "settings/pictureinfodlg.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/controls/fieldeditor.h"
#include "windows/controls/inlineedit.h"
#include "windows/controls/reportlistbox.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"

namespace {

using testing_support::MessageRecorder;
using view_test::DialogAnswer;
using view_test::ViewFixture;

constexpr std::uint16_t kKwSea = 1, kKwHills = 2, kKwDyn = 3, kKwCity = 4;
constexpr std::uint16_t kFText = 10, kFDate = 11, kFTime = 12, kFList = 13, kFInt = 14;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a control of the
// wrong type is reported and null is returned.
template <typename W>
W *Get(QWidget *dialog, int id) {
  auto *w = qobject_cast<W *>(FindControl(dialog, id));
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

// Goes through real key events so that the dialog sees the edit as a user's. With an empty text
// only the deletion happens, which one of the editor cases relies on.
void Type(QLineEdit *edit, const QString &text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void ClickBox(QWidget *dialog, int id) {
  QWidget *w = FindControl(dialog, id);
  ASSERT_NE(w, nullptr) << id;
  // A check box is clicked 8 pixels from its left edge, on the indicator, because the middle of a
  // wide box can lie beyond its label, where a click does nothing. Other controls are clicked in
  // the middle.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                    qobject_cast<QCheckBox *>(w) ? QPoint(8, w->height() / 2) : w->rect().center());
}

// A click on a line of one of the lists, x pixels from its left edge.
void ClickLine(CReportListBox *list, int line, int x = 40) {
  const QRect r = list->visualItemRect(list->item(line));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, r.center().y()));
}

// A field line is "name, tab, value", so "Place\tabc" gives "abc". The result is empty when
// nothing follows the tab.
QString LineValue(CReportListBox *list, int line) { return list->item(line)->text().section(QLatin1Char('\t'), 1); }

// Tests build an album, open the dialog through Open with a function that plays the user, and then
// look at the live pictures or at a copy that went through the file format.
class PictureInfo : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    // The dialog hooks are shared by the whole program, so the previous ones are kept and put back
    // in TearDown before the base fixture is taken down.
    m_previous = Services().settingsDialogs;
    InstallSettingsDialogs();
    // A static that outlives each dialog. One test leaves it at 99, so every test starts from a
    // fixed value.
    CPictureInfoDlg::s_nSplitPercent = 30;
  }
  void TearDown() override {
    Services().settingsDialogs = m_previous;
    ViewFixture::TearDown();
  }

  // Four pictures; keywords (one dynamic) and custom fields of every type.
  CQuirvelView *MakeAlbum() {
    CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    CQuirvelDoc *album = view->GetAlbum();
    album->listKeywords.append(FieldDef(QStringLiteral("Sea"), kKwSea));
    album->listKeywords.append(FieldDef(QStringLiteral("Hills"), kKwHills));
    FieldDef dyn(QStringLiteral("Recent"), kKwDyn);
    // Marks the keyword as one the dialog must not list but must also not drop from a picture that
    // carries it.
    dyn.nStatus = kKeywordDynamic;
    album->listKeywords.append(dyn);
    album->listKeywords.append(FieldDef(QStringLiteral("City"), kKwCity));
    album->listCustomFields.append(FieldDef(QStringLiteral("Place"), kFText, kFieldText));
    album->listCustomFields.append(FieldDef(QStringLiteral("Taken"), kFDate, kFieldDate));
    album->listCustomFields.append(FieldDef(QStringLiteral("At"), kFTime, kFieldTime));
    FieldDef list(QStringLiteral("Camera"), kFList, kFieldList);
    list.choices = {FieldChoice(QStringLiteral("Alpha")), FieldChoice(QStringLiteral("Beta"))};
    album->listCustomFields.append(list);
    // Type 4 is the integer type, for which the dialog has no editor; the tests use it to see that
    // such values survive.
    album->listCustomFields.append(FieldDef(QStringLiteral("Count"), kFInt, 4));
    album->sDateFormat = QStringLiteral("yyyy-MM-dd");
    album->sTimeFormat = QStringLiteral("HH:mm:ss");
    // Only the first picture gets values. The other three stay without comment, keywords and
    // fields, so a value that leaks from one picture to another is noticed.
    MyPicture *a = view->GetPictureAt(0);
    a->sComment = QStringLiteral("first");
    a->keywords = {kKwHills, kKwDyn};
    a->setCustomFieldText(kFText, QStringLiteral("abc"));
    CustomFieldValue number(4, kFInt);
    number.sText = QStringLiteral("42");
    a->customFields.append(number);
    // Comes last, so that IsModified() later tells only about what the test itself did.
    album->SetModifiedFlag(false);
    return view;
  }

  // Runs a command of the album window, driving its dialog with the function; the dialog's result.
  int Open(CQuirvelView *view, int command, const std::function<void(CPictureInfoDlg &)> &drive) {
    // Stays -1 if no dialog appears, or if the one that does is not the picture dialog, so such a
    // run is never mistaken for Accepted or Rejected.
    int result = -1;
    // The command runs the dialog modally and returns only when it ends, so the user's actions
    // have to happen inside this handler.
    DialogAnswer answer([&](QDialog &d) {
      auto *dialog = qobject_cast<CPictureInfoDlg *>(&d);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return int(QDialog::Rejected);
      d.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      drive(*dialog);
      // A function that leaves the dialog open ends in Cancel; tests that only look need not close
      // it themselves.
      if (d.isVisible()) d.reject();
      result = d.result();
      return result;
    });
    // The command is meant for the album window, so that window gets the focus before the command
    // is executed from it.
    view->setFocus();
    EXPECT_TRUE(CommandRouter::Instance().ExecuteFrom(view, command));
    EXPECT_EQ(answer.count, 1);
    return result;
  }

  // Replaces the selection: bit 0 is cleared on every picture and then set on the given ones. The
  // list must not be empty, since its first entry becomes the current picture.
  static void Select(CQuirvelView *view, QList<int> positions) {
    for (int i = 0; i < view->GetPictureCount(); ++i) view->GetPictureAt(i)->nViewFlags &= ~1u;
    for (int p : positions) view->GetPictureAt(p)->nViewFlags |= 1u;
    view->SetCurrentPicture(view->GetPictureAt(positions.front()));
    view->GetAlbum()->UpdateAllViews(nullptr, UpdateHint::General);
  }

  // Writes the album to bytes and reads them into a new document, so checks on the copy show what
  // a saved file would hold, not just what is in memory.
  static std::unique_ptr<CQuirvelDoc> Reread(CQuirvelDoc &album) {
    auto copy = std::make_unique<CQuirvelDoc>();
    EXPECT_FALSE(album_fixtures::ReadAlbumBytes(*copy, album_fixtures::WriteAlbumBytes(album)).isError());
    return copy;
  }
  // The album's file as it would be saved now, read back (the save date left out of comparisons).
  static QByteArray Bytes(CQuirvelDoc &album) { return album_fixtures::WriteAlbumBytes(album); }
  // An empty result means no difference. Both sides have been through writing and reading, so
  // anything the format itself changes does not count as a difference.
  static QString DiffersFrom(const QByteArray &before, CQuirvelDoc &album) {
    CQuirvelDoc earlier;
    EXPECT_FALSE(album_fixtures::ReadAlbumBytes(earlier, before).isError());
    return album_fixtures::CompareAlbums(earlier, *Reread(album));
  }
  // Counts from 0 along the linked list and returns null when the album has fewer pictures.
  static MyPicture *Nth(CQuirvelDoc &album, int n) {
    MyPicture *p = album.pFirstPicture;
    while (p && n-- > 0) p = p->pNext;
    return p;
  }

  // Collects the message boxes the program would show, so tests can require that there were none
  // or look at their text.
  MessageRecorder messages;
  SettingsDialogs *m_previous = nullptr;
};

TEST_F(PictureInfo, OnePictureShowsItsFactsAndOkWritesEveryControl) {
  CQuirvelView *view = MakeAlbum();
  CQuirvelDoc *album = view->GetAlbum();
  view->SetCurrentPicture(view->GetPictureAt(0));
  // Open returns only after this function has run and the dialog is closed, so the checks below
  // see the final state.
  const int result = Open(view, ids::ID_PICTURE_INFORMATION, [&](CPictureInfoDlg &d) {
    EXPECT_FALSE(d.IsSelectionMode());
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_FILE)->text(), view->GetPictureAt(0)->getFilePath());
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_SIZE)->text(), QStringLiteral("64 x 48"));
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_FILESIZE)->text(), QString::number(QFile(view->GetPictureAt(0)->getFilePath()).size()));
    EXPECT_EQ(Get<QLabel>(&d, ids::IDC_PI_INDEX)->text(), QStringLiteral("1"));
    EXPECT_EQ(Get<QLabel>(&d, ids::IDC_PI_COUNT)->text(), QStringLiteral("of 4"));
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT)->text(), QStringLiteral("first"));
    // The dynamic keyword has no line; Hills is assigned.
    CReportListBox *kw = d.KeywordList();
    // Three lines for four keywords: Sea, Hills and City.
    ASSERT_EQ(kw->count(), 3);
    EXPECT_EQ(kw->item(2)->text(), QStringLiteral("City"));
    EXPECT_EQ(d.KeywordStateOf(0), CPictureInfoDlg::kNotAssigned);
    EXPECT_EQ(d.KeywordStateOf(1), CPictureInfoDlg::kAssigned);
    CReportListBox *fields = d.FieldList();
    ASSERT_EQ(fields->count(), 5);
    EXPECT_EQ(fields->item(0)->text(), QStringLiteral("Place\tabc"));
    EXPECT_EQ(LineValue(fields, 4), QString());  // integers are not shown as text

    Type(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT), QStringLiteral("changed"));
    Type(Get<QLineEdit>(&d, ids::IDC_PI_URL), QStringLiteral("https://example.org/a"));
    // Lines are separated by \n in the control, but the picture stores them with \r\n, as the
    // check after saving shows.
    Get<QPlainTextEdit>(&d, ids::IDC_PI_PLAY)->setPlainText(QStringLiteral("wav|/x/a.wav\nwav|/x/b.wav"));
    ClickBox(&d, ids::IDC_PI_HIDDEN);
    ClickBox(&d, ids::IDC_PI_FLAGGED);
    ClickLine(kw, 0);  // Sea on
    ClickLine(kw, 1);  // Hills off
    // A click on a line opens the editor for that field's type, filled with the present value.
    ClickLine(fields, 0);
    auto *edit = qobject_cast<CInlineEdit *>(d.FieldEditors()->Editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    Type(edit, QStringLiteral("Rome"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter took the value and left the dialog open.
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.FieldEditors()->IsOpen());
    EXPECT_EQ(fields->item(0)->text(), QStringLiteral("Place\tRome"));
    ClickBox(&d, ids::IDOK);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(album->IsModified());
  auto reread = Reread(*album);
  MyPicture *a = Nth(*reread, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sComment, QStringLiteral("changed"));
  EXPECT_EQ(a->sURL, QStringLiteral("https://example.org/a"));
  EXPECT_EQ(a->sPlayCmd, QStringLiteral("wav|/x/a.wav\r\nwav|/x/b.wav"));
  EXPECT_TRUE(a->lStatus & PictureStatus::Hidden);
  EXPECT_TRUE(a->lStatus & PictureStatus::Ticked);
  // Sea in list order; the dynamic keyword the list does not show stays.
  EXPECT_EQ(a->keywords, (QList<std::uint16_t>{kKwSea, kKwDyn}));
  ASSERT_NE(a->findCustomField(kFText), nullptr);
  EXPECT_EQ(a->findCustomField(kFText)->sText, QStringLiteral("Rome"));
  // The integer value the dialog cannot edit survives.
  ASSERT_NE(a->findCustomField(kFInt), nullptr);
  // The type is checked as well, since writing the value back as text would change it even if the
  // characters stayed the same.
  EXPECT_EQ(a->findCustomField(kFInt)->nType, 4);
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PictureInfo, CancelAfterNavigatingLeavesTheAlbumExactlyAsItWas) {
  CQuirvelView *view = MakeAlbum();
  CQuirvelDoc *album = view->GetAlbum();
  // Taken before the dialog opens, as the reference for the comparison after Cancel.
  const QByteArray before = Bytes(*album);
  view->SetCurrentPicture(view->GetPictureAt(0));
  QStringList files;
  Open(view, ids::ID_PICTURE_INFORMATION, [&](CPictureInfoDlg &d) {
    Type(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT), QStringLiteral("moved past"));
    ClickLine(d.KeywordList(), 2);
    // Up: the next picture; what was typed went into the first one.
    QTest::mouseClick(d.findChild<QToolButton *>(QStringLiteral("spinUp")), Qt::LeftButton);
    // Navigating writes into the live picture at once. Cancel therefore has changes to take back
    // and cannot simply drop the contents of the controls.
    EXPECT_EQ(view->GetPictureAt(0)->sComment, QStringLiteral("moved past"));
    EXPECT_TRUE(album->IsModified());
    EXPECT_EQ(Get<QLabel>(&d, ids::IDC_PI_INDEX)->text(), QStringLiteral("2"));
    files << Get<QLineEdit>(&d, ids::IDC_PI_FILE)->text();
    // The second picture has no comment, so the text typed for the first must not stay in the
    // control.
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT)->text(), QString());
    Type(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT), QStringLiteral("second"));
    // From position 1, +2 leads to position 3 and -1 back to 2, which gives the order of files
    // expected below.
    d.OnNavigate(+2);
    files << Get<QLineEdit>(&d, ids::IDC_PI_FILE)->text();
    d.OnNavigate(-1);
    files << Get<QLineEdit>(&d, ids::IDC_PI_FILE)->text();
    ClickBox(&d, ids::IDCANCEL);
  });
  EXPECT_EQ(files, (QStringList{view->GetPictureAt(1)->getFilePath(), view->GetPictureAt(3)->getFilePath(),
                                view->GetPictureAt(2)->getFilePath()}));
  EXPECT_EQ(DiffersFrom(before, *album), QString());
  // The modified mark that navigating set is taken back too, so the user is not asked to save an
  // unchanged album.
  EXPECT_FALSE(album->IsModified());
}

TEST_F(PictureInfo, SelectionModeMixedMarksAndUntouchedFieldsStayAlone) {
  CQuirvelView *view = MakeAlbum();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *a = view->GetPictureAt(0), *b = view->GetPictureAt(1), *c = view->GetPictureAt(2);
  // Two of the three selected pictures are hidden, which is what makes the check box start out
  // partially checked.
  a->lStatus |= PictureStatus::Hidden;
  b->lStatus |= PictureStatus::Hidden;
  a->dwFileSize = 1000000;
  b->dwFileSize = 1500000;
  c->dwFileSize = 500000;
  b->keywords = {kKwHills};
  b->sComment = QStringLiteral("kept b");
  // A value only the third picture has. Its field is never marked in this test, so it must still
  // be there at the end.
  c->setCustomFieldText(kFList, QStringLiteral("Beta"));
  album->listKeywords[1].nStatus = 0;
  album->llAlbumFlags &= ~AlbumFlag::HideHidden;  // hidden pictures stay in the window
  album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
  Select(view, {0, 1, 2});
  // Cleared after the preparations, so that the check at the end of the test speaks of the
  // dialog's changes.
  album->SetModifiedFlag(false);

  // Nothing touched: OK leaves all three as they were.
  const QByteArray before = Bytes(*album);
  Open(view, ids::ID_SELECTED_PICTURES_INFO, [&](CPictureInfoDlg &d) {
    EXPECT_TRUE(d.IsSelectionMode());
    EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("  (3)")));
    EXPECT_EQ(Get<QCheckBox>(&d, ids::IDC_PI_HIDDEN)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Get<QCheckBox>(&d, ids::IDC_PI_FLAGGED)->checkState(), Qt::Unchecked);
    // The three sizes add up to 3000000 bytes. That is 2929.7 KB and 2.86 MB, and both are cut
    // off, not rounded.
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_FILESIZE)->text(), QStringLiteral("3000000  (2929 KB,  2.8 MB)"));
    EXPECT_FALSE(Get<QLineEdit>(&d, ids::IDC_PI_FILE)->isVisible());
    // In selection mode the comment can be edited only after its apply box is ticked.
    EXPECT_FALSE(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT)->isEnabled());
    // Hills: carried by a and b; Sea by none.
    EXPECT_EQ(d.KeywordStateOf(1), CPictureInfoDlg::kLeaveAlone);
    EXPECT_EQ(d.KeywordStateOf(0), CPictureInfoDlg::kNotAssigned);
    // Each field line has an icon that tells whether OK writes the field; in selection mode it
    // starts as not applied.
    EXPECT_EQ(d.FieldList()->LineIconOf(0), CPictureInfoDlg::kIconNotApplied);
    // A click on a line not marked opens nothing.
    ClickLine(d.FieldList(), 3);
    EXPECT_FALSE(d.FieldEditors()->IsOpen());
    ClickBox(&d, ids::IDOK);
  });
  EXPECT_EQ(DiffersFrom(before, *album), QString());

  // The keyword some carry: one click all, two leave, three none.
  const struct {
    int clicks;
    bool aHas, bHas, cHas;
  } cases[] = {{1, true, true, true}, {2, true, true, false}, {3, false, false, false}};
  for (const auto &k : cases) {
    // Put back in each round, because the OK of the round before wrote into the pictures and the
    // keyword would no longer be mixed.
    a->keywords = {kKwHills, kKwDyn};
    b->keywords = {kKwHills};
    c->keywords = {};
    Select(view, {0, 1, 2});
    Open(view, ids::ID_SELECTED_PICTURES_INFO, [&](CPictureInfoDlg &d) {
      // The line starts as "leave alone" because only some pictures have the keyword; each click
      // moves it one state further.
      for (int i = 0; i < k.clicks; ++i) ClickLine(d.KeywordList(), 1);
      ClickBox(&d, ids::IDOK);
    });
    EXPECT_EQ(a->keywords.contains(kKwHills), k.aHas) << k.clicks;
    EXPECT_EQ(b->keywords.contains(kKwHills), k.bHas) << k.clicks;
    EXPECT_EQ(c->keywords.contains(kKwHills), k.cHas) << k.clicks;
    // Even the round that removes Hills from all pictures leaves the dynamic keyword where it was.
    EXPECT_TRUE(a->keywords.contains(kKwDyn));
  }

  // Touched: Hidden decided, the comment ticked, one field marked and edited; the URL typed but
  // not ticked, the list field not marked.
  Select(view, {0, 1, 2});
  Open(view, ids::ID_SELECTED_PICTURES_INFO, [&](CPictureInfoDlg &d) {
    ClickBox(&d, ids::IDC_PI_HIDDEN);  // mixed -> checked
    EXPECT_EQ(Get<QCheckBox>(&d, ids::IDC_PI_HIDDEN)->checkState(), Qt::Checked);
    ClickBox(&d, ids::IDC_PI_APPLY_COMMENT);
    EXPECT_TRUE(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT)->isEnabled());
    Type(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT), QStringLiteral("all three"));
    // Set directly and not typed. The box that would apply the address stays unticked, so OK must
    // ignore the text.
    Get<QLineEdit>(&d, ids::IDC_PI_URL)->setText(QStringLiteral("not written"));
    // Clicking the icon only marks the field as applied; the next click, on the text, opens the
    // editor.
    ClickLine(d.FieldList(), 0, 4);  // the icon: applied
    EXPECT_EQ(d.FieldList()->LineIconOf(0), CPictureInfoDlg::kIconApplied);
    ClickLine(d.FieldList(), 0);
    auto *edit = qobject_cast<QLineEdit *>(d.FieldEditors()->Editor());
    ASSERT_NE(edit, nullptr);
    // The text is not cleared first, and yet "Oslo" alone is expected: the first picture's "abc"
    // must not remain in front of it.
    QTest::keyClicks(edit, QStringLiteral("Oslo"));
    QTest::keyClick(edit, Qt::Key_Return);
    ClickBox(&d, ids::IDOK);
  });
  auto reread = Reread(*album);
  for (int i = 0; i < 3; ++i) {
    MyPicture *p = Nth(*reread, i);
    EXPECT_TRUE(p->lStatus & PictureStatus::Hidden) << i;
    EXPECT_EQ(p->sComment, QStringLiteral("all three")) << i;
    EXPECT_EQ(p->sURL, QString()) << i;
    ASSERT_NE(p->findCustomField(kFText), nullptr) << i;
    EXPECT_EQ(p->findCustomField(kFText)->sText, QStringLiteral("Oslo")) << i;
  }
  // The list field was not marked, so OK left the third picture's value alone.
  EXPECT_EQ(Nth(*reread, 2)->findCustomField(kFList)->sText, QStringLiteral("Beta"));
  EXPECT_EQ(Nth(*reread, 3)->sComment, QString());  // not selected
  EXPECT_TRUE(album->IsModified());
}

TEST_F(PictureInfo, APictureThatLeavesTheAlbumMeanwhileIsNotWritten) {
  CQuirvelView *view = MakeAlbum();
  CQuirvelDoc *album = view->GetAlbum();
  view->SetCurrentPicture(view->GetPictureAt(1));
  Open(view, ids::ID_PICTURE_INFORMATION, [&](CPictureInfoDlg &d) {
    Type(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT), QStringLiteral("lost"));
    // A script takes the picture out of the album while the dialog is open.
    delete album->UnlinkPicture(view->GetPictureAt(1));
    // This update is how the dialog learns of the change; after it, the dialog must no longer
    // point to the deleted picture.
    album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
    EXPECT_EQ(d.CurrentPicture(), nullptr);
    // OK still closes the dialog although there is no picture left to write to.
    ClickBox(&d, ids::IDOK);
    EXPECT_FALSE(d.isVisible());
  });
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) EXPECT_NE(p->sComment, QStringLiteral("lost"));
}

TEST_F(PictureInfo, FileSizeOfLargeSelectionsShowsKilobytesAndMegabytesOnly) {
  CQuirvelView *view = MakeAlbum();
  // Four times 2^30 is 2^32 bytes, one more than 32 bits can hold, so a sum kept in 32 bits would
  // come out as 0.
  for (int i = 0; i < 4; ++i) view->GetPictureAt(i)->dwFileSize = 0x40000000;  // 4 GB in all
  Select(view, {0, 1, 2, 3});
  Open(view, ids::ID_SELECTED_PICTURES_INFO, [&](CPictureInfoDlg &d) {
    // With sizes this large the byte count is left out and the megabytes have no decimal, unlike
    // the 3000000 bytes of the test above.
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_FILESIZE)->text(), QStringLiteral("4194304 KB,  4096 MB"));
  });
}

TEST_F(PictureInfo, ReadOnlyShowsEverythingAndChangesNothing) {
  CQuirvelView *view = MakeAlbum();
  CQuirvelDoc *album = view->GetAlbum();
  const QByteArray before = Bytes(*album);
  view->SetCurrentPicture(view->GetPictureAt(0));
  // The dialog is run directly and not through Open, because read-only is an argument of
  // RunPictureInfoDialog.
  DialogAnswer answer([&](QDialog &dialog) {
    auto &d = static_cast<CPictureInfoDlg &>(dialog);
    d.show();
    EXPECT_TRUE(d.IsReadOnly());
    EXPECT_FALSE(Get<QPushButton>(&d, ids::IDOK)->isVisible());
    EXPECT_FALSE(Get<QCheckBox>(&d, ids::IDC_PI_HIDDEN)->isVisible());
    for (int id : {ids::IDC_PI_COMMENT, ids::IDC_PI_URL, ids::IDC_PI_PLAY, ids::IDC_PI_KEYWORDS, ids::IDC_PI_FIELDS})
      EXPECT_FALSE(FindControl(&d, id)->isEnabled()) << id;
    EXPECT_EQ(Get<QLineEdit>(&d, ids::IDC_PI_COMMENT)->text(), QStringLiteral("first"));
    // The handlers are called directly because the lists are disabled and a simulated click would
    // not get through. The handlers must refuse by themselves.
    d.OnKeywordClick(0);
    d.OnFieldListClick(0, 40);
    EXPECT_FALSE(d.FieldEditors()->IsOpen());
    // Pressing Enter could still lead to OnOK although the button is hidden, so the call must
    // neither write nor close.
    d.OnOK();  // there is no OK: nothing happens
    EXPECT_TRUE(d.isVisible());
    // Moving on writes nothing either.
    d.OnNavigate(+1);
    EXPECT_EQ(Get<QLabel>(&d, ids::IDC_PI_INDEX)->text(), QStringLiteral("2"));
    d.OnCancel();
    return d.result();
  });
  EXPECT_EQ(RunPictureInfoDialog(view, view->GetPictureAt(0), false, true), QDialog::Rejected);
  EXPECT_EQ(DiffersFrom(before, *album), QString());
  EXPECT_FALSE(album->IsModified());
}

// One field of each type edited in place: what the editor opens with, what is typed or chosen, and
// what the line and the picture then hold.
TEST_F(PictureInfo, FieldEditorsByTypeWithGoodAndBadInput) {
  CQuirvelView *view = MakeAlbum();
  MyPicture *a = view->GetPictureAt(0);
  // Together with the date below, this gives two stored values that their editors cannot display;
  // opening an editor on them must not invent another value.
  a->setCustomFieldText(kFList, QStringLiteral("Gamma"));  // not among the list's values
  // 86400 seconds before the epoch is 31 December 1969, just outside what the date picker can
  // show.
  a->setCustomFieldTime(kFDate, -86400, false);            // before 1970: no calendar value here
  struct Case {
    const char *name;
    int line;
    std::function<void(CFieldEditors &)> edit;  // with the editor open
    Qt::Key key;                                // Return, Escape, or none (no editor)
    QString lineText;
    std::function<void(MyPicture &)> check;
  };
  // Each case starts from the same field values and ends with OK, so `lineText` describes the list
  // while the dialog is open and `check` the picture after it has closed.
  const std::vector<Case> cases = {
      {"text", 0,
       [](CFieldEditors &e) {
         auto *edit = qobject_cast<CInlineEdit *>(e.Editor());
         ASSERT_NE(edit, nullptr);
         EXPECT_EQ(edit->text(), QStringLiteral("abc"));
         Type(edit, QStringLiteral("Via Appia 1"));
       },
       Qt::Key_Return, QStringLiteral("Via Appia 1"),
       [](MyPicture &p) { EXPECT_EQ(p.findCustomField(kFText)->sText, QStringLiteral("Via Appia 1")); }},
      {"text emptied removes the value", 0, [](CFieldEditors &e) { Type(qobject_cast<QLineEdit *>(e.Editor()), QString()); },
       Qt::Key_Return, QString(), [](MyPicture &p) { EXPECT_EQ(p.findCustomField(kFText), nullptr); }},
      {"text escape keeps", 0, [](CFieldEditors &e) { Type(qobject_cast<QLineEdit *>(e.Editor()), QStringLiteral("no")); },
       Qt::Key_Escape, QStringLiteral("abc"), [](MyPicture &p) { EXPECT_EQ(p.findCustomField(kFText)->sText, QStringLiteral("abc")); }},
      {"date before 1970 shows no value; a date is stored at midnight", 1,
       [](CFieldEditors &e) {
         auto *picker = qobject_cast<CDateTimeCtrl *>(e.Editor());
         ASSERT_NE(picker, nullptr);
         EXPECT_FALSE(picker->CheckBox()->isChecked());
         // The box says whether there is a value at all, so it has to be ticked before a date
         // counts.
         picker->CheckBox()->setChecked(true);
         // The time of day is set on purpose: the field stores only the date, so 10:11:12 has to
         // be dropped and midnight stored.
         picker->Edit()->setDateTime(QDateTime(QDate(2001, 2, 3), QTime(10, 11, 12), Qt::UTC));
       },
       Qt::Key_Return, QStringLiteral("2001-02-03"),
       [](MyPicture &p) {
         ASSERT_NE(p.findCustomField(kFDate), nullptr);
         EXPECT_EQ(p.findCustomField(kFDate)->lTime, QDateTime(QDate(2001, 2, 3), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
         EXPECT_EQ(p.findCustomField(kFDate)->nType, kFieldDate);
       }},
      {"date cleared stores nothing", 1,
       [](CFieldEditors &e) { qobject_cast<CDateTimeCtrl *>(e.Editor())->CheckBox()->setChecked(false); }, Qt::Key_Return,
       QString(), [](MyPicture &p) { EXPECT_EQ(p.findCustomField(kFDate), nullptr); }},
      {"date typed before 1970 is held at the first day", 1,
       [](CFieldEditors &e) {
         auto *picker = qobject_cast<CDateTimeCtrl *>(e.Editor());
         picker->CheckBox()->setChecked(true);
         // The control moves 1960 up to its earliest date, and that first day is then taken as no
         // date: the line stays empty and the picture gets no value.
         picker->Edit()->setDateTime(QDateTime(QDate(1960, 5, 5), QTime(0, 0), Qt::UTC));
         EXPECT_EQ(picker->Edit()->dateTime(), CDateTimeCtrl::Earliest());
       },
       Qt::Key_Return, QString(), [](MyPicture &p) { EXPECT_EQ(p.findCustomField(kFDate), nullptr); }},
      {"time 13:30", 2,
       [](CFieldEditors &e) {
         auto *picker = qobject_cast<CDateTimeCtrl *>(e.Editor());
         ASSERT_NE(picker, nullptr);
         picker->Edit()->setTime(QTime(13, 30, 0));
       },
       Qt::Key_Return, QStringLiteral("13:30:00"),
       [](MyPicture &p) {
         ASSERT_NE(p.findCustomField(kFTime), nullptr);
         // 13 * 3600 + 30 * 60 = 48600 seconds since midnight; a time field holds no date.
         EXPECT_EQ(p.findCustomField(kFTime)->lTime, 48600);
         EXPECT_EQ(p.findCustomField(kFTime)->nType, kFieldTime);
       }},
      {"list value not among the choices opens without one and is kept", 3,
       [](CFieldEditors &e) {
         auto *combo = qobject_cast<QComboBox *>(e.Editor());
         ASSERT_NE(combo, nullptr);
         EXPECT_EQ(combo->count(), 2);
         // "Gamma" is neither of the two choices, so nothing is preselected. Enter without a
         // choice then keeps the stored value and does not replace it with the first entry.
         EXPECT_EQ(combo->currentIndex(), -1);
       },
       Qt::Key_Return, QStringLiteral("Gamma"), [](MyPicture &p) { EXPECT_EQ(p.findCustomField(kFList)->sText, QStringLiteral("Gamma")); }},
      {"list choice", 3, [](CFieldEditors &e) { qobject_cast<QComboBox *>(e.Editor())->setCurrentIndex(1); }, Qt::Key_Return,
       QStringLiteral("Beta"),
       [](MyPicture &p) {
         EXPECT_EQ(p.findCustomField(kFList)->sText, QStringLiteral("Beta"));
         EXPECT_EQ(p.findCustomField(kFList)->nType, kFieldList);
       }},
      {"integer opens no editor and its value stays", 4, [](CFieldEditors &e) { EXPECT_FALSE(e.IsOpen()); }, Qt::Key_unknown,
       QString(), [](MyPicture &p) { EXPECT_EQ(p.findCustomField(kFInt)->sText, QStringLiteral("42")); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The OK at the end of each case writes into the picture. The values are put back after the
    // check, so the order of the cases does not matter.
    const QList<CustomFieldValue> saved = a->customFields;
    view->SetCurrentPicture(a);
    Open(view, ids::ID_PICTURE_INFORMATION, [&](CPictureInfoDlg &d) {
      ClickLine(d.FieldList(), c.line);
      c.edit(*d.FieldEditors());
      // Enter is the dialog's OK: it takes the editor's value and keeps the dialog open; Escape
      // closes only the editor.
      if (c.key != Qt::Key_unknown) {
        ASSERT_TRUE(d.FieldEditors()->IsOpen());
        // The date picker is made of several widgets and the one with the focus takes the keys. An
        // editor that is a single widget may report none, and then gets the key itself.
        QWidget *focus = d.FieldEditors()->Editor()->focusWidget();
        QTest::keyClick(focus ? focus : d.FieldEditors()->Editor(), c.key);
      }
      // Neither key may close the dialog while an editor is open; that takes the click on OK
      // below.
      EXPECT_TRUE(d.isVisible());
      EXPECT_FALSE(d.FieldEditors()->IsOpen());
      EXPECT_EQ(LineValue(d.FieldList(), c.line), c.lineText);
      ClickBox(&d, ids::IDOK);
      EXPECT_FALSE(d.isVisible());
    });
    // Run after the dialog has closed, since the picture gets its values only at OK.
    c.check(*a);
    a->customFields = saved;
  }
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PictureInfo, DateTimeControlConversions) {
  CDateTimeCtrl date(CDateTimeCtrl::kDatePart), time(CDateTimeCtrl::kTimePart);
  // 1000000000 is 9 September 2001, 01:46:40 UTC. The date part alone takes off those 6400 seconds
  // and gives 999993600; the time part alone gives the 6400. Asking for both returns the number
  // unchanged, although the control shows only a date.
  const struct {
    CDateTimeCtrl *control;
    bool hasValue;
    std::int32_t in;
    int parts;
    int result;
    std::int32_t out;
  } cases[] = {
      {&date, true, 1000000000, CDateTimeCtrl::kDatePart, CDateTimeCtrl::GDT_VALID, 999993600},
      {&date, true, 1000000000, CDateTimeCtrl::kDatePart | CDateTimeCtrl::kTimePart, CDateTimeCtrl::GDT_VALID, 1000000000},
      {&date, true, -5, CDateTimeCtrl::kDatePart, CDateTimeCtrl::GDT_NONE, 0},  // before 1970
      {&date, false, 0, CDateTimeCtrl::kDatePart, CDateTimeCtrl::GDT_NONE, 0},  // no value given
      {&time, true, 48600, CDateTimeCtrl::kTimePart, CDateTimeCtrl::GDT_VALID, 48600},
      {&time, true, 1000000000, CDateTimeCtrl::kTimePart, CDateTimeCtrl::GDT_VALID, 1000000000 % 86400},
  };
  for (const auto &c : cases) {
    // A null pointer stands for "no value". The controls are reused from case to case, so each
    // call has to replace all that the last one set.
    SetDateTimeCtrlTime(c.control, c.hasValue ? &c.in : nullptr);
    // Starts at a value no case expects, which shows that GDT_NONE also sets the result to 0 and
    // does not leave it untouched.
    std::int32_t out = -1;
    EXPECT_EQ(GetDateTimeCtrlTime(c.control, out, c.parts), c.result) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST_F(PictureInfo, DroppedFilesBecomePlayCommandLines) {
  CQuirvelView *view = MakeAlbum();
  const QString one = pictures.file(QStringLiteral("one.wav")), two = pictures.file(QStringLiteral("two.mp3"));
  for (const QString &path : {one, two}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
  }
  view->SetCurrentPicture(view->GetPictureAt(0));
  // An existing line, to show that dropped files are added after it and do not replace it.
  view->GetPictureAt(0)->sPlayCmd = QStringLiteral("wav|/old.wav");
  Open(view, ids::ID_PICTURE_INFORMATION, [&](CPictureInfoDlg &d) {
    EXPECT_TRUE(d.DropFiles({one, two}));
    // A folder makes no line: it is refused with a message and the text stays.
    const QString text = Get<QPlainTextEdit>(&d, ids::IDC_PI_PLAY)->toPlainText();
    // One message is expected in the whole test, and it comes from this drop; it must name the
    // folder.
    EXPECT_FALSE(d.DropFiles({pictures.path()}));
    EXPECT_EQ(Get<QPlainTextEdit>(&d, ids::IDC_PI_PLAY)->toPlainText(), text);
    ClickBox(&d, ids::IDOK);
  });
  const QStringList lines = view->GetPictureAt(0)->sPlayCmd.split(QStringLiteral("\r\n"));
  // The old line and one for each dropped file, in the order of the drop.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("wav|/old.wav"));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("one.wav")));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("two.mp3")));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(pictures.path()));

  // In selection mode only with the play command's apply box ticked.
  Select(view, {0, 1});
  Open(view, ids::ID_SELECTED_PICTURES_INFO, [&](CPictureInfoDlg &d) {
    // The apply box is unticked, so OK would ignore the play command; the drop is refused until
    // the box is ticked.
    EXPECT_FALSE(d.DropFiles({one}));
    ClickBox(&d, ids::IDC_PI_APPLY_PLAY);
    EXPECT_TRUE(d.DropFiles({one}));
  });
}

TEST_F(PictureInfo, NothingOpensWithoutAPictureAndTheSplitIsKept) {
  // An album without pictures: the command must do nothing, not open an empty dialog.
  CQuirvelView *view = NewAlbumView();
  DialogAnswer none([](QDialog &) { return int(QDialog::Rejected); });
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_PICTURE_INFORMATION);
  EXPECT_EQ(none.count, 0);

  CQuirvelView *full = MakeAlbum();
  full->SetCurrentPicture(full->GetPictureAt(0));
  Open(full, ids::ID_PICTURE_INFORMATION, [&](CPictureInfoDlg &d) {
    // Half the dialog's height becomes 50 percent, with a tolerance of 1 for the rounding.
    d.OnSplitterMoved(d.height() / 2);
    EXPECT_NEAR(CPictureInfoDlg::s_nSplitPercent, 50, 1);
    // Positions outside the dialog are held at 1 and 99 percent, so neither side of the split
    // disappears.
    d.OnSplitterMoved(-40);
    EXPECT_EQ(CPictureInfoDlg::s_nSplitPercent, 1);
    d.OnSplitterMoved(d.height() * 2);
    EXPECT_EQ(CPictureInfoDlg::s_nSplitPercent, 99);
    // The play command grows while it has the focus.
    auto *play = Get<QPlainTextEdit>(&d, ids::IDC_PI_PLAY);
    const int small = play->height();
    play->setFocus();
    // Lets the dialog handle the focus change and lay itself out again before the height is read.
    QApplication::processEvents();
    EXPECT_GT(play->height(), small * 3);
    Get<QLineEdit>(&d, ids::IDC_PI_URL)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(play->height(), small);
  });
  // The split is a static, so the last position is still there after the dialog has closed and
  // applies to the next one.
  EXPECT_EQ(CPictureInfoDlg::s_nSplitPercent, 99);
}

TEST_F(PictureInfo, EveryModeKeepsItsControlsInsideTheDialog) {
  CQuirvelView *view = MakeAlbum();
  const struct {
    const char *name;
    bool selection, readOnly;
  } modes[] = {{"picture", false, false}, {"selection", true, false}, {"readonly", false, true}};
  for (const auto &m : modes) {
    // Three pictures are selected in every mode, though only the selection mode makes use of them.
    Select(view, {0, 1, 2});
    DialogAnswer answer([&](QDialog &dialog) {
      auto &d = static_cast<CPictureInfoDlg &>(dialog);
      d.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      // The smallest size matters most: there a control that does not shrink would be pushed over
      // the edge.
      for (const QSize size : {d.size(), d.minimumSizeHint()}) {
        d.resize(size);
        QApplication::processEvents();
        for (QWidget *child : d.findChildren<QWidget *>()) {
          // Hidden controls have no meaningful place in the present mode, and windows such as
          // popups are not laid out inside the dialog.
          if (!child->isVisibleTo(&d) || child->isWindow()) continue;
          // A child's position is relative to its own parent, so it is mapped to the dialog before
          // the rectangles are compared.
          const QRect box(child->mapTo(&d, QPoint(0, 0)), child->size());
          EXPECT_TRUE(d.rect().contains(box)) << m.name << ": " << GetCtrlId(child).value_or(0) << " "
                                             << child->metaObject()->className();
        }
      }
      d.resize(d.sizeHint());
      QApplication::processEvents();
      d.grab().save(testing_support::testOutputDir() + QStringLiteral("/pictureinfo-%1.png").arg(m.name));
      if (!m.selection && !m.readOnly) {
        // The date and the list editors open over their lines.
        for (int line : {1, 3}) {
          // The second click comes while the date editor is still open, so it also shows that one
          // editor gives way to the next.
          ClickLine(d.FieldList(), line);
          EXPECT_TRUE(d.FieldEditors()->IsOpen()) << line;
          QApplication::processEvents();
          d.grab().save(testing_support::testOutputDir() + QStringLiteral("/pictureinfo-editor-%1.png").arg(line));
        }
      }
      d.OnCancel();
      return d.result();
    });
    RunPictureInfoDialog(view, view->GetPictureAt(0), m.selection, m.readOnly);
    EXPECT_EQ(answer.count, 1);
  }
}

// A double-click on a date line: the first click opens the picker under the pointer, and the
// second lands on the picker; on its frame, it once stepped the date a day on (the calendar
// date edit took its frame for a spin box's up arrow). The date shown is the stored one however
// often the picker is clicked; its arrow opens the calendar, and the time picker's arrows step.
TEST_F(PictureInfo, ClicksOnThePickerLeaveTheDateAsStored) {
  CQuirvelView *view = MakeAlbum();
  MyPicture *a = view->GetPictureAt(0);
  // Midnight UTC, because a date field stores only the day; the value can then be compared without
  // any change from the picker.
  const QDateTime stored(QDate(2001, 2, 3), QTime(0, 0), Qt::UTC);
  a->setCustomFieldTime(kFDate, std::int32_t(stored.toSecsSinceEpoch()), false);
  a->setCustomFieldTime(kFTime, 13 * 3600, false);
  view->SetCurrentPicture(a);
  Open(view, ids::ID_PICTURE_INFORMATION, [&](CPictureInfoDlg &d) {
    ClickLine(d.FieldList(), 1);
    auto *picker = qobject_cast<CDateTimeCtrl *>(d.FieldEditors()->Editor());
    ASSERT_NE(picker, nullptr);
    QDateTimeEdit *edit = picker->Edit();
    const int w = edit->width(), h = edit->height();
    // Points on or near the top, bottom and left edges of the picker. The right end is left out
    // because the arrow there is meant to react.
    for (const QPoint at : {QPoint(1, 1), QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(2, h / 2)}) {
      // A double-click followed by a single one, so several quick presses fall on the same spot;
      // none may step the date.
      QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, at);
      QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at);
      EXPECT_EQ(edit->dateTime(), stored) << at.x() << "," << at.y();
    }
    // The arrow at the right end opens the calendar.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(w - 4, h / 2));
    // The calendar sits in a popup window of its own, so it is that window's visibility that tells
    // whether the arrow opened it.
    QWidget *calendar = edit->calendarWidget() ? edit->calendarWidget()->window() : nullptr;
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    // The popup is put away before Return is sent to the edit field.
    calendar->hide();
    EXPECT_EQ(edit->dateTime(), stored);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(a->findCustomField(kFDate)->lTime, stored.toSecsSinceEpoch());

    // The time picker keeps its arrows: the upper one steps the time on.
    ClickLine(d.FieldList(), 2);
    auto *time = qobject_cast<CDateTimeCtrl *>(d.FieldEditors()->Editor());
    ASSERT_NE(time, nullptr);
    QDateTimeEdit *clock = time->Edit();
    // The arrows step the current section, so the hour is chosen first: 13:00 then becomes 14:00
    // and not a minute or a second more.
    clock->setCurrentSection(QDateTimeEdit::HourSection);
    // Three pixels from the top falls on the upper of the two arrows, the one that counts up.
    QTest::mouseClick(clock, Qt::LeftButton, Qt::NoModifier, QPoint(clock->width() - 4, 3));
    EXPECT_EQ(clock->time(), QTime(14, 0));
  });
}

}  // namespace
