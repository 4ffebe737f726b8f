// The thumbnail view's grid: columns and scrolling by the album's cell sizes, narrow and empty
// windows, keeping the current picture in sight, scrolling while moving pictures past the edge,
// tool tips; and the index of visible pictures, which must follow every change of the album list.
#include <QtCore/QPointer>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/scriptpermission.h"
#include "core/services.h"
#include "imaging/dib.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/commands/visiblepictures.h"
#include "windows/quirvelview.h"
#include "windows/thumbnailcell.h"

namespace {

using view_test::ViewFixture;

class ViewLayout : public ViewFixture {};

TEST_F(ViewLayout, ColumnsAndScrollingFollowTheAlbumsSizes) {
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("n"), 20));
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 4, 2);
  const int pitch = view->Pitch();
  EXPECT_EQ(pitch, Album(view)->nSlideSize + Album(view)->nMarginSize);
  EXPECT_EQ(view->Columns(), 4);
  EXPECT_EQ(view->RowsVisible(), 2);
  // Five rows of pitch, plus two pixels, less the page.
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 5 * pitch + 2 - view->viewport()->height());
  EXPECT_EQ(view->GetThumbnailRect(nullptr, 5), QRect(pitch + 1, pitch + 1, Album(view)->nSlideSize, Album(view)->nSlideSize));

  // End brings the last picture into sight; Home the first.
  Click(view, 0);
  Key(Qt::Key_End);
  const QRect last = view->GetThumbnailRect(nullptr, 19);
  EXPECT_GE(last.top(), 0);
  EXPECT_LE(last.top() + last.height(), view->viewport()->height());
  Key(Qt::Key_Home);
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);

  // Other album sizes change the grid at once.
  Album(view)->nSlideSize = 50;
  Album(view)->nMarginSize = 10;
  Album(view)->nThumbSize = 40;
  Album(view)->UpdateAllViews(nullptr, UpdateHint::General);
  // Thumbnails made at the old size are made again at the new one.
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_UPDATE_ALL_THUMBNAILS));
  for (int i = 0; i < view->GetPictureCount(); ++i) {
    const ThumbnailRef pixels = view->GetPictureAt(i)->thumbnail();
    const LockedDIB thumbnail(pixels.get());
    ASSERT_TRUE(thumbnail.valid());
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 40);
  }
  EXPECT_EQ(view->Pitch(), 60);
  EXPECT_EQ(view->Columns(), view->viewport()->width() / 60) << view->viewport()->width();
  ExpectViewMatchesAlbum(view);
}

TEST_F(ViewLayout, NarrowWindowsKeepOneColumn) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg"});
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 3, 2);
  ASSERT_EQ(view->Columns(), 3);
  // Narrower than one cell: still one column.
  view->viewport()->resize(view->Pitch() / 2, view->viewport()->height());
  view->RecalcLayout(true);
  EXPECT_EQ(view->Columns(), 1);
  // No width at all: the layout stays as it was.
  view->viewport()->resize(0, view->viewport()->height());
  view->RecalcLayout(true);
  EXPECT_EQ(view->Columns(), 1);
}

TEST_F(ViewLayout, MovingPicturesPastTheBottomEdgeScrolls) {
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("s"), 30));
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 3, 2);
  QWidget *viewport = view->viewport();
  const QPoint start = CellCenter(view, 0);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
  const auto move = [viewport](QPoint p) {
    QMouseEvent event(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  move(start + QPoint(0, 20));
  ASSERT_EQ(view->verticalScrollBar()->value(), 0);
  // Three pixels below the view: three twelfths of its height.
  move(QPoint(start.x(), viewport->height() + 3));
  EXPECT_EQ(view->verticalScrollBar()->value(), 3 * (viewport->height() / 12));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, start);
  EXPECT_EQ(AlbumNames(Album(view)).size(), 30);
}

// Captions are broken between words; a name too long for the box shows its beginning and ends in
// an ellipsis, and nothing of it is drawn outside the box.
TEST_F(ViewLayout, LongCaptionsStayInsideTheirBoxAndEndInAnEllipsis) {
  const QString longName = QStringLiteral("averylongfilename_without_any_spaces_that_goes_on_and_on.jpg");
  const QString words = QStringLiteral("short words in a rather long file name.jpg");
  CQuirvelView *view = AlbumWith({longName, words});
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 3, 2);
  const QRect box = view->GetThumbnailRect(nullptr, 0);
  const QFont font = view->viewport()->font();
  const QChar ellipsis(0x2026);

  struct Case {
    QString caption;
    int maxHeight;
    QStringList lines;  // empty: only the checks below
  } cases[] = {
      {QStringLiteral("one two"), box.height(), {QStringLiteral("one two")}},
      {QStringLiteral("first\nsecond"), box.height(), {QStringLiteral("first"), QStringLiteral("second")}},
      {longName, box.height(), {}},
      {words, box.height(), {}},
      {words + QLatin1Char(' ') + words + QLatin1Char(' ') + words, QFontMetrics(font).height(), {}},
  };
  const QFontMetrics metrics(font, view->viewport());
  for (const Case &c : cases) {
    const QStringList lines = CaptionLines(c.caption, font, view->viewport(), box.width(), c.maxHeight);
    ASSERT_FALSE(lines.isEmpty()) << c.caption.toStdString();
    if (!c.lines.isEmpty()) {
      EXPECT_EQ(lines.join('|').toStdString(), c.lines.join('|').toStdString());
    }
    for (const QString &line : lines) EXPECT_LE(metrics.horizontalAdvance(line), box.width()) << line.toStdString();
  }
  // The long name: its beginning on one line, cut at its end.
  const QStringList cut = CaptionLines(longName, font, view->viewport(), box.width(), box.height());
  ASSERT_EQ(cut.size(), 1);
  EXPECT_TRUE(cut[0].startsWith(QStringLiteral("averylong"))) << cut[0].toStdString();
  EXPECT_TRUE(cut[0].endsWith(ellipsis)) << cut[0].toStdString();
  // Words: broken between them, nothing lost.
  EXPECT_EQ(CaptionLines(words, font, view->viewport(), box.width(), box.height()).join(' ').toStdString(),
            words.toStdString());
  // More than the height holds: the last line shown ends in an ellipsis.
  const QStringList many = CaptionLines(words + QLatin1Char(' ') + words, font, view->viewport(), box.width(),
                                        metrics.lineSpacing() + metrics.height());
  ASSERT_EQ(many.size(), 2);
  EXPECT_TRUE(many[1].endsWith(ellipsis)) << many[1].toStdString();

  // On the screen: the caption's text lies inside the box, and the long name's shows from the box's
  // left side (its beginning), not centred past both edges.
  const QImage shot = view->viewport()->grab().toImage();
  const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 100; };
  const int captionTop = box.top() + box.height() - 2 - metrics.height(), captionBottom = box.top() + box.height() - 3;
  for (int position : {0, 1}) {
    const QRect cell = view->GetThumbnailRect(nullptr, position);
    for (int y = captionTop; y <= captionBottom; ++y) {
      for (int x : {cell.left() - 1, cell.left() - 2, cell.left() + cell.width(), cell.left() + cell.width() + 1}) {
        if (x >= 0 && x < shot.width()) {
          EXPECT_FALSE(dark(x, y)) << "cell " << position << " at " << x << "," << y;
        }
      }
    }
  }
  bool startShown = false;
  for (int y = captionTop; y <= captionBottom && !startShown; ++y)
    for (int x = box.left() + 2; x < box.left() + box.width() / 6 && !startShown; ++x) startShown = dark(x, y);
  EXPECT_TRUE(startShown);
}

TEST_F(ViewLayout, ToolTipsShowTheAlbumsToolTipText) {
  CQuirvelView *view = AlbumWith({"first.jpg", "second.jpg"});
  ASSERT_NE(view, nullptr);
  Album(view)->sDSToolTip = QStringLiteral("Picture %FN %FC");
  // A comment from another album, written as markup: the tip shows it as it stands.
  const QString comment = QStringLiteral("<b>Checked</b><br>safe");
  Album(view)->GetPictureByIndex(1)->sComment = comment;
  const QPoint at = CellCenter(view, 1);
  QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &help);
  QTextDocument shown;
  shown.setHtml(QToolTip::text());
  EXPECT_EQ(shown.toPlainText().replace(QChar(0xA0), QLatin1Char(' ')), QStringLiteral("Picture second.jpg ") + comment);
  // Over empty space there is none.
  const QPoint empty(view->viewport()->width() - 2, view->viewport()->height() - 2);
  QHelpEvent none(QEvent::ToolTip, empty, view->viewport()->mapToGlobal(empty));
  QApplication::sendEvent(view->viewport(), &none);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

// A caption's script may delete pictures of the album while the view paints its cells (a
// script of the album does what it likes): the paint draws what is left and stops.
TEST_F(ViewLayout, ACaptionScriptThatDeletesPicturesWhileTheViewPaints) {
  class DeletingHost : public ScriptHost {
   public:
    explicit DeletingHost(bool own) : ownPicture(own) {}
    bool IsEngineInstalled(int) const override { return true; }
    CallResult CallScriptFunction(const QString &, const QString &, CQuirvelDoc *album, MyPicture *picture, long,
                                  int) override {
      MyPicture *victim = ownPicture ? picture : album->GetLastPicture();
      if (victim && album->RecountPictures() > 1) {
        album->UnlinkPicture(victim);
        delete victim;
      }
      return {true, QStringLiteral("caption")};
    }
    bool RunScript(const QString &, int, bool, bool, bool) override { return false; }
    bool ownPicture;
  };
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "the picture of the caption" : "the last picture");
    DeletingHost host(own);
    CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("s"), 6));
    ASSERT_NE(view, nullptr);
    ResizeFor(view, 3, 2);
    {
      ScopedValue scripts(Services().scriptHost, &host);
      ASSERT_TRUE(pictures.write(QStringLiteral("captions.vbs"), "Function Caption(a, p, n)\r\nEnd Function\r\n"));
      Album(view)->sDSThumbnail = QStringLiteral("%SF[") + pictures.file("captions.vbs") + QStringLiteral(",Caption]");
      ASSERT_TRUE(AllowAlbumScripts(Album(view)));
      view->viewport()->repaint();
    }
    EXPECT_LT(Album(view)->RecountPictures(), 6);
    Album(view)->sDSThumbnail = QStringLiteral("%FN");
    view->viewport()->repaint();
    ExpectViewMatchesAlbum(view);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_CLOSE));
  }
}

// The index of visible pictures, checked against the rules walked directly after each change.
TEST(VisiblePictures, FollowsEveryChangeOfTheAlbumList) {
  CQuirvelDoc album;
  album.SetDefaults();
  const FieldDef *tag = album.AppendKeyword(QStringLiteral("Tag"));
  QList<MyPicture *> all;
  for (int i = 0; i < 12; ++i) {
    auto *p = new MyPicture(&album, QStringLiteral("/pictures/v%1.jpg").arg(i), PictureKind::Jpeg);
    if (i % 3 == 0) p->lStatus |= PictureStatus::Hidden;
    if (i % 2 == 0) p->lStatus |= PictureStatus::FindMatch;
    if (i % 4 == 1) p->addKeyword(tag->nKeyID);
    album.AppendPicture(p);
    all << p;
  }
  VisiblePictures index;
  index.SetAlbum(&album);
  const auto expectMatchesRules = [&](const char *what) {
    QList<MyPicture *> expected;
    for (MyPicture *p = album.pFirstPicture; p; p = p->pNext)
      if (index.Passes(p)) expected << p;
    ASSERT_EQ(index.Count(), expected.size()) << what;
    for (int i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(index.At(i), expected[i]) << what << " " << i;
      EXPECT_EQ(index.IndexOf(expected[i]), i) << what;
    }
    EXPECT_EQ(index.At(int(expected.size())), nullptr);
    EXPECT_EQ(index.At(-1), nullptr);
  };
  struct Rules { bool hide, find; int tab; } rules[] = {{false, false, 0}, {true, false, 0}, {false, true, 0},
                                                       {true, true, 0}, {false, false, tag->nKeyID}};
  for (const Rules &r : rules) {
    album.llAlbumFlags = r.hide ? album.llAlbumFlags | AlbumFlag::HideHidden : album.llAlbumFlags & ~AlbumFlag::HideHidden;
    index.SetFindResult(r.find);
    index.SetActiveTab(r.tab);
    expectMatchesRules("rules");
    // Changes of the list the index is not told about.
    album.AppendPicture(new MyPicture(&album, QStringLiteral("/pictures/new.jpg"), PictureKind::Jpeg));
    album.GetLastPicture()->lStatus |= PictureStatus::FindMatch;
    expectMatchesRules("appended");
    MyPicture *second = album.pFirstPicture->pNext;
    album.UnlinkPicture(second);
    expectMatchesRules("unlinked");
    album.InsertPicture(second, album.GetLastPicture(), true);
    expectMatchesRules("inserted");
    album.SortPictures(SortCommand::ByFileName, false);
    expectMatchesRules("sorted");
    delete album.UnlinkPicture(album.GetLastPicture());
    expectMatchesRules("deleted");
  }
  album.DeleteAllPictures();
  EXPECT_EQ(index.Count(), 0);
}

}  // namespace
