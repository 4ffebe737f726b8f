// Several album windows in the main window: cascading, tiling and restoring them at a size that
// shows their pictures, bringing an open album's window forward when it is opened again, one album
// in two windows showing the same selection at once, the keys that close the active window, and
// the status bar's message pane showing one text at a time. What the windows show is read from the
// main window as it stands on the screen, not from a fresh drawing of each view.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QStatusBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/customtool.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/controls/colorbutton.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using testing_support::MessageRecorder;
using view_test::ChooseFiles;
using view_test::DialogAnswer;
using view_test::ViewFixture;

class ViewWindows : public ViewFixture {
 protected:
  static bool Run(int id) { return CommandRouter::Instance().Execute(id); }

  // Lets every pending repaint reach the screen.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }

  // The main window as it stands on the screen.
  QImage Shown() const {
    Settle();
    return Frame()->screen()->grabWindow(Frame()->winId()).toImage();
  }

  // The positions whose cells the screen shows in the selection colour, for the cells that lie
  // wholly inside the view.
  QList<int> ShownSelection(CQuirvelView *view) const {
    const QImage shot = Shown();
    const QColor selected = ColorFromRef(theApp.settings().clrColorThSelBk);
    QList<int> positions;
    for (int i = 0, n = view->GetPictureCount(); i < n; ++i) {
      const QRect box = view->GetThumbnailRect(nullptr, i);
      if (!view->viewport()->rect().contains(box)) continue;
      const QPoint at = view->viewport()->mapTo(Frame(), QPoint(box.left() + 3, box.top() + box.height() / 2 - 5));
      if (shot.pixelColor(at) == selected) positions << i;
    }
    return positions;
  }

  // Whether the screen shows the red flag cross in the cell's top-right corner.
  bool ShownFlag(CQuirvelView *view, int position) const {
    const QImage shot = Shown();
    const QRect box = view->GetThumbnailRect(nullptr, position);
    const int a = box.width() / 10;
    const QPoint centre(box.left() + box.width() - a / 2 - 3, box.top() + a / 2 + 3);
    return shot.pixelColor(view->viewport()->mapTo(Frame(), centre)) == QColor(255, 0, 0);
  }

  static CQuirvelView *ViewOf(QMdiSubWindow *window) {
    auto *child = qobject_cast<CChildFrame *>(window);
    return child ? dynamic_cast<CQuirvelView *>(child->GetActiveView()) : nullptr;
  }

  // An album with pictures, saved under the name in the pictures' folder.
  QString SavedAlbum(const QString &file, const QStringList &names) {
    CQuirvelView *view = AlbumWith(names);
    if (!view) return QString();
    const QString path = pictures.file(file);
    EXPECT_TRUE(Album(view)->DoSave(path));
    return path;
  }

  QString ActiveAlbumPath() const {
    CDocument *doc = ActiveChild() ? ActiveChild()->GetActiveDocument() : nullptr;
    return doc ? doc->GetPathName() : QString();
  }
};

// The view of an album window shows at least this many cells across and down.
void ExpectUsefulSize(CQuirvelView *view, const char *when) {
  ASSERT_NE(view, nullptr) << when;
  EXPECT_GE(view->Columns(), 3) << when << ": " << view->viewport()->width() << " pixels wide";
  EXPECT_GE(view->RowsVisible(), 2) << when << ": " << view->viewport()->height() << " pixels high";
}

TEST_F(ViewWindows, CascadedAndRestoredWindowsKeepTheirViewsSize) {
  Frame()->resize(1000, 760);
  for (const char *name : {"sea", "hills", "town"}) {
    QStringList names;
    for (int i = 0; i < 7; ++i) names << QStringLiteral("%1%2.jpg").arg(QString::fromUtf8(name)).arg(i);
    ASSERT_NE(AlbumWith(names), nullptr);
  }
  QMdiArea *area = Frame()->MdiArea();
  ASSERT_EQ(area->subWindowList().size(), 3);

  // Tiled, then cascaded: each window keeps a view that shows a grid of pictures.
  ASSERT_TRUE(Run(ids::ID_WINDOW_TILE_HORZ));
  Settle();
  for (QMdiSubWindow *w : area->subWindowList()) EXPECT_FALSE(w->isMaximized());
  ASSERT_TRUE(Run(ids::ID_WINDOW_CASCADE));
  Settle();
  QList<QRect> placed;
  for (QMdiSubWindow *w : area->subWindowList()) {
    ExpectUsefulSize(ViewOf(w), "cascaded");
    EXPECT_TRUE(area->viewport()->rect().contains(w->geometry())) << w->windowTitle().toStdString();
    placed << w->geometry();
  }
  // Each window lies a little lower and further right than the one before it.
  for (qsizetype i = 1; i < placed.size(); ++i) {
    EXPECT_GT(placed[i].top(), placed[i - 1].top());
    EXPECT_GT(placed[i].left(), placed[i - 1].left());
  }
  const QString path = QDir(testing_support::testOutputDir()).filePath(QStringLiteral("album-windows-cascaded.png"));
  EXPECT_TRUE(Shown().save(path)) << path.toStdString();

  // A second cascade changes nothing.
  ASSERT_TRUE(Run(ids::ID_WINDOW_CASCADE));
  Settle();
  QList<QRect> again;
  for (QMdiSubWindow *w : area->subWindowList()) again << w->geometry();
  EXPECT_EQ(again, placed);

  // The active window maximised and closed: the others come back at their own size.
  QMdiSubWindow *active = area->activeSubWindow();
  ASSERT_NE(active, nullptr);
  active->showMaximized();
  Settle();
  Album(ViewOf(active))->SetModifiedFlag(false);
  ASSERT_TRUE(active->close());
  Settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().size() == 2; }, 5000));
  for (QMdiSubWindow *w : area->subWindowList()) ExpectUsefulSize(ViewOf(w), "after the maximised window closed");
  for (QMdiSubWindow *w : area->subWindowList()) {
    w->showNormal();
    Settle();
    ExpectUsefulSize(ViewOf(w), "restored");
  }
}

TEST_F(ViewWindows, OpeningAnOpenAlbumBringsItsWindowForward) {
  const QString one = SavedAlbum(QStringLiteral("one.alb"), {"a.jpg", "b.jpg"});
  const QString two = SavedAlbum(QStringLiteral("two.alb"), {"c.jpg"});
  ASSERT_FALSE(one.isEmpty());
  ASSERT_FALSE(two.isEmpty());
  ASSERT_TRUE(QFile::link(one, pictures.file(QStringLiteral("link.alb"))));
  QMdiArea *area = Frame()->MdiArea();
  ASSERT_EQ(area->subWindowList().size(), 2);
  ASSERT_EQ(ActiveAlbumPath().toStdString(), two.toStdString());

  const auto dropOnMainWindow = [this](const QString &path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &drop);
    EXPECT_TRUE(drop.isAccepted());
  };
  const auto fromRecentList = [](const QString &path) {
    const int index = int(theApp.recent().pRecentFileList->Files().indexOf(path));
    ASSERT_GE(index, 0) << path.toStdString();
    ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_MRU_FILE1 + index));
  };
  const auto fileOpen = [](const QString &path) {
    DialogAnswer answer([&path](QDialog &d) { return ChooseFiles(d, {path}); });
    ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_OPEN));
    EXPECT_EQ(answer.count, 1);
  };
  const auto program = [](const QString &path) { EXPECT_NE(theApp.OpenDocumentFile(path), nullptr); };
  struct Case {
    const char *how;
    std::function<void(const QString &)> open;
    QString path;
    QString expected;
  } cases[] = {
      {"File Open", fileOpen, one, one},
      {"recent list", fromRecentList, two, two},
      {"dropped on the main window", dropOnMainWindow, one, one},
      {"by the program (command line, desktop)", program, two, two},
      {"through another name of the same file", program, pictures.file(QStringLiteral("link.alb")), one},
      {"spelled with a detour", program, pictures.path() + QStringLiteral("/./sub/../one.alb"), one},
  };
  QDir().mkpath(pictures.file(QStringLiteral("sub")));
  for (const Case &c : cases) {
    c.open(c.path);
    Settle();
    EXPECT_EQ(ActiveAlbumPath().toStdString(), c.expected.toStdString()) << c.how;
    EXPECT_EQ(area->subWindowList().size(), 2) << c.how;
    EXPECT_EQ(TheDocManager().GetAllDocuments().size(), 2) << c.how;
    EXPECT_TRUE(Frame()->windowTitle().contains(QFileInfo(c.expected).fileName())) << c.how;
  }

  // A minimised window comes back.
  area->tileSubWindows();
  CChildFrame *oneWindow = nullptr;
  for (CChildFrame *f : CChildFrame::FramesOf(TheDocManager().GetAllDocuments().first())) oneWindow = f;
  ASSERT_NE(oneWindow, nullptr);
  oneWindow->showMinimized();
  area->setActiveSubWindow(CChildFrame::FramesOf(TheDocManager().GetAllDocuments().last()).first());
  EXPECT_NE(ActiveChild(), oneWindow);
  theApp.OpenDocumentFile(one);
  Settle();
  EXPECT_EQ(ActiveChild(), oneWindow);
  EXPECT_FALSE(oneWindow->isMinimized());
  ExpectUsefulSize(dynamic_cast<CQuirvelView *>(oneWindow->GetActiveView()), "brought back");
}

TEST_F(ViewWindows, OneAlbumInTwoWindowsShowsTheSameSelectionAtOnce) {
  CQuirvelView *first = AlbumWith(Numbered(QStringLiteral("p"), 6));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Run(ids::ID_WINDOW_NEW));
  CQuirvelView *second = ActiveView();
  ASSERT_NE(second, first);
  ASSERT_TRUE(Run(ids::ID_WINDOW_TILE_HORZ));
  Settle();
  second->RecalcLayout(true);
  first->RecalcLayout(true);
  ASSERT_GE(first->Columns(), 2);
  ASSERT_EQ(ShownSelection(first), ShownSelection(second));

  struct Step {
    const char *what;
    std::function<void()> act;
    QList<int> selected;
  } steps[] = {
      {"a click in the second window", [&] { Click(second, 2); }, {2}},
      {"Ctrl+click adds", [&] { Click(second, 4, Qt::ControlModifier); }, {2, 4}},
      {"Right arrow", [&] { Key(Qt::Key_Right); }, {5}},
      {"Shift+Home", [&] { Key(Qt::Key_Home, Qt::ShiftModifier); }, {0, 1, 2, 3, 4, 5}},
      {"a click in the first window", [&] { Click(first, 1); }, {1}},
      {"Select all from the menu", [&] { Run(ids::ID_SELECT_ALL); }, {0, 1, 2, 3, 4, 5}},
      {"Invert selection", [&] { Run(ids::ID_INVERT_SELECTION); }, {}},
  };
  for (const Step &s : steps) {
    s.act();
    EXPECT_EQ(ShownSelection(first), s.selected) << s.what;
    EXPECT_EQ(ShownSelection(second), s.selected) << s.what;
  }

  // A flag put in one window shows in the other.
  Click(first, 3);
  Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(ShownFlag(first, 3));
  EXPECT_TRUE(ShownFlag(second, 3));

  // Hiding pictures in one window takes them out of the other as well.
  Run(ids::ID_DISPLAY_ALL);  // hidden pictures are no longer shown
  Click(first, 0);
  Click(first, 1, Qt::ControlModifier);
  Run(ids::ID_HIDE_SELECTED);
  Settle();
  EXPECT_EQ(first->GetPictureCount(), 4);
  EXPECT_EQ(second->GetPictureCount(), 4);
  EXPECT_EQ(Captions(second), (QStringList{"p02.jpg", "p03.jpg", "p04.jpg", "p05.jpg"}));
  EXPECT_EQ(ShownSelection(second), SelectedPositions(second));
}

TEST_F(ViewWindows, CtrlF4AndCtrlWCloseTheActiveAlbumWindow) {
  // Maximised with the focus in the view, or tiled with the focus nowhere in particular.
  struct Case {
    int key;
    bool tiled;
  } cases[] = {{Qt::Key_F4, false}, {Qt::Key_W, false}, {Qt::Key_F4, true}, {Qt::Key_W, true}};
  for (const Case &c : cases) {
    const std::string name = QKeySequence(Qt::CTRL | Qt::Key(c.key)).toString().toStdString() +
                             (c.tiled ? " tiled" : " maximised");
    CQuirvelView *kept = AlbumWith({"k.jpg"});
    CQuirvelView *closing = AlbumWith({"c.jpg"});
    ASSERT_NE(closing, nullptr);
    QMdiArea *area = Frame()->MdiArea();
    const qsizetype before = area->subWindowList().size();
    CDocument *keptAlbum = Album(kept);
    QPointer<CQuirvelDoc> album = Album(closing);
    const auto prepare = [&] {
      if (c.tiled) {
        area->tileSubWindows();
        Settle();
        if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
      } else if (ActiveView()) {
        ActiveView()->setFocus();
      }
    };
    prepare();
    {
      // Modified: the question comes; Cancel keeps the window.
      MessageRecorder answers;
      answers.answers << mb::IDCANCEL;
      Key(c.key, Qt::ControlModifier);
      ASSERT_EQ(answers.shown.size(), 1) << name;
      EXPECT_TRUE(answers.shown[0].text.contains(album->GetTitle())) << name;
      EXPECT_EQ(area->subWindowList().size(), before) << name;
    }
    {
      MessageRecorder answers;
      answers.answers << mb::IDNO;
      Key(c.key, Qt::ControlModifier);
      EXPECT_EQ(answers.shown.size(), 1) << name;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().size() == before - 1; }, 5000)) << name;
    EXPECT_TRUE(album.isNull() || !TheDocManager().GetAllDocuments().contains(album.data())) << name;
    // The other album's window is active now, and the same key closes it without a question
    // once it is saved.
    ASSERT_NE(ActiveChild(), nullptr) << name;
    EXPECT_EQ(ActiveChild()->GetActiveDocument(), keptAlbum) << name;
    keptAlbum->SetModifiedFlag(false);
    prepare();
    {
      MessageRecorder none;
      Key(c.key, Qt::ControlModifier);
      EXPECT_TRUE(none.shown.isEmpty()) << name;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().size() == before - 2; }, 5000)) << name;
  }
}

TEST_F(ViewWindows, CtrlWRunsACustomToolThatTakesIt) {
  mainframe_test::WriteTools({{"Close tool", 0x57, CustomTool::kModCtrl, "2|closetool"}});
  mainframe_test::RecordingScriptHost host;
  Services().scriptHost = &host;
  theApp.m_customTools = ReadCustomTools();
  CQuirvelView *view = AlbumWith({"t.jpg"});
  ASSERT_NE(view, nullptr);
  Album(view)->SetModifiedFlag(false);
  view->setFocus();
  Key(Qt::Key_W, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(host.runs, (QStringList{"closetool|2|0|1|0"}));
  EXPECT_EQ(Frame()->MdiArea()->subWindowList().size(), 1);
  Services().scriptHost = nullptr;
}

TEST_F(ViewWindows, TheMessagePaneShowsOneTextAtATime) {
  const QString path = SavedAlbum(QStringLiteral("status.alb"), {"s.jpg"});
  ASSERT_FALSE(path.isEmpty());
  // The program started again with the album on its command line: the album's reading ends with
  // its message while the window is not yet on the screen.
  theApp.ExitInstance();
  Start({path});
  Settle();
  QStatusBar *bar = Frame()->statusBar();
  QLabel *idle = Frame()->IdleMessagePane();
  ASSERT_NE(ActiveView(), nullptr);
  EXPECT_EQ(bar->currentMessage(), QStringLiteral("OK"));
  EXPECT_FALSE(idle->isVisible());

  struct Step {
    QString message;
    bool idleShown;
  } steps[] = {{QString(), true}, {QStringLiteral("Loading..."), false}, {QString(), true}, {QStringLiteral("OK"), false}};
  for (const Step &s : steps) {
    Frame()->SetMessageText(s.message);
    Settle();
    EXPECT_EQ(bar->currentMessage(), s.message);
    EXPECT_EQ(idle->isVisible(), s.idleShown) << s.message.toStdString();
    EXPECT_EQ(idle->text(), QStringLiteral("Ready"));
  }
}

}  // namespace
