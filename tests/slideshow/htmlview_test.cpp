// The page view of the full-screen window: the table of the show's own links; a page of an album
// shown in a show with an engine of the tests, whose links steer the show, and whose view stays
// with the window between pages; and one show on the browser engine itself, where the page's
// style applies and a click on one of its links steps the show. Leaves a picture of the show with
// its page in the test output.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "resources/ids.h"
#include "resources/ids/media_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/htmlview.h"
#include "slideshow/slideshowmedia.h"
#include "tests/slideshow/mediashowfixture.h"
#include "tests/support/testsupport.h"
#include "tests/windows/fakehtmlengine.h"
#include "tests/windows/htmlpagetest.h"
#include "windows/htmlview/htmlview.h"
#include "windows/quirvelview.h"

namespace {

TEST(ShowLinks, TheSchemeAndItsNamesAndValues) {
  using K = ShowLink::Kind;
  const struct {
    const char *href;
    K kind;
    int number;
    const char *file;
  } cases[] = {
      {"quirvel://picture=3", K::Absolute, 3, ""},
      {"quirvel://picture=+1", K::Relative, 1, ""},
      {"QUIRVEL://Picture=-2", K::Relative, -2, ""},
      {"quirvel://picture=+0", K::Relative, 0, ""},
      {"quirvel://picture=0", K::EndShow, 0, ""},
      {"quirvel://picture=abc", K::EndShow, 0, ""},
      {"quirvel://picture=12abc", K::Absolute, 12, ""},
      {"quirvel://picture=99999999999", K::Absolute, 2147483647, ""},
      {"quirvel://picture", K::Nothing, 0, ""},
      {"quirvel://=3", K::Nothing, 0, ""},
      {"quirvel://album=x.alb", K::Nothing, 0, ""},
      {"quirvel://unknown=1", K::Nothing, 0, ""},
      // Only a closing slash goes: the name's own last letter stays.
      {"quirvel://gotopic=Photo.JPG/", K::FileName, 0, "Photo.JPG"},
      {"quirvel://GoToPic=photo.jpg", K::FileName, 0, "photo.jpg"},
      {"quirvel://gotopic=My%20Photo.jpg/", K::FileName, 0, "My Photo.jpg"},
      {"quirvel://gotopic=/", K::Nothing, 0, ""},
      // The prefix alone is no link of the scheme.
      {"quirvel://", K::NotShowLink, 0, ""},
      {"quirvel:/picture=3", K::NotShowLink, 0, ""},
      {"https://example.org/quirvel://picture=3", K::NotShowLink, 0, ""},
      {"page2.html", K::NotShowLink, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.href);
    const ShowLink link = ParseShowLink(QString::fromUtf8(c.href));
    EXPECT_EQ(link.kind, c.kind);
    EXPECT_EQ(link.number, c.number);
    EXPECT_EQ(link.fileName, QString::fromUtf8(c.file));
  }
}

TEST(ShowLinks, StepsLeadToVisiblePicturesOnly) {
  const struct {
    const char *href;
    int shown, count, target;
  } cases[] = {
      {"quirvel://picture=3", 0, 5, 2},  {"quirvel://picture=5", 4, 5, 4},  {"quirvel://picture=6", 0, 5, -1},
      {"quirvel://picture=+1", 1, 5, 2}, {"quirvel://picture=+0", 2, 5, 2}, {"quirvel://picture=+4", 1, 5, -1},
      {"quirvel://picture=-1", 1, 5, 0}, {"quirvel://picture=-2", 1, 5, -1}, {"quirvel://picture=+1", -1, 5, -1},
      {"quirvel://picture=2147483647", 0, 5, -1}, {"quirvel://picture=+2147483647", 3, 5, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.href);
    EXPECT_EQ(ShowLinkTarget(ParseShowLink(QString::fromUtf8(c.href)), c.shown, c.count), c.target);
  }
}

constexpr int kWidth = 480, kHeight = 360;

class PageShow : public media_show::MediaShowFixture {
 protected:
  PageShow() : MediaShowFixture(kWidth, kHeight) {}
  QString WriteText(const QString &name, const QString &text) { return WriteFile(name, text.toUtf8()); }
  // An album of a page between pictures: a.jpg, page.html, b.jpg, c.jpg.
  CQuirvelView *AlbumWithPage() {
    const QString a = WriteJpeg(QStringLiteral("a.jpg"), 80, 60, Qt::red);
    WriteText(QStringLiteral("style.css"), QStringLiteral("body { background: rgb(0, 128, 255); margin: 0 }"
                                                          " a { display: block; width: 300px; height: 40px }"));
    const QString page = WriteText(
        QStringLiteral("page.html"),
        QStringLiteral("<html><head><title>Our holiday</title><link rel=\"stylesheet\" href=\"style.css\"></head>"
                       "<body><h1>Our holiday</h1><p><img src=\"a.jpg\" width=\"80\" height=\"60\"></p>"
                       "<a id=\"last\" href=\"quirvel://picture=4\">last</a>"
                       "<a id=\"first\" href=\"quirvel://gotopic=A.JPG/\">first</a></body></html>"));
    CQuirvelView *view = NewAlbumView();
    AddFilesByDialog(view, {a, page, WriteJpeg(QStringLiteral("b.jpg"), 80, 60, Qt::green),
                            WriteJpeg(QStringLiteral("c.jpg"), 80, 60, Qt::blue)});
    view->GetAlbum()->llAlbumFlags = AlbumFlag::Default;
    return view;
  }
  static CHtmlView *PageView(CFullScreenWnd *w) { return w->findChild<CHtmlView *>(); }
};

// A page's widget that uses every key it gets.
struct KeyEater : QWidget {
  using QWidget::QWidget;
  void keyPressEvent(QKeyEvent *event) override {
    event->accept();
    ++eaten;
  }
  int eaten = 0;
};

class PageShowFake : public PageShow {
 protected:
  fake_html::Engine engine;
};

TEST_F(PageShowFake, APageIsShownAndItsViewStaysWithTheWindowBetweenPages) {
  CQuirvelView *view = AlbumWithPage();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *page = album->GetPictureByIndex(1);
  ASSERT_EQ(page->Kind(), PictureKind::Html);
  EXPECT_EQ(engine.created, 0);
  CFullScreenWnd *w = ShowFrom(view, 0);
  ASSERT_NE(w, nullptr);
  // A show without a page shown has not started the engine.
  EXPECT_EQ(engine.created, 0);
  EXPECT_EQ(PageView(w), nullptr);
  w->OnFullScreenCommand(ids::ID_NEXT_PICTURE);
  Flush();
  ASSERT_EQ(w->ShownPicture(), page);
  CHtmlView *html = PageView(w);
  ASSERT_NE(html, nullptr);
  EXPECT_TRUE(html->isVisible());
  EXPECT_EQ(html->geometry(), QRect(0, 1, kWidth, kHeight - w->nCaptionHeight - 3));
  ASSERT_EQ(engine.created, 1);
  EXPECT_EQ(engine.Last()->loads.back(), htmlengine::LocalUrl(album->ResolvePicturePath(page)));

  // The page goes with its picture; the view, empty and hidden, stays for the next page.
  w->OnFullScreenCommand(ids::ID_NEXT_PICTURE);
  Flush();
  EXPECT_EQ(PageView(w), html);
  EXPECT_FALSE(html->isVisible());
  EXPECT_EQ(engine.Last()->loads.back(), QUrl(QStringLiteral("about:blank")));
  w->OnFullScreenCommand(ids::ID_PREVIOUS_PICTURE);
  Flush();
  ASSERT_EQ(w->ShownPicture(), page);
  EXPECT_EQ(PageView(w), html);
  EXPECT_TRUE(html->isVisible());
  EXPECT_EQ(engine.created, 1);
  // The step's own refresh of the display mode leaves the coming page alone (a reload then took
  // the view back to the empty page); once the page stands, display-mode keys refresh it.
  EXPECT_TRUE(engine.Last()->reloads.isEmpty());
  engine.Last()->host->LoadFinished(true);
  EXPECT_TRUE(html->PageLoaded());
  QTest::keyClick(w, Qt::Key_F);
  Flush();
  EXPECT_EQ(engine.Last()->reloads.size(), 1);

  // Keys the page uses stay with it; Escape ends the show even from inside the page, and from
  // what the engine puts inside its widget later.
  auto *inside = new KeyEater(engine.Last()->widget);
  QTest::keyClick(inside, Qt::Key_Space);
  Flush();
  ASSERT_EQ(CFullScreenWnd::Instance(), w);
  EXPECT_EQ(w->ShownPicture(), page);
  EXPECT_EQ(inside->eaten, 1);
  QTest::keyClick(inside, Qt::Key_Escape);
  EXPECT_EQ(inside->eaten, 1);
  Flush();
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
}

TEST_F(PageShowFake, LinksOfTheShowsScheme) {
  CQuirvelView *view = AlbumWithPage();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *page = album->GetPictureByIndex(1);
  const struct {
    const char *href;
    int shownAfter;  // index of the picture shown afterwards; -1: the show ended
  } cases[] = {
      {"quirvel://picture=+1", 2},  {"quirvel://Picture=-1", 0},        {"quirvel://picture=+0", 1},
      {"quirvel://picture=9", 1},   {"quirvel://picture=-5", 1},        {"quirvel://gotopic=c.jpg/", 3},
      {"quirvel://gotopic=none.jpg/", 1}, {"quirvel://album=other.alb", 1}, {"quirvel://", 1},
      {"quirvel://picture=0", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.href);
    CFullScreenWnd *w = CFullScreenWnd::Instance() ? CFullScreenWnd::Instance() : ShowFrom(view, 1);
    ASSERT_NE(w, nullptr);
    if (w->ShownPicture() != page) {
      w->ShowNextPicture(false, page);
      Flush();
    }
    ASSERT_NE(engine.Last(), nullptr);
    // As the page's click hands it over.
    engine.Last()->host->ProgramLink(QString::fromUtf8(c.href));
    Flush();
    if (c.shownAfter < 0) {
      EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
    } else {
      ASSERT_EQ(CFullScreenWnd::Instance(), w);
      EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(c.shownAfter));
    }
  }
}

TEST_F(PageShow, APageWithItsStyleInARunningShowAndALinkThatStepsIt) {
  testing_support::AllowBrowserEngine();
  CQuirvelView *view = AlbumWithPage();
  CQuirvelDoc *album = view->GetAlbum();
  CFullScreenWnd *w = ShowFrom(view, 1);
  ASSERT_NE(w, nullptr);
  CHtmlView *html = PageView(w);
  ASSERT_NE(html, nullptr);
  QSignalSpy loaded(html, &CHtmlView::loadFinished);
  ASSERT_TRUE(html->PageLoaded() || loaded.wait(30000)) << html->Failure().toStdString();
  // The style sheet's colour, where the page lies in the window, after the engine has drawn it.
  const QPoint inPage = html->geometry().bottomRight() - QPoint(10, 10);
  QImage shot;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    shot = w->grab().toImage();
    return shot.pixelColor(inPage) == QColor(0, 128, 255);
  }, 10000));
  shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("show-html-page.png")));
  EXPECT_EQ(html->Title(), QStringLiteral("Our holiday"));

  // A click on the page's link, as a user clicks: the file name in other letters than the album's.
  ASSERT_TRUE(html_test::ClickElement(html, QStringLiteral("first")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->ShownPicture() == album->GetPictureByIndex(0); }, 10000));
  EXPECT_FALSE(html->isVisible());
  // Back on the page, drawn again: the same view, its engine warm.
  w->OnFullScreenCommand(ids::ID_NEXT_PICTURE);
  Flush();
  EXPECT_EQ(PageView(w), html);
  EXPECT_TRUE(html->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->grab().toImage().pixelColor(inPage) == QColor(0, 128, 255); }, 10000));
  EXPECT_EQ(htmlengine::LocalPath(html->Url()), album->ResolvePicturePath(album->GetPictureByIndex(1)));
}

}  // namespace
