// Every member of the object model called from VBScript: tables of scripts with the values the
// members give, their argument conversions and errors, and a sweep that calls each member of every
// table once with plain arguments.
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>
#include <functional>

#include "automation/objects/autoclasses.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/services.h"
#include "core/wallpaper.h"
#include "core/xtensionextras.h"
#include "slideshow/mediabackend.h"
#include "tests/automation/objects/objectstest.h"
#include "windows/quirvelview.h"

namespace objects_test {
namespace {

// Pairs a script with the text Run makes of its outcome. That text is the type name of Main's
// value, a colon and the value, so a case pins the type too: 50 + 2 must come back as "Long:52",
// not "Integer:52". A script that fails gives "error 13: Type mismatch" and the like instead.
struct Case {
  // VBScript statements in UTF-8, joined with " : " to stay on one line. The value to check is
  // assigned to Main.
  const char *script;
  // Compared as UTF-8 bytes, so characters outside ASCII are written as escapes.
  const char *expected;
};

// The scripts see the application as App and the fixture's album as Alb. That album starts with
// three pictures, the first two with the short names a and b; many expected counts and numbers
// below rest on this.
class Members : public ObjectsFixture {
 protected:
  // Runs the cases in the order given, on the same album and application, so what one script
  // changes is there for the next. Later rows often rely on it, and moving, adding or dropping a
  // row can change the expected values after it. A mismatch doesn't stop the table; the failing
  // script's text is printed to tell the rows apart.
  void Check(std::initializer_list<Case> cases) {
    for (const Case &c : cases)
      EXPECT_EQ(Run(QString::fromUtf8(c.script)).toStdString(), c.expected) << c.script;
  }
};

// Most rows write a property and read it back, which also shows the conversion to its declared
// type: the text "6" becomes 6, 2.6 is rounded to 3, and 1 becomes True for a Boolean. Where
// several values are joined with &, the result is a String, so only the single-value rows pin a
// property's type.
TEST_F(Members, ApplicationSettingsAndValues) {
  // bMultiMode and nSlideshowMode are tied together: switching the first on makes the second read
  // &H20000, and switching it off brings it back to 0. The external window number is set back to 0
  // within its own row, so that no later row runs with 12 as a window.
  Check({
      {"App.nJPEGQuality = 90 : Main = App.nJPEGQuality", "Integer:90"},
      {"App.bJPEGProgresive = 1 : Main = App.bJPEGProgresive", "Boolean:True"},
      {"App.nMultiX = \"6\" : App.nMultiY = 2.6 : Main = App.nMultiX & \",\" & App.nMultiY", "String:6,3"},
      {"App.nMultiPercentage = 50 : App.nMultiSubMode = 2 : Main = App.nMultiPercentage + App.nMultiSubMode", "Long:52"},
      {"App.nMarginLeft = 7 : App.nMarginRight = 8 : App.nMarginTop = 9 : App.nMarginBottom = 1 : "
       "Main = App.nMarginLeft & App.nMarginRight & App.nMarginTop & App.nMarginBottom",
       "String:7891"},
      {"App.nSlideSizePrt = 33 : App.nUseNavigation = 1 : App.nStretchMode = 2 : "
       "Main = App.nSlideSizePrt & App.nUseNavigation & App.nStretchMode",
       "String:3312"},
      {"App.nTrackRectInfoType = 3 : App.nTrackRectInfoSize = -5 : Main = App.nTrackRectInfoType & App.nTrackRectInfoSize",
       "String:3-5"},
      {"App.sFontPrinterTitle = \"Serif,30,0,700,1,0,0\" : Main = Left(App.sFontPrinterTitle, 15)", "String:Serif,30,0,700,"},
      {"App.sFontPrinterThumbnail = \"Mono,9,0,400,0,0,0\" : Main = Left(App.sFontPrinterThumbnail, 6)", "String:Mono,9"},
      {"App.sFontPrinterFooter = \"Sans,7,0,400,0,0,0\" : Main = Left(App.sFontPrinterFooter, 6)", "String:Sans,7"},
      {"App.sDateTimeFormat = \"%Y\" : Main = App.sDateTimeFormat", "String:%Y"},
      {"App.sInfo = \"note\" : Main = App.sInfo", "String:note"},
      {"App.lLastKeyPressed = 65 : Main = App.lLastKeyPressed", "Long:65"},
      {"App.hwndExternalFullView = 12 : a = App.hwndExternalFullView : App.hwndExternalFullView = 0 : Main = a", "Long:12"},
      {"App.bJPEGNoChromaSubsampling = True : Main = App.bJPEGNoChromaSubsampling", "Boolean:True"},
      {"App.bMultiMode = True : a = App.nSlideshowMode : App.bMultiMode = False : Main = Hex(a) & \",\" & App.nSlideshowMode",
       "String:20000,0"},
      // Read-only properties accept writes and change nothing.
      {"v = App.Version : App.Version = \"x\" : Main = (App.Version = v) And Len(v) > 0", "Boolean:True"},
      {"App.nbAlbum = 9 : Main = App.nbAlbum", "Long:1"},
      {"App.nbQPX = 9 : Main = App.nbQPX", "Long:0"},
      {"Main = App.nState & App.nSlideshowMode", "String:10"},
      {"Main = App.Visible", "Boolean:False"},
      {"App.StatusBarText = \"hello\" : Main = App.StatusBarText", "String:hello"},
      {"App.Monitors = 0 : Main = App.Monitors", "Long:0"},
      {"Main = App.sScriptFile", "String:"},
  });
}

// Lookups that find nothing give Nothing instead of an error, with one exception: GetAlbum answers
// a number out of range, 99 or -1, with the current album.
TEST_F(Members, ApplicationAlbumsPluginsAndViews) {
  // NewAlbum has to stay in the last row. It makes the new album the current one and raises
  // nbAlbum to 2, so the rows that compare the current album with Alb would fail after it.
  Check({
      {"Main = App.GetCurrentAlbum() Is Alb", "Boolean:True"},
      {"Main = App.GetAlbum(99) Is Alb", "Boolean:True"},
      {"Main = App.GetAlbum(-1) Is Alb", "Boolean:True"},
      {"Main = TypeName(App.LoadAlbum(\"/no/such/album.alb\"))", "String:Nothing"},
      {"Main = TypeName(App.GetQPX(\"x\")) & TypeName(App.GetQPXByNum(0))", "String:NothingNothing"},
      {"Main = TypeName(App.GetFullScreenView())", "String:Nothing"},
      {"Set a = App.NewAlbum() : Main = TypeName(a) & App.nbAlbum & (a Is App.GetCurrentAlbum())", "String:Album2True"},
  });
}

// Time values count seconds from the start of 1970. That year has 365 days, so 86400 * 366 falls
// on 2 January 1971. A value below one day, such as 3600, becomes a time of day without a date,
// which VBScript places in 1899. ConvertString with 0 turns a character into its UTF-8 bytes, one
// character per byte: ChrW(233) becomes the two characters 195 and 169, which the expected text
// spells in UTF-8 again.
TEST_F(Members, ApplicationServices) {
  const QString tools = QStringLiteral("x");
  Check({
      {"Main = Hour(App.TimeValueToDate(3600)) & \"/\" & Year(App.TimeValueToDate(3600))", "String:1/1899"},
      {"Main = Year(App.TimeValueToDate(86400 * 366)) & \"-\" & Month(App.TimeValueToDate(86400 * 366))", "String:1971-1"},
      {"Main = App.DateToTimeValue(\"not a date\")", "error 13: Type mismatch"},
      {"Main = App.TimeToString(0, 1, \"\")", "String:"},
      {"Main = App.TimeToString(86400 * 366, 1, \"yyyy/MM/dd\")", "String:1971/01/02"},
      {"Main = App.ConvertString(ChrW(233), 0)", "String:\xc3\x83\xc2\xa9"},
      {"App.CopyString \"clip\" : Main = App.PasteString()", "String:clip"},
      {"Main = App.HTMLFileName(\"/a/b/c d.jpg\", \"/a/\", True)", "String:b/c%20d.jpg"},
      {"Main = App.GetTickCount() <> 0", "Boolean:True"},
      {"App.Wait 1 : App.Trace \"t\" : App.Trace \"t\", 255, 2 : App.ClearTrace : Main = 1", "Integer:1"},
      {"Main = App.AddRef() - App.Release()", "Long:1"},
      // A client releases only what it added: the object stays.
      {"a = App.Release() : b = App.Release() : Main = (a = b) And a > 0", "Boolean:True"},
      // A dialog of no page (a name relative to nothing) shows nothing and gives nothing back.
      // A page that cannot be shown shows no dialog and gives nothing back (htmldialog_test.cpp
      // shows pages).
      {"Main = App.HTMLDialog(\"/no/such/page.html\", \"x\", \"\") & App.HTMLDialog(\"page.html\", \"\", \"\")",
       "String:"},
      {"Main = App.CaptureScreen(0, 0, 0, 0)", "Boolean:False"},
      {"Main = App.HTTPGetString(\"not a web address\") & App.HTTPGet(\"ftp://x\", \"\")", "String:1"},
      {"Main = App.DecodeBase64ToFile(\"@@@\", \"\")", "Boolean:False"},
      // The object's invalid-argument status is the language's error 5.
      {"Main = App.CreateObject(\"Scripting.FileSystemObject\", \"\")", "error 5: Invalid procedure call or argument"},
      {"Set r = App.CreateObject(\"Quirvel.Rect\", \"\") : Main = TypeName(r) & r.x & r.y & r.w & r.h", "String:Rect0000"},
  });
  // The full-screen rectangle is stored as corners and read back as a new rectangle.
  Check({{"Set r = CreateObject(\"Quirvel.Rect\") : r.x = 10 : r.y = 20 : r.w = 300 : r.h = 200 : "
          "Set App.FullScreenRect = r : Set r2 = App.FullScreenRect : "
          "Main = r2.x & \",\" & r2.y & \",\" & r2.w & \",\" & r2.h & (r2 Is r)",
          "String:10,20,300,200False"}});
  const RECT &stored = theApp.settings().rcFullScreen;
  // Read from the settings directly, because the round trip above would also succeed if width and
  // height were stored as they are. The right edge is 10 + 300 = 310 and the bottom edge 20 + 200
  // = 220.
  EXPECT_EQ(QList<int>({stored.left, stored.top, stored.right, stored.bottom}), QList<int>({10, 20, 310, 220}));
  // Assigning Nothing raises no error and leaves the stored rectangle alone, so the width is still
  // 300.
  Check({{"Set App.FullScreenRect = Nothing : Main = App.FullScreenRect.w", "Long:300"}});
}

// A media back end that records what it opens and plays; a sound ends when the event loop next runs,
// or fails to open when its file has "broken" in its name.
class RecordingMedia : public MediaBackend {
 public:
  // Reports to the back end that made it instead of keeping its own record, so the test can still
  // read what was played after the stream is gone.
  class Stream : public MediaStream {
   public:
    // The back end is borrowed and has to outlive its streams.
    explicit Stream(RecordingMedia *media) : m_media(media) {}
    bool openFile(const QString &path) override {
      // Refused before m_path is set and without touching the played list, so a "broken" file
      // leaves no trace there and a fallback sound stands alone in it.
      if (path.contains(QLatin1String("broken"))) return fail(MediaError::Unsupported, QStringLiteral("no decoder"));
      m_path = path;
      return true;
    }
    // Data in memory and CD tracks are refused, which leaves openFile as the one way to a playable
    // stream.
    bool openData(const QByteArray &, const QString &) override { return false; }
    bool openCdTrack(int) override { return false; }
    void play() override {
      // Only the file name is kept, so the expected lists don't depend on the temporary folders.
      m_media->played << QFileInfo(m_path).fileName();
      // The end is announced from the event loop and not from inside play(), so the caller has
      // returned before it has to handle it. With the stream as the timer's context, Qt drops the
      // pending call if the stream is destroyed first.
      QTimer::singleShot(0, this, [this] { emit finished(); });
    }
    void pause() override {}
    void resume() override {}
    // Recorded under the same file name as in play(), so a test can tell which sound was cut off.
    void stop() override { m_media->stopped << QFileInfo(m_path).fileName(); }
    void seek(std::int64_t) override {}
    void setEndPosition(std::int64_t) override {}
    void setVolume(int) override {}
    int volume() const override { return 0; }
    std::int64_t duration() const override { return 10; }
    std::int64_t position() const override { return 0; }

   private:
    RecordingMedia *m_media;
    // Stays empty until openFile accepts a file.
    QString m_path;
  };
  // The caller owns the stream; the back end keeps no pointer to it.
  std::unique_ptr<MediaStream> createStream() override { return std::make_unique<Stream>(this); }
  std::int64_t probeDuration(const QString &) override { return 10; }
  // File names in the order of the calls, from all streams of this back end. A looped sound adds
  // its name again with every start.
  QStringList played, stopped;
};

// PlaySound plays a file or a system sound through the media back end of the play commands; a
// sound that cannot be played gives the default sound unless the call forbids it.
TEST_F(Members, PlaySoundPlaysFilesAndTheDesktopsSystemSounds) {
  RecordingMedia media;
  // The call returns the back end that was in use, which the guard below puts back. As media is
  // declared before the guard, it is destroyed after it, so the application isn't left with a
  // pointer to a dead object.
  MediaBackend *previous = SetMediaBackend(&media);
  const auto restore = qScopeGuard([previous] { SetMediaBackend(previous); });
  // The desktop's sound theme, as the data folders hold it.
  testing_support::TempDir share;
  // Only these three sounds exist in the test's theme. The table expects dialog-warning for the
  // warning alias, service-login for "5" and bell for the default sound.
  ASSERT_TRUE(share.write("sounds/freedesktop/stereo/dialog-warning.oga", "sound"));
  ASSERT_TRUE(share.write("sounds/freedesktop/stereo/bell.oga", "sound"));
  ASSERT_TRUE(share.write("sounds/freedesktop/stereo/service-login.oga", "sound"));
  const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
  // The list is replaced, not extended, so the system folders it named can't supply a sound in
  // place of the test's own.
  qputenv("XDG_DATA_DIRS", share.path().toUtf8());
  // Declared after share, so the variable is restored before the folder it points to is removed.
  const auto dirs = qScopeGuard([oldDirs] { qputenv("XDG_DATA_DIRS", oldDirs); });
  const QString wave = WriteJpeg(QStringLiteral("chime.wav"));  // any bytes: the back end decides
  const QString broken = WriteJpeg(QStringLiteral("broken.wav"));
  // A table of its own type, since a row has to check two things: what the script gets back and
  // which files the back end was asked to play. Either alone would miss a case: a missing file
  // with flags 0 returns True, just as a found one does, but plays bell.oga.
  const struct {
    QString script;
    const char *expected;
    QStringList played;
  } cases[] = {
      {QStringLiteral("Main = App.PlaySound(\"%1\", 0, 0)").arg(wave), "Boolean:True", {"chime.wav"}},
      {QStringLiteral("Main = App.PlaySound(\"%1\", 0, &H20001)").arg(wave), "Boolean:True", {"chime.wav"}},
      // The alias bits: the first character picks the system sound, whatever follows.
      {QStringLiteral("Main = App.PlaySound(\"7 and more\", 0, &H10000)"), "Boolean:True", {"dialog-warning.oga"}},
      {QStringLiteral("Main = App.PlaySound(\"5\", 0, &H110000)"), "Boolean:True", {"service-login.oga"}},
      // The system's alias names, without the alias bits.
      {QStringLiteral("Main = App.PlaySound(\"SystemExclamation\", 0, 0)"), "Boolean:True", {"dialog-warning.oga"}},
      // A missing or undecodable file: the default sound, or nothing with the no-default flag.
      {QStringLiteral("Main = App.PlaySound(\"/no/such/x.wav\", 0, 0)"), "Boolean:True", {"bell.oga"}},
      {QStringLiteral("Main = App.PlaySound(\"/no/such/x.wav\", 0, 2)"), "Boolean:False", {}},
      {QStringLiteral("Main = App.PlaySound(\"%1\", 0, 2)").arg(broken), "Boolean:False", {}},
      {QStringLiteral("Main = App.PlaySound(\"%1\", 0, 4)").arg(wave), "Boolean:False", {}},  // memory: not from a script
      {QStringLiteral("Main = App.PlaySound(\"\", 0, 0)"), "Boolean:True", {}},
  };
  // The rows for the empty name and for the forbidden default both play nothing, yet they differ
  // in the return value: True for the empty name, False when the sound can't be played.
  for (const auto &c : cases) {
    // Cleared for each row, so the comparison sees the sounds of this script alone.
    media.played.clear();
    EXPECT_EQ(Run(c.script).toStdString(), c.expected) << c.script.toStdString();
    EXPECT_EQ(media.played, c.played) << c.script.toStdString();
  }
  // An asynchronous sound plays on until the next call stops it.
  media.played.clear();
  // Drops whatever the rows above recorded, so the list compared at the end holds only stops made
  // from here on.
  media.stopped.clear();
  // The flags 9 ask for an asynchronous sound that repeats, so the script returns while it is
  // still going.
  ASSERT_EQ(Run(QStringLiteral("Main = App.PlaySound(\"%1\", 0, 9)").arg(wave)), QStringLiteral("Boolean:True"));
  // The stream announces its end through a timer, so the event loop has to run before the sound
  // can start over.
  Flush();
  Flush();
  // One start comes from the call itself and at least one more from the repetition. The exact
  // number depends on how often the event loop turns, hence the lower bound.
  EXPECT_GE(media.played.size(), 2);  // looped
  // With a sound still going, a call that forbids stopping it gives False and leaves it running.
  ASSERT_EQ(Run(QStringLiteral("Main = App.PlaySound(\"%1\", 0, &H11)").arg(wave)), QStringLiteral("Boolean:False"));  // no stop
  // An empty name plays nothing and ends the current sound, so the result is True although no file
  // was given.
  ASSERT_EQ(Run(QStringLiteral("Main = App.PlaySound(\"\", 0, 0)")), QStringLiteral("Boolean:True"));
  // Exactly one stop, made by the empty name. A second entry would mean that the refused call had
  // interrupted the sound as well.
  EXPECT_EQ(media.stopped, (QStringList{"chime.wav"}));
}

// The command text carries the tool's type before the bar and the command after it: "3|x = 1" is
// stored as type 3 with the command "x = 1". Text without a bar is refused. Adding a name that is
// already there replaces that tool in its place instead of adding a second one.
TEST_F(Members, ApplicationCustomTools) {
  Check({
      {"Main = App.AddCustomTool(\"Tool\", \"no bar\", 0, 0, False)", "Boolean:False"},
      {"Main = App.AddCustomTool(\"Tool\", \"2|MsgBox 1\", 65, 2, True)", "Boolean:True"},
      {"Main = App.AddCustomTool(\"Other\", \"1|/x.vbs\", 0, 0, True)", "Boolean:True"},
      {"Main = App.AddCustomTool(\"Tool\", \"3|x = 1\", 66, 1, True)", "Boolean:True"},
  });
  // Three successful calls but two tools, because the last one replaced "Tool". It is still the
  // first entry and now has the type, command and key of the later call.
  ASSERT_EQ(theApp.m_customTools.size(), 2);
  EXPECT_EQ(theApp.m_customTools[0].nType, 3);
  EXPECT_EQ(theApp.m_customTools[0].sCommand, QStringLiteral("x = 1"));
  EXPECT_EQ(theApp.m_customTools[0].nVirtKey, 66);
  // The list that ReadCustomTools gives is checked beside the one in memory, here and after the
  // removal, so that the two can't drift apart unnoticed.
  EXPECT_EQ(ReadCustomTools().size(), 2);
  // The second removal finds no such tool any more and gives False.
  Check({{"Main = App.RemoveCustomTool(\"Tool\", True) & App.RemoveCustomTool(\"Tool\", True)", "String:TrueFalse"}});
  ASSERT_EQ(theApp.m_customTools.size(), 1);
  // With "Tool" gone, the entry left at the front is "Other".
  EXPECT_EQ(theApp.m_customTools[0].nCmdId, 34001);
  EXPECT_EQ(ReadCustomTools().size(), 1);
}

// Quotes group words into one argument and are then dropped; a semicolon has no special meaning.
// An empty command starts nothing and returns 1.
TEST_F(Members, RunStartsProgramsWithArgumentListsNeverThroughAShell) {
  // The list is emptied first, so the size checked below counts this test's programs only.
  startedPrograms.clear();
  Check({
      {"Main = App.Run(\"viewer \"\"a b.jpg\"\" c; rm -rf x\", False, 1)", "Long:0"},
      {"Main = App.Run(\"\", False, 1)", "Long:1"},
  });
  // One entry for two calls: the empty command must not have reached the launcher.
  ASSERT_EQ(startedPrograms.size(), 1);
  // The whole line went to the single program "viewer", with "c;" and "rm" as ordinary arguments.
  // Had a shell read it, the semicolon would have ended the command and begun another.
  EXPECT_EQ(startedPrograms[0], QStringLiteral("viewer a b.jpg c; rm -rf x"));
  // Waiting for the program gives its exit code.
  Check({{"Main = App.Run(\"sh -c \"\"exit 3\"\"\", False, &H10000)", "Long:3"},
         {"Main = App.Run(\"/no/such/program\", False, &H10000)", "Long:1"}});
}

// SendMessage returns 0 whether it ran a command or ignored the message, so its result proves
// nothing here. The number of selected pictures tells the two apart.
TEST_F(Members, SendMessageRunsOnlyTheProgramsOwnCommands) {
  // Clears the view flags, selection included, so that the count starts from 0 and any selection
  // seen later comes from the messages.
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) p->nViewFlags = 0;
  // A message that is not a command, and a command id that is no command of the program.
  Check({{"Main = App.SendMessage(False, 0, &H10, 0, 0) & App.SendMessage(False, 0, &H111, 1, 0)", "String:00"}});
  // Still 0, so neither of the two ignored messages selected anything.
  EXPECT_EQ(Run(QStringLiteral("Main = Alb.nbSelectedPicture")), QStringLiteral("Long:0"));
  // Select all (its id in the low word of wParam) runs through the automation path.
  Check({{"Main = App.SendMessage(False, 1, &H111, 32851, 0)", "Long:0"}});
  // All three pictures of the fixture's album are selected now, so this time the command did run.
  EXPECT_EQ(Run(QStringLiteral("Main = Alb.nbSelectedPicture")), QStringLiteral("Long:3"));
  Check({{"Main = App.SendMessage(False, 2, &H111, 32851, 0)", "Long:0"}});
}

// Besides plain write-and-read pairs, some counts have special writes: nbSelectedPicture = -1
// selects all three pictures, 5 leaves them selected and 0 clears the selection, which reads
// "330". Writing nbPicture changes nothing. Alb used as a plain value gives the album's title.
TEST_F(Members, AlbumProperties) {
  // nDisplayMode and nDisplayMode2 are the low and high halves of one wider value. &H80100005 is
  // negative as a Long, so writing it fills the high half with ones, FFFFFFFF. Writing 0 to the
  // high half afterwards leaves the low half at 80100005.
  Check({
      {"Alb.sAlbumTitle = \"Trip\" : Main = Alb & \"/\" & Alb.sAlbumTitle", "String:Trip/Trip"},
      {"Alb.sAlbumComment = \"c\" : Alb.sAlbumCopyright = \"(c)\" : Main = Alb.sAlbumComment & Alb.sAlbumCopyright",
       "String:c(c)"},
      {"Alb.nMarginSize = 3 : Alb.bRandomMode = True : Alb.bSilent = True : Alb.nDelaySlideshow = 20 : "
       "Main = Alb.nMarginSize & Alb.bRandomMode & Alb.bSilent & Alb.nDelaySlideshow",
       "String:3TrueTrue20"},
      {"Alb.bDisplayComment = True : Alb.lCommentFlags = 5 : Alb.nSlideSize = 90 : Alb.nThumbSize = 70 : "
       "Main = Alb.bDisplayComment & Alb.lCommentFlags & Alb.nSlideSize & Alb.nThumbSize",
       "String:True59070"},
      {"Alb.sDSThumbnail = \"%F\" : Alb.sDSFullScreen = \"%C\" : Alb.sDSToolTip = \"t\" : Alb.sDSFullComment = \"f\" : "
       "Alb.sDSPictureInfo = \"i\" : Main = Alb.sDSThumbnail & Alb.sDSFullScreen & Alb.sDSToolTip & Alb.sDSFullComment & "
       "Alb.sDSPictureInfo",
       "String:%F%Ctfi"},
      {"Alb.sPlayCmd = \"p\" : Alb.nCropMode = 1 : Alb.nStretchMode = 2 : Alb.sDateFormat = \"d\" : Alb.sTimeFormat = \"t\" : "
       "Alb.sLastFolder = \"/l\" : Main = Alb.sPlayCmd & Alb.nCropMode & Alb.nStretchMode & Alb.sDateFormat & "
       "Alb.sTimeFormat & Alb.sLastFolder",
       "String:p12dt/l"},
      {"Alb.nbPicture = 7 : Main = Alb.nbPicture & Alb.nbVisiblePicture & Alb.nbKeyword & Alb.nbCustomField", "String:3300"},
      {"Alb.nDisplayMode = &H80100005 : a = Hex(Alb.nDisplayMode2) : Alb.nDisplayMode2 = 0 : "
       "Main = a & \",\" & Alb.nDisplayMode2 & \",\" & Hex(Alb.nDisplayMode)",
       "String:FFFFFFFF,0,80100005"},
      {"Alb.nbSelectedPicture = -1 : a = Alb.nbSelectedPicture : Alb.nbSelectedPicture = 5 : "
       "b = Alb.nbSelectedPicture : Alb.nbSelectedPicture = 0 : Main = a & b & Alb.nbSelectedPicture",
       "String:330"},
      {"Alb.nbFlaggedPicture = -1 : a = Alb.nbFlaggedPicture : Alb.nbFlaggedPicture = 0 : Main = a & Alb.nbFlaggedPicture",
       "String:30"},
      {"Alb.Saved = True : a = Alb.Saved : Alb.Saved = False : Main = a & Alb.Saved", "String:TrueFalse"},
      {"Alb.Name = \"Named\" : Main = Alb.Name", "String:Named"},
      {"Alb.sICMInfo = \"G:1.8\" : Main = Alb.sICMInfo", "String:G:1.8"},
      {"Alb.nCurrentPicture = 2 : Main = Alb.nCurrentPicture", "Long:2"},
      {"Alb.nActiveTab = 0 : Main = Alb.nActiveTab", "Long:0"},
      {"d = DateSerial(2020, 5, 6) + TimeSerial(7, 8, 9) : Alb.dateCreated = d : Alb.dateLastSaved = d + 1 : "
       "Main = (Alb.dateCreated = d) And (Alb.dateLastSaved = d + 1)",
       "Boolean:True"},
  });
  // The text "G:1.8" isn't just kept for reading back; its number also ends up in the album's
  // gamma.
  EXPECT_DOUBLE_EQ(album->dGamma, 1.8);
  // Set by the first row and untouched by the later Alb.Name = "Named", so the album's name and
  // its title are separate values.
  EXPECT_EQ(album->sAlbumTitle, QStringLiteral("Trip"));
}

// The album changes as the table proceeds. MovePicture takes a from the front to index 2,
// NewPicture raises the count from 3 to 4, and xmlDecodePicture to 5. SetMacroValue with "%AN"
// sets the album's title, which the row after it reads back as "new".
TEST_F(Members, AlbumPicturesAndKeywords) {
  // Written now but added only after the table, so the counts inside the table don't include it.
  const QString extra = WriteJpeg(QStringLiteral("d.jpg"));
  // AddKeyword with a name already in use returns the existing keyword: both objects have id 1 and
  // the count stays 1. DeleteCustomField refuses a keyword, and DeleteKeyword then removes it,
  // which gives "FalseTrue0". An added file that doesn't exist gives Nothing and leaves the count
  // alone.
  Check({
      {"Main = Alb.GetPicture(0).sShortFileName & Alb.GetVisiblePicture(1).sShortFileName", "String:ab"},
      {"Main = TypeName(Alb.GetPicture(3)) & TypeName(Alb.GetVisiblePicture(-1))", "String:NothingNothing"},
      {"Main = Alb.GetPictureByFileName(\"B\").num & TypeName(Alb.GetPictureByFileName(\"b\", 3))", "String:1Nothing"},
      {"Main = Alb.GetPictureByFileName(Alb.GetPicture(2).sFileName, 1).num", "Long:2"},
      {"Main = Alb.CvtNumPic(1, True) & Alb.CvtNumPic(2, False) & Alb.CvtNumPic(9, True)", "String:12-1"},
      {"Main = Alb.MovePicture(Alb.GetPicture(1), 1, True)", "Boolean:False"},
      {"Main = Alb.MovePicture(Alb.GetPicture(0), 2, True) & Alb.GetPicture(2).sShortFileName", "String:Truea"},
      {"Main = Alb.EnsureVisible(Alb.GetPicture(0)) & Alb.EnsureVisible(Nothing)", "String:TrueFalse"},
      {"Set k = Alb.AddKeyword(\"K\") : Set k2 = Alb.AddKeyword(\"K\") : Main = k.nKeyID & k2.nKeyID & Alb.nbKeyword & "
       "Alb.GetKeyword(0).sName & TypeName(Alb.GetKeyword(1))",
       "String:111KNothing"},
      {"Set f = Alb.AddCustomField(\"F\", 1) : Main = f.nType & Alb.nbCustomField & Alb.GetCustomField(0)", "String:11F"},
      {"Main = Alb.DeleteCustomField(Alb.GetKeyword(0)) & Alb.DeleteKeyword(Alb.GetKeyword(0)) & Alb.nbKeyword",
       "String:FalseTrue0"},
      {"Main = Alb.DeleteCustomField(Alb.GetCustomField(0)) & Alb.nbCustomField", "String:True0"},
      {"Main = Alb.ExpandMacro(Nothing, \"x\") & Alb.SetMacroValue(Alb.GetPicture(0), \"%AN\", \"new\") & Alb.SetMacroValue(Nothing, \"%\", \"\")", "String:xTrueFalse"},
      {"Main = Alb.sAlbumTitle", "String:new"},
      {"Main = TypeName(Alb.AddPicture(\"/no/such/file.jpg\"))", "String:Nothing"},
      {"Alb.ReDraw : Alb.ReDrawFullScreen : Alb.Activate : Main = Alb.RemoveOrphans() & Alb.SetFSDisplayMode(1, True) & "
       "Alb.CloseDisplay()",
       "String:0FalseTrue"},
      {"Set p = Alb.NewPicture(10, 5, 24, &HFF) : Main = p.w & \"x\" & p.h & \",\" & p.GetPixel(1, 1) & \",\" & Alb.nbPicture",
       "String:10x5,255,4"},
      {"Set p = Alb.GetPicture(0) : p.sComment = \"c1\" : x = p.xmlEncode(0, 0) : Set q = Alb.xmlDecodePicture(x, \"\") : "
       "Main = q.sComment & Alb.nbPicture & TypeName(Alb.xmlDecodePicture(\"<broken\", \"\"))",
       "String:c15Nothing"},
      {"Main = Alb.AddRef() - Alb.Release()", "Long:1"},
      {"Alb.nCurrentPicture = 1 : Main = Alb.DisplayPicture(-1)", "Boolean:True"},
  });
  // The table leaves five pictures, so this is the sixth, with number 5 counted from 0.
  EXPECT_EQ(Run(QStringLiteral("Main = Alb.AddPicture(\"%1\").sShortFileName & Alb.nbPicture").arg(extra)),
            QStringLiteral("String:d.jpg6"));
  // The same file is never added twice.
  EXPECT_EQ(Run(QStringLiteral("Main = Alb.AddPicture(\"%1\").num & Alb.nbPicture").arg(extra)), QStringLiteral("String:56"));
}

// GetPictureByFileName by the path the album resolves (mode 2) finds a picture whose stored path
// names a place it no longer lies at (a path written on Windows, found beside the album): the
// stored path finds it by mode 1 only, the resolved one by mode 2 only, either without case.
TEST_F(Members, GetPictureByFileNameByTheResolvedPath) {
  const QString moved = WriteJpeg(QStringLiteral("moved.jpg"));
  // Places the album in the folder that holds moved.jpg, so that the file lies beside it and can
  // be found there.
  album->SetPathName(Folder() + QStringLiteral("/trip.alb"), false);
  // The stored path names a Windows drive, while the file with the same short name lies in the
  // test's folder.
  auto *picture = new MyPicture(album, QStringLiteral("D:\\Photos\\moved.jpg"), PictureKind::Jpeg);
  album->AppendPicture(picture);
  // The rows below depend on this: if the path didn't resolve to the file beside the album, modes
  // 1 and 2 couldn't be told apart.
  ASSERT_EQ(album->ResolvePicturePath(picture), moved);
  // Mode 0 compares the short name, mode 1 the stored path and mode 2 the resolved path. The full
  // paths are tried in both modes, since a search that ignored the mode would still pass the rows
  // that expect a match.
  const struct {
    QString name;
    int mode;
    const char *expected;
  } cases[] = {
      {moved, 2, "String:moved.jpg"},
      {moved.toUpper(), 2, "String:moved.jpg"},
      {moved, 1, "String:Nothing"},
      {QStringLiteral("D:\\Photos\\moved.jpg"), 1, "String:moved.jpg"},
      {QStringLiteral("d:\\photos\\MOVED.JPG"), 1, "String:moved.jpg"},
      {QStringLiteral("D:\\Photos\\moved.jpg"), 2, "String:Nothing"},
      {QStringLiteral("moved.jpg"), 0, "String:moved.jpg"},
  };
  for (const auto &c : cases) {
    // The script tests for Nothing first, because reading sShortFileName from Nothing would be an
    // error and not the text "Nothing". VBScript has no backslash escapes, so a Windows path can
    // be inserted as it is.
    const QString script = QStringLiteral("Set p = Alb.GetPictureByFileName(\"%1\", %2)\n"
                                          "If p Is Nothing Then Main = \"Nothing\" Else Main = p.sShortFileName")
                               .arg(c.name)
                               .arg(c.mode);
    EXPECT_EQ(Run(script).toStdString(), c.expected) << c.name.toStdString() << " mode " << c.mode;
  }
}

// Objects may outlive what they stand for. They then answer with empty values instead of failing:
// an empty text, -1 for the number, 0 for the width, Nothing for neighbours and False from
// methods. Writes to them are accepted and dropped.
TEST_F(Members, DeletedPicturesAndClosedAlbumsHoldNothing) {
  Check({
      {"Set p = Alb.GetPicture(0) : Main = Alb.DeletePicture(p) & \",\" & Alb.nbPicture & \",\" & p.sFileName & \",\" & "
       "p.num & \",\" & Alb.DeletePicture(p)",
       "String:True,2,,-1,False"},
      // Another object of the same picture holds nothing either once it is deleted.
      {"Set p = Alb.GetPicture(0) : Set q = Alb.GetPicture(0) : Alb.DeletePicture q : p.sComment = \"x\" : "
       "Main = \"[\" & p.sComment & \"]\" & p.w & TypeName(p.next) & p.Mirror() & p.nPicDataCount & p.GetPixel(0, 0)",
       "String:[]0NothingFalse-1-1"},
  });
  // One engine is kept for all the steps, so the global variables p and k set by the first piece
  // of code still hold their objects when later pieces run.
  auto run = Engine();
  ASSERT_TRUE(run->engine->addCode(QStringLiteral("Dim p, k\nSet p = Alb.GetPicture(0)\nSet k = Alb.AddKeyword(\"K\")\n")));
  ASSERT_TRUE(run->engine->run());
  // The album closes (its changes discarded) while the script still holds its objects.
  ASSERT_TRUE(run->engine->addCode(QStringLiteral("Alb.Close True\n")));
  ASSERT_TRUE(run->engine->run());
  // The album has to be really gone, or the empty answers checked next would prove nothing.
  EXPECT_EQ(theApp.m_pAlbumTemplate->GetDocuments().size(), 0);
  // The values are collected while this code runs, and Main only hands them over, since
  // callRoutine needs a routine to call.
  ASSERT_TRUE(run->engine->addCode(
      QStringLiteral("r = Alb.nbPicture & TypeName(Alb.GetPicture(0)) & \"[\" & p.sFileName & k.sName & \"]\" & TypeName(p.album)\n"
                     "Alb.sAlbumTitle = \"x\"\nr = r & Alb.sAlbumTitle\n"
                     "Function Main()\nMain = r\nEnd Function\n")));
  ASSERT_TRUE(run->engine->run());
  AutoVariant r;
  ASSERT_TRUE(run->engine->callRoutine(QStringLiteral("Main"), {}, &r));
  // Read from the left: no pictures, no picture 0, empty names for p and k between the brackets,
  // and no album for p. The title written after the close reads back empty and adds nothing at the
  // end.
  EXPECT_EQ(r.toString(), QStringLiteral("0Nothing[]Nothing"));
}

// A picture object keeps the entry it found until an entry leaves its album, so it must notice
// every way of leaving after it has been read once: each case reads the comment, changes the
// album, and reads it again; through an object made by the picture's number and one given as its
// neighbour's prev, which starts with the entry found.
TEST_F(Members, PictureObjectsFindTheirPictureGoneHoweverItLeftAfterARead) {
  // One way to change the album, applied between two reads of the same picture object.
  struct Change {
    const char *name;
    // Gets both albums and the three pictures of the first one. A change may delete pictures, so
    // the pointers must not be used after it.
    std::function<void(CQuirvelDoc &album, CQuirvelDoc &other, MyPicture *const *pictures)> apply;
    // True when the objects made for picture 0 must still find it in their own album afterwards.
    bool stays;
  };
  // Being alive isn't enough: a picture moved to another album still exists, but an object made
  // for the first album counts it as gone. One that leaves and returns is found again, although
  // its entry was taken out in between. The last two changes touch only other pictures and must
  // not disturb the object.
  const std::vector<Change> changes = {
      {"deleted through the album", [](CQuirvelDoc &a, CQuirvelDoc &, MyPicture *const *p) { a.DeletePictures({p[0]}); }, false},
      {"taken out and freed as a script does", [](CQuirvelDoc &a, CQuirvelDoc &, MyPicture *const *p) { delete a.UnlinkPicture(p[0]); },
       false},
      {"album emptied", [](CQuirvelDoc &a, CQuirvelDoc &, MyPicture *const *) { a.DeleteAllPictures(); }, false},
      {"moved to another album", [](CQuirvelDoc &, CQuirvelDoc &o, MyPicture *const *p) { o.AppendPicture(p[0]); }, false},
      {"taken out and put back", [](CQuirvelDoc &a, CQuirvelDoc &, MyPicture *const *p) { a.AppendPicture(a.UnlinkPicture(p[0])); },
       true},
      {"moved away and back", [](CQuirvelDoc &a, CQuirvelDoc &o, MyPicture *const *p) { o.AppendPicture(p[0]), a.AppendPicture(p[0]); },
       true},
      {"another one deleted", [](CQuirvelDoc &a, CQuirvelDoc &, MyPicture *const *p) { a.DeletePictures({p[1]}); }, true},
      {"another one moved away", [](CQuirvelDoc &, CQuirvelDoc &o, MyPicture *const *p) { o.AppendPicture(p[2]); }, true},
  };
  for (const Change &change : changes) {
    // New albums for each change, so that a picture moved or deleted by one can't affect the next.
    CQuirvelDoc album, other;
    MyPicture *pictures[3];
    for (int i = 0; i < 3; ++i) {
      // The numbered comments tell the pictures apart: an object that slipped to a neighbour would
      // read "comment 1" instead of "comment 0".
      pictures[i] = new MyPicture(&album, QStringLiteral("/p/%1.jpg").arg(i), 0, MyPicture::NoThumbnail{false});
      pictures[i]->sComment = QStringLiteral("comment %1").arg(i);
      album.AppendPicture(pictures[i]);
    }
    // Made for picture 1 only to ask for its prev, which is picture 0.
    const AutoObject neighbour = PictureObject(pictures[1]);
    // Both entries stand for picture 0 but were made in different ways, the second from its
    // neighbour. The same checks run on both.
    const AutoObject objects[] = {PictureObject(pictures[0]),
                                  AutoObject(neighbour->invoke(neighbour->memberId(u"prev"), autoinvoke::kPropertyGet, {}).objectValue())};
    // Looked up once and used for both objects, as they are of the same class and share its member
    // numbers.
    const int comment = objects[0]->memberId(u"sComment");
    // This first read is needed: it makes the object keep the entry it found. Without it the
    // object would look for the picture only after the change, and a stale entry couldn't show up.
    for (const AutoObject &object : objects)
      ASSERT_EQ(object->invoke(comment, autoinvoke::kPropertyGet, {}).toString(), QStringLiteral("comment 0")) << change.name;
    change.apply(album, other, pictures);
    for (const AutoObject &object : objects) {
      EXPECT_EQ(object->isGone(), !change.stays) << change.name;
      // A gone object gives an empty text even where the picture lives on with its comment in the
      // other album.
      EXPECT_EQ(object->invoke(comment, autoinvoke::kPropertyGet, {}).toString(), change.stays ? QStringLiteral("comment 0") : QString())
          << change.name;
    }
  }
}

// Rotations are brought into the range from 0 to 359: 450 is read as 90 and -90 as 270. Some
// writes are accepted without effect: sShortFileName and num keep their values, and an unknown
// transitionID leaves the old one in place.
TEST_F(Members, PictureProperties) {
  // The last rows provoke errors: 13 for a value that can't be converted, 438 for an unknown
  // member, with its name in the text, and 450 for a wrong number of arguments.
  Check({
      {"Set p = Alb.GetPicture(0) : Main = Right(p, 2) & \",\" & p.sShortFileName & \",\" & p.num & \",\" & p.next.num & "
       "\",\" & TypeName(p.prev) & \",\" & p.album.nbPicture",
       "String:/a,a,0,1,Nothing,3"},
      {"Set p = Alb.GetPicture(0) : Main = p.w & \"x\" & p.h & \",\" & p.wR & p.hR & \",\" & (p.dwFileSize > 0)",
       "String:200x160,00,True"},
      {"Set p = Alb.GetPicture(0) : p.nRotation = 450 : a = p.nRotation : p.nRotation = -90 : Main = a & \",\" & p.nRotation",
       "String:90,270"},
      {"Set p = Alb.GetPicture(0) : p.sComment = \"line1\" & vbCrLf & \"line2\" : Main = p.sCommentFirstLine", "String:line1"},
      {"Set p = Alb.GetPicture(0) : p.sURL = \"u\" : p.sPlayCmd = \"c\" : p.sTransitionParameters = \"t\" : "
       "Main = p.sURL & p.sPlayCmd & p.sTransitionParameters",
       "String:uct"},
      {"Set p = Alb.GetPicture(0) : p.lStatus = p.lStatus : p.lDisplayMode = 3 : p.lTransition = &H20005 : p.lFileTime = 99 : "
       "Main = p.lDisplayMode & \",\" & Hex(p.lTransition) & \",\" & p.lFileTime",
       "String:3,20005,99"},
      {"Set p = Alb.GetPicture(0) : p.bSelected = True : a = p.bSelected : p.bSelected = False : Main = a & p.bSelected",
       "String:TrueFalse"},
      {"Set p = Alb.GetPicture(1) : p.w = \"12\" : p.h = 13.4 : p.bpp = 8 : p.dwFileSize = 5 : "
       "Main = p.w & p.h & p.bpp & p.dwFileSize",
       "String:121385"},
      {"Set p = Alb.GetPicture(0) : p.sShortFileName = \"x\" : p.num = 7 : Main = p.sShortFileName & p.num", "String:a0"},
      {"Set p = Alb.GetPicture(0) : old = p.transitionID : p.transitionID = \"no such transition\" : Main = (p.transitionID = old)",
       "Boolean:True"},
      {"Set p = Alb.GetPicture(0) : p.transitionID = \"{00000000-0000-0000-0000-00000000002A}\" : Main = p.transitionID",
       "String:{00000000-0000-0000-0000-00000000002A}"},
      {"Set p = Alb.GetPicture(0) : Set r = CreateObject(\"Quirvel.Rect\") : r.x = 1 : r.y = 2 : r.w = 10 : r.h = 20 : "
       "Set p.rcCrop = r : Set c = p.rcCrop : Main = c.x & \",\" & c.y & \",\" & c.w & \",\" & c.h",
       "String:1,2,10,20"},
      {"Set p = Alb.GetPicture(0) : p.SetCropRect 0, 0, 0, 0 : Main = p.rcCrop.w", "Long:0"},
      {"Set p = Alb.GetPicture(0) : Main = p.nbKeyword & p.nbCustomField & p.nPicDataCount", "String:000"},
      {"Set p = Alb.GetPicture(0) : p.w = \"abc\"", "error 13: Type mismatch"},
      {"Set p = Alb.GetPicture(0) : Main = p.NoSuchMember", "error 438: Object doesn't support this property or method: 'NoSuchMember'"},
      {"Set p = Alb.GetPicture(0) : Main = p.Mirror(1)", "error 450: Wrong number of arguments or invalid property assignment"},
      {"Set p = Alb.GetPicture(0) : Main = p.DrawText(\"x\", \"not a rectangle\", \"\", 0, 0, 0)", "error 13: Type mismatch"},
  });
}

// A picture can take a keyword only once the album has it, so the first SetKeyword gives False;
// taking it off twice gives True and then False. An unknown custom field reads as an empty text,
// and a field that holds no date reads as 0 seconds.
TEST_F(Members, PictureKeywordsFieldsAndBitmaps) {
  // A script sees hDIB as a small number. Assigning one picture's number to another copies the
  // image: the pixel is the same but the two numbers differ. A number that stands for no image,
  // 987654, changes nothing. GetPixel outside the image gives -1, and DrawText without a rectangle
  // gives -1 as well.
  Check({
      {"Set p = Alb.GetPicture(0) : Main = p.SetKeyword(\"K\", True)", "Boolean:False"},
      {"Alb.AddKeyword \"K\" : Set p = Alb.GetPicture(0) : a = p.HasKeyword(\"K\") : b = p.SetKeyword(\"K\", True) : "
       "c = p.HasKeyword(\"K\") : d = p.nbKeyword : Main = a & b & c & d & p.SetKeyword(\"K\", False) & p.SetKeyword(\"K\", False)",
       "String:FalseTrueTrue1TrueFalse"},
      {"Alb.AddCustomField \"F\", 0 : Set p = Alb.GetPicture(0) : p.SetCustomField \"F\", \"val\" : "
       "Main = p.GetCustomField(\"F\") & p.nbCustomField & \"[\" & p.GetCustomField(\"none\") & \"]\"",
       "String:val1[]"},
      {"Alb.AddCustomField \"D\", 1 : Set p = Alb.GetPicture(0) : p.SetCustomFieldDate \"D\", 86400 * 400 : "
       "Main = p.GetCustomFieldDate(\"D\") & \",\" & p.GetCustomFieldDate(\"F\")",
       "String:34560000,0"},
      {"Set p = Alb.GetPicture(0) : Main = p.Load(True) & (p.hDIB > 0) & (p.hDIB < 100000) & p.Mirror() & p.Flip() & "
       "p.BrightnessContrast(10, 10)",
       "String:TrueTrueTrueTrueTrueTrue"},
      {"Set p = Alb.GetPicture(0) : p.Load True : p.SetPixel 0, 0, &H123456 : Set q = Alb.GetPicture(1) : q.Load True : "
       "q.hDIB = p.hDIB : Main = Hex(q.GetPixel(0, 0)) & (q.hDIB <> p.hDIB) & p.GetPixel(-1, 0)",
       "String:123456True-1"},
      {"Set q = Alb.GetPicture(1) : q.Load True : a = q.GetPixel(0, 0) : q.hDIB = 987654 : Main = (q.GetPixel(0, 0) = a)",
       "Boolean:True"},
      {"Set p = Alb.GetPicture(2) : p.Load False : Main = p.BrightnessContrast(1, 1) & p.Save(\"\", False)", "String:FalseFalse"},
      {"Set p = Alb.GetPicture(0) : Set r = CreateObject(\"Quirvel.Rect\") : r.w = 20 : r.h = 10 : "
       "Main = p.DrawLine(0, 0, 5, 5, 1, 0, 255) & p.DrawRectangle(r, 1, 255, -1, 1, 3, 3) & p.DrawRectangle(Nothing, 1, 0, 0, 0, 0, 0) & "
       "(p.DrawText(\"Hi\", r, \"\", 255, -1, 0) <> -1) & p.DrawText(\"Hi\", Nothing, \"\", 0, 0, 0)",
       "String:TrueTrueFalseTrue-1"},
      {"Set p = Alb.GetPicture(0) : Main = p.Resize(32, 24, 2, 0, 0) & p.w & \"x\" & p.h", "String:True32x24"},
      {"Set p = Alb.GetPicture(0) : Main = p.MakeAnaglyph(Alb.GetPicture(1), Alb.GetPicture(2), 0, 0, 0) & "
       "p.MakeAnaglyph(Nothing, Alb.GetPicture(2), 0, 0, 0)",
       "String:TrueFalse"},
      {"Set p = Alb.GetPicture(0) : Main = p.SetTextStampInfo(\"\", \"\", 0, 0, 0) & p.SetPictureStampInfo(\"\", 0, 0) & "
       "p.GetPicDataType(0) & p.GetPicDataSize(0) & p.SavePicData(0, \"/tmp/x\")",
       "String:TrueTrue-1-1False"},
      {"Set p = Alb.GetPicture(0) : Main = p.UpdateThumbnail(True) & p.PasteToThumbnail(False)", "String:TrueFalse"},
  });
}

TEST_F(Members, PictureRendersAndSavesFiles) {
  const QString out = Folder(QStringLiteral("out"));
  // The text that qPrintable points to lives until the end of this statement, which covers the
  // whole Check call. Moving the cases to a variable first would leave their pointers dangling.
  Check({{qPrintable(QStringLiteral("Set p = Alb.GetPicture(0) : Main = p.ConvertAndResize(\"%1/r.png\", 4, 20, 15) & "
                                    "p.ConvertAndResize2(\"%1/r2.jpg\", 2, 30, 30, 1, &HFFFFFF, 90) & "
                                    "p.SaveThumbnail(\"%1/t.png\", 4) & p.ConvertAndResize(\"%1/bad.xyz\", 99, 1, 1)")
                     .arg(out)),
          "String:TrueTrueTrueFalse"}});
  // The scripts' True only says that the calls reported success, so the files are looked for on
  // disk too.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/r.png")));
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/r2.jpg")));
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/t.png")));
  // A text stamp applies to every later rendering until it is switched off again.
  Check({{qPrintable(QStringLiteral("Set p = Alb.GetPicture(1) : a = p.SetTextStampInfo(\"%F\", \"Sans,12,0,400,0,0,0\", 255, 2, 2) : "
                                    "b = p.ConvertAndResize(\"%1/s.png\", 4, 0, 0) : p.SetTextStampInfo \"\", \"\", 0, 0, 0 : "
                                    "p.Load True : Main = a & b & p.Save(\"%1/saved.png\", True) & p.sShortFileName")
                     .arg(out)),
          "String:TrueTrueTruesaved.png"}});
  // The script also read sShortFileName as "saved.png": after a Save with True as its second
  // argument, the picture object stands for the new file.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/saved.png")));
  // CopyRect takes rows from the top: rows 0 to 0 are the picture's top row.
  Check({{"Set p = Alb.GetPicture(2) : Main = p.CopyRect(0, 0, 9, 0, 0) & p.Copy(-1)", "String:TrueTrue"}});
}

// List fields accept CR, LF or both between choices, skip empty lines and give the choices back
// separated by CR and LF, so "A", an empty line and "B" read as A|B. A plain keyword ignores a
// list. Rectangle values are rounded with halves going to the even number, so a height of 4.5 is
// stored as 4.
TEST_F(Members, KeywordsAndRectangles) {
  // Keyword ids count on through the table: plain, A, B, T and S take 1 to 5, and S2 is found
  // again under 5 after the renaming, so it isn't a new keyword. List fields don't use up these
  // numbers. An id of 40000 doesn't fit the 16-bit member and is an overflow.
  Check({
      {"Set f = Alb.AddCustomField(\"L\", 6) : f.sListValues = \"A\" & vbCrLf & vbCrLf & \"B\" : "
       "Main = Replace(f.sListValues, vbCrLf, \"|\")",
       "String:A|B"},
      {"Set k = Alb.AddKeyword(\"plain\") : k.sListValues = \"A\" : Main = \"[\" & k.sListValues & \"]\"", "String:[]"},
      // The choices are numbered from 1 in their order, whatever numbers the list had before.
      {"Set f = Alb.AddCustomField(\"N\", 6) : f.sListValues = \"x\" & vbLf & \"y\" & vbLf & \"z\" : "
       "f.sListValues = \"B\" & vbCr & \"C\" : Main = Replace(f.sListValues, vbCrLf, \"|\")",
       "String:B|C"},
      {"Set a = Alb.AddKeyword(\"A\") : Set b = Alb.AddKeyword(\"B\") : x = TypeName(b.kwParent) : Set b.kwParent = a : "
       "y = b.kwParent.sName : Set b.kwParent = Nothing : Main = x & y & TypeName(b.kwParent)",
       "String:NothingANothing"},
      {"Set k = Alb.AddKeyword(\"T\") : k.bIsTab = True : a = k.nStatus : k.bIsTab = False : Main = a & k.nStatus & k.bIsTab",
       "String:10False"},
      {"Set k = Alb.AddKeyword(\"S\") : k.sName = \"S2\" : k.sComment = \"c\" : k.nStatus = 4 : k.bSelected = 1 : k.nType = 0 : "
       "k.sDynExpression = \"True\" : Main = k & k.sComment & k.nStatus & k.bSelected & k.nType & k.sDynExpression & "
       "Alb.AddKeyword(\"S2\").nKeyID",
       "String:S2c4True0True5"},
      {"Set k = Alb.AddKeyword(\"Z\") : Alb.DeleteKeyword k : k.sName = \"w\" : Main = \"[\" & k.sName & \"]\" & k.nKeyID & "
       "TypeName(k.kwParent)",
       "String:[]0Nothing"},
      {"Set k = Alb.AddKeyword(\"N\") : k.nKeyID = 40000", "error 6: Overflow"},
      {"Set r = CreateObject(\"Quirvel.Rect\") : a = r.x & r.y & r.w & r.h : r.x = -1 : r.y = 2 : r.w = \"3\" : r.h = 4.5 : "
       "Main = a & \",\" & r.x & r.y & r.w & r.h",
       "String:0000,-1234"},
      {"Set r = CreateObject(\"Quirvel.Rect\") : Main = r", "error 438: Object doesn't support this property or method"},
  });
  // The choices written through sListValues carry the ids 1, 2, ... in their order.
  for (const char *name : {"L", "N"}) {
    // Both fields were made by the table above, so this has to run after it. The ids are read from
    // the album's own field definitions.
    const FieldDef *field = album->FindCustomFieldByName(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr) << name;
    QList<int> ids;
    for (const FieldChoice &choice : field->choices) ids << choice.nID;
    // For "N" the list was first x, y, z and then B, C. The ids must be 1 and 2 again and not
    // continue from the three earlier choices.
    EXPECT_EQ(ids, (QList<int>{1, 2})) << name;
  }
}

// A plug-in record with every entry a script can reach.
class FakePlugin : public QuirvelXtension, public XtensionExtras {
 public:
  // The name is matched by letter case in the lookup below, and the flags 0x1011 are what a script
  // reads as nType, 4113 in decimal.
  FakePlugin() {
    m_strName = QStringLiteral("QPX_Duospec");
    m_nFlags = 0x1011;
  }
  bool IsLoaded() const override { return true; }
  int Execute(const QString &command) override {
    // The answer is kept here and fetched separately through GetResultText, so a script has to
    // call Execute before GetResult.
    m_result = command == QStringLiteral("mode=?") ? QStringLiteral("14") : QStringLiteral("?");
    // A value other than 0 reaches the script as True.
    return 1;
  }
  std::optional<QString> GetResultText() override { return m_result; }
  int GetState() override { return 7; }
  int Setup(QWidget *) override { return 42; }
  // The answer to the latest command; empty until the first one.
  QString m_result;
};

// "qpx_duospec" gives Nothing, so the name must match in case. The joined result reads name, 4113,
// state 7, True, answer 14 and setup 42; the write to Name changed nothing.
TEST_F(Members, PluginObjects) {
  FakePlugin plugin;
  // The application's list takes only the address of this local object, so it has to be taken off
  // again before the test ends.
  theApp.m_plugins.append(&plugin);
  Check({
      {"Main = App.nbQPX & TypeName(App.GetQPX(\"qpx_duospec\")) & App.GetQPXByNum(0)", "String:1NothingQPX_Duospec"},
      {"Set q = App.GetQPX(\"QPX_Duospec\") : q.Name = \"x\" : Main = q.Name & q.nType & q.nState & q.Execute(\"mode=?\") & "
       "q.GetResult() & q.Setup()",
       "String:QPX_Duospec41137True1442"},
  });
  // The script keeps its plug-in object in q while the plug-in is removed from the application
  // below, which needs one engine for both steps.
  auto run = Engine();
  ASSERT_TRUE(run->engine->addCode(QStringLiteral("Dim q\nSet q = App.GetQPXByNum(0)\n")));
  ASSERT_TRUE(run->engine->run());
  theApp.m_plugins.removeAll(&plugin);
  // A plug-in that is gone answers as a missing one.
  ASSERT_TRUE(run->engine->addCode(QStringLiteral("Function Main()\nMain = \"[\" & q.Name & \"]\" & q.Setup() & q.Execute(\"x\")\nEnd Function\n")));
  ASSERT_TRUE(run->engine->run());
  AutoVariant r;
  ASSERT_TRUE(run->engine->callRoutine(QStringLiteral("Main"), {}, &r));
  // No name, -1 from Setup and False from Execute, and no error for the script.
  EXPECT_EQ(r.toString(), QStringLiteral("[]-1False"));
}

TEST_F(Members, FullScreenViewIsNothingWithoutAShowAndRefusesWithoutItsWindow) {
  EXPECT_EQ(Run(QStringLiteral("Main = TypeName(App.GetFullScreenView())")), QStringLiteral("String:Nothing"));
  // An ordinary widget is enough for GetFullScreenView to give an object, although no show is
  // running behind it.
  QWidget window;
  theApp.slideshow().pFullScreenWnd = &window;
  // Member numbers run from 1 up to and including count().
  for (int id = 1; id <= FullScreenViewMemberTable().count(); ++id) {
    const AutoMember &m = FullScreenViewMemberTable().member(id);
    QString call = QStringLiteral("x = v.") + m.name;
    // A method needs the right number of arguments, or the call would fail with error 450 before
    // reaching the view. The values don't matter, so Nothing or 0 will do.
    if (m.kind == AutoMemberKind::Method) {
      QStringList args;
      for (AutoType t : m.arguments) args << (t == AutoType::Object ? QStringLiteral("Nothing") : QStringLiteral("0"));
      call = QStringLiteral("x = v.%1(%2)").arg(m.name, args.join(u','));
    }
    // The status is printed as a signed number, so 0x80040200 appears in the error as -2147220992.
    EXPECT_EQ(Run(QStringLiteral("Set v = App.GetFullScreenView()\n") + call),
              QStringLiteral("error %1: The full-screen view is not available until a show runs.").arg(int(0x80040200u)))
        << m.name.toStdString();
  }
  // The window is a local object, so the pointer has to be cleared before it is destroyed.
  theApp.slideshow().pFullScreenWnd = nullptr;
}

// Each member of every class once, with plain arguments of its declared types: none fails or
// crashes. The few whose plain call would end the test's album or reach outside are called with
// their own arguments in the tests above.
TEST_F(Members, EveryMemberOfEveryTableAnswersAPlainCall) {
  // Registered so that GetQPXByNum(0) has a plug-in to give for the last class in the table.
  FakePlugin plugin;
  theApp.m_plugins.append(&plugin);
  // Members that open a dialog would wait for a user; cancelling it at once lets the sweep go on.
  view_test::DialogAnswer cancel([](QDialog &) { return int(QDialog::Rejected); });
  // Stands in for the desktop with answers that find no desktop name, no program and no bus
  // service, so a call that sets the wallpaper has nothing to work through on the machine running
  // the tests.
  WallpaperSystem wallpapers;
  wallpapers.currentDesktop = [] { return QString(); };
  wallpapers.findProgram = [](const QString &) { return QString(); };
  wallpapers.hasBusService = [](const QString &) { return false; };
  const WallpaperSystem old = SetWallpaperSystem(wallpapers);
  // A class and the script line that puts one of its objects in o.
  struct Object {
    AutoClassId cls;
    const char *make;
  } objects[] = {
      {AutoClassId::Application, "Set o = App"},
      {AutoClassId::Album, "Set o = Alb"},
      {AutoClassId::Picture, "Set o = Alb.GetPicture(1)"},
      {AutoClassId::Keyword, "Set o = Alb.AddKeyword(\"K\")"},
      {AutoClassId::Rectangle, "Set o = CreateObject(\"Quirvel.Rect\")"},
      {AutoClassId::Plugin, "Set o = App.GetQPXByNum(0)"},
  };
  // Written as class name, dot, member name, the form the loop builds from the table.
  const QStringList skipped = {QStringLiteral("Album.Close"), QStringLiteral("Album.DisplayPicture"),
                               QStringLiteral("Application.CreateObject"), QStringLiteral("Application.Run")};
  for (const Object &o : objects) {
    const AutoMemberTable &table = *AutoClass(o.cls).table;
    for (int id = 1; id <= table.count(); ++id) {
      const AutoMember &m = table.member(id);
      if (skipped.contains(AutoClass(o.cls).name + u'.' + m.name)) continue;
      // The simplest value of each declared type; the numeric types all share 0.
      auto plain = [](AutoType t) {
        switch (t) {
          case AutoType::Object: return QStringLiteral("Nothing");
          case AutoType::String: return QStringLiteral("\"\"");
          case AutoType::Bool: return QStringLiteral("False");
          default: return QStringLiteral("0");
        }
      };
      QString call;
      // Methods are called with as many arguments as the table declares. A result that is an
      // object needs Set in VBScript, as a plain assignment would ask it for its default value
      // instead.
      if (m.kind == AutoMemberKind::Method) {
        QStringList args;
        for (AutoType t : m.arguments) args << plain(t);
        call = QStringLiteral("%1x = o.%2(%3)")
                   .arg(m.type == AutoType::Object ? QStringLiteral("Set ") : QString(), m.name, args.join(u','));
      } else if (m.type == AutoType::Object) {
        // The property gets its own value back, so the write is exercised with a value of the
        // right type. Read-only properties accept it and change nothing.
        call = QStringLiteral("Set x = o.%1\nSet o.%1 = x").arg(m.name);
      } else {
        call = QStringLiteral("x = o.%1\no.%1 = x").arg(m.name);
      }
      // The object is made anew for every call. Main is set on the last line, so "Integer:1" comes
      // back only if the call before it raised no error; otherwise Run gives the error text, and
      // the class and member names tell which call failed.
      const QString result = Run(QString::fromLatin1(o.make) + u'\n' + call + QStringLiteral("\nMain = 1"));
      EXPECT_EQ(result, QStringLiteral("Integer:1")) << AutoClass(o.cls).name.toStdString() << '.' << m.name.toStdString();
    }
  }
  // The real desktop functions come back before the test ends, and the plug-in leaves the
  // application's list while it still exists.
  SetWallpaperSystem(old);
  theApp.m_plugins.removeAll(&plugin);
}

}  // namespace
}  // namespace objects_test
