// The scripted search of the album window, run by the real script host and VBScript engine over the
// object model: the expression selects, cycles or marks pictures as the other search kinds do, and
// an expression that cannot be parsed or run is shown to the user, never taken for "nothing found".
#include <QtWidgets/QApplication>
#include <QtWidgets/QStatusBar>

#include "automation/scripthost.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/scriptpermission.h"
#include "core/services.h"
#include "tests/automation/objects/objectstest.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace objects_test {
namespace {

// Search fills in the view's own find settings, RunFind carries them out, and Selected and Message
// read back the outcome. The tests rely on the three comments set here: red is also the start of
// redder, and blue does not contain it.
class AdvancedSearch : public ObjectsFixture {
 protected:
  void SetUp() override {
    ObjectsFixture::SetUp();
    InstallAutomationObjects();
    // Kept before InstallScriptHost, so that TearDown can put the former host back ahead of the
    // base class's clean-up.
    m_host = Services().scriptHost;
    InstallScriptHost();
    const char *comments[] = {"red", "blue", "redder"};
    for (int i = 0; i < 3; ++i) album->GetPictureByIndex(i)->sComment = QString::fromUtf8(comments[i]);
  }
  void TearDown() override {
    Services().scriptHost = m_host;
    ObjectsFixture::TearDown();
  }
  // Goes through the view in its own order, so expected lists follow the pictures' places.
  QStringList Selected() const {
    QStringList comments;
    for (int i = 0; i < view->GetPictureCount(); ++i)
      if (view->GetPictureAt(i)->IsSelected()) comments << view->GetPictureAt(i)->sComment;
    return comments;
  }
  // Only prepares a search. A fresh FindSettings is written over the view's settings first, so no
  // field of an earlier search carries over.
  FindSettings &Search(const QString &expression, int mode) {
    FindSettings &f = view->Find();
    f = FindSettings();
    f.nField = FindField::Advanced;
    f.strExpression = expression;
    f.nResultMode = mode;
    return f;
  }
  QString Message() const { return Frame()->statusBar()->currentMessage(); }

 private:
  ScriptHost *m_host = nullptr;
};

TEST_F(AdvancedSearch, ExpressionSelectsTheMatchingPictures) {
  struct Case {
    const char *expression;
    QStringList selected;
    const char *message;
  };
  const Case cases[] = {
      {"pic.sComment = \"blue\"", {QStringLiteral("blue")}, "1 picture  found"},
      {"InStr(pic.sComment, \"red\") > 0", {QStringLiteral("red"), QStringLiteral("redder")}, "2 pictures found"},
      {"Len(pic.sComment) >= 3", {QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("redder")},
       "3 pictures found"},
      {"Len(pic.sComment) > 10", {}, "No picture found"},
  };
  // The rows share one view: the last finds nothing after the third has selected all three
  // pictures, so it also shows that a search drops the earlier selection.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    testing_support::MessageRecorder messages;
    Search(QString::fromUtf8(c.expression), FindResult::SelectAll);
    // RunFind gives 1 even when nothing matches or the expression fails, so the number alone does
    // not tell the outcome.
    EXPECT_EQ(view->RunFind(), 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(Message(), QString::fromUtf8(c.message));
  }
}

TEST_F(AdvancedSearch, FirstMatchModeCyclesAndMarkingModeOpensTheResultWindow) {
  Search(QStringLiteral("InStr(pic.sComment, \"red\") > 0"), FindResult::SelectFirst);
  // Search is called once and RunFind four times, as each run goes on from the one before. The
  // empty step is the run past the last match, where only the message is checked; the next begins
  // again with red.
  const QList<QStringList> steps{{QStringLiteral("red")}, {QStringLiteral("redder")}, {}, {QStringLiteral("red")}};
  for (const QStringList &expected : steps) {
    view->RunFind();
    if (expected.isEmpty())
      EXPECT_EQ(Message(), QStringLiteral("No picture found"));
    else
      EXPECT_EQ(Selected(), expected);
  }
  Search(QStringLiteral("pic.sComment <> \"blue\""), FindResult::NewWindow);
  ASSERT_EQ(view->RunFind(), 1);
  CQuirvelView *result = nullptr;
  for (CView *v : album->GetViews())
    if (auto *q = dynamic_cast<CQuirvelView *>(v); q && q->IsFindResult()) result = q;
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetPictureCount(), 2);
  EXPECT_EQ(result->GetPictureAt(0)->sComment, QStringLiteral("red"));
  EXPECT_EQ(result->GetPictureAt(1)->sComment, QStringLiteral("redder"));
  EXPECT_EQ(Message(), QStringLiteral("2 pictures found"));
}

TEST_F(AdvancedSearch, ExpressionThatCannotRunIsShown) {
  struct Case {
    const char *what;
    const char *expression;
    int mode;
  };
  // Both ways to fail are covered: >>> and && do not parse in VBScript, while the unknown member
  // parses and fails only when run.
  const Case cases[] = {
      {"not VBScript", "pic.w >>> 3", FindResult::SelectAll},
      {"a JScript expression: the search script is VBScript", "pic.w > 10 && pic.h > 10", FindResult::SelectAll},
      {"an unknown member", "pic.nothingLikeThis > 1", FindResult::SelectAll},
      {"not VBScript, first-match mode", "pic.w >>> 3", FindResult::SelectFirst},
      {"an unknown member, first-match mode", "pic.nothingLikeThis > 1", FindResult::SelectFirst},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::MessageRecorder messages;
    Search(QString::fromUtf8(c.expression), c.mode);
    EXPECT_EQ(view->RunFind(), 1);
    // One box for the whole search, although there are at least three pictures the expression
    // could fail on.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Error:"))) << messages.shown[0].text.toStdString();
    // Queued events are handled while this row's recorder still stands, so they do not spill into
    // the next row.
    QApplication::processEvents();
  }
}

TEST_F(AdvancedSearch, TheUsersExpressionRunsWhatEverTheAlbumsScriptsMay) {
  // The expression is typed by the user in this session, not carried by the album: refusing the
  // album's own scripts does not stop it.
  const QString path = pictures.path() + QStringLiteral("/search.alb");
  // Saving comes first because the permission is set by the album's path.
  ASSERT_TRUE(album->DoSave(path));
  SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Refused);
  testing_support::MessageRecorder messages;
  Search(QStringLiteral("pic.sComment = \"blue\""), FindResult::SelectAll);
  EXPECT_EQ(view->RunFind(), 1);
  EXPECT_TRUE(messages.shown.isEmpty());
  EXPECT_EQ(Selected(), QStringList{QStringLiteral("blue")});
  // The permission goes by path and not by a member of this fixture, so it is put back here.
  SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Unknown);
}

}  // namespace
}  // namespace objects_test
