// The album viewer in the test program: a self-running album package opened as a document shows its
// album, reads its pictures in place and extracts the rest into a private folder that leaves with
// the viewer; packed plug-ins and scripts run only when the user says yes; the document saves
// nothing; the thumbnail view keeps only the commands that change nothing; the set-up and About
// dialogs.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBar>

#include "automation/autodispatch.h"
#include "automation/autovariant.h"
#include "automation/objects/autoobjects.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "imaging/qimagebridge.h"
#include "publishing/package.h"
#include "resources/ids.h"
#include "tests/viewer/viewertest.h"
#include "viewer/viewerapp.h"
#include "viewer/vieweraboutdlg.h"
#include "viewer/viewerframe.h"
#include "viewer/viewersetupdlg.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

using namespace viewer_test;
using testing_support::MessageRecorder;

// Builds self-running packages, opens them in the viewer inside this process and checks the album
// document, its windows, the command router and the dialogs. The tests share the global
// application object and the fixture's temporary folders, so what one leaves behind matters to the
// next. StartWithPackage returns an empty path on failure, which is why its callers check the path
// before touching the album. The aliases of the one fixture only sort the tests into suites.
const QString kTestPlugins = testing_support::binaryDir() + QStringLiteral("/test-plugins/qpx");

// The colour at the middle of a packed bitmap.
QColor MiddleColour(HDIB dib) {
  const QImage image = DIBToQImage(dib);
  // A bitmap that cannot be converted gives an invalid colour, not a pixel read from a null image.
  return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Each channel may differ by up to 29, which leaves room for JPEG loss and scaling: 255,0,0 is
// near 226,29,0 but not near 225,0,0. Alpha is not compared.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 30 && std::abs(a.green() - b.green()) < 30 && std::abs(a.blue() - b.blue()) < 30;
}

// Whether the image has a pixel near the colour.
bool Shows(const QImage &image, QColor colour) {
  // Every second row and column is enough for patches of colour as large as a thumbnail; a line
  // one pixel wide at an odd position would be missed.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (Near(image.pixelColor(x, y), colour)) return true;
  return false;
}

using ViewerPackage = ViewerFixture;

TEST_F(ViewerPackage, APackageOpenedShowsItsAlbumReadsPicturesInPlaceAndExtractsTheRest) {
  const QString path = StartWithPackage();
  ASSERT_FALSE(path.isEmpty());
  Flush();
  CQuirvelDoc *album = Album();
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->sAlbumTitle, QStringLiteral("Holiday"));
  ASSERT_EQ(album->nbPicture, 3);
  EXPECT_EQ(album->GetTitle(), QStringLiteral("Holiday.alb"));
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Holiday.alb - QuirvelViewer"));

  // The pictures the readers take in place come from the package at their offsets; the TIFF
  // picture and the sound from copies in the viewer's private folder.
  CAlbumPackage reference;
  // A second, independent reader of the same file supplies the expected offset, so the viewer's
  // answer is not compared with itself.
  ASSERT_EQ(reference.Open(path), PackageResult::Success);
  QString opened;
  EXPECT_EQ(GetPictureOpenPath(album, album->GetPictureByIndex(0), opened, album->GetPictureByIndex(0)->getFilePath(), true),
            std::int64_t(reference.Entry(reference.FindEntry(QStringLiteral("a.jpg"))).dataOffset));
  EXPECT_EQ(opened, path);
  // Offset 0 means that the picture starts at the beginning of the file named in opened, here an
  // extracted copy.
  EXPECT_EQ(GetPictureOpenPath(album, album->GetPictureByIndex(2), opened, album->GetPictureByIndex(2)->getFilePath(), true), 0);
  // The folder's name is learnt from the extracted picture and kept as a string, so that it can
  // still be looked up after the viewer has ended.
  const QString folder = QFileInfo(opened).absolutePath();
  EXPECT_TRUE(folder.startsWith(temporary.path() + QStringLiteral("/QuirvelViewer-"))) << opened.toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/song.wav"))) << "extracted when the package opened";
  for (int i = 0; i < 3; ++i) {
    MyPicture *p = album->GetPictureByIndex(i);
    ASSERT_TRUE(LoadPictureBits(*p, false, true, false)) << i;
    EXPECT_TRUE(Near(MiddleColour(p->hDIB), PictureColour(i))) << i;
    // The bits are released before the next picture, so that each load has to read from the
    // package or the extracted copy.
    p->freeBits(false, false);
  }
  // The thumbnails, read from the album inside the package, are painted.
  CQuirvelView *view = View();
  ASSERT_NE(view, nullptr);
  Frame()->resize(700, 500);
  Flush();
  // Only the viewport is grabbed, so a colour in the menu or a toolbar cannot stand in for a
  // missing thumbnail.
  const QImage shown = view->viewport()->grab().toImage();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shows(shown, PictureColour(i))) << i;

  // The viewer's end takes the private folder with it.
  viewer::ExitInstance();
  EXPECT_FALSE(QFileInfo::exists(folder));
  // Hidden entries are listed too, so any leftover in the temporary folder fails the test, not
  // just the private folder itself.
  EXPECT_TRUE(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(ViewerPackage, TheSlideshowShowsThePicturesFromThePackage) {
  const QString path = StartWithPackage();
  ASSERT_FALSE(path.isEmpty());
  Flush();
  Frame()->OnSlideshow();
  // The full-screen window need not exist when OnSlideshow returns, so the test waits for it for
  // up to ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([] { return !theApp.slideshow().pFullScreenWnd.isNull(); }, 10000));
  auto *screen = qobject_cast<QWidget *>(theApp.slideshow().pFullScreenWnd.data());
  ASSERT_NE(screen, nullptr);
  QImage shot;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QApplication::processEvents();
        // Each poll takes a new grab, since the window may exist before its first picture is
        // painted. The image lives outside the lambda, so the one saved below is the one that
        // matched.
        shot = screen->grab().toImage();
        return Near(shot.pixelColor(shot.width() / 2, shot.height() / 2), PictureColour(0));
      },
      10000))
      << "the first picture, read from the package, fills the screen";
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("viewer-slideshow.png"))));
}

// The program's own package starts into its album's slideshow when the album asks for it, the
// window shown by the show; a package opened by the user does not.
TEST_F(ViewerPackage, AnAlbumThatStartsItselfGoesStraightIntoItsSlideshow) {
  Start();
  PackageSpec spec;
  spec.autoStart = true;
  const QString path = packages.file(QStringLiteral("Show"));
  ASSERT_TRUE(BuildPackage(sources, path, spec));
  // The same file is opened by two routes. It asks for a show both times, so only the route can
  // explain the different outcome.
  ASSERT_NE(viewer::OpenDocumentFile(path), nullptr);
  Flush();
  EXPECT_TRUE(theApp.slideshow().pFullScreenWnd.isNull()) << "opened from the File menu: no show";
  viewer::OpenPackage(true, false, path);
  EXPECT_TRUE(viewer::StartHidden());
  EXPECT_TRUE(QTest::qWaitFor([] { return !theApp.slideshow().pFullScreenWnd.isNull(); }, 10000));
}

// A package the user opens may carry a plug-in and an autorun script: they run only after a Yes,
// and only the copies in the private folder, which the user was asked about.
TEST_F(ViewerPackage, PackedPlugInsAndScriptsRunOnlyWithTheUsersYes) {
  // Each answer gets a whole viewer life of its own, so a plug-in loaded after one answer cannot
  // be mistaken for the other's.
  for (int answer : {mb::IDNO, mb::IDYES}) {
    SCOPED_TRACE(answer);
    testing_support::TempDir folder;
    // The capital extension checks that a script is recognised whatever the case of its ending,
    // and that the question shows the name as packed.
    folder.write(QStringLiteral("autorun.JS"), "App.Trace('autorun');");
    ASSERT_TRUE(QFile::copy(kTestPlugins + QStringLiteral("/QPX_Minimal.so"), folder.file(QStringLiteral("QPX_Minimal.so"))));
    Start();
    struct Recorder : ScriptHost {
      bool IsEngineInstalled(int) const override { return true; }
      CallResult CallScriptFunction(const QString &, const QString &, CQuirvelDoc *, MyPicture *, long, int) override { return {}; }
      // The recorder only notes which script it was asked to run, so the test needs no script
      // engine and sees the exact path.
      bool RunScript(const QString &script, int, bool, bool, bool) override {
        runs << script;
        return true;
      }
      QStringList runs;
    } scripts;
    // Declared after the recorder, this goes before it at the end of each round; the recorder is
    // thus still alive while the service points to it.
    ScopedValue scriptHost(Services().scriptHost, static_cast<ScriptHost *>(&scripts));
    PackageSpec spec;
    spec.extraFiles = {folder.file(QStringLiteral("QPX_Minimal.so")), folder.file(QStringLiteral("autorun.JS"))};
    const QString path = packages.file(QStringLiteral("WithCode%1").arg(answer));
    ASSERT_TRUE(BuildPackage(sources, path, spec));
    MessageRecorder messages;
    // The answer has to be queued before the package opens, because the question comes up during
    // the call.
    messages.answers << answer;
    ASSERT_NE(viewer::OpenDocumentFile(path), nullptr);
    // One question covers both files, with the plug-in named before the script.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("QPX_Minimal.so\nautorun.JS"))) << messages.shown[0].text.toStdString();
    // The mask keeps only the default-button bits of the message box type, so its icon and set of
    // buttons do not matter.
    EXPECT_EQ(messages.shown[0].type & 0xF00, mb::MB_DEFBUTTON2) << "No is the default";
    QuirvelXtension *plugin = theApp.FindXtension(QStringLiteral("QPX_Minimal"));
    if (answer == mb::IDYES) {
      ASSERT_NE(plugin, nullptr);
      // The original lies in another folder, so a path below the viewer's temporary folder shows
      // that the extracted copy was loaded.
      EXPECT_TRUE(plugin->m_strPath.startsWith(temporary.path())) << plugin->m_strPath.toStdString();
      ASSERT_EQ(scripts.runs.size(), 1);
      EXPECT_TRUE(scripts.runs[0].startsWith(temporary.path()));
    } else {
      EXPECT_EQ(plugin, nullptr);
      EXPECT_TRUE(scripts.runs.isEmpty());
    }
    // GoogleTest calls these once per test, not once per round. The last SetUp leaves a fresh
    // fixture for the TearDown that GoogleTest itself runs afterwards.
    TearDown();
    SetUp();
  }
}

TEST_F(ViewerPackage, APackageThatCannotBeReadIsSaidSoAndTheAlbumStays) {
  Start();
  // 5000 equal bytes hold no package, so the opening fails on the content and not on a missing
  // file.
  packages.write(QStringLiteral("broken.exe"), QByteArray(5000, 'x'));
  CQuirvelDoc *before = Album();
  MessageRecorder messages;
  viewer::OpenDocumentFile(packages.file(QStringLiteral("broken.exe")));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("The self-running album"))) << messages.shown[0].text.toStdString();
  // The same document object must still be open: a failed opening may not replace it, even with an
  // empty one.
  EXPECT_EQ(Album(), before);
}

using ViewerDocument = ViewerFixture;

TEST_F(ViewerDocument, AnAlbumIsNeverWrittenNotEvenThroughAutomation) {
  const QString path = StartWithPackage();
  ASSERT_FALSE(path.isEmpty());
  CQuirvelDoc *album = Album();
  ASSERT_NE(album, nullptr);
  // The album is really changed and marked as modified; without that, SaveModified could answer
  // true simply because there was nothing to save.
  album->sAlbumTitle = QStringLiteral("Changed");
  album->SetModifiedFlag(true);
  const QString target = packages.file(QStringLiteral("copy.alb"));
  EXPECT_FALSE(album->OnSaveDocument(target));
  EXPECT_TRUE(album->WriteAlbumFile(target).isError());
  EXPECT_TRUE(album->SaveModified()) << "nothing is offered for saving";
  EXPECT_FALSE(QFileInfo::exists(target));
  // Through the album's automation object: Save answers TRUE and writes nothing, SaveAs FALSE.
  AutoObject object = AlbumObject(album);
  ASSERT_TRUE(object);
  // Members are looked up by name, as a script would do it, and called as methods unless another
  // kind is given.
  auto call = [&](const char *name, std::vector<AutoVariant> args, unsigned kind = autoinvoke::kMethod) {
    return object->invoke(object->memberId(QString::fromLatin1(name)), kind, args);
  };
  // The package's bytes are read before the calls and compared afterwards, so a write that kept
  // the file's size would show as well.
  const QByteArray packageBytes = packages.read(QStringLiteral("Holiday"));
  EXPECT_TRUE(call("Save", {}).toBool());
  EXPECT_FALSE(call("SaveAs", {AutoVariant(target)}).toBool());
  EXPECT_FALSE(call("DeletePicture", {AutoVariant(PictureObject(album->GetPictureByIndex(0)))}).toBool());
  EXPECT_EQ(album->nbPicture, 3);
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(packages.read(QStringLiteral("Holiday")), packageBytes);
  // Members that change nothing still work.
  EXPECT_EQ(call("sAlbumTitle", {}, autoinvoke::kPropertyGet).stringValue(), QStringLiteral("Changed"));
}

using ViewerWindow = ViewerFixture;

TEST_F(ViewerWindow, TheAlbumWindowKeepsOnlyTheCommandsThatChangeNothing) {
  const QString path = StartWithPackage();
  ASSERT_FALSE(path.isEmpty());
  Flush();
  CommandRouter &router = CommandRouter::Instance();
  for (int id : {ids::ID_DELETE, ids::ID_DELETE_FILE, ids::ID_ADD_FILES, ids::ID_ADD_FOLDER, ids::ID_RENAME,
                 ids::ID_FILE_SAVE, ids::ID_FILE_SAVE_AS, ids::ID_ROTATE_LEFT, ids::ID_SORT_ASCENDING,
                 ids::ID_PASTE_IMAGE, ids::ID_BUILD_SELF_RUNNING, ids::ID_PUBLISH_WEB, ids::ID_EXPORT_ALBUM,
                 ids::ID_FILE_NEW, ids::ID_PRINT_ALBUM}) {
    // Both are asked, because a command can be executed without going through a menu: greying it
    // out alone would not stop it.
    EXPECT_FALSE(router.IsEnabled(id)) << id;
    EXPECT_FALSE(router.Execute(id)) << id;
  }
  for (int id : {ids::ID_SLIDESHOW, ids::ID_SELECT_ALL, ids::ID_INVERT_SELECTION, ids::ID_FIND, ids::ID_TOGGLE_FLAG,
                 ids::ID_NEXT_PICTURE, ids::ID_FILE_OPEN, ids::ID_SETUP})
    EXPECT_TRUE(router.IsEnabled(id)) << id;
  // The refused commands were really sent to the router above, so the count shows that none of
  // them touched the album.
  EXPECT_EQ(Album()->nbPicture, 3);
  EXPECT_FALSE(View()->acceptDrops());
  // The menu of the viewer.
  QStringList titles;
  for (QAction *a : Frame()->menuBar()->actions()) titles << a->text();
  // The whole list is compared, so an extra menu fails the test just as a missing one does.
  EXPECT_EQ(titles, QStringList({"&File", "&View", "&Help"}));
  // A screenshot for the test output.
  Frame()->resize(760, 520);
  Frame()->show();
  Flush();
  EXPECT_TRUE(Frame()->grab().toImage().save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("viewer.png"))));
}

TEST_F(ViewerWindow, SetupWritesTheMonitorChoiceAndChangesTheOpenAlbumOnly) {
  const QString path = StartWithPackage();
  ASSERT_FALSE(path.isEmpty());
  // Two monitors of different sizes are made up, so the result does not depend on the screen the
  // test runs on.
  theApp.BuildMonitorTable({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)});
  CQuirvelDoc *album = Album();
  album->nStretchMode = 4;
  CViewerSetupDlg dialog(album, Frame());
  dialog.EnsureInitialized();
  auto *monitors = dialog.findChild<QListWidget *>(QStringLiteral("monitors"));
  ASSERT_EQ(monitors->count(), 2);
  // Only the second monitor is to end up chosen. The setting has one bit per monitor, the first
  // counting 1 and the second 2, so 2 is expected below.
  monitors->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(monitors->item(1)->text(), QStringLiteral(" 2 - 1920 x 1080"));
  // The list starts at 0 and the modes at 1: mode 4 shows as index 3, and index 2 chosen below is
  // stored as mode 3.
  EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("stretchMode"))->currentIndex(), 3);
  dialog.findChild<QRadioButton *>(QStringLiteral("theseMonitors"))->click();
  monitors->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(dialog.findChild<QCheckBox *>(QStringLiteral("directShow")), nullptr) << "no choice that nothing here follows";
  const std::uint64_t flags = album->llAlbumFlags;
  dialog.findChild<QComboBox *>(QStringLiteral("stretchMode"))->setCurrentIndex(2);
  // OnOK is called directly, so the choices are stored without the dialog ever running its own
  // event loop.
  dialog.OnOK();
  EXPECT_EQ(theApp.settings().nUseMonitorType, 1);
  EXPECT_EQ(theApp.settings().nUseTheseMonitors, 2);
  EXPECT_EQ(album->llAlbumFlags, flags) << "the album keeps its flags";
  EXPECT_EQ(album->nStretchMode, 3);
  EXPECT_FALSE(album->IsModified()) << "the viewer saves no album";
  // The file itself is read, not the settings in memory, so the choice must have reached the disk
  // by the time OnOK returns.
  const QString ini = QString::fromUtf8(profile.dir().read(QStringLiteral("Corvantis/Quirvel.ini")));
  EXPECT_TRUE(ini.contains(QStringLiteral("UseMonitorType=1"))) << ini.toStdString();
  EXPECT_TRUE(ini.contains(QStringLiteral("UseTheseMonitors=2"))) << ini.toStdString();
  EXPECT_FALSE(ini.contains(QStringLiteral("FirstStarted"))) << "the viewer writes no other setting";
}

TEST_F(ViewerWindow, AboutShowsTheAlbumsNoticeAsPlainText) {
  const QString path = StartWithPackage();
  ASSERT_FALSE(path.isEmpty());
  CViewerAboutDlg dialog(Frame());
  dialog.EnsureInitialized();
  // The tags must come back as typed; a control that took the notice as HTML would return
  // "Pictures by Ann 2024".
  EXPECT_EQ(dialog.findChild<QPlainTextEdit *>(QStringLiteral("information"))->toPlainText(),
            QStringLiteral("Pictures by Ann <b>2024</b>"));
  EXPECT_TRUE(dialog.findChild<QLabel *>(QStringLiteral("version"))->text().startsWith(theApp.m_strVersion + QStringLiteral(" - ")));
  EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("sites"))->count(), 2);
}

}  // namespace
