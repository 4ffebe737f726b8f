// The thumbnail-view test fixture.
#include "tests/windows/viewtest.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QScrollBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "platform/messageservice.h"
#include "windows/childframe.h"
#include "windows/controls/colorbutton.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace view_test {

namespace {

// The bounds of the corner loops keep setPixelColor inside pictures smaller than 8 pixels. A
// picture of 8 x 8 or less comes out wholly white, whatever colour is asked for.
QImage TestImage(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  // A marked corner, so that a turn of the picture shows.
  for (int y = 0; y < std::min(height, 8); ++y)
    for (int x = 0; x < std::min(width, 8); ++x) image.setPixelColor(x, y, Qt::white);
  return image;
}

// The hue advances by 47 degrees: 0, 47, 94 and so on to 329, then 376 wraps to 16. As 47 and 360
// share no factor, 360 calls pass before a hue repeats. The counter runs on from test to test, so
// a test that needs a certain colour must pass its own.
QColor NextColour() {
  static int n = 0;
  return QColor::fromHsv((n++ * 47) % 360, 200, 200);
}

}  // namespace

void ViewFixture::SetUp() {
  MainFrameFixture::SetUp();
  m_oldDataHome = qgetenv("XDG_DATA_HOME");
  // This has to precede Start, so that the program runs with the test's own data folder from the
  // beginning.
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  InstallAlbumWindows();
  Start();
  Frame()->resize(900, 700);
  Frame()->activateWindow();
  // Key sends to the focus widget, and there is none until a window of the program is active. A
  // failure here keeps the test body from running.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
}

void ViewFixture::Flush() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    // processEvents alone does not carry out deleteLater when no event loop is running, so the
    // deferred deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void ViewFixture::TearDown() {
  MainFrameFixture::TearDown();
  // The old value returns after the program has been taken down, so its closing work still sees
  // the test's folder.
  qputenv("XDG_DATA_HOME", m_oldDataHome);
}

CQuirvelView *ViewFixture::ActiveView() const {
  return ActiveChild() ? dynamic_cast<CQuirvelView *>(ActiveChild()->GetActiveView()) : nullptr;
}

CQuirvelDoc *ViewFixture::Album(CQuirvelView *view) const { return view ? view->GetAlbum() : nullptr; }

CQuirvelView *ViewFixture::NewAlbumView() {
  NewAlbumWindow();
  CQuirvelView *view = ActiveView();
  // EXPECT with a separate return, because the ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_NE(view, nullptr);
  if (!view) return nullptr;
  QApplication::processEvents();
  view->OnInitialUpdate();
  view->setFocus();
  return view;
}

// What surrounds the viewport is the difference between frame and client, and the wanted cells are
// added to it. With a frame 900 wide, a client 860, a pitch of 110, 4 columns and a 16 pixel
// scroll bar, the new width is 900 - 860 + 440 + 4 + 16 = 500. This holds only while the album
// window grows with the main window, as a maximised one does.
void ViewFixture::ResizeFor(CQuirvelView *view, int columns, int rows) {
  const int pitch = view->Pitch();
  const QSize client = view->viewport()->size();
  const QSize frame = Frame()->size();
  Frame()->resize(frame.width() - client.width() + columns * pitch + 4 + view->verticalScrollBar()->sizeHint().width(),
                  frame.height() - client.height() + rows * pitch + 2);
  QApplication::processEvents();
  view->RecalcLayout(true);
}

QString ViewFixture::Folder(const QString &name) const {
  const QString path = name.isEmpty() ? pictures.path() : pictures.file(name);
  QDir().mkpath(path);
  return path;
}

QString ViewFixture::WriteJpeg(const QString &name, int width, int height, QColor colour) {
  const QString path = pictures.file(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  HDIB dib = QImageToDIB(TestImage(width, height, colour.isValid() ? colour : NextColour()), 24);
  EXPECT_TRUE(WriteJpegFile(dib, path)) << path.toStdString();
  // The bitmap belongs to this function. EXPECT_TRUE does not return on failure, so it is freed
  // after a failed write too.
  GlobalFree(dib);
  return path;
}

QString ViewFixture::WritePng(const QString &name, int width, int height) {
  const QString path = pictures.file(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  EXPECT_TRUE(TestImage(width, height, NextColour()).save(path, "PNG"));
  return path;
}

int ChooseFiles(QDialog &dialog, const QStringList &paths) {
  auto *files = qobject_cast<QFileDialog *>(&dialog);
  // A dialog of another kind is rejected, so an unexpected one closes instead of waiting for a
  // user.
  if (!files || paths.isEmpty()) return QDialog::Rejected;
  files->setDirectory(QFileInfo(paths.first()).absolutePath());
  if (paths.size() == 1) {
    files->selectFile(paths.first());
  } else {
    // Several files are given as a user would type them, "a.jpg" "b.jpg", without their folder.
    // All paths must therefore lie in the folder of the first one.
    QStringList quoted;
    for (const QString &p : paths) quoted << QLatin1Char('"') + QFileInfo(p).fileName() + QLatin1Char('"');
    files->selectFile(quoted.join(QLatin1Char(' ')));
  }
  return QDialog::Accepted;
}

// The handler keeps a pointer to this object, which must stay where it was made. m_handler is
// declared after m_answer, so it is set up later and goes away first, and no dialog meets a
// destroyed function.
DialogAnswer::DialogAnswer(std::function<int(QDialog &)> answer)
    : m_answer(std::move(answer)), m_handler([this](QDialog &dialog) {
        ++count;
        return m_answer(dialog);
      }) {}

void ViewFixture::AddFilesByDialog(CQuirvelView *view, const QStringList &paths) {
  DialogAnswer answer([&paths](QDialog &d) { return ChooseFiles(d, paths); });
  view->setFocus();
  Key(Qt::Key_A, Qt::ControlModifier);
  // The dialog is modal and is answered while Key is still running. The count rises for a rejected
  // dialog too, so an empty list of paths passes here and adds nothing.
  EXPECT_EQ(answer.count, 1);
}

void ViewFixture::AddFolderByDialog(CQuirvelView *view, const QString &folder, bool search) {
  DialogAnswer answer([&folder](QDialog &d) { return ChooseFiles(d, {folder}); });
  view->setFocus();
  Key(Qt::Key_D, search ? Qt::ControlModifier | Qt::AltModifier : Qt::ControlModifier);
  EXPECT_EQ(answer.count, 1);
}

QStringList ViewFixture::Numbered(const QString &prefix, int count) {
  QStringList names;
  // Two digits keep text order equal to number order up to 100 names; a 101st, p100.jpg, would
  // sort before p11.jpg.
  for (int i = 0; i < count; ++i) names << prefix + QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
  return names;
}

CQuirvelView *ViewFixture::AlbumWith(const QStringList &names) {
  CQuirvelView *view = NewAlbumView();
  if (!view) return nullptr;
  QStringList paths;
  for (const QString &name : names) paths << WriteJpeg(name);
  // All pictures go through one dialog, so the names must share one folder, as ChooseFiles
  // requires.
  AddFilesByDialog(view, paths);
  return view;
}

QStringList ViewFixture::Captions(CQuirvelView *view) {
  QStringList captions;
  QString caption;
  for (int i = 0, n = view->GetPictureCount(); i < n; ++i) {
    // The caption is worked out from the album's thumbnail text, not read from pixels, so this
    // shows which pictures the view holds and in what order, but not how they are painted.
    ExpandDisplayString(view, view->GetAlbum(), view->GetPictureAt(i), view->GetAlbum()->sDSThumbnail, caption);
    captions << caption;
  }
  return captions;
}

QStringList ViewFixture::AlbumNames(const CQuirvelDoc *album) {
  QStringList names;
  // This walks the album's own linked list, so pictures hidden from the view are included. A null
  // album gives an empty list.
  for (const MyPicture *p = album ? album->pFirstPicture : nullptr; p; p = p->pNext) names << p->getShortFileName();
  return names;
}

QList<int> ViewFixture::PaintedSelection(CQuirvelView *view) {
  // Every cell is scrolled into sight in turn and its fill read just inside its bevel, half-way
  // down, where neither the thumbnail nor the mark of a missing one lies.
  QList<int> selected;
  const QColor selectedColour = ColorFromRef(theApp.settings().clrColorThSelBk);
  // EnsureVisible moves the scroll bar for cells out of sight, so the position is put back at the
  // end and the check leaves the view as it found it.
  const int keep = view->verticalScrollBar()->value();
  for (int i = 0, n = view->GetPictureCount(); i < n; ++i) {
    view->EnsureVisible(nullptr, i);
    const QImage shot = view->viewport()->grab().toImage();
    // The cell's place is asked for after the scrolling, to match the picture just grabbed. For a
    // cell with top 10 and height 100 the pixel read is at y = 10 + 50 - 5 = 55.
    const QRect box = view->GetThumbnailRect(nullptr, i);
    if (shot.pixelColor(box.left() + 3, box.top() + box.height() / 2 - 5) == selectedColour) selected << i;
  }
  view->verticalScrollBar()->setValue(keep);
  return selected;
}

QList<int> ViewFixture::SelectedPositions(CQuirvelView *view) {
  QList<int> selected;
  for (int i = 0, n = view->GetPictureCount(); i < n; ++i)
    if (view->GetPictureAt(i)->IsSelected()) selected << i;
  return selected;
}

void ViewFixture::ExpectViewMatchesAlbum(CQuirvelView *view) {
  QStringList visibleInAlbumOrder;
  const CQuirvelDoc *album = view->GetAlbum();
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
    if (view->GetPictureIndex(p) >= 0) visibleInAlbumOrder << p->getShortFileName();
  // Captions are compared with file names, so this holds only for albums whose thumbnail text is
  // the file name alone.
  EXPECT_EQ(Captions(view), visibleInAlbumOrder);
  EXPECT_EQ(PaintedSelection(view), SelectedPositions(view));
}

QPoint ViewFixture::CellCenter(CQuirvelView *view, int position) {
  // Scrolling comes before the position is read. A later call for another cell may scroll again,
  // which makes a point obtained earlier out of date.
  view->EnsureVisible(nullptr, position);
  return view->GetThumbnailRect(nullptr, position).center();
}

void ViewFixture::Click(CQuirvelView *view, int position, Qt::KeyboardModifiers modifiers) {
  ClickAt(view, CellCenter(view, position), modifiers);
}

void ViewFixture::ClickAt(CQuirvelView *view, QPoint point, Qt::KeyboardModifiers modifiers) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, point);
  QApplication::processEvents();
}

// The end point is in viewport coordinates as they are after the starting cell has been scrolled
// into sight.
void ViewFixture::Drag(CQuirvelView *view, int from, QPoint to) {
  QWidget *viewport = view->viewport();
  const QPoint start = CellCenter(view, from);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    // From x = 40 to x = 200 the moves fall on 60, 80 and so on, and the eighth lands exactly on
    // the end point, where the button is released.
    const QPoint p = start + (to - start) * i / steps;
    QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
  QApplication::processEvents();
}

void ViewFixture::Key(int key, Qt::KeyboardModifiers modifiers) {
  // The key goes wherever the focus is, so callers that mean a certain view focus it first.
  // Without a focus widget the main window gets it.
  QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : Frame();
  QTest::keyClick(target, Qt::Key(key), modifiers);
  // The modifier keys are let go as well, so that a command that reads them later sees none held.
  if (modifiers != Qt::NoModifier) QTest::keyRelease(target, Qt::Key_Control, Qt::NoModifier);
  QApplication::processEvents();
}

}  // namespace view_test
