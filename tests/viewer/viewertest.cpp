// The album viewer's test fixture.
#include "tests/viewer/viewertest.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "imaging/jpeg.h"
#include "imaging/pictureformats.h"
#include "imaging/qimagebridge.h"
#include "publishing/package.h"
#include "viewer/viewerapp.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerhooks.h"
#include "windows/childframe.h"
#include "windows/quirvelview.h"

namespace viewer_test {

// The index wraps round, so 3 gives the red of 0 again; it must not be negative, since -1 % 3 is
// -1 in C++ and would read before the array.
QColor PictureColour(int index) {
  static const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 220)};
  return colours[index % 3];
}

// Each step that fails returns at once, and the source folder then stays on disk; it is deleted
// only after the package was built.
bool BuildPackage(const testing_support::TempDir &sources, const QString &target, const PackageSpec &spec) {
  QDir(sources.path()).mkpath(QStringLiteral("album"));
  const QString folder = sources.file(QStringLiteral("album"));
  const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("b.png"), QStringLiteral("c.tif")};
  const int kinds[] = {PictureKind::Jpeg, PictureKind::Png, PictureKind::Tiff};
  const int saveTypes[] = {SaveType::Jpeg, SaveType::Png, SaveType::Tiff};
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(PictureColour(i));
    HDIB dib = QImageToDIB(image, 24);
    const QString path = folder + QLatin1Char('/') + names[i];
    const bool written = WritePicture(dib, saveTypes[i], path);
    // Freed before the result is looked at, so a failed write does not leak the bitmap.
    GlobalFree(dib);
    if (!written) return false;
    files << path;
  }
  const QString song = folder + QStringLiteral("/song.wav");
  if (!sources.write(QStringLiteral("album/song.wav"), "RIFF....WAVE")) return false;
  // The album is written by the main program, which the test stands in for meanwhile.
  const bool viewer = theApp.IsViewer();
  // The flag is global to the program, so its old value is kept and put back below before the
  // result is checked; a failed write must not leave the viewer's tests running as the main
  // program.
  theApp.SetViewerProgram(false);
  {
    CQuirvelDoc album;
    album.SetDefaults();
    album.sAlbumTitle = QStringLiteral("Holiday");
    album.sAlbumCopyright = QStringLiteral("Pictures by Ann <b>2024</b>");
    if (spec.autoStart) album.llAlbumFlags |= AlbumFlag::ViewerAutoStart;
    for (int i = 0; i < 3; ++i) album.AppendPicture(new MyPicture(&album, files[i], std::uint32_t(kinds[i])));
    album.GetPictureByIndex(0)->sPlayCmd = QStringLiteral("wav|") + song;
    const bool ok = !album.WriteAlbumFile(folder + QStringLiteral("/Holiday.alb")).isError();
    theApp.SetViewerProgram(viewer);
    if (!ok) return false;
  }
  // Written beside the album folder, not in it, so it outlives the removal at the end.
  sources.write(QStringLiteral("viewer"), spec.viewer);
  CAlbumPackage package;
  bool added = package.AddFile(folder + QStringLiteral("/Holiday.alb"), 0);
  // AddFile stands left of the && so that each file is still added after an earlier one failed,
  // while added stays false.
  for (const QString &f : files) added = package.AddFile(f, 0) && added;
  added = package.AddFile(song, PackageFormat::kExtractOnOpen) && added;
  for (const QString &f : spec.extraFiles) added = package.AddFile(f, 0) && added;
  if (!added || package.Build(sources.file(QStringLiteral("viewer")), target) != PackageResult::Success) return false;
  // The sources go: the viewer finds the pictures in the package or not at all.
  return QDir(folder).removeRecursively();
}

void ViewerFixture::SetUp() {
  m_oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temporary.path()));
  InstallViewerHooks(false);
}

void ViewerFixture::Start(const QStringList &arguments) {
  // A failed ASSERT only leaves this function, so callers that go on must ask HasFatalFailure(),
  // as StartWithPackage does.
  ASSERT_TRUE(viewer::InitInstance(QStringList{QStringLiteral("QuirvelViewer")} + arguments));
  ASSERT_NE(Frame(), nullptr);
  Flush();
}

QString ViewerFixture::StartWithPackage() {
  Start();
  const QString path = packages.file(QStringLiteral("Holiday"));
  if (HasFatalFailure() || !BuildPackage(sources, path) || !viewer::OpenDocumentFile(path)) return QString();
  Flush();
  return path;
}

// The full-screen window is closed and flushed away before the viewer exits, and the hooks are
// cleared last, because they are shared by the whole test program and would reach into the next
// test.
void ViewerFixture::TearDown() {
  if (QWidget *screen = qobject_cast<QWidget *>(theApp.slideshow().pFullScreenWnd.data())) screen->close();
  theApp.slideshow().nSlideshowMode = 0;
  theApp.slideshow().pFullScreenWnd = nullptr;
  Flush();
  // A test that never called Start has nothing to exit.
  if (theApp.m_bInitDone || g_pMainFrame) viewer::ExitInstance();
  theApp.m_hLangDll.reset();
  SetPictureOpenResolver({});
  for (int kind : {kThumbnailWindow, kListWindow, kSheetLayoutWindow}) SetChildViewFactory(kind, {});
  TheDocManager().askSavePath = nullptr;
  theApp.SetViewerProgram(false);
  qputenv("TMPDIR", m_oldTmp);
}

viewer::CMainFrame *ViewerFixture::Frame() const { return dynamic_cast<viewer::CMainFrame *>(g_pMainFrame); }

// Null when there is no viewer frame, or when its active view is of another type.
CQuirvelView *ViewerFixture::View() const {
  return Frame() ? dynamic_cast<CQuirvelView *>(Frame()->GetActiveView()) : nullptr;
}

CQuirvelDoc *ViewerFixture::Album() const { return View() ? View()->GetAlbum() : nullptr; }

// Deferred deletions are sent explicitly because processEvents() alone may leave them waiting for
// an event loop; the rounds repeat because a deletion can post further events.
void ViewerFixture::Flush() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace viewer_test
