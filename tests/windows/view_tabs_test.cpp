// The keyword tabs of the thumbnail view: the tab bar that tab keywords make, the pictures each
// tab shows, the current picture when the tab changes, computed keywords whose script (run only
// when the album's scripts are allowed) chooses the pictures, and the rule that hides hidden
// pictures.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/scriptpermission.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/childframe.h"
#include "windows/keywordtabbar.h"
#include "windows/quirvelview.h"

namespace {

using testing_support::MessageRecorder;
using view_test::ViewFixture;

// A script host whose dynamic-keyword script takes, through the album window, the visible
// pictures whose file name contains a letter: what a VBScript expression like
// InStr(pic.sFileName, "a") would choose.
class LetterScriptHost : public ScriptHost {
 public:
  explicit LetterScriptHost(QChar l) : letter(l) {}
  bool IsEngineInstalled(int) const override { return true; }
  CallResult CallScriptFunction(const QString &, const QString &function, CQuirvelDoc *album, MyPicture *, long,
                                int) override {
    ++calls;
    AlbumViewAccess *view = album->GetAlbumViewAccess();
    if (function != QStringLiteral("CheckDynKW") || !view) return {false, QStringLiteral("no view")};
    // The script sees every visible picture, whatever tab the user chose.
    seenTab = view->GetActiveTab();
    for (int i = 0, n = view->GetVisiblePictureCount(); i < n; ++i) {
      MyPicture *p = view->GetVisiblePicture(i);
      if (p->getShortFileName().contains(letter)) p->lStatus |= PictureStatus::DynamicMember;
    }
    return {true, QString()};
  }
  bool RunScript(const QString &, int, bool, bool, bool) override { return false; }
  QChar letter;
  int calls = 0;
  int seenTab = -1;
};

class ViewTabs : public ViewFixture {
 protected:
  // Pictures a b c d e; "Beach" on b and d is a tab, "Work" on a is not.
  CQuirvelView *Tagged() {
    CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    if (!view) return nullptr;
    CQuirvelDoc *album = Album(view);
    FieldDef *beach = album->AppendKeyword(QStringLiteral("Beach"));
    beach->nStatus |= kKeywordTab;
    beachId = beach->nKeyID;
    workId = album->AppendKeyword(QStringLiteral("Work"))->nKeyID;
    album->GetPictureByIndex(1)->addKeyword(beachId);
    album->GetPictureByIndex(3)->addKeyword(beachId);
    album->GetPictureByIndex(0)->addKeyword(workId);
    album->UpdateAllViews(nullptr, UpdateHint::TabsChanged);
    return view;
  }
  static QStringList TabTexts(CKeywordTabBar *bar) {
    QStringList texts;
    for (int i = 0; bar && i < bar->count(); ++i) texts << bar->tabText(i);
    return texts;
  }
  static void ClickTab(CKeywordTabBar *bar, int index) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QApplication::processEvents();
  }
  std::uint16_t beachId = 0, workId = 0;
};

TEST_F(ViewTabs, TabKeywordsMakeTheBarAndATabShowsItsPictures) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->TabBar(), nullptr);  // no tab keyword, no bar
  view = Tagged();
  ASSERT_NE(view, nullptr);
  CKeywordTabBar *bar = view->TabBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(ActiveChild()->TabBar(), bar);
  EXPECT_EQ(TabTexts(bar), (QStringList{"All", "Beach"}));
  EXPECT_EQ(bar->SelectedKeywordId(), 0);
  // The bar lies along the bottom of the window, below the view.
  EXPECT_EQ(bar->geometry().top(), view->geometry().bottom() + 1);

  Click(view, 4);  // e is current; the Beach tab has only two pictures
  ClickTab(bar, 1);
  EXPECT_EQ(view->GetActiveTab(), beachId);
  EXPECT_EQ(Captions(view), (QStringList{"b.jpg", "d.jpg"}));
  EXPECT_EQ(view->CurrentPosition(), 1);
  EXPECT_FALSE(Album(view)->GetPictureByIndex(4)->IsSelected());
  ExpectViewMatchesAlbum(view);

  // Back to all: the current picture is still there and stays current.
  Click(view, 0);
  ClickTab(bar, 0);
  EXPECT_EQ(Captions(view).size(), 5);
  EXPECT_EQ(view->CurrentPosition(), 1);  // b
}

TEST_F(ViewTabs, ComputedKeywordShowsWhatItsScriptChose) {
  LetterScriptHost host(QLatin1Char('d'));
  ScopedValue scripts(Services().scriptHost, &host);
  CQuirvelView *view = AlbumWith({"dune.jpg", "sea.jpg", "dawn.jpg", "road.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  FieldDef *dynamic = album->AppendKeyword(QStringLiteral("With d"));
  dynamic->nStatus |= kKeywordTab | kKeywordDynamic;
  dynamic->sDynExpression = QStringLiteral("InStr(pic.sFileName, \"d\") > 0");
  ASSERT_TRUE(AllowAlbumScripts(album));
  const std::uint16_t id = dynamic->nKeyID;
  album->UpdateAllViews(nullptr, UpdateHint::TabsChanged);
  ASSERT_NE(view->TabBar(), nullptr);
  EXPECT_EQ(TabTexts(view->TabBar()), (QStringList{"All", "With d"}));
  EXPECT_FALSE(view->TabBar()->tabIcon(1).isNull());  // computed keywords carry the image

  ClickTab(view->TabBar(), 1);
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(host.seenTab, 0);
  EXPECT_EQ(view->GetActiveTab(), id);
  EXPECT_EQ(Captions(view), (QStringList{"dune.jpg", "dawn.jpg", "road.jpg"}));
  // Next follows the member list.
  Click(view, 0);
  Key(Qt::Key_Right);
  EXPECT_EQ(view->GetCurrentPicture()->getShortFileName(), QStringLiteral("dawn.jpg"));
  // Painting and asking again do not run the script again.
  view->viewport()->repaint();
  EXPECT_EQ(view->GetPictureCount(), 3);
  EXPECT_EQ(host.calls, 1);
}

TEST_F(ViewTabs, RenamingAPictureInPlaceChoosesTheComputedKeywordsPicturesAgain) {
  LetterScriptHost host(QLatin1Char('d'));
  ScopedValue scripts(Services().scriptHost, &host);
  CQuirvelView *view = AlbumWith({"dune.jpg", "sea.jpg", "dawn.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  FieldDef *dynamic = album->AppendKeyword(QStringLiteral("With d"));
  dynamic->nStatus |= kKeywordTab | kKeywordDynamic;
  dynamic->sDynExpression = QStringLiteral("InStr(pic.sFileName, \"d\") > 0");
  ASSERT_TRUE(AllowAlbumScripts(album));
  album->UpdateAllViews(nullptr, UpdateHint::TabsChanged);
  ASSERT_NE(view->TabBar(), nullptr);
  ClickTab(view->TabBar(), 1);
  ASSERT_EQ(Captions(view), (QStringList{"dune.jpg", "dawn.jpg"}));
  // "dune" becomes "sun": the keyword no longer holds it.
  Click(view, 0);
  Key(Qt::Key_F2);
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("sun"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Captions(view), (QStringList{"dawn.jpg"}));
}

TEST_F(ViewTabs, ComputedKeywordOfAnAlbumWhoseScriptsAreRefusedHasNoPictures) {
  LetterScriptHost host(QLatin1Char('d'));
  ScopedValue scripts(Services().scriptHost, &host);
  CQuirvelView *view = AlbumWith({"dune.jpg", "sea.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  album->SetPathName(pictures.file("Trip.alb"), false);
  ASSERT_TRUE(SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Unknown));
  FieldDef *dynamic = album->AppendKeyword(QStringLiteral("With d"));
  dynamic->nStatus |= kKeywordTab | kKeywordDynamic;
  dynamic->sDynExpression = QStringLiteral("True");
  album->UpdateAllViews(nullptr, UpdateHint::TabsChanged);
  MessageRecorder messages;
  messages.answers = {mb::IDNO};  // the user does not allow the album's scripts
  view->SetActiveTab(dynamic->nKeyID);
  EXPECT_EQ(view->GetPictureCount(), 0);
  EXPECT_EQ(host.calls, 0);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(GetAlbumScriptPermission(album->GetPathName()), ScriptPermission::Refused);
  // The answer is kept: the next evaluation asks nothing.
  album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
  view->SetActiveTab(dynamic->nKeyID);
  EXPECT_EQ(view->GetPictureCount(), 0);
  EXPECT_EQ(messages.shown.size(), 1);
  SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Unknown);
}

TEST_F(ViewTabs, TheTabSwitchOfTheCommandLineAndTheAlbumChooseTheTab) {
  CQuirvelView *view = Tagged();
  ASSERT_NE(view, nullptr);
  Album(view)->SetNActiveTab(beachId);
  EXPECT_EQ(view->GetActiveTab(), beachId);
  EXPECT_EQ(view->TabBar()->SelectedKeywordId(), beachId);
  EXPECT_EQ(Captions(view), (QStringList{"b.jpg", "d.jpg"}));
}

}  // namespace
