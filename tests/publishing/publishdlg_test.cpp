// The publish dialog in the program's windows: the file list rules (album first, play-command files
// once each, the pictures of HTML pages, the output folder's files), the options that rebuild it,
// Start building a self-running album with the builder's result messages and the offer to test
// it, and the web mode with the service library missing and present.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/dynlib.h"
#include "platform/messageservice.h"
#include "platform/scopedhook.h"
#include "publishing/package.h"
#include "publishing/publishdlg.h"
#include "publishing/publishweb.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/quirvelview.h"

namespace {

using testing_support::MessageRecorder;
using view_test::DialogAnswer;

// Used in two ways: the dialog tests give it to the program as its publishing library, and one
// test opens it directly to read the calls it recorded.
const QString kFakeWebPost = testing_support::binaryDir() + QStringLiteral("/test-plugins/webpost/WebPost.so");

// Finds a widget by type and object name at any depth, so the names set in the dialog are part of
// what these tests rely on. ASSERT macros cannot be used in a function that returns a value; the
// EXPECT reports the name that was not found.
template <typename T>
T *Child(QWidget *dialog, const char *name) {
  T *w = dialog->findChild<T *>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

class PublishDialog : public view_test::ViewFixture {
 protected:
  // The dialogs are installed after the base fixture is up, so that the view's menu commands can
  // open them. nDebug belongs to the application object shared by the tests, so it is set here and
  // again in TearDown.
  void SetUp() override {
    ViewFixture::SetUp();
    InstallPublishDialogs();
    theApp.settings().nDebug = 0;
  }
  // Undoes SetUp in reverse order: the view's dialog hook is emptied before the base fixture goes.
  // Tests that raise nDebug rely on the reset here.
  void TearDown() override {
    CQuirvelView::SetPublishDialog({});
    theApp.settings().nDebug = 0;
    ViewFixture::TearDown();
  }

  // An album saved in the picture folder: a.jpg and b.jpg share a sound, page.html shows two
  // pictures of its folder (and one of the web, and an inline one) and plays a sound of its own,
  // the album plays music.
  CQuirvelView *RichAlbum() {
    // The two pictures get the indexes 0 and 1, and the page added below gets 2. The play commands
    // are assigned by these indexes, so the order of adding matters.
    CQuirvelView *view = AlbumWith({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    CQuirvelDoc *album = Album(view);
    for (const char *name : {"song.wav", "music.mid", "site/voice.wav"}) pictures.write(QLatin1String(name), "RIFF");
    WriteJpeg(QStringLiteral("site/img/x.jpg"));
    // The page asks for this file as y%20y.jpg?v=2, so it is found only if the query is cut off
    // and %20 is decoded to a space. The page also shows x.jpg twice, which must give one list
    // entry.
    WriteJpeg(QStringLiteral("site/y y.jpg"));
    pictures.write(QStringLiteral("site/page.html"),
                   "<html><body><p>Page</p><img src=\"img/x.jpg\"><table><tr><td><img src='y%20y.jpg?v=2'></td></tr>"
                   "</table><img src=\"http://example.org/z.jpg\"><img src=\"data:image/png;base64,AAAA\">"
                   "<img src=\"img/x.jpg\"></body></html>");
    album->AddPictureFile(pictures.file(QStringLiteral("site/page.html")), true);
    album->GetPictureByIndex(0)->sPlayCmd = QStringLiteral("wav|") + pictures.file("song.wav");
    // The same sound as for a.jpg, so it may be listed once only. The second line of the command,
    // nop|x, names no file that belongs in the list.
    album->GetPictureByIndex(1)->sPlayCmd = QStringLiteral("wav|") + pictures.file("song.wav") + QStringLiteral("|-|\nnop|x");
    album->GetPictureByIndex(2)->sPlayCmd = QStringLiteral("media|") + pictures.file("site/voice.wav");
    album->sPlayCmd = QStringLiteral("mid|") + pictures.file("music.mid");
    // Saved last, after the page and the play commands, so the file holds them too. An album with
    // changes not saved makes the dialog show a message, which would upset the tests that count
    // messages.
    EXPECT_TRUE(album->DoSave(pictures.file(QStringLiteral("Holiday.alb"))));
    view->Redraw();
    return view;
  }

  // The dialog's list as "path:flags", paths relative to the picture folder.
  QStringList List(CPublishDlg &dialog) const {
    QStringList out;
    const QStringList files = dialog.Files();
    const QList<std::uint32_t> flags = dialog.FileFlags();
    for (qsizetype i = 0; i < files.size(); ++i)
      out << QDir(pictures.path()).relativeFilePath(files[i]) + QLatin1Char(':') + QString::number(flags[i]);
    return out;
  }
};

TEST_F(PublishDialog, TheListHoldsTheAlbumThenEachPictureWithItsPageImagesAndSoundsOnce) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  CPublishDlg dialog(view, nullptr);
  // Fills the list without showing the dialog, so the tests can read it straight away.
  dialog.EnsureInitialized();
  // The album's own music follows the album; then comes each picture with its page images and
  // after them its sound. The album, the pictures and the page have flag 0, page images and sounds
  // have 1. song.wav stands behind a.jpg, its first user, and is missing behind b.jpg.
  const QStringList expected = {"Holiday.alb:0", "music.mid:1",      "a.jpg:0",      "song.wav:1",       "b.jpg:0",
                                "site/page.html:0", "site/img/x.jpg:1", "site/y y.jpg:1", "site/voice.wav:1"};
  EXPECT_EQ(List(dialog), expected);
  // Without pre-extracting, the sounds are listed to stay in the package.
  Child<QCheckBox>(&dialog, "preExtract")->click();
  QStringList unflagged = expected;
  for (const char *sound : {"music.mid", "song.wav", "site/voice.wav"})
    unflagged.replaceInStrings(QLatin1String(sound) + QStringLiteral(":1"), QLatin1String(sound) + QStringLiteral(":0"));
  EXPECT_EQ(List(dialog), unflagged);
}

TEST_F(PublishDialog, TheSelfRunningModeTakesTheWholeAlbumUnlessTheDebugSettingSaysOtherwise) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  for (int debug : {0, 2}) {
    SCOPED_TRACE(debug);
    // Set before the dialog is made, because the scope buttons are enabled or disabled while it is
    // being set up.
    theApp.settings().nDebug = debug;
    CPublishDlg dialog(view, nullptr);
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Build a self-running album"));
    EXPECT_FALSE(Child<QRadioButton>(&dialog, "pictures")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(&dialog, "html")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "subFolders")->isEnabled());
    EXPECT_EQ(Child<QRadioButton>(&dialog, "selected")->isEnabled(), debug == 2);
    EXPECT_EQ(Child<QRadioButton>(&dialog, "visible")->isEnabled(), debug == 2);
    // The dialog is never shown in this test, so isVisible() would be false for each child;
    // isVisibleTo() tells whether the button would appear together with the dialog.
    EXPECT_TRUE(Child<QPushButton>(&dialog, "addExtensions")->isVisibleTo(&dialog));
    // A double-click asks whether to pre-extract only for the expert.
    MessageRecorder messages;
    // The Yes is queued for both passes but used only with the debug setting 2. With 0 no question
    // comes and the flag of a.jpg has to stay 0.
    messages.answers << mb::IDYES;
    auto *list = Child<QListWidget>(&dialog, "files");
    list->setCurrentRow(2);  // a.jpg, not extracted
    dialog.OnListDblClk();
    // An ASSERT, because the checks below read shown[0].
    ASSERT_EQ(messages.shown.size(), debug == 2 ? 1 : 0);
    EXPECT_EQ(dialog.FileFlags()[2], debug == 2 ? 1u : 0u);
    if (debug == 2) {
      EXPECT_EQ(messages.shown[0].text, QStringLiteral("Pre-extract file ?"));
      // The mask 0xF00 keeps the default-button bits of the message type and leaves the buttons
      // and the icon out of the comparison.
      EXPECT_EQ(messages.shown[0].type & 0xF00, mb::MB_DEFBUTTON2) << "No is the default for a file not extracted";
    }
  }
}

TEST_F(PublishDialog, AnUnsavedAlbumIsToldThatTheSavedOneIsPacked) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  // RichAlbum has just saved the album, so the flag is set by hand. The recorder has to exist
  // before the dialog, because the message comes while the dialog is being set up.
  Album(view)->SetModifiedFlag(true);
  MessageRecorder messages;
  CPublishDlg dialog(view, nullptr);
  dialog.EnsureInitialized();
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("The current album has not been saved.")));
  EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Caution !!!"));
}

TEST_F(PublishDialog, WebModeScopesAndTheOutputFolderInTheHtmlMode) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  album->sHtmlOutputFolder = Folder(QStringLiteral("out"));
  pictures.write(QStringLiteral("out/index.html"), "<p>");
  pictures.write(QStringLiteral("out/.hidden"), "x");
  pictures.write(QStringLiteral("out/thumbs/t1.jpg"), "x");
  // With nothing selected, the "selected" scope leaves just the album's music, so the files that
  // the HTML mode adds stand out in the lists below.
  album->ClearSelection();
  // Has to be in place before LoadWebPublishingLibrary looks for the library.
  ScopedHook<QString> library(SetWebPublishingLibraryPath, kFakeWebPost);
  WebPublishingLibrary *web = LoadWebPublishingLibrary();
  ASSERT_NE(web, nullptr);
  // The second argument decides the mode: a library makes it the web dialog, nullptr the one for
  // self-running albums.
  CPublishDlg dialog(view, web);
  dialog.EnsureInitialized();
  EXPECT_FALSE(Child<QPushButton>(&dialog, "addExtensions")->isVisibleTo(&dialog));
  EXPECT_FALSE(Child<QCheckBox>(&dialog, "preExtract")->isVisibleTo(&dialog));
  EXPECT_EQ(List(dialog).first(), QStringLiteral("music.mid:1")) << "no album in the web mode";
  // Only selected, none selected: the album's music alone; the HTML mode adds the output folder.
  Child<QRadioButton>(&dialog, "selected")->click();
  EXPECT_EQ(List(dialog), QStringList({"music.mid:1"}));
  Child<QRadioButton>(&dialog, "html")->click();
  EXPECT_TRUE(Child<QCheckBox>(&dialog, "subFolders")->isEnabled());
  // The file .hidden is left out here and also with subfolders, and t1.jpg waits for the subfolder
  // option. Files of the output folder carry the flag 0.
  EXPECT_EQ(List(dialog), QStringList({"music.mid:1", "out/index.html:0"}));
  Child<QCheckBox>(&dialog, "subFolders")->click();
  EXPECT_EQ(List(dialog), QStringList({"music.mid:1", "out/index.html:0", "out/thumbs/t1.jpg:0"}));
  // Going back to the picture mode drops the output folder's files, although the subfolder option
  // was clicked just before.
  Child<QRadioButton>(&dialog, "pictures")->click();
  EXPECT_FALSE(Child<QCheckBox>(&dialog, "subFolders")->isEnabled());
  EXPECT_EQ(List(dialog), QStringList({"music.mid:1"}));
}

TEST_F(PublishDialog, WebPublishingSaysWhenTheServiceIsMissingAndHandsItTheFilesOtherwise) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  {
    // The inner block ends this hook before the second one below is set, so the two library paths
    // are never in force together.
    ScopedHook<QString> library(SetWebPublishingLibraryPath, pictures.file(QStringLiteral("no/WebPost.so")));
    MessageRecorder messages;
    DialogAnswer dialogs([](QDialog &) { return int(QDialog::Rejected); });
    EXPECT_EQ(RunWebPublishing(view), -1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("The Web Publishing Wizard is not installed on your computer !"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error !"));
    // The missing library is found out before any dialog opens; the answer prepared above is not
    // used.
    EXPECT_EQ(dialogs.count, 0);
  }
  ScopedHook<QString> library(SetWebPublishingLibraryPath, kFakeWebPost);
  Album(view)->ClearSelection();
  QString title;
  // The title is copied while the dialog exists, since it is gone when the command returns.
  // Rejected closes the dialog after the two starts.
  DialogAnswer dialogs([&title](QDialog &d) {
    title = d.windowTitle();
    Child<QRadioButton>(&d, "selected")->click();  // nothing selected: the album's music alone
    Child<QPushButton>(&d, "start")->click();
    Child<QPushButton>(&d, "start")->click();  // Start may be used again
    return int(QDialog::Rejected);
  });
  // Through the album window's command, as the menu runs it.
  view->OnCommand(ids::ID_PUBLISH_WEB);
  EXPECT_EQ(dialogs.count, 1);
  EXPECT_EQ(title, QStringLiteral("Publish your album on the Web"));
  // The test opens the same library file to reach the record of what the program handed over. Each
  // Start left one line with the path of music.mid, so the expected text is that line twice.
  DynamicLibrary fake;
  ASSERT_TRUE(fake.open(kFakeWebPost));
  auto calls = fake.resolve<const char16_t *(*)()>("FakeWebPostCalls");
  ASSERT_NE(calls, nullptr);
  const QString expected = pictures.file(QStringLiteral("music.mid")) + QLatin1Char('\n');
  EXPECT_EQ(QString::fromUtf16(calls()).toStdString(), (expected + expected).toStdString());
}

TEST_F(PublishDialog, StartBuildsTheSelfRunningAlbumAndOffersToTestIt) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  // The length of 4000 comes back at the end of the test as the trailer's data start.
  pictures.write(QStringLiteral("viewer/QuirvelViewer"), QByteArray(4000, 'V'));
  ScopedHook<QString> viewer(SetSelfRunningViewerPath, pictures.file(QStringLiteral("viewer/QuirvelViewer")));
  const QString target = pictures.file(QStringLiteral("Holiday"));
  QString proposed;
  MessageRecorder messages;
  // No is answered to the offer to test, so the built album is not started.
  messages.answers << mb::IDNO;
  // Answers two dialogs, one inside the other: clicking Start in the publish dialog opens the file
  // dialog, which calls this function again before the click returns. Hence the branch on the type
  // and the count of 2.
  DialogAnswer dialogs([&](QDialog &d) {
    if (auto *save = qobject_cast<QFileDialog *>(&d)) {
      // Read before ChooseFiles replaces it, so it holds the name that the program itself
      // proposed.
      proposed = save->selectedFiles().value(0);
      return view_test::ChooseFiles(d, {target});
    }
    // The list is filled; a file that vanishes before Start is left out.
    QFile::remove(pictures.file(QStringLiteral("b.jpg")));
    Child<QPushButton>(&d, "start")->click();
    return int(QDialog::Rejected);
  });
  view->OnCommand(ids::ID_BUILD_SELF_RUNNING);
  EXPECT_EQ(dialogs.count, 2);
  EXPECT_EQ(proposed, target) << "the album's name without its extension";
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Self-running album\n%1\nhas been successfully generated.\n\n\nDo you "
                                                   "want to test it now?").arg(target));
  EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Build a self-running album"));
  EXPECT_EQ(messages.shown[0].type, mb::MB_YESNO | mb::MB_ICONQUESTION);

  CAlbumPackage package;
  ASSERT_EQ(package.Open(target), PackageResult::Success);
  QStringList entries;
  // The package keeps just the name part, so site/img/x.jpg from the list appears here as x.jpg.
  for (const PackageEntry &e : package.Entries()) entries << e.name + QLatin1Char(':') + QString::number(e.flags);
  EXPECT_EQ(entries, QStringList({"Holiday.alb:0", "music.mid:1", "a.jpg:0", "song.wav:1", "page.html:0", "x.jpg:1",
                                  "y y.jpg:1", "voice.wav:1"}));
  EXPECT_EQ(package.Trailer().dataStart, 4000u);
  // Reads as an implication: if the viewer is executable, the album must be too. For a viewer
  // without that bit the check asks nothing.
  EXPECT_TRUE(QFileInfo(target).isExecutable() || !QFileInfo(pictures.file("viewer/QuirvelViewer")).isExecutable());
}

TEST_F(PublishDialog, BuildFailuresAreToldWithTheirMessages) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  pictures.write(QStringLiteral("QuirvelViewer"), "V");
  struct Case {
    // The first case lacks the viewer, the second the target's folder. The builder gives
    // ViewerNotCopied for both, so one message has to name both causes.
    QString viewer, target;
    const char *message;
  } cases[] = {
      {pictures.file("missing/QuirvelViewer"), pictures.file("out1"),
       "The album viewer application (QuirvelViewer) was not found or the destination file cannot be written.\nProcess "
       "aborted."},
      {pictures.file("QuirvelViewer"), pictures.file("no-folder/out2"),
       "The album viewer application (QuirvelViewer) was not found or the destination file cannot be written.\nProcess "
       "aborted."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ScopedHook<QString> viewer(SetSelfRunningViewerPath, c.viewer);
    MessageRecorder messages;
    DialogAnswer dialogs([&](QDialog &d) {
      if (qobject_cast<QFileDialog *>(&d)) return view_test::ChooseFiles(d, {c.target});
      Child<QPushButton>(&d, "start")->click();
      return int(QDialog::Rejected);
    });
    view->OnCommand(ids::ID_BUILD_SELF_RUNNING);
    // Exactly one message: the offer to test the album must not follow a failed build.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QLatin1String(c.message));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error !"));
    // The mask 0xF0 keeps the icon bits of the message type.
    EXPECT_EQ(messages.shown[0].type & 0xF0, mb::MB_ICONWARNING);
    EXPECT_FALSE(QFileInfo::exists(c.target));
  }
}

TEST_F(PublishDialog, AnAlbumNeverSavedBuildsNothing) {
  // AlbumWith alone does not save the album, unlike RichAlbum, so there is no album file to pack.
  CQuirvelView *view = AlbumWith({QStringLiteral("a.jpg")});
  ASSERT_NE(view, nullptr);
  MessageRecorder messages;
  DialogAnswer dialogs([&](QDialog &d) {
    // Not reached when the program behaves. If a file dialog did open, it would be answered, and
    // the count and the check for Out below would fail instead of the test hanging.
    if (qobject_cast<QFileDialog *>(&d)) return view_test::ChooseFiles(d, {pictures.file(QStringLiteral("Out"))});
    Child<QPushButton>(&d, "start")->click();
    return int(QDialog::Rejected);
  });
  view->OnCommand(ids::ID_BUILD_SELF_RUNNING);
  EXPECT_EQ(dialogs.count, 1) << "no file is asked for";
  ASSERT_FALSE(messages.shown.isEmpty());
  // The last message is compared, since others may come before it, such as the one about unsaved
  // changes.
  EXPECT_EQ(messages.shown.last().text,
            QStringLiteral("The album has never been saved: save it, then build the self-running album from it."));
  EXPECT_FALSE(QFileInfo::exists(pictures.file(QStringLiteral("Out"))));
}

TEST_F(PublishDialog, HandAddedFilesAndPlugInsOfferedForPackages) {
  CQuirvelView *view = RichAlbum();
  ASSERT_NE(view, nullptr);
  // A plug-in reduced to what the dialog is tested with here: a path, flags and the state of being
  // loaded. No library is opened for it.
  struct Plugin : QuirvelXtension {
    Plugin(const QString &path, std::uint32_t flags) {
      m_strPath = path;
      m_nFlags = flags;
    }
    bool IsLoaded() const override { return true; }
  };
  // The two differ in kPackage alone, so that flag decides which one "addExtensions" offers; being
  // required is not enough.
  Plugin travels(QStringLiteral("/lib/QPX_Travels.so"), QuirvelXtension::kRequired | QuirvelXtension::kPackage);
  Plugin stays(QStringLiteral("/lib/QPX_Stays.so"), QuirvelXtension::kRequired);
  // Declared after the two plug-ins and so destroyed before them; the list holds plain pointers to
  // these local objects.
  ScopedValue<QList<QuirvelXtension *>> plugins(theApp.m_plugins, QList<QuirvelXtension *>{&stays, &travels});
  CPublishDlg dialog(view, nullptr);
  dialog.EnsureInitialized();
  // The length of the list built from the album, and so also the index of the first entry added by
  // hand: mid(filled) below shows just the additions.
  const int filled = dialog.Files().size();
  Child<QPushButton>(&dialog, "addExtensions")->click();
  EXPECT_EQ(dialog.Files().mid(filled), QStringList({"/lib/QPX_Travels.so"}));
  {
    DialogAnswer dialogs([&](QDialog &d) { return view_test::ChooseFiles(d, {pictures.file("a.jpg")}); });
    Child<QPushButton>(&dialog, "add")->click();
  }
  EXPECT_EQ(dialog.Files().mid(filled), QStringList({"/lib/QPX_Travels.so", pictures.file("a.jpg")}))
      << "added by hand without a duplicate check";
  auto *list = Child<QListWidget>(&dialog, "files");
  list->clearSelection();
  // Rows 0 and filled are the album and the added plug-in. They are far apart, so the removal must
  // not lose its place when the first one goes and the rows behind it move up.
  list->item(0)->setSelected(true);
  list->item(filled)->setSelected(true);
  Child<QPushButton>(&dialog, "remove")->click();
  EXPECT_FALSE(dialog.Files().contains(pictures.file("Holiday.alb")));
  EXPECT_FALSE(dialog.Files().contains(QStringLiteral("/lib/QPX_Travels.so")));
  // An option change builds the list again from the album: hand-made changes go.
  theApp.settings().nDebug = 2;
  // Builds the list from the album again: the removed album file is back and the added plug-in and
  // second a.jpg are gone, which brings the length back to filled.
  Child<QRadioButton>(&dialog, "all")->click();
  EXPECT_EQ(dialog.Files().size(), filled);
  // A screenshot for the test output.
  dialog.resize(640, 420);
  dialog.show();
  // Lets the pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  const QImage shot = dialog.grab().toImage();
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("publish-dialog.png"))));
  dialog.hide();
}

}  // namespace
