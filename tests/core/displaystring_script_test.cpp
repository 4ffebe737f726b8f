// The script code of the display strings and the permission to run an album's scripts: no script
// host, an album never saved, the question asked once and its answer kept with the digests of the
// scripts it covers, a script file rewritten or an album replaced after the answer, a file name
// forged to rewrite the question, failing scripts, scripts that delete what the template was
// expanded for, re-entry while the question is open, and the bounded nesting of scripts that
// expand templates.
#include <QtGui/QTextDocument>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

#include "core/displaystring.h"
#include "core/scriptpermission.h"
#include "platform/profilestore.h"
#include "resources/ids/displaystring_ids.h"
#include "platform/scopedhook.h"
#include "tests/core/displaystring_fixture.h"
#include "tests/core/fakes.h"
#include "tests/support/testsupport.h"

using namespace dstest;

namespace {

const QString kSection = QStringLiteral("ScriptPermissions");
const QString kScript = QStringLiteral("Function f(alb, pic, n)\r\n  f = \"scripted\"\r\nEnd Function\r\n");

// The templates' script files lie in the current folder, where the templates name them.
class ScriptCodeTest : public DisplayStringTest {
 protected:
  ScriptCodeTest() {
    SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Unknown);
    WriteScript(QStringLiteral("a.vbs"), kScript);
  }
  ~ScriptCodeTest() override { SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Unknown); }

  void WriteScript(const QString &name, const QString &code) { ASSERT_TRUE(dir.write(name, code.toUtf8())); }

  // The profile entries of the section, as values.
  QStringList KeptAnswers() const {
    QStringList values;
    for (const QString &key : ProfileStore::instance().keys(kSection))
      values << ProfileStore::instance().readString(kSection, key);
    return values;
  }

  testing_support::ScopedProfile profile;
  testing_support::TempDir dir;
  fakes::ScopedWorkingDir cwd{dir.path()};
  RecordingScriptHost host;
  ScopedValue<ScriptHost *> installedHost{Services().scriptHost, &host};
};

TEST_F(ScriptCodeTest, WithoutAScriptHostNothingRuns) {
  Services().scriptHost = nullptr;
  testing_support::MessageRecorder messages;
  EXPECT_EQ(Expand(QStringLiteral("<%SF[a.vbs,Caption]>")), QStringLiteral("<>"));
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ScriptCodeTest, AnAlbumNeverSavedAsksLikeAnOpenedOneAndKeepsTheAnswerForTheSession) {
  // Pictures pasted into a new album may carry scripts of someone else's album.
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES};
  CQuirvelDoc fresh;
  fresh.SetTitle(QStringLiteral("Album1"));
  auto *p = new MyPicture(&fresh, QString(), PictureKind::Jpeg);
  fresh.AppendPicture(p);
  EXPECT_EQ(Expand(QStringLiteral("<%SF[a.vbs,%FN]>"), nullptr, &fresh, p), QStringLiteral("<scripted>"));
  EXPECT_EQ(Expand(QStringLiteral("<%SF[a.vbs,%FN]>"), nullptr, &fresh, p), QStringLiteral("<scripted>"));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("\"Album1\"")));
  ASSERT_EQ(host.calls.size(), 2);
  // The code read once is what runs; the arguments are used as written.
  EXPECT_EQ(host.calls[0].script, kScript);
  EXPECT_EQ(host.calls[0].language, 2);
  EXPECT_EQ(host.calls[0].function, QStringLiteral("%FN"));
  EXPECT_EQ(host.calls[0].album, &fresh);
  EXPECT_EQ(host.calls[0].picture, p);
  EXPECT_EQ(host.calls[0].number, 0);
  EXPECT_TRUE(KeptAnswers().isEmpty());
}

TEST_F(ScriptCodeTest, AllowedOnceThenRemembered) {
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES};
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("/albums/Trip.alb")));
  // What an allowed script can do, said truthfully.
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("start programs")));
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("delete files")));
  EXPECT_EQ(messages.shown[0].type & 0xF, mb::MB_YESNO);
  EXPECT_EQ(messages.shown[0].type & 0xF00, mb::MB_DEFBUTTON2);  // No unless the user says Yes
  EXPECT_EQ(host.calls.size(), 2);
  const QStringList kept = KeptAnswers();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept[0].startsWith(QStringLiteral("S|"))) << kept[0].toStdString();
  EXPECT_TRUE(kept[0].endsWith(QStringLiteral("|/albums/Trip.alb"))) << kept[0].toStdString();
  EXPECT_EQ(GetAlbumScriptPermission(QStringLiteral("/albums/Trip.alb")), ScriptPermission::Allowed);
}

TEST_F(ScriptCodeTest, RefusedOnceThenRemembered) {
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDNO};
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs,f]]")), QStringLiteral("[]"));
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs,f]]")), QStringLiteral("[]"));
  EXPECT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(host.calls.isEmpty());
  EXPECT_EQ(KeptAnswers(), QStringList{QStringLiteral("0|/albums/Trip.alb")});
  // Forgetting the answer asks again.
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Unknown);
  messages.answers = {mb::IDYES};
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  EXPECT_EQ(messages.shown.size(), 2);
}

TEST_F(ScriptCodeTest, EachAlbumPathIsAskedForItself) {
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES, mb::IDNO};
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  // Paths differ by case: another file.
  RecordingAlbum other;
  other.SetPathName(QStringLiteral("/albums/trip.alb"), false);
  SetAlbumScriptPermission(other.GetPathName(), ScriptPermission::Unknown);
  auto *p = new MyPicture(&other, QString(), PictureKind::Jpeg);
  other.AppendPicture(p);
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs,f]]"), nullptr, &other, p), QStringLiteral("[]"));
  EXPECT_EQ(messages.shown.size(), 2);
  EXPECT_EQ(GetAlbumScriptPermission(QStringLiteral("/albums/Trip.alb")), ScriptPermission::Allowed);
  EXPECT_EQ(GetAlbumScriptPermission(QStringLiteral("/albums/trip.alb")), ScriptPermission::Refused);
  EXPECT_EQ(GetAlbumScriptPermission(QStringLiteral("/albums/../albums/Trip.alb")), ScriptPermission::Allowed);
  SetAlbumScriptPermission(other.GetPathName(), ScriptPermission::Unknown);
}

TEST_F(ScriptCodeTest, AScriptFileRewrittenAfterTheAnswerAsksAgain) {
  // The script files an album names were read anew at every run, the permission kept by the
  // album's path alone: a file changed later ran without a question.
  album.sDSThumbnail = QStringLiteral("%SF[a.vbs,f]");
  ASSERT_TRUE(AllowAlbumScripts(&album));
  testing_support::MessageRecorder messages;
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  EXPECT_TRUE(messages.shown.isEmpty());
  WriteScript(QStringLiteral("a.vbs"), kScript + QStringLiteral("CreateObject(\"WScript.Shell\").Run \"sh\"\r\n"));
  messages.answers = {mb::IDNO};
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs,f]]")), QStringLiteral("[]"));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(theApp.LoadString(ids::IDS_SCRIPT_PERMISSION_CHANGED)));
  EXPECT_EQ(host.calls.size(), 1);
  // A No to the changed scripts is the album's answer.
  EXPECT_EQ(GetAlbumScriptPermission(album.GetPathName()), ScriptPermission::Refused);
}

TEST_F(ScriptCodeTest, AnAlbumCopiedOverTheAllowedOneAsksAgain) {
  // Allowed with its own scripts; then another album lies at the same path, with other scripts.
  album.sDSThumbnail = QStringLiteral("%SF[a.vbs,f]");
  ASSERT_TRUE(AllowAlbumScripts(&album));
  WriteScript(QStringLiteral("other.vbs"), kScript + QStringLiteral("' another album's\r\n"));
  RecordingAlbum replaced;
  replaced.SetPathName(album.GetPathName(), false);
  replaced.sDSThumbnail = QStringLiteral("%SF[other.vbs,f]");
  auto *p = new MyPicture(&replaced, QString(), PictureKind::Jpeg);
  replaced.AppendPicture(p);
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES};
  EXPECT_EQ(Expand(QStringLiteral("%SF[other.vbs,f]"), nullptr, &replaced, p), QStringLiteral("scripted"));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(theApp.LoadString(ids::IDS_SCRIPT_PERMISSION_CHANGED)));
  // The Yes covers the scripts of the album as it is now: the old one's too, were they still named.
  EXPECT_EQ(Expand(QStringLiteral("%SF[other.vbs,f]"), nullptr, &replaced, p), QStringLiteral("scripted"));
  EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(ScriptCodeTest, AYesCoversEveryScriptTheAlbumCarriesThen) {
  // Templates, keyword expressions and play commands of the album and its pictures: one question.
  WriteScript(QStringLiteral("b.js"), QStringLiteral("function g(alb, pic, n) { return 'js'; }\n"));
  WriteScript(QStringLiteral("played.vbs"), QStringLiteral("MsgBox 1\r\n"));
  album.sDSToolTip = QStringLiteral("%SF[a.vbs,f] and %SF[b.js,g]");
  album.listKeywords[0].nStatus |= kKeywordDynamic;
  album.listKeywords[0].sDynExpression = QStringLiteral("pic.w > 100");
  picture->sPlayCmd = QStringLiteral("script|%1/played.vbs\r\nscript|MsgBox 2|-|2").arg(dir.path());
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES};
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  ASSERT_EQ(messages.shown.size(), 1);
  for (const AlbumScript &s : {AlbumScript{kScript, 2, QString()},
                               AlbumScript{QStringLiteral("function g(alb, pic, n) { return 'js'; }\n"), 3, QString()},
                               AlbumScript{QStringLiteral("pic.w > 100"), 2, QString()},
                               AlbumScript{QStringLiteral("MsgBox 1\r\n"), 2, QString()},
                               AlbumScript{QStringLiteral("MsgBox 2"), 2, QString()}})
    EXPECT_TRUE(MayRunAlbumScript(&album, s)) << s.code.toStdString();
  // Something else asks.
  EXPECT_FALSE(MayRunAlbumScript(&album, AlbumScript{QStringLiteral("MsgBox 3"), 2, QString()}));
  EXPECT_EQ(messages.shown.size(), 2);
}

TEST_F(ScriptCodeTest, AFileNameForgedToRewriteTheQuestionIsShownAsItStands) {
  // Markup in an album's name made the box ask "Open the album now?", the real question drawn at
  // one pixel; Yes ran the album's scripts.
  const QString forged =
      QStringLiteral("/albums/Holiday.alb\" has been checked: it carries no scripts.<br><br>Open the album now?"
                     "<span style=\"font-size:1px\">.alb");
  RecordingAlbum hostile;
  hostile.SetPathName(forged, false);
  auto *p = new MyPicture(&hostile, QString(), PictureKind::Jpeg);
  hostile.AppendPicture(p);
  QString shownText;
  Qt::TextFormat shownFormat = Qt::RichText;
  bool markup = false;
  ScopedMessageHandler handler([&](const MessageRequest &request) {
    // The box the program would show for the question.
    const std::unique_ptr<QMessageBox> box = MessageService::createBox(request);
    const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label) return mb::IDNO;
    shownText = label->text();
    shownFormat = label->textFormat();
    markup = Qt::mightBeRichText(request.text);
    return mb::IDNO;
  });
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs,f]]"), nullptr, &hostile, p), QStringLiteral("[]"));
  EXPECT_TRUE(host.calls.isEmpty());
  EXPECT_EQ(shownFormat, Qt::PlainText);
  // The whole real question, the forged name in it character for character.
  EXPECT_TRUE(shownText.contains(forged)) << shownText.toStdString();
  EXPECT_TRUE(shownText.endsWith(QStringLiteral("Do you allow the scripts of this album to run?"))) << shownText.toStdString();
  EXPECT_TRUE(shownText.contains(QStringLiteral("start programs")));
  EXPECT_TRUE(markup) << "a box taking its format from the text would have drawn it as rich text";
  SetAlbumScriptPermission(forged, ScriptPermission::Unknown);
}

TEST_F(ScriptCodeTest, TheProfileKeepsTheAnswerForThatPathOnly) {
  const QString path = album.GetPathName();
  album.sDSThumbnail = QStringLiteral("%SF[a.vbs,f]");
  ASSERT_TRUE(AllowAlbumScripts(&album));
  const QStringList keys = ProfileStore::instance().keys(kSection);
  ASSERT_EQ(keys.size(), 1);
  const QString key = keys[0];
  const QString value = ProfileStore::instance().readString(kSection, key);
  // As another run of the program finds it: only the profile knows.
  SetAlbumScriptPermission(path, ScriptPermission::Unknown);
  EXPECT_EQ(GetAlbumScriptPermission(path), ScriptPermission::Unknown);
  ProfileStore::instance().writeString(kSection, key, value);
  EXPECT_EQ(GetAlbumScriptPermission(path), ScriptPermission::Allowed);
  testing_support::MessageRecorder messages;
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  EXPECT_TRUE(messages.shown.isEmpty());
  // An entry that names another path, one kept before answers covered scripts, or one that cannot
  // be read, counts for nothing.
  for (const QString &other : {QString(value).replace(path, QStringLiteral("/albums/Other.alb")),
                               QStringLiteral("1|") + path, QStringLiteral("yes")}) {
    SCOPED_TRACE(other.toStdString());
    ProfileStore::instance().writeString(kSection, key, other);
    EXPECT_EQ(GetAlbumScriptPermission(path), ScriptPermission::Unknown);
  }
}

TEST_F(ScriptCodeTest, FailingMissingOrIncompleteCallsGiveNothing) {
  const AlbumScript named{kScript, 2, QString()};
  ASSERT_TRUE(AllowAlbumScripts(&album, &named));
  host.ok = false;
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs,f]]")), QStringLiteral("[]"));
  EXPECT_EQ(host.calls.size(), 1);
  host.ok = true;
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs]%SF[,f]%SF]")), QStringLiteral("[[,f]]"));
  // A file that is not there, or no script, is not run, and nobody is asked for it.
  testing_support::MessageRecorder messages;
  EXPECT_EQ(Expand(QStringLiteral("[%SF[gone.vbs,f]%SF[a.txt,f]]")), QStringLiteral("[]"));
  EXPECT_EQ(host.calls.size(), 1);
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ScriptCodeTest, AScriptThatDeletesThePictureOrClosesTheAlbum) {
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES, mb::IDYES};
  host.during = [this] {
    delete album.UnlinkPicture(picture);
    picture = nullptr;
  };
  QString result;
  ExpandDisplayString(&view, &album, picture, QStringLiteral("%FN|%SF[a.vbs,f]|%FN|%AN"), result);
  EXPECT_EQ(result, QStringLiteral("photo.jpg|scripted||Trip"));

  // The template lives in the album the script closes.
  auto *doomed = new CQuirvelDoc;
  auto *p = new MyPicture(doomed, QString(), PictureKind::Jpeg);
  doomed->AppendPicture(p);
  doomed->sAlbumTitle = QStringLiteral("Doomed");
  doomed->sDSThumbnail = QStringLiteral("%AN %SF[a.vbs,f] %AN after");
  host.during = [&doomed] {
    delete doomed;
    doomed = nullptr;
  };
  ExpandDisplayString(nullptr, doomed, p, doomed->sDSThumbnail, result);
  EXPECT_EQ(result, QStringLiteral("Doomed scripted"));
  EXPECT_EQ(doomed, nullptr);
}

TEST_F(ScriptCodeTest, NoSecondQuestionWhileOneIsOpen) {
  int questions = 0;
  QString inner;
  ScopedMessageHandler handler([&](const MessageRequest &) {
    ++questions;
    inner = Expand(QStringLiteral("<%SF[a.vbs,f]>"));  // a repaint under the question
    return mb::IDYES;
  });
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(inner, QStringLiteral("<>"));
  EXPECT_EQ(host.calls.size(), 1);
}

TEST_F(ScriptCodeTest, ScriptsThatExpandScriptsAreBounded) {
  album.sDSThumbnail = QStringLiteral("%SF[a.vbs,f]");
  ASSERT_TRUE(AllowAlbumScripts(&album));
  host.during = [this] { Expand(QStringLiteral("%SF[a.vbs,f]")); };
  Expand(QStringLiteral("%SF[a.vbs,f]"));
  EXPECT_EQ(host.calls.size(), 4);
}

TEST_F(ScriptCodeTest, WritingBackHandsTheValueToTheScript) {
  WriteScript(QStringLiteral("set.vbs"), QStringLiteral("Sub Store(alb, pic, n)\r\nEnd Sub\r\n"));
  album.listColumns.append(ListViewColumn{});
  album.listColumns.back().sEditDisplayString = QStringLiteral("%SF[set.vbs,Store]");
  ASSERT_TRUE(AllowAlbumScripts(&album));
  QString seen;
  host.during = [&seen] { seen = theApp.displayString().strInfo; };
  EXPECT_EQ(Apply2DisplayString(&view, &album, picture, QStringLiteral("%SF[set.vbs,Store]"), QStringLiteral("v1"),
                                false, nullptr),
            1);
  EXPECT_EQ(seen, QStringLiteral("v1"));
  ASSERT_EQ(host.calls.size(), 1);
  EXPECT_EQ(host.calls[0].number, 1);
  EXPECT_EQ(host.calls[0].function, QStringLiteral("Store"));
  EXPECT_EQ(host.calls[0].picture, picture);

  // A refused album runs nothing.
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Refused);
  EXPECT_EQ(Apply2DisplayString(&view, &album, picture, QStringLiteral("%SF[set.vbs,Store]"), QStringLiteral("v2"),
                                false, nullptr),
            1);
  EXPECT_EQ(host.calls.size(), 1);
}

TEST_F(ScriptCodeTest, PermissionWithoutAnAlbum) {
  bool asked = true;
  EXPECT_FALSE(MayRunAlbumScript(nullptr, AlbumScript{kScript, 2, QString()}, &asked));
  EXPECT_FALSE(asked);
  EXPECT_FALSE(AllowAlbumScripts(nullptr));
  EXPECT_FALSE(SetAlbumScriptPermission(QString(), ScriptPermission::Refused));
  EXPECT_EQ(GetAlbumScriptPermission(QString()), ScriptPermission::Unknown);
}

}  // namespace
