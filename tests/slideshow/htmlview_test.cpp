// The page view of the full-screen window: the table of the show's own links, and a page of an
// album shown in a show, whose links are clicked as a user clicks them: the show's links step it,
// a page on disk opens in the view, a site opens only in the desktop's browser, and nothing of the
// network is read. Leaves a picture of the show with its page in the test output.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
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
  void SetUp() override {
    MediaShowFixture::SetUp();
    m_savedHooks = TheHtmlViewHooks();
    TheHtmlViewHooks().openExternal = [this](const QUrl &url) {
      external << url;
      return true;
    };
  }
  void TearDown() override {
    TheHtmlViewHooks() = m_savedHooks;
    MediaShowFixture::TearDown();
  }
  QString WriteText(const QString &name, const QString &text) { return WriteFile(name, text.toUtf8()); }
  // An album of a page between pictures: a.jpg, page.html, b.jpg, c.jpg.
  CQuirvelView *AlbumWithPage() {
    const QString a = WriteJpeg(QStringLiteral("a.jpg"), 80, 60, Qt::red);
    WriteText(QStringLiteral("page2.html"), QStringLiteral("<html><body><p>The second page</p></body></html>"));
    const QString page = WriteText(
        QStringLiteral("page.html"),
        QStringLiteral("<html><head><script>document.title='ran'</script></head><body>"
                       "<h1>Our holiday</h1><p><img src=\"a.jpg\" width=\"80\" height=\"60\">"
                       "<img src=\"http://127.0.0.1:9/tracker.png\"></p>"
                       "<p><a href=\"quirvel://picture=4\">last</a> <a href=\"quirvel://gotopic=A.JPG/\">first</a> "
                       "<a href=\"page2.html\">more</a> <a href=\"https://example.org/trip\">site</a> "
                       "<a href=\"javascript:alert(1)\">script</a></p></body></html>"));
    CQuirvelView *view = NewAlbumView();
    AddFilesByDialog(view, {a, page, WriteJpeg(QStringLiteral("b.jpg"), 80, 60, Qt::green),
                            WriteJpeg(QStringLiteral("c.jpg"), 80, 60, Qt::blue)});
    view->GetAlbum()->llAlbumFlags = AlbumFlag::Default;
    return view;
  }
  // Clicks the link whose text is given, where the view shows it.
  static void ClickLink(CMyHTMLView *page, const QString &text) {
    QTextCursor found = page->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    found.setPosition(found.selectionStart() + 1);
    const QPoint at = page->cursorRect(found).center();
    QTest::mouseClick(page->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Flush();
  }

  QList<QUrl> external;

 private:
  HtmlViewHooks m_savedHooks;
};

TEST_F(PageShow, APageIsShownAndItsLinksSteerTheShow) {
  CQuirvelView *view = AlbumWithPage();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *page = album->GetPictureByIndex(1);
  ASSERT_EQ(page->Kind(), PictureKind::Html);
  CFullScreenWnd *w = ShowFrom(view, 1);
  ASSERT_NE(w, nullptr);
  auto *html = w->findChild<CMyHTMLView *>();
  ASSERT_NE(html, nullptr);
  EXPECT_TRUE(html->isVisible());
  EXPECT_TRUE(html->toPlainText().contains(QStringLiteral("Our holiday")));
  // The page's script never ran, and its local picture was read from disk.
  EXPECT_FALSE(html->toPlainText().contains(QStringLiteral("ran")));
  const QVariant picture = html->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("a.jpg")));
  EXPECT_TRUE(picture.isValid());
  // Nothing of the network is read: a picture from a site loads as nothing.
  EXPECT_FALSE(html->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://127.0.0.1:9/x.png"))).isValid());
  QDir(testing_support::testOutputDir()).mkpath(QStringLiteral("."));
  w->grab().save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("show-html-page.png")));

  // A click on a link of the scheme, with the file name in other letters than the album's.
  ClickLink(html, QStringLiteral("first"));
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  EXPECT_EQ(w->findChild<CMyHTMLView *>(), nullptr);  // the page went with its picture

  w->OnFullScreenCommand(ids::ID_NEXT_PICTURE);
  Flush();
  ASSERT_EQ(w->ShownPicture(), page);
  html = w->findChild<CMyHTMLView *>();
  ASSERT_NE(html, nullptr);
  ClickLink(html, QStringLiteral("last"));
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(3));
}

TEST_F(PageShow, LinksByTheirKind) {
  CQuirvelView *view = AlbumWithPage();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *page = album->GetPictureByIndex(1);
  const struct {
    const char *href;
    int shownAfter;  // index of the picture shown afterwards; -1: the show ended
    const char *external;
  } cases[] = {
      {"quirvel://picture=+1", 2, ""},
      {"quirvel://Picture=-1", 0, ""},
      {"quirvel://picture=+0", 1, ""},
      {"quirvel://picture=9", 1, ""},   // beyond the last picture: nothing
      {"quirvel://picture=-5", 1, ""},  // before the first: nothing
      {"quirvel://gotopic=c.jpg/", 3, ""},
      {"quirvel://gotopic=none.jpg/", 1, ""},
      {"quirvel://album=other.alb", 1, ""},
      {"https://example.org/trip", 1, "https://example.org/trip"},
      {"mailto:someone@example.org", 1, "mailto:someone@example.org"},
      {"javascript:alert(1)", 1, ""},
      {"quirvel://picture=0", -1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.href);
    external.clear();
    CFullScreenWnd *w = CFullScreenWnd::Instance() ? CFullScreenWnd::Instance() : ShowFrom(view, 1);
    ASSERT_NE(w, nullptr);
    if (w->ShownPicture() != page) {
      w->ShowNextPicture(false, page);
      Flush();
    }
    auto *html = w->findChild<CMyHTMLView *>();
    ASSERT_NE(html, nullptr);
    html->FollowLink(QString::fromUtf8(c.href));
    Flush();
    if (c.shownAfter < 0) {
      EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
    } else {
      ASSERT_EQ(CFullScreenWnd::Instance(), w);
      EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(c.shownAfter));
    }
    if (*c.external)
      EXPECT_EQ(external, QList<QUrl>{QUrl(QString::fromUtf8(c.external))});
    else
      EXPECT_TRUE(external.isEmpty());
  }
}

TEST_F(PageShow, APageOnDiskOpensInTheView) {
  CQuirvelView *view = AlbumWithPage();
  CFullScreenWnd *w = ShowFrom(view, 1);
  ASSERT_NE(w, nullptr);
  auto *html = w->findChild<CMyHTMLView *>();
  ASSERT_NE(html, nullptr);
  ClickLink(html, QStringLiteral("more"));
  EXPECT_TRUE(html->toPlainText().contains(QStringLiteral("The second page")));
  EXPECT_EQ(html->source().fileName(), QStringLiteral("page2.html"));
  EXPECT_TRUE(external.isEmpty());
  EXPECT_EQ(w->ShownPicture(), view->GetAlbum()->GetPictureByIndex(1));
  // Stepping on takes the view away with its page.
  w->OnFullScreenCommand(ids::ID_NEXT_PICTURE);
  Flush();
  EXPECT_EQ(w->findChild<CMyHTMLView *>(), nullptr);
}

}  // namespace
