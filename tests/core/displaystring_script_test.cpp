// The script code of the display strings and the permission to run an album's scripts: no script
// host, an unsaved album, the question asked once and its answer kept per album path, failing
// scripts, scripts that delete what the template was expanded for, re-entry while the question
// is open, and the bounded nesting of scripts that expand templates.
#include "core/displaystring.h"
#include "core/scriptpermission.h"
#include "platform/profilestore.h"
#include "platform/scopedhook.h"
#include "tests/core/displaystring_fixture.h"
#include "tests/support/testsupport.h"

using namespace dstest;

namespace {

const QString kSection = QStringLiteral("ScriptPermissions");

class ScriptCodeTest : public DisplayStringTest {
 protected:
  ScriptCodeTest() { SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Unknown); }
  ~ScriptCodeTest() override { SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Unknown); }

  // The profile entries of the section, as values.
  QStringList KeptAnswers() const {
    QStringList values;
    for (const QString &key : ProfileStore::instance().keys(kSection))
      values << ProfileStore::instance().readString(kSection, key);
    return values;
  }

  testing_support::ScopedProfile profile;
  RecordingScriptHost host;
  ScopedValue<ScriptHost *> installedHost{Services().scriptHost, &host};
};

TEST_F(ScriptCodeTest, WithoutAScriptHostNothingRuns) {
  Services().scriptHost = nullptr;
  testing_support::MessageRecorder messages;
  EXPECT_EQ(Expand(QStringLiteral("<%SF[show.vbs,Caption]>")), QStringLiteral("<>"));
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ScriptCodeTest, AnUnsavedAlbumRunsItsScriptsWithoutAsking) {
  testing_support::MessageRecorder messages;
  CQuirvelDoc fresh;
  auto *p = new MyPicture(&fresh, QString(), PictureKind::Jpeg);
  fresh.AppendPicture(p);
  EXPECT_EQ(Expand(QStringLiteral("<%SF[%AN.vbs,%FN]>"), nullptr, &fresh, p), QStringLiteral("<scripted>"));
  ASSERT_EQ(host.calls.size(), 1);
  // The arguments are used as written; the extension of the file chooses the language.
  EXPECT_EQ(host.calls[0].script, QStringLiteral("%AN.vbs"));
  EXPECT_EQ(host.calls[0].function, QStringLiteral("%FN"));
  EXPECT_EQ(host.calls[0].album, &fresh);
  EXPECT_EQ(host.calls[0].picture, p);
  EXPECT_EQ(host.calls[0].number, 0);
  EXPECT_EQ(host.calls[0].language, -1);
  EXPECT_TRUE(messages.shown.isEmpty());
  EXPECT_TRUE(KeptAnswers().isEmpty());
}

TEST_F(ScriptCodeTest, AllowedOnceThenRemembered) {
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDYES};
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("/albums/Trip.alb")));
  EXPECT_EQ(messages.shown[0].type & 0xF, mb::MB_YESNO);
  EXPECT_EQ(messages.shown[0].type & 0xF00, mb::MB_DEFBUTTON2);  // No unless the user says Yes
  EXPECT_EQ(host.calls.size(), 2);
  EXPECT_EQ(KeptAnswers(), QStringList{QStringLiteral("1|/albums/Trip.alb")});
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

TEST_F(ScriptCodeTest, TheProfileKeepsTheAnswerForThatPathOnly) {
  const QString path = album.GetPathName();
  ASSERT_TRUE(SetAlbumScriptPermission(path, ScriptPermission::Allowed));
  const QStringList keys = ProfileStore::instance().keys(kSection);
  ASSERT_EQ(keys.size(), 1);
  const QString key = keys[0];
  // As another run of the program finds it: only the profile knows.
  SetAlbumScriptPermission(path, ScriptPermission::Unknown);
  EXPECT_EQ(GetAlbumScriptPermission(path), ScriptPermission::Unknown);
  ProfileStore::instance().writeString(kSection, key, QStringLiteral("1|") + path);
  EXPECT_EQ(GetAlbumScriptPermission(path), ScriptPermission::Allowed);
  testing_support::MessageRecorder messages;
  EXPECT_EQ(Expand(QStringLiteral("%SF[a.vbs,f]")), QStringLiteral("scripted"));
  EXPECT_TRUE(messages.shown.isEmpty());
  // An entry that names another path, or that cannot be read, counts for nothing.
  ProfileStore::instance().writeString(kSection, key, QStringLiteral("1|/albums/Other.alb"));
  EXPECT_EQ(GetAlbumScriptPermission(path), ScriptPermission::Unknown);
  ProfileStore::instance().writeString(kSection, key, QStringLiteral("yes"));
  EXPECT_EQ(GetAlbumScriptPermission(path), ScriptPermission::Unknown);
}

TEST_F(ScriptCodeTest, FailingOrIncompleteCallsGiveNothing) {
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Allowed);
  host.ok = false;
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs,f]]")), QStringLiteral("[]"));
  EXPECT_EQ(host.calls.size(), 1);
  host.ok = true;
  EXPECT_EQ(Expand(QStringLiteral("[%SF[a.vbs]%SF[,f]%SF]")), QStringLiteral("[[,f]]"));
  EXPECT_EQ(host.calls.size(), 1);
}

TEST_F(ScriptCodeTest, AScriptThatDeletesThePictureOrClosesTheAlbum) {
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Allowed);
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
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Allowed);
  host.during = [this] { Expand(QStringLiteral("%SF[a.vbs,f]")); };
  Expand(QStringLiteral("%SF[a.vbs,f]"));
  EXPECT_EQ(host.calls.size(), 4);
}

TEST_F(ScriptCodeTest, WritingBackHandsTheValueToTheScript) {
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Allowed);
  QString seen;
  host.during = [&seen] { seen = theApp.m_strInfo; };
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
  EXPECT_FALSE(MayRunAlbumScripts(nullptr, &asked));
  EXPECT_FALSE(asked);
  EXPECT_FALSE(SetAlbumScriptPermission(QString(), ScriptPermission::Allowed));
  EXPECT_EQ(GetAlbumScriptPermission(QString()), ScriptPermission::Unknown);
}

}  // namespace
