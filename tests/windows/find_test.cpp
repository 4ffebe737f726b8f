// The search commands of the album window: every search kind finds what it should over a small
// album made in memory, the result modes select, cycle or open (and reuse) a find-result window,
// the Find dialog writes what the user chose, the histories of its texts survive in the profile,
// and Find similar picks near copies of generated pictures, not different ones.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStatusBar>
#include <cstring>
#include <functional>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/services.h"
#include "imaging/dibgray.h"
#include "imaging/qimagebridge.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/controls/fieldeditor.h"
#include "windows/controls/historycombo.h"
#include "windows/ctrlid.h"
#include "windows/finddlg.h"
#include "windows/findsimilardlg.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using view_test::DialogAnswer;
using view_test::ViewFixture;

// Runs the search commands on albums whose pictures exist only as records, and judges them by what
// a user would see: the selection, the pictures shown, the status bar text and the open windows. A
// test fills the album with Add, calls Shown once so that the views take up the new list, sets the
// view's FindSettings and then runs the search directly or through the command router. The
// settings belong to the view, but the chosen keywords are flags on the album's keyword list, so
// both have to be set up.
class FindTest : public ViewFixture {
 protected:
  // A picture record without a file, appended to the album.
  static MyPicture *Add(CQuirvelDoc *album, const QString &name, const std::function<void(MyPicture &)> &set = {}) {
    auto *p = new MyPicture(album, QStringLiteral("/pictures/") + name, PictureKind::Jpeg,
                            MyPicture::NoThumbnail{false});
    // Runs before the record joins the album, so the album gets it with its fields already filled.
    if (set) set(*p);
    album->AppendPicture(p);
    return p;
  }
  // Add does not tell the views anything; without this call after the last Add they would not be
  // told of the new pictures.
  static void Shown(CQuirvelDoc *album) { album->UpdateAllViews(nullptr, UpdateHint::ListChanged); }

  // Names come in the view's order, so comparing with a list checks the order as well as the
  // choice.
  static QStringList Selected(CQuirvelView *view) {
    QStringList names;
    for (int i = 0; i < view->GetPictureCount(); ++i)
      if (MyPicture *p = view->GetPictureAt(i); p->IsSelected()) names << p->getShortFileName();
    return names;
  }
  // Unlike Selected, this ignores the selection and shows which pictures the window holds, which
  // is what tells a result window from the album's own.
  static QStringList Visible(CQuirvelView *view) {
    QStringList names;
    for (int i = 0; i < view->GetPictureCount(); ++i) names << view->GetPictureAt(i)->getShortFileName();
    return names;
  }
  QString Message() const { return Frame()->statusBar()->currentMessage(); }
  // Counts the windows of the whole main frame, not just this album's, so compare it with a count
  // taken earlier in the same test.
  int FrameCount() const { return Frame()->findChild<QMdiArea *>()->subWindowList().size(); }
};

// --- the search kinds ---

struct KindCase {
  const char *what;
  // Gets the album as well as the settings because a keyword search reads its chosen keywords from
  // the album's list.
  std::function<void(FindSettings &, CQuirvelDoc &)> set;
  QStringList found;
};

TEST_F(FindTest, EachSearchKindFindsWhatItShould) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  // Only the id is kept, as pictures and searches refer to keywords and fields by id.
  const std::uint16_t sea = album->AppendKeyword(QStringLiteral("Sea"))->nKeyID;
  const std::uint16_t sun = album->AppendKeyword(QStringLiteral("Sun"))->nKeyID;
  const std::uint16_t city = album->AppendKeyword(QStringLiteral("City"))->nKeyID;
  const std::uint16_t place = album->AppendCustomField(QStringLiteral("Place"), kFieldText)->nKeyID;
  const std::uint16_t taken = album->AppendCustomField(QStringLiteral("Taken"), kFieldDate)->nKeyID;
  const std::uint16_t hour = album->AppendCustomField(QStringLiteral("Hour"), kFieldTime)->nKeyID;
  const std::uint16_t film = album->AppendCustomField(QStringLiteral("Film"), kFieldList)->nKeyID;
  Add(album, QStringLiteral("Beach.jpg"), [&](MyPicture &p) {
    p.sComment = QStringLiteral("Sunny day at the sea");
    p.addKeyword(sea);
    p.addKeyword(sun);
    p.setCustomFieldText(place, QStringLiteral("Lisbon harbour"));
    // Dates are whole days in seconds and times are seconds of the day, so 86400 * 400 is day 400
    // and 3600 * 9 is nine o'clock. The last argument is true for the time field and false for the
    // date.
    p.setCustomFieldTime(taken, 86400 * 400, false);
    p.setCustomFieldTime(hour, 3600 * 9, true);
    p.setCustomFieldText(film, QStringLiteral("Colour"));
  });
  Add(album, QStringLiteral("city.jpg"), [&](MyPicture &p) {
    p.sComment = QStringLiteral("rainy");
    p.addKeyword(city);
    p.setCustomFieldText(place, QStringLiteral("lisbon old town"));
    p.setCustomFieldTime(taken, 86400 * 500, false);
    p.setCustomFieldTime(hour, 3600 * 17, true);
    p.setCustomFieldText(film, QStringLiteral("Black and white"));
  });
  // Has Sea but not Sun, which separates And from Or, and no custom fields, so it must stay out of
  // every field search, even the one with an empty text.
  Add(album, QStringLiteral("harbour-BEACH.png"), [&](MyPicture &p) {
    p.addKeyword(sea);
    p.lStatus |= PictureStatus::MultiFrame;
  });
  // The only picture without keywords. Its lower-case "colour" differs from Beach.jpg only in
  // case, which the list field has to treat as another choice.
  Add(album, QStringLiteral("clip.avi"), [&](MyPicture &p) {
    p.lStatus |= PictureStatus::VideoStock;
    p.setCustomFieldText(film, QStringLiteral("colour"));
  });
  Shown(album);
  const auto name = [](const char *text, bool matchCase) {
    return [=](FindSettings &f, CQuirvelDoc &) {
      f.nField = FindField::FileName;
      f.strFileName = QString::fromUtf8(text);
      f.bMatchCase = matchCase;
    };
  };
  const auto comment = [](const char *text, bool matchCase) {
    return [=](FindSettings &f, CQuirvelDoc &) {
      f.nField = FindField::Comment;
      f.strComment = QString::fromUtf8(text);
      f.bMatchCase = matchCase;
    };
  };
  const auto keywords = [](QList<std::uint16_t> chosen, bool all, bool only) {
    return [=](FindSettings &f, CQuirvelDoc &a) {
      f.nField = FindField::Keyword;
      // Writes the flag of every keyword, not just the chosen ones, because the flags live in the
      // album and would otherwise carry over from the case before.
      for (FieldDef &k : a.listKeywords) k.bSelected = chosen.contains(k.nKeyID);
      f.bAllKeywords = all;
      f.bOnlyKeywords = only;
    };
  };
  const auto field = [](std::uint16_t id, std::uint16_t type, const char *text, std::int32_t time, bool matchCase) {
    return [=](FindSettings &f, CQuirvelDoc &) {
      f.nField = FindField::CustomField;
      // The constructor takes the type first and then the id, the reverse of this helper's own
      // parameters.
      f.cfValue = CustomFieldValue(type, id);
      // Text and time are both set whatever the type; a case passes "" or 0 for the one its field
      // does not use.
      f.cfValue.sText = QString::fromUtf8(text);
      f.cfValue.lTime = time;
      f.bMatchCase = matchCase;
    };
  };
  const QString beach = QStringLiteral("Beach.jpg"), cityJpg = QStringLiteral("city.jpg"),
                harbour = QStringLiteral("harbour-BEACH.png"), clip = QStringLiteral("clip.avi");
  // Results are listed in album order. With only Sea chosen, And finds Beach.jpg and
  // harbour-BEACH.png, while And Only drops Beach.jpg because it also has Sun. With nothing
  // chosen, And has no condition that could fail and finds all four pictures, Or has none that
  // could hold and finds none, and And Only leaves the picture that has no keywords.
  const KindCase cases[] = {
      {"an upper-case name without match case finds it in any case", name("BEACH", false), {beach, harbour}},
      {"with match case only the same case", name("BEACH", true), {harbour}},
      {"the name part only, never the folder", name("pictures", false), {}},
      {"comment without case", comment("SUN", false), {beach}},
      {"comment with case", comment("sun", true), {}},
      {"one keyword", keywords({sea}, true, false), {beach, harbour}},
      {"And: every chosen keyword", keywords({sea, sun}, true, false), {beach}},
      {"Or: any chosen keyword", keywords({sea, sun}, false, false), {beach, harbour}},
      {"And Only: exactly the chosen keywords", keywords({sea}, true, true), {harbour}},
      {"no keyword chosen with And: every picture", keywords({}, true, false), {beach, cityJpg, harbour, clip}},
      {"no keyword chosen with And Only: pictures without keywords", keywords({}, true, true), {clip}},
      {"no keyword chosen with Or: none", keywords({}, false, false), {}},
      {"animated, multi-page and video files", [](FindSettings &f, CQuirvelDoc &) { f.nField = FindField::Animation; },
       {harbour, clip}},
      {"text field contains, without case", field(place, kFieldText, "LISBON", 0, false), {beach, cityJpg}},
      {"text field contains, with case", field(place, kFieldText, "lisbon", 0, true), {cityJpg}},
      {"an empty text matches every picture with the field", field(place, kFieldText, "", 0, false),
       {beach, cityJpg}},
      {"date: the same day", field(taken, kFieldDate, "", 86400 * 500, false), {cityJpg}},
      {"time: the same time of day", field(hour, kFieldTime, "", 3600 * 9, false), {beach}},
      {"list: the same choice, case counts", field(film, kFieldList, "Colour", 0, false), {beach}},
      {"another type never matches", field(place, 4, "Lisbon", 0, false), {}},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.what);
    FindSettings &f = view->Find();
    // Resetting the view's own settings through the reference keeps texts and options of the
    // previous case out of this one.
    f = FindSettings();
    f.nResultMode = FindResult::SelectAll;
    c.set(f, *album);
    // 1 means that the search ran, not that it found something: the cases with an empty result
    // expect it too.
    EXPECT_EQ(view->RunFind(), 1);
    EXPECT_EQ(Selected(view), c.found);
    // For a single picture the plural "s" is replaced by a space, not left out, so the text reads
    // "1 picture  found" with two spaces.
    EXPECT_EQ(Message(), c.found.isEmpty() ? QStringLiteral("No picture found")
                                           : QStringLiteral("%1 picture%2 found")
                                                 .arg(c.found.size())
                                                 .arg(c.found.size() > 1 ? QStringLiteral("s") : QStringLiteral(" ")));
  }
}

// --- the result modes ---

TEST_F(FindTest, FindNextCyclesThroughTheMatchesThenStartsAgain) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  for (const char *n : {"a1.jpg", "b.jpg", "a2.jpg", "c.jpg", "a3.jpg"}) Add(album, QString::fromUtf8(n));
  Shown(album);
  FindSettings &f = view->Find();
  f.nField = FindField::FileName;
  f.strFileName = QStringLiteral("a");
  f.nResultMode = FindResult::SelectFirst;
  // The empty step is the search running past a3.jpg: it reports no match once, and only the next
  // call starts again at a1.jpg.
  const QList<QStringList> steps{{QStringLiteral("a1.jpg")}, {QStringLiteral("a2.jpg")}, {QStringLiteral("a3.jpg")},
                                 {},                          {QStringLiteral("a1.jpg")}};
  for (const QStringList &expected : steps) {
    ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND_NEXT));
    if (expected.isEmpty()) {
      EXPECT_EQ(Message(), QStringLiteral("No picture found"));
      // On the empty step only the message is checked; what stays selected is left open.
      continue;
    }
    EXPECT_EQ(Selected(view), expected);
    // The match also becomes the current picture, in addition to being the selected one.
    EXPECT_EQ(view->GetCurrentPicture()->getShortFileName(), expected.front());
    EXPECT_EQ(Message(), QStringLiteral("1 picture  found"));
  }
}

TEST_F(FindTest, NothingToSearchBeepsAndFindNextAsksWhatToFind) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  // Bit 1 of nViewFlags is the selection, set here without a click so that the test can see
  // whether a refused search leaves it alone.
  Add(album, QStringLiteral("a.jpg"))->nViewFlags |= 1;
  Shown(album);
  view->Find().nField = FindField::FileName;
  // The file name is still empty, so there is nothing to look for: the result is 0 and the
  // selection is not cleared.
  EXPECT_EQ(view->RunFind(), 0);
  EXPECT_EQ(Selected(view), QStringList{QStringLiteral("a.jpg")});
  DialogAnswer answer([](QDialog &d) {
    EXPECT_NE(qobject_cast<CFindDlg *>(&d), nullptr);
    return int(QDialog::Rejected);
  });
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND_NEXT);
  // The check inside the callback only runs if a dialog opens, so the count is what proves that
  // Find next asked.
  EXPECT_EQ(answer.count, 1);
}

TEST_F(FindTest, MarkingModeOpensOneFindResultWindowAndReusesIt) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  for (const char *n : {"sea1.jpg", "town.jpg", "sea2.jpg"}) Add(album, QString::fromUtf8(n));
  Shown(album);
  // Taken before the first search, so that one window more, and later still just one more, can be
  // told from the windows already open.
  const int frames = FrameCount();
  FindSettings &f = view->Find();
  f.nField = FindField::FileName;
  f.strFileName = QStringLiteral("sea");
  f.nResultMode = FindResult::NewWindow;
  ASSERT_EQ(view->RunFind(), 1);
  EXPECT_EQ(FrameCount(), frames + 1);
  CQuirvelView *result = nullptr;
  // The result window is a second view on the same album, so it is found among the album's views
  // by its flag.
  for (CView *v : album->GetViews())
    if (auto *q = dynamic_cast<CQuirvelView *>(v); q && q->IsFindResult()) result = q;
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Visible(result), (QStringList{QStringLiteral("sea1.jpg"), QStringLiteral("sea2.jpg")}));
  EXPECT_TRUE(CChildFrame::FrameOf(result)->windowTitle().contains(QStringLiteral("(Find result window)")))
      << CChildFrame::FrameOf(result)->windowTitle().toStdString();
  // The album's own window still shows every picture.
  EXPECT_EQ(view->GetPictureCount(), 3);

  // Again with another text: no second window, the open one shows the new matches and comes forward.
  f.strFileName = QStringLiteral("town");
  ASSERT_EQ(view->RunFind(), 1);
  EXPECT_EQ(FrameCount(), frames + 1);
  EXPECT_EQ(Visible(result), QStringList{QStringLiteral("town.jpg")});
  EXPECT_EQ(Frame()->findChild<QMdiArea *>()->activeSubWindow(), CChildFrame::FrameOf(result));

  // Find in the result window offers no new window.
  DialogAnswer answer([](QDialog &d) {
    // The list mode is refused along with the new window, while selecting all matches stays
    // possible in a result window.
    for (int id : {ids::IDC_FIND_MODE_WINDOW, ids::IDC_FIND_MODE_LIST}) EXPECT_FALSE(FindControl(&d, id)->isEnabled());
    EXPECT_TRUE(FindControl(&d, ids::IDC_FIND_MODE_ALL)->isEnabled());
    return int(QDialog::Rejected);
  });
  CommandRouter::Instance().ExecuteFrom(result, ids::ID_FIND);
  EXPECT_EQ(answer.count, 1);
}

TEST_F(FindTest, AddSelectedKeywordGivesTheChosenKeywordsToTheSelection) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  FieldDef *sea = album->AppendKeyword(QStringLiteral("Sea"));
  FieldDef *sun = album->AppendKeyword(QStringLiteral("Sun"));
  MyPicture *a = Add(album, QStringLiteral("a.jpg"), [&](MyPicture &p) { p.addKeyword(sea->nKeyID); });
  MyPicture *b = Add(album, QStringLiteral("b.jpg"));
  Add(album, QStringLiteral("c.jpg"));
  Shown(album);
  view->SelectOnly(a);
  // SelectOnly has just cleared every other selection, so b is added to it by its flag afterwards;
  // the other order would lose b.
  b->nViewFlags |= 1;
  sea->bSelected = sun->bSelected = 1;
  view->Find().nField = FindField::Comment;
  view->OnCommand(ids::ID_ADD_SELECTED_KEYWORD);  // not a keyword search: nothing
  EXPECT_EQ(b->keywords.size(), 0);
  view->Find().nField = FindField::Keyword;
  EXPECT_TRUE(CommandRouter::Instance().ExecuteFrom(view, ids::ID_ADD_SELECTED_KEYWORD));
  // Picture a had Sea before the command and must not get it twice; both pictures end with the two
  // ids in the order Sea, Sun.
  EXPECT_EQ(a->keywords, (QList<std::uint16_t>{sea->nKeyID, sun->nKeyID}));
  EXPECT_EQ(b->keywords, (QList<std::uint16_t>{sea->nKeyID, sun->nKeyID}));
  // c.jpg was not selected, so it gets none of the keywords.
  EXPECT_TRUE(view->GetPictureAt(2)->keywords.isEmpty());
  EXPECT_TRUE(album->IsModified());
}

// --- the script search without a script engine or a place for its file ---

TEST_F(FindTest, ScriptSearchThatCannotRunSaysWhy) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  Add(album, QStringLiteral("a.jpg"))->nViewFlags |= 1;
  Shown(album);
  FindSettings &f = view->Find();
  f.nField = FindField::Advanced;
  f.strExpression = QStringLiteral("pic.w > 0");
  f.nResultMode = FindResult::SelectAll;
  // Takes the script host away so that the search has nothing to run its script with. The old
  // pointer is kept and goes back into the shared services as the last step.
  ScriptHost *host = std::exchange(Services().scriptHost, nullptr);
  {
    testing_support::MessageRecorder messages;
    // The search counts as run even though it ends in an error; the reason is given only in the
    // message box, which the recorder catches.
    EXPECT_EQ(view->RunFind(), 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_SEARCH_ENGINE_MISSING));
  }
  // The script was written first, in a folder of the program's own that only this user can enter,
  // not loose in the shared temporary folder where another user could have put a file or link.
  const QFileInfo script(f.strScriptFile);
  ASSERT_TRUE(script.isFile()) << f.strScriptFile.toStdString();
  EXPECT_EQ(script.fileName(), QStringLiteral("QuirvelSearch.vbs"));
  const QFileInfo folder(script.absolutePath());
  EXPECT_NE(QDir::cleanPath(folder.absoluteFilePath()), QDir::cleanPath(QDir::tempPath()));
  // Together with the line above: the folder is not the temporary folder itself but lies directly
  // in it.
  EXPECT_EQ(QDir::cleanPath(folder.absolutePath()), QDir::cleanPath(QDir::tempPath()));
  // Masks out the owner's rights and expects nothing to remain, so no right of the group or of
  // others may be set.
  EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());
  // A temporary folder that cannot hold the script.
  const QByteArray oldTmp = qgetenv("TMPDIR");
  // An ordinary file is used as if it were a folder: no folder "sub" can be made below it, so
  // creating the script must fail whatever rights the user has.
  QFile blocker(pictures.path() + QStringLiteral("/file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("TMPDIR", (blocker.fileName() + QStringLiteral("/sub")).toUtf8());
  {
    testing_support::MessageRecorder messages;
    EXPECT_EQ(view->RunFind(), 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Cannot create script file '"))) << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error !"));
  }
  // A null value means that the variable was not set. It is then removed again, because putting
  // back an empty string would leave it set.
  if (oldTmp.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", oldTmp);
  Services().scriptHost = host;
}

TEST(SearchScript, WrapsTheExpressionInTheSearchFunction) {
  // The two calls swap both flags. The first script marks matches by a bit in lStatus, the second
  // sets bSelected and also has the mainSearch function.
  const QString marking = BuildSearchScript(QStringLiteral("pic.w > 1"), true, false, QStringLiteral("1.0"));
  EXPECT_TRUE(marking.startsWith(QStringLiteral("' Search script for Quirvel 1.0\r\nOption Explicit\r\n")));
  // The expression is put in parentheses, so one made of several parts is still taken as a whole.
  // It appears twice, once for bRet and once as the result of AdvancedSearch.
  EXPECT_TRUE(marking.contains(QStringLiteral("      bRet = (pic.w > 1)\r\n")));
  EXPECT_TRUE(marking.contains(QStringLiteral("    AdvancedSearch = (pic.w > 1)\r\n")));
  EXPECT_TRUE(marking.contains(QStringLiteral("pic.lStatus = pic.lStatus or &h10000")));
  EXPECT_FALSE(marking.contains(QStringLiteral("mainSearch")));
  const QString selecting = BuildSearchScript(QStringLiteral("x"), false, true, QStringLiteral("1.0"));
  EXPECT_TRUE(selecting.contains(QStringLiteral("pic.bSelected = bRet")));
  EXPECT_TRUE(selecting.contains(QStringLiteral("Function mainSearch\r\n")));
}

// --- the Find dialog ---

TEST_F(FindTest, FindDialogWritesTheChoicesAndKeepsTheTextsTyped) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  for (const char *k : {"One", "Two", "Three", "Four"}) album->AppendKeyword(QString::fromUtf8(k));
  album->AppendCustomField(QStringLiteral("Place"), kFieldText);
  Add(album, QStringLiteral("a.jpg"));
  Shown(album);
  DialogAnswer answer([&](QDialog &d) {
    auto *dialog = qobject_cast<CFindDlg *>(&d);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return int(QDialog::Rejected);
    // Keywords: Only forces And and takes Or away.
    qobject_cast<QRadioButton *>(FindControl(dialog, FindField::Keyword))->click();
    auto *orButton = qobject_cast<QRadioButton *>(FindControl(dialog, ids::IDC_FIND_OR));
    auto *andButton = qobject_cast<QRadioButton *>(FindControl(dialog, ids::IDC_FIND_AND));
    // Or is checked first so that the following click on Only has something to change; otherwise
    // And might have been on from the start.
    orButton->setChecked(true);
    qobject_cast<QAbstractButton *>(FindControl(dialog, ids::IDC_FIND_ONLY))->click();
    EXPECT_TRUE(andButton->isChecked());
    EXPECT_FALSE(orButton->isEnabled());
    // Rows 0, 2 and 3 are One, Three and Four. The gap at Two shows that the choice is carried
    // over by row and not just by number.
    for (int i : {0, 2, 3}) dialog->KeywordList()->item(i)->setSelected(true);
    dialog->FileNameBox()->setEditText(QStringLiteral("  holiday  "));
    // A custom field's editor: the first OK takes its value and keeps the dialog open.
    dialog->FieldList()->setCurrentRow(0);
    // setCurrentRow does not send itemClicked, and the click is what opens the editor, so the
    // signal is sent by hand.
    emit dialog->FieldList()->itemClicked(dialog->FieldList()->item(0));
    EXPECT_TRUE(dialog->Editors()->IsOpen());
    if (auto *edit = qobject_cast<QLineEdit *>(dialog->Editors()->Editor())) edit->setText(QStringLiteral("Lisbon"));
    dialog->accept();
    // The result is still 0 after the first OK, so the dialog has not finished; only the second
    // accept below ends it.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(dialog->FieldList()->item(0)->text().endsWith(QStringLiteral("Lisbon")));
    dialog->accept();
    return dialog->result();
  });
  ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND));
  ASSERT_EQ(answer.count, 1);
  const FindSettings &f = view->Find();
  EXPECT_EQ(f.nField, FindField::Keyword);
  EXPECT_EQ(f.nKeywordCount, 3);
  EXPECT_TRUE(f.bAllKeywords);
  EXPECT_TRUE(f.bOnlyKeywords);
  QStringList chosen;
  for (const FieldDef &k : album->listKeywords)
    if (k.bSelected) chosen << k.sName;
  EXPECT_EQ(chosen, (QStringList{QStringLiteral("One"), QStringLiteral("Three"), QStringLiteral("Four")}));
  // The field's value is stored although the search kind is Keyword: the dialog writes all its
  // pages, not only the active one.
  EXPECT_EQ(f.cfValue.nFieldID, album->listCustomFields.begin()->nKeyID);
  EXPECT_EQ(f.cfValue.sText, QStringLiteral("Lisbon"));
  // The settings keep the blanks as typed; only the history entry checked below is trimmed.
  EXPECT_EQ(f.strFileName, QStringLiteral("  holiday  "));

  // The next Find dialog offers the text again, trimmed, from the profile.
  EXPECT_EQ(theApp.GetProfileString(CFindDlg::HistorySection(), QStringLiteral("Name00")), QStringLiteral("holiday"));
  DialogAnswer again([&](QDialog &d) {
    auto *dialog = qobject_cast<CFindDlg *>(&d);
    EXPECT_EQ(dialog->FileNameBox()->count(), 1);
    EXPECT_EQ(dialog->FileNameBox()->itemText(0), QStringLiteral("holiday"));
    // The keywords are still chosen because their flags are stored in the album, from where the
    // new dialog takes them.
    EXPECT_EQ(dialog->KeywordList()->selectedItems().size(), 3);
    // Cancel writes nothing.
    dialog->FileNameBox()->setEditText(QStringLiteral("other"));
    dialog->reject();
    return dialog->result();
  });
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND);
  // The text typed before Cancel was "other"; the settings still hold the one from the first
  // dialog.
  EXPECT_EQ(view->Find().strFileName, QStringLiteral("  holiday  "));
}

struct HistoryCase {
  const char *what;
  QList<std::pair<QString, QString>> profile;  // key, value in section "H"
  QString section, prefix, lastKey;
  QString added;                               // typed, then saved
  QStringList entries;                         // the list after the save
  QList<std::pair<QString, QString>> written;  // keys read back after the save
};

TEST_F(FindTest, HistoryComboReadsAndWritesTheProfile) {
  const auto k = [](const char *key, const char *value) {
    return std::pair<QString, QString>(QString::fromUtf8(key), QString::fromUtf8(value));
  };
  const QString H = QStringLiteral("H");
  // In the first case P05 is missing, so reading stops there and P06 is never seen. The typed "
  // dee " is trimmed and equals "Dee" without regard to case, so it takes the top place in its new
  // spelling. a, b and c each move down one, which puts c into P03, and e stays in P04.
  const HistoryCase cases[] = {
      {"entries up to the first empty one; an equal text moves to the top",
       {k("P00", "a"), k("P01", "b"), k("P02", "c"), k("P03", "Dee"), k("P04", "e"), k("P06", "lost")},
       H, QStringLiteral("P"), QStringLiteral("LastP"), QStringLiteral(" dee "),
       {QStringLiteral("dee"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")},
       {k("P00", "dee"), k("P03", "c"), k("P04", "e"), k("LastP", "dee")}},
      {"without a last-value key the last value goes under the prefix",
       {}, H, QStringLiteral("Q"), QString(), QStringLiteral("x"), {QStringLiteral("x")},
       {k("Q00", "x"), k("Q", "x")}},
      {"without a section nothing is read or written",
       {k("R00", "a")}, QString(), QStringLiteral("R"), QString(), QStringLiteral("y"), {},
       {k("R00", "a"), k("R", "")}},
  };
  for (const HistoryCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The keys are written before the combo loads. All cases share section H and stay apart
    // through their prefixes P, Q and R.
    for (const auto &[key, value] : c.profile) theApp.WriteProfileString(H, key, value);
    CHistoryCombo combo;
    combo.LoadHistory(c.section, c.prefix, true, c.lastKey);
    combo.setEditText(c.added);
    combo.SaveHistory(true);
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) entries << combo.itemText(i);
    EXPECT_EQ(entries, c.entries);
    // A key that does not exist reads as an empty string, so the expected empty "R" means that
    // nothing was written there.
    for (const auto &[key, value] : c.written) EXPECT_EQ(theApp.GetProfileString(H, key), value) << key.toStdString();
  }
  // At most the maximum plus one entries are kept.
  CHistoryCombo combo;
  combo.LoadHistory(H, QStringLiteral("M"), false);
  // The newest text goes to the top, so after t0 to t14 the first entry is t14 and the eleventh,
  // M10, is t4. The older t3 to t0 have dropped out.
  for (int i = 0; i < 15; ++i) {
    combo.setEditText(QStringLiteral("t%1").arg(i));
    combo.SaveHistory(true);
  }
  EXPECT_EQ(theApp.GetProfileString(H, QStringLiteral("M10")), QStringLiteral("t4"));
  EXPECT_EQ(theApp.GetProfileString(H, QStringLiteral("M11")), QString());
  CHistoryCombo reread;
  reread.LoadHistory(H, QStringLiteral("M"), false);
  EXPECT_EQ(reread.count(), 11);
}

// --- grey copies and Find similar ---

TEST(GreyCopies, ConversionKeepsTheRuleOfEachDepth) {
  struct Case {
    int bits;
    QByteArray pixel, expected;
  };
  // Bytes are given in memory order, blue first. For 16 bits the low byte leads: pure red 0x7C00
  // is 00 7C, and 8 in all three fields is 0x2108, written 08 21.
  const auto bytes = [](std::initializer_list<int> v) {
    QByteArray b;
    for (int x : v) b.append(char(x));
    return b;
  };
  // grey = (59 G + 11 B + 30 R) / 100: B 10, G 200, R 50 give 134.
  const Case cases[] = {
      {24, bytes({10, 200, 50}), bytes({134, 134, 134})},
      {32, bytes({10, 200, 50, 77}), bytes({134, 134, 134, 77})},
      // 5-5-5 pure red (31): 248 wide, grey 74, 74 / 8 = 9, lowest bit cleared: 8 in every field.
      {16, bytes({0x00, 0x7C}), bytes({0x08, 0x21})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    HDIB dib = AllocateDIB(1, 1, c.bits);
    ASSERT_NE(dib, nullptr);
    {
      // The lock lives in a block of its own so that it is gone before the conversion works on the
      // same bitmap.
      LockedDIB l(dib);
      std::memcpy(l.row(0), c.pixel.constData(), c.pixel.size());
    }
    EXPECT_TRUE(ConvertDIBToGray(dib));
    {
      LockedDIB l(dib);
      // Only the pixel's own bytes are compared: DIB rows are padded to four bytes, so a 24-bit
      // row of one pixel has one more byte that does not matter.
      EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(l.row(0)), c.pixel.size()), c.expected);
    }
    GlobalFree(dib);
  }
  HDIB palette = AllocateDIB(1, 1, 8);
  // An 8-bit bitmap holds palette indexes and not colours, and the conversion turns it down.
  EXPECT_FALSE(ConvertDIBToGray(palette));
  GlobalFree(palette);
}

// A picture whose thumbnail is an image drawn by the test.
QImage Gradient(int w, int h, bool inverted = false) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Runs from 0 at the left edge to 255 at the right: for a width of 64, x = 63 gives 63 * 255
      // / 63 = 255. The max keeps a width of 1 from dividing by zero.
      const int v = (x * 255) / std::max(1, w - 1);
      // Inverting turns only the red ramp round; green and blue stay, so the inverted picture
      // differs by content and not by size.
      image.setPixel(x, y, qRgb(inverted ? 255 - v : v, (y * 255) / std::max(1, h - 1), 128));
    }
  return image;
}

struct SimilarCase {
  const char *what;
  int threshold, maxDiff;
  QStringList selected;
  const char *result;
};

TEST_F(FindTest, FindSimilarSelectsNearCopiesOnly) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  const std::uint16_t other = album->AppendKeyword(QStringLiteral("Other"))->nKeyID;
  const auto withThumbnail = [](const QImage &image) {
    return [image](MyPicture &p) { p.setThumbnail(QImageToDIB(image, 24)); };
  };
  QImage near = Gradient(64, 48);
  {
    QPainter painter(&near);
    // Paints 80 of the 3072 pixels white, a change small enough for the default limits but not for
    // a limit of zero.
    painter.fillRect(QRect(0, 0, 10, 8), Qt::white);
  }
  MyPicture *reference = Add(album, QStringLiteral("reference.jpg"), withThumbnail(Gradient(64, 48)));
  Add(album, QStringLiteral("same.jpg"), withThumbnail(Gradient(64, 48)));
  Add(album, QStringLiteral("near.jpg"), withThumbnail(near));
  Add(album, QStringLiteral("inverted.jpg"), withThumbnail(Gradient(64, 48, true)));
  // Has other proportions than the reference, and none.jpg below has no thumbnail at all, so
  // neither may match even at threshold 255. The order of these calls matters: pictures 2 and 4
  // are fetched by index further down.
  Add(album, QStringLiteral("square.jpg"), withThumbnail(Gradient(48, 48)));
  Add(album, QStringLiteral("none.jpg"));
  Shown(album);
  view->SelectOnly(reference);
  view->SetCurrentPicture(reference);
  // The longer side of the small copies that are compared.
  theApp.settings().nFuzzySizePic = 20;

  // The reference stays selected but is not counted as found, hence "2 pictures found (3
  // selected)". The text has no singular form. Two byte values differ by 255 at most, so at
  // threshold 255 no pixel counts as different and even the inverted picture passes.
  const SimilarCase cases[] = {
      {"the defaults: identical and near copies", 35, 80,
       {QStringLiteral("reference.jpg"), QStringLiteral("same.jpg"), QStringLiteral("near.jpg")},
       "2 pictures found (3 selected)"},
      {"threshold 0, no pixel may differ: identical copies only", 0, 0,
       {QStringLiteral("reference.jpg"), QStringLiteral("same.jpg")}, "1 pictures found (2 selected)"},
      {"threshold 255: every copy of the same size", 255, 0,
       {QStringLiteral("reference.jpg"), QStringLiteral("same.jpg"), QStringLiteral("near.jpg"),
        QStringLiteral("inverted.jpg")},
       "3 pictures found (4 selected)"},
  };
  CFindSimilarDlg *dialog = nullptr;
  for (const SimilarCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The search compares with the current picture, so it is set again before each run.
    view->SetCurrentPicture(reference);
    ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND_SIMILAR));
    dialog = CFindSimilarDlg::Instance();
    ASSERT_NE(dialog, nullptr);
    dialog->ThresholdSlider()->setValue(c.threshold);
    dialog->MaxDifferenceSlider()->setValue(c.maxDiff);
    dialog->OnFind();
    EXPECT_EQ(Selected(view), c.selected);
    EXPECT_EQ(dialog->ResultText(), QString::fromUtf8(c.result));
    EXPECT_EQ(Message(), QString::fromUtf8(c.result));
    // The slider positions have to be in the profile after the search; the default -1 would show a
    // missing key.
    EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("FuzzyThreshold"), -1), c.threshold);
    EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("FuzzyMaxDiff"), -1), c.maxDiff);
  }
  // The copies are 20 x 15 for 4:3 pictures.
  {
    // The copies are still there after the search because the dialog is open; they are dropped
    // only when it closes.
    LockedDIB copy(reference->hCompare);
    ASSERT_TRUE(copy.valid());
    EXPECT_EQ(copy.width(), 20);
    EXPECT_EQ(copy.height(), 15);
  }
  // Pictures of another tab keep their selection.
  MyPicture *square = view->GetPictureAt(4);
  square->nViewFlags |= 1;
  reference->addKeyword(other);
  // Now just the reference and near.jpg have this keyword, so its tab shows two pictures and the
  // selected square.jpg is out of view.
  view->GetPictureAt(2)->addKeyword(other);
  view->SetActiveTab(other);
  ASSERT_EQ(view->GetPictureCount(), 2);
  view->SetCurrentPicture(reference);
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND_SIMILAR);
  EXPECT_TRUE(square->IsSelected());
  // Closing the window drops the copies.
  CFindSimilarDlg::Instance()->reject();
  EXPECT_EQ(CFindSimilarDlg::Instance(), nullptr);
  EXPECT_EQ(reference->hCompare, nullptr);
}

// --- screenshots ---

TEST_F(FindTest, DialogScreenshots) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = Album(view);
  for (const char *k : {"Family", "Holiday", "Sea"}) album->AppendKeyword(QString::fromUtf8(k));
  album->AppendCustomField(QStringLiteral("Place"), kFieldText);
  album->AppendCustomField(QStringLiteral("Taken"), kFieldDate);
  MyPicture *p = Add(album, QStringLiteral("a.jpg"), [](MyPicture &p) { p.setThumbnail(QImageToDIB(Gradient(64, 48), 24)); });
  Shown(album);
  view->SetCurrentPicture(p);
  const QString folder = testing_support::testOutputDir();
  DialogAnswer answer([&](QDialog &d) {
    d.show();
    // Lets the dialog lay itself out and paint before its picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().toImage().save(QDir(folder).filePath(QStringLiteral("find-dialog.png"))));
    d.reject();
    return int(QDialog::Rejected);
  });
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND);
  ASSERT_EQ(answer.count, 1);
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_FIND_SIMILAR);
  // Unlike Find, this window stays open after the command returns, so it is reached through
  // Instance and needs no prepared answer.
  CFindSimilarDlg *similar = CFindSimilarDlg::Instance();
  ASSERT_NE(similar, nullptr);
  similar->OnFind();
  QApplication::processEvents();
  EXPECT_TRUE(similar->grab().toImage().save(QDir(folder).filePath(QStringLiteral("find-similar-dialog.png"))));
}

}  // namespace
