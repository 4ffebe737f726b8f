// The sheet-layout window driven as a user drives it: it opens on an album with the printer's
// paper, new areas land at the mouse or in the middle of the sheet, clicks select the smallest
// area, drags move and resize it, Tab and Esc, deleting, ordering, zoom, copy and paste, the
// context menu, and the layout's files: save as, load, the recent list, a file that cannot be read
// (the layout, its path and its title stay), and the question before a modified layout goes.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/messageservice.h"
#include "publishing/sheetlayoutdraw.h"
#include "publishing/sheetlayoutview.h"
#include "resources/ids.h"
#include "slideshow/trackrect.h"
#include "tests/publishing/sheettest.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/mainframe.h"
#include "windows/menulocalize.h"
#include "windows/printing/printpreviewdlg.h"
#include "windows/quirvelview.h"

namespace {

using namespace sheet_test;
using testing_support::MessageRecorder;
using view_test::DialogAnswer;

using SheetView = SheetFixture;

bool RunCommand(CSheetLayoutView *view, int id) { return CommandRouter::Instance().ExecuteFrom(view, id); }
bool Enabled(CSheetLayoutView *view, int id) {
  CmdUI ui(id);
  CommandRouter::Instance().UpdateCommandUIFrom(view, ui);
  return ui.enabled;
}

QString Title(CSheetLayoutView *view) { return CChildFrame::FrameOf(view)->windowTitle(); }

// The window point of a sheet point.
QPoint At(CSheetLayoutView *view, int x, int y) { return view->WindowMapping().ToDevice(x, y); }

void DragIn(CSheetLayoutView *view, QPoint from, QPoint to) {
  QWidget *port = view->viewport();
  QTest::mousePress(port, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(port, from + (to - from) * i / 5);
  QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

TEST_F(SheetView, OpensOnTheAlbumWithThePrintersPaperAndItsOwnTitle) {
  CSheetLayoutView *view = LayoutOfAlbum(1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Frame()->ButtonSet(), CMainFrame::kLayoutButtons);
  EXPECT_EQ(Frame()->ActiveMenuResource(), ids::IDR_LAYOUTTYPE);
  // No printer: the sheet keeps A4 and gets margins of its own.
  const SheetLayout &layout = view->Layout();
  EXPECT_EQ(layout.nWidth, 2100);
  EXPECT_EQ(layout.nHeight, 2970);
  EXPECT_EQ(layout.rcMargins, (RECT{100, 150, 100, 100}));
  EXPECT_EQ(layout.strFooterDS, QStringLiteral("Page %PC/%PN"));
  EXPECT_EQ(layout.lfTitle.lfFaceName, QStringLiteral("Arial"));
  EXPECT_EQ(layout.AreaCount(), 0);
  EXPECT_TRUE(Title(view).endsWith(QStringLiteral(":2 (Sheet layout template [-])"))) << Title(view).toStdString();

  // A printer's letter paper and its margins (its 2159 tenths end in 9: taken for a whole millimetre).
  ScopedHook letter(SetPrinterMetricsSource, print_test::PrinterWithMargins(42, 45, 44, 49, 2159, 2794));
  CSheetLayoutView *second = OpenLayout(albumView);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Layout().nWidth, 2160);
  EXPECT_EQ(second->Layout().nHeight, 2794);
  EXPECT_EQ(second->Layout().rcMargins, (RECT{42, 45, 44, 49}));
}

TEST_F(SheetView, NewAreasLandAtTheMouseOrInTheMiddleOfTheSheet) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  // The mouse over the tool bar, outside the sheet: the middle of the sheet.
  QCursor::setPos(Frame()->mapToGlobal(QPoint(5, 5)));
  struct Case {
    int command, type;
    SIZE size;
  } cases[] = {{ids::ID_TEXT_AREA, SheetAreaType::Text, {500, 100}},
               {ids::ID_PICTURE_AREA, SheetAreaType::Picture, {600, 400}},
               {ids::ID_SHAPE_AREA, SheetAreaType::Shape, {400, 200}}};
  int id = 0;
  for (const Case &c : cases) {
    ASSERT_TRUE(RunCommand(view, c.command));
    const SheetArea &area = *view->Layout().AreaAt(view->Layout().AreaCount() - 1);
    EXPECT_EQ(area.nID, ++id);
    EXPECT_EQ(area.nType, c.type);
    EXPECT_EQ(area.rect, (RECT{1050, 1485, 1050 + c.size.cx, 1485 + c.size.cy}));
  }
  EXPECT_EQ(view->Layout().AreaAt(0)->sText, QStringLiteral("%FP"));
  EXPECT_EQ(view->Layout().AreaAt(0)->font, view->Layout().lfPictInfo);
  EXPECT_EQ(view->Layout().AreaAt(2)->dwAlignment, 1u);  // a hollow rectangle of the thinnest pen
  EXPECT_TRUE(view->IsLayoutModified());
  // The mouse over the sheet: the area's top-left corner is there.
  const QPoint inside = At(view, 300, 400);
  QCursor::setPos(view->viewport()->mapToGlobal(inside));
  if (view->viewport()->mapFromGlobal(QCursor::pos()) != inside) GTEST_SKIP() << "the platform does not move the mouse";
  ASSERT_TRUE(RunCommand(view, ids::ID_PICTURE_AREA));
  const POINT corner = view->WindowToSheet(inside);
  EXPECT_EQ(view->Layout().AreaAt(3)->rect, (RECT{corner.x, corner.y, corner.x + 600, corner.y + 400}));
}

TEST_F(SheetView, ClicksSelectTheSmallestAreaAndDragsMoveAndResizeIt) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  SheetLayout &layout = view->Layout();
  layout.AppendArea(PictureArea(RECT{200, 200, 1800, 1800}));  // 1: big
  layout.AppendArea(PictureArea(RECT{400, 400, 800, 800}));    // 2: small, inside the big one
  layout.AppendArea(PictureArea(RECT{1000, 400, 1400, 800}));  // 3 and 4: equal, overlapping
  layout.AppendArea(PictureArea(RECT{1000, 400, 1400, 800}));
  view->viewport()->update();
  QApplication::processEvents();
  EXPECT_EQ(view->HitTestArea(At(view, 500, 500), true), 2);
  EXPECT_EQ(view->HitTestArea(At(view, 500, 500), false), 1);
  EXPECT_EQ(view->HitTestArea(At(view, 1200, 500), true), 3);
  EXPECT_EQ(view->HitTestArea(At(view, 1900, 1900), true), 0);

  // A click inside the small area selects it, even though the big one is later in the list.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, At(view, 600, 600));
  ASSERT_EQ(view->SelectedArea(), layout.FindArea(2));
  ASSERT_NE(view->Tracker(), nullptr);
  EXPECT_FALSE(view->IsLayoutModified());
  // A click on nothing leaves the selection.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, At(view, 1900, 2500));
  EXPECT_EQ(view->SelectedArea(), layout.FindArea(2));

  // Dragged by its inside, the area moves by the distance in sheet units.
  const RECT before = layout.FindArea(2)->rect;
  const QPoint from = At(view, 600, 600), to = from + QPoint(40, 30);
  DragIn(view, from, to);
  const RECT moved = layout.FindArea(2)->rect;
  EXPECT_TRUE(view->IsLayoutModified());
  EXPECT_NEAR(moved.left - before.left, view->WindowToSheet(to).x - view->WindowToSheet(from).x, 4);
  EXPECT_NEAR(moved.top - before.top, view->WindowToSheet(to).y - view->WindowToSheet(from).y, 4);
  EXPECT_EQ(moved.right - moved.left, 400);
  EXPECT_EQ(moved.bottom - moved.top, 400);
  // Its bottom-right handle resizes it.
  const QRect box = view->SheetToWindow(moved);
  const QPoint handle = view->Tracker()->HandleRect(CTrackRect::hitBottomRight).center();
  DragIn(view, handle, handle + QPoint(50, 20));
  const RECT resized = layout.FindArea(2)->rect;
  EXPECT_EQ(resized.left, moved.left);
  EXPECT_EQ(resized.top, moved.top);
  EXPECT_GT(resized.right - resized.left, moved.right - moved.left + 50);
  EXPECT_EQ(view->SheetToWindow(resized).topLeft(), box.topLeft());
}

TEST_F(SheetView, TabWalksTheAreasEscapeLetsGo) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 3; ++i) view->Layout().AppendArea(PictureArea(RECT{100 + i * 500, 100, 500 + i * 500, 500}));
  auto selected = [view] { return view->SelectedArea() ? view->SelectedArea()->nID : 0; };
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_EQ(selected(), 1);
  QTest::keyClick(view, Qt::Key_Tab);
  QTest::keyClick(view, Qt::Key_Tab);
  QTest::keyClick(view, Qt::Key_Tab);  // at the end nothing changes
  EXPECT_EQ(selected(), 3);
  QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(selected(), 2);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(view->Tracker(), nullptr);
  QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);  // from nothing: the last
  EXPECT_EQ(selected(), 3);
  EXPECT_FALSE(view->IsLayoutModified());
}

TEST_F(SheetView, DeleteClearsLinksAndOrderingStopsAtTheEnds) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  SheetLayout &layout = view->Layout();
  layout.AppendArea(PictureArea(RECT{100, 100, 500, 500}));
  layout.AppendArea(TextArea(RECT{100, 500, 500, 600}, QStringLiteral("%FN"), 1));
  layout.AppendArea(ShapeArea(RECT{0, 0, 100, 100}, 1, 0));
  for (int id : {ids::ID_DELETE_AREA, ids::ID_AREA_PROPERTIES, ids::ID_MOVE_UP, ids::ID_MOVE_DOWN})
    EXPECT_FALSE(Enabled(view, id)) << id;
  // Up on the last and down on the first change nothing, modified flag included.
  view->SelectArea(layout.AreaAt(2));
  EXPECT_TRUE(Enabled(view, ids::ID_MOVE_UP));
  RunCommand(view, ids::ID_MOVE_UP);
  view->SelectArea(layout.AreaAt(0));
  RunCommand(view, ids::ID_MOVE_DOWN);
  EXPECT_FALSE(view->IsLayoutModified());
  // Up draws it over the next one; it stays selected.
  RunCommand(view, ids::ID_MOVE_UP);
  EXPECT_EQ(layout.AreaAt(1)->nID, 1);
  EXPECT_EQ(view->SelectedArea()->nID, 1);
  EXPECT_TRUE(view->IsLayoutModified());
  // Deleting the picture area unlinks the text area.
  ASSERT_TRUE(RunCommand(view, ids::ID_DELETE_AREA));
  EXPECT_EQ(layout.AreaCount(), 2);
  EXPECT_EQ(layout.FindArea(2)->nRefID, 0);
  EXPECT_EQ(view->SelectedArea(), nullptr);
}

TEST_F(SheetView, ZoomGrowsThePageWithScrollBarsAndUnzoomStopsAtOne) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(Enabled(view, ids::ID_UNZOOM));
  view->viewport()->repaint();
  const RECT fitted = view->PageRect();
  ASSERT_GT(fitted.bottom - fitted.top, 100);
  QTest::keyClick(view, Qt::Key_Z);
  view->viewport()->repaint();
  const RECT zoomed = view->PageRect();
  EXPECT_EQ(view->ZoomFactor(), 2);
  EXPECT_NEAR(double(zoomed.bottom - zoomed.top) / (fitted.bottom - fitted.top), 2.0, 0.1);
  EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(Enabled(view, ids::ID_UNZOOM));
  QTest::keyClick(view, Qt::Key_Z, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Z, Qt::ShiftModifier);
  EXPECT_EQ(view->ZoomFactor(), 1);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
}

TEST_F(SheetView, CopyAndPasteMakeANewAreaThatKeepsItsLink) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  SheetLayout &layout = view->Layout();
  layout.AppendArea(PictureArea(RECT{100, 100, 500, 500}));
  layout.AppendArea(TextArea(RECT{100, 500, 500, 600}, QStringLiteral("%FN"), 1, 5));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);  // nothing selected: nothing copied
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  view->SelectArea(layout.AreaAt(1));
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("<SheetItemInfo>")));
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(layout.AreaCount(), 3);
  EXPECT_EQ(layout.AreaAt(2)->nID, 3);
  EXPECT_EQ(layout.AreaAt(2)->nRefID, 1);
  EXPECT_EQ(layout.AreaAt(2)->dwAlignment, 5u);
  EXPECT_EQ(view->SelectedArea(), nullptr);
  EXPECT_TRUE(view->IsLayoutModified());
  // Text that is no one-area document changes nothing.
  view->SetLayoutModified(false);
  for (const QString &text : {QStringLiteral("plain"), layout.WriteText()}) {
    QGuiApplication::clipboard()->setText(text);
    EXPECT_FALSE(view->PasteArea());
  }
  EXPECT_EQ(layout.AreaCount(), 3);
  EXPECT_FALSE(view->IsLayoutModified());
}

TEST_F(SheetView, ContextMenuGreysTheAreaCommandsAwayFromTheSelection) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  view->Layout().AppendArea(PictureArea(RECT{100, 100, 900, 900}));
  view->SelectArea(view->Layout().AreaAt(0));
  auto states = [view](QPoint at) {
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(at));
    QList<QPair<int, bool>> items;
    for (QAction *a : menu->actions()) items << qMakePair(CommandIdOf(a), a->isEnabled());
    return items;
  };
  const QList<QPair<int, bool>> on = states(At(view, 500, 500));
  const QList<QPair<int, bool>> off = states(At(view, 1500, 1500));
  const QList<int> order{32882, 32883, 32884, 32914, 32885, 32886};
  for (int i = 0; i < order.size(); ++i) {
    EXPECT_EQ(on[i].first, order[i]);
    EXPECT_TRUE(on[i].second) << order[i];
    EXPECT_EQ(off[i].second, i < 4) << order[i];
  }
  // Right button: the area under it is selected.
  view->Layout().AppendArea(PictureArea(RECT{1000, 1000, 1500, 1500}));
  QTest::mousePress(view->viewport(), Qt::RightButton, {}, At(view, 1200, 1200));
  EXPECT_EQ(view->SelectedArea(), view->Layout().AreaAt(1));
}

TEST_F(SheetView, SaveAsLoadAndTheRecentLayouts) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  view->Layout().BuildStandardLayout(2, 2, 10, 10, true, false, true, SheetPicture::AutoRotate);
  view->SetLayoutModified(true);
  // Saved under a typed name with another extension, into a folder that does not exist yet.
  const QString saved = pictures.file(QStringLiteral("new folder/my.slt"));
  {
    // The name typed into the dialog, relative to the folder it shows.
    DialogAnswer answer([&](QDialog &d) {
      auto *files = qobject_cast<QFileDialog *>(&d);
      if (!files) return int(QDialog::Rejected);
      files->setDirectory(pictures.path());
      files->selectFile(QStringLiteral("new folder/my.layout"));
      return int(QDialog::Accepted);
    });
    ASSERT_TRUE(RunCommand(view, ids::ID_SAVE_LAYOUT_AS));
    EXPECT_EQ(answer.count, 1);
  }
  EXPECT_EQ(view->LayoutPath(), saved);
  EXPECT_TRUE(QFileInfo::exists(saved));
  EXPECT_FALSE(view->IsLayoutModified());
  EXPECT_TRUE(Title(view).endsWith(QStringLiteral("(Sheet layout template [my.slt])")));
  EXPECT_EQ(theApp.recent().pLayoutMRU->Files().value(0), saved);
  // Save goes to the same file without asking.
  view->Layout().AppendArea(ShapeArea(RECT{0, 0, 10, 10}, 3, 0));
  {
    DialogAnswer answer([](QDialog &) { return int(QDialog::Rejected); });
    ASSERT_TRUE(RunCommand(view, ids::ID_SAVE_LAYOUT));
    EXPECT_EQ(answer.count, 0);
  }
  const QString text = view->Layout().WriteText();

  // Another window loads it from the recent list and shows it at once in the preview.
  CSheetLayoutView *other = OpenLayout(albumView);
  ASSERT_NE(other, nullptr);
  int previews = 0;
  DialogAnswer answer([&](QDialog &d) {
    if (dynamic_cast<CPrintPreviewDlg *>(&d)) ++previews;
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(Enabled(other, ids::ID_RECENT_LAYOUTS));
  ASSERT_TRUE(RunCommand(other, ids::ID_RECENT_LAYOUTS));
  EXPECT_EQ(other->Layout().WriteText(), text);
  EXPECT_EQ(other->LayoutPath(), saved);
  EXPECT_TRUE(QTest::qWaitFor([&] { return previews == 1; }, 5000));
}

// A file that cannot be read leaves the layout on the screen, its file and its title as they were
// (a later save would otherwise write an empty layout over the unreadable file), and says why.
TEST_F(SheetView, AFileThatCannotBeReadKeepsTheLayoutAndSaysWhy) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  view->Layout().BuildStandardLayout(1, 1, 10, 10, true, true, false, 0);
  const QString good = pictures.file(QStringLiteral("good.slt"));
  {
    DialogAnswer answer([&](QDialog &d) { return view_test::ChooseFiles(d, {good}); });
    ASSERT_TRUE(view->SaveLayout(true));
  }
  const QString before = view->Layout().WriteText();
  const QString title = Title(view);
  const QString broken = pictures.file(QStringLiteral("broken.slt"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<SheetLayout><Width>5</Width><Items><Item");
  file.close();
  MessageRecorder messages;
  DialogAnswer answer([&](QDialog &d) { return view_test::ChooseFiles(d, {broken}); });
  RunCommand(view, ids::ID_LOAD_LAYOUT);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(broken)) << messages.shown[0].text.toStdString();
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("not found"))) << messages.shown[0].text.toStdString();
  EXPECT_EQ(view->Layout().WriteText(), before);
  EXPECT_EQ(view->LayoutPath(), good);
  EXPECT_EQ(Title(view), title);
  EXPECT_NE(theApp.recent().pLayoutMRU->Files().value(0), broken);
}

TEST_F(SheetView, AModifiedLayoutIsOfferedForSavingBeforeItGoes) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  const QString path = pictures.file(QStringLiteral("kept.slt"));
  view->Layout().AppendArea(PictureArea(RECT{0, 0, 100, 100}));
  view->SetLayoutModified(true);
  CChildFrame *frame = CChildFrame::FrameOf(view);
  {
    // Cancel: the window stays and the layout stays modified.
    MessageRecorder messages;
    messages.answers << mb::IDCANCEL;
    frame->close();
    QApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_SHEET_LAYOUT_MODIFIED));
    EXPECT_TRUE(CChildFrame::FrameOf(view));
    EXPECT_TRUE(view->IsLayoutModified());
  }
  {
    // Yes with a save that is cancelled is a cancel too.
    MessageRecorder messages;
    messages.answers << mb::IDYES;
    DialogAnswer answer([](QDialog &) { return int(QDialog::Rejected); });
    EXPECT_EQ(view->SaveModified(), mb::IDCANCEL);
  }
  {
    // Yes saves, then the window closes; the album stays in its other window.
    MessageRecorder messages;
    messages.answers << mb::IDYES;
    DialogAnswer answer([&](QDialog &d) { return view_test::ChooseFiles(d, {path}); });
    frame->close();
    Flush();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Frame()->MdiArea()->subWindowList().size(), 1);
  }
  // Closing the album asks for the layouts of all its windows; No lets them go.
  CSheetLayoutView *again = OpenLayout(albumView);
  ASSERT_NE(again, nullptr);
  again->SetLayoutModified(true);
  MessageRecorder messages;
  messages.answers << mb::IDNO << mb::IDNO;
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_CLOSE));
  Flush();
  ASSERT_GE(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_SHEET_LAYOUT_MODIFIED));
  EXPECT_TRUE(Frame()->MdiArea()->subWindowList().isEmpty());
}

// The window as it looks with a built layout, linked text areas and a shape: a screenshot for the
// test output, and the red connectors and the dotted margins are on it.
TEST_F(SheetView, ScreenshotShowsTheSheetWithItsAreasAndConnectors) {
  CSheetLayoutView *view = LayoutOfAlbum(2);
  ASSERT_NE(view, nullptr);
  Frame()->resize(900, 760);
  QApplication::processEvents();
  view->Layout().BuildStandardLayout(2, 2, 30, 30, true, true, true, SheetPicture::AutoRotate);
  view->Layout().AppendArea(ShapeArea(RECT{150, 20, 700, 130}, 0x20102, RGB(0, 120, 200)));
  view->SelectArea(view->Layout().AreaAt(2));
  view->viewport()->repaint();
  const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("sheet-layout-view.png"))));
  int red = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) == qRgb(255, 0, 0)) ++red;
  EXPECT_GT(red, 20) << "the connectors of the information lines";
}

}  // namespace
