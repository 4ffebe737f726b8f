// The film strip: its files and strip pages by the limit, the left column's width and film, the
// script template filled by hand, and in a browser: the frameset showing the thumbnails, the main
// page showing what its address names, and addresses that are not taken.
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include "core/app.h"
#include "publishing/htmlexport.h"
#include "publishing/thumbnailexport.h"
#include "resources/ids.h"
#include "tests/publishing/exporttest.h"

using namespace export_test;

namespace {

// Exports small albums as a film strip and checks the frameset, the strip pages and the main page,
// first as text and then in chromium. Run makes a new exporter from the present settings and
// album, so a test can change either and run again over the same folder. Links gives a strip
// page's targets in a form that can be put after the folder's address and opened, which is how the
// script tests get from the export to the browser.
class FilmStripTest : public ExportFixture {
 protected:
  void SetUp() override {
    // Must come first: the base replaces the settings with a fresh object, and a form chosen
    // before that would be lost.
    ExportFixture::SetUp();
    tidyPages = true;
    settings.htmlType = HtmlForm::FilmStrip;
  }
  bool Run() {
    HtmlExporter writer(settings, *album, nullptr, reporter);
    return writer.Run();
  }
  QString Page(const QString &name) { return ReadText(out.file(name)); }
  // The targets of a strip page's links, as the browser reads them.
  QStringList Links(const QString &page) {
    QStringList links;
    // Only anchors aimed at the main frame match, and they come in page order, so the first entry
    // belongs to the first picture.
    static const QRegularExpression href(QStringLiteral("<a HREF=\"([^\"]*)\" TARGET=\"main\">"));
    for (auto it = href.globalMatch(Page(page)); it.hasNext();)
      links << it.next().captured(1).replace(QLatin1String("&amp;"), QLatin1String("&"));
    return links;
  }
};

}  // namespace

TEST_F(FilmStripTest, StripPagesFollowTheLimit) {
  struct Case {
    const char *name;
    int pictures, limit;
    QStringList strips;
  };
  const Case cases[] = {
      {"limit as many as pictures", 3, 3, {QStringLiteral("Rome_th.html")}},
      {"no limit", 5, 0, {QStringLiteral("Rome_th.html")}},
      {"limit 2 of 5", 5, 2, {QStringLiteral("Rome_th.html"), QStringLiteral("Rome_th02.html"), QStringLiteral("Rome_th03.html")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the strips of the case before, which the search for "_th" would otherwise find again.
    StartAgain(c.pictures);
    settings.maxThumbsFilm = c.limit;
    ASSERT_TRUE(Run());
    QStringList pages = FilesBelow(out.path()).filter(QStringLiteral("_th"));
    EXPECT_EQ(pages, c.strips);
    EXPECT_TRUE(QFileInfo::exists(out.file(QStringLiteral("Rome.html"))));
    EXPECT_TRUE(QFileInfo::exists(out.file(QStringLiteral("Rome_main.html"))));
    int links = 0;
    for (qsizetype i = 0; i < c.strips.size(); ++i) {
      const QString page = Page(c.strips[i]);
      links += int(Links(c.strips[i]).size());
      EXPECT_EQ(page.contains(QLatin1String("&nbsp;Next&nbsp;")), i + 1 < c.strips.size());
      EXPECT_EQ(page.contains(QLatin1String("&nbsp;Previous&nbsp;")), i > 0);
    }
    // The sum over the strips shows that no picture is lost or doubled at a page break: 5 pictures
    // at 2 a page give 2 + 2 + 1.
    EXPECT_EQ(links, c.pictures);
  }
}

TEST_F(FilmStripTest, TheLeftColumnIsAThumbnailAndAHalfWideOnItsFilm) {
  AddPictures(1);
  album->nThumbSize = 100;
  ASSERT_TRUE(Run());
  const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A thumbnail size of 100 makes the film 150 wide; the frame adds the scroll bar and 10 more.
  // The bar's width depends on the style, so it is asked for and not written as a number.
  EXPECT_TRUE(Page(QStringLiteral("Rome.html")).contains(QStringLiteral("<FRAMESET COLS=\"%1,*\">").arg(150 + scrollBar + 10)));
  EXPECT_EQ(QImage(out.file(QStringLiteral("FilmUnit.png"))).width(), 150);
  EXPECT_TRUE(Page(QStringLiteral("Rome_th.html")).contains(QLatin1String("BACKGROUND=\"FilmUnit.png\"")));
  // Without the script the main page shows the message, and the thumbnails link to the pictures.
  EXPECT_TRUE(Page(QStringLiteral("Rome_main.html")).contains(theApp.LoadString(ids::IDS_EXP_FILM_MESSAGE)));
  EXPECT_EQ(Links(QStringLiteral("Rome_th.html")).value(0),
            QDir(out.path()).relativeFilePath(pictures.file(QStringLiteral("p00.jpg"))));
}

TEST_F(FilmStripTest, AUsersScriptIsFilledByHandAndAMissingOneWritesNothing) {
  AddPictures(1);
  const QString file = pictures.file(QStringLiteral("script.txt"));
  ASSERT_TRUE(pictures.write(QStringLiteral("script.txt"),
                             "<script>var a = '%d %x %%';</script>\n%s\nsecond %s and 100%%\n"));
  settings.scriptFile = file;
  HtmlExporter writer(settings, *album, nullptr, reporter);
  // Only the first %s takes the message and %% becomes %, while %d, %x and the second %s stay,
  // since a script may hold percent signs of its own. Line ends become CRLF and the last one is
  // dropped.
  EXPECT_EQ(writer.FilmStripScript(QStringLiteral("<h3>M</h3>")),
            QStringLiteral("<script>var a = '%d %x %';</script>\r\n<h3>M</h3>\r\nsecond %s and 100%"));
  settings.useScript = true;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Page(QStringLiteral("Rome_main.html")).contains(QLatin1String("<h3><center>")));
  // A script file that cannot be found does not fail the export, but the page then has neither
  // script nor message, unlike a run with useScript off, which shows the message.
  settings.scriptFile = pictures.file(QStringLiteral("missing.js"));
  ASSERT_TRUE(Run());
  const QString main = Page(QStringLiteral("Rome_main.html"));
  EXPECT_FALSE(main.contains(QLatin1String("<script")));
  EXPECT_FALSE(main.contains(theApp.LoadString(ids::IDS_EXP_FILM_MESSAGE)));
}

TEST_F(FilmStripTest, TheScriptShowsWhatTheAddressNamesAndTakesNoOtherAddress) {
  QUIRVEL_REQUIRE_TOOL(HaveChromium(), "chromium");
  MyPicture *p = AddPicture(QStringLiteral("r & d?.jpg"), Qt::red);
  // Characters that mean something in a query or in markup, so a missing escape at either step
  // would cut or change the comment.
  const QString comment = QStringLiteral("Tom & Jerry? 100% <b>x</b> = fun+games é");
  p->sComment = comment;
  settings.texts[PageText::Info] = QStringLiteral("%1C");
  settings.useScript = true;
  ASSERT_TRUE(Run());
  const QString link = Links(QStringLiteral("Rome_th.html")).value(0);
  ASSERT_TRUE(link.startsWith(QLatin1String("Rome_main.html?img="))) << link.toStdString();
  const QString base = QUrl::fromLocalFile(out.path() + QLatin1Char('/')).toString();
  const QString dom = BrowserDom(base + link);
  ASSERT_FALSE(dom.isEmpty());
  // The comment arrives whole as the heading's text, the picture as an image of its file.
  EXPECT_TRUE(dom.contains(QStringLiteral("<h2>Tom &amp; Jerry? 100% &lt;b&gt;x&lt;/b&gt; = fun+games é</h2>")))
      << dom.toStdString();
  // The "?" of the file name has to be written as %3f, or the browser would take the rest as a
  // query.
  EXPECT_TRUE(dom.contains(QLatin1String("r%20%26%20d%3f.jpg"))) << dom.toStdString();
  EXPECT_FALSE(dom.contains(QLatin1String("quirvelMessage\" style=\"\"")));

  // Addresses of other kinds make no element.
  const QString refused = BrowserDom(base + QStringLiteral("Rome_main.html?img=javascript:alert(1)&sound=//elsewhere/x.wav&cmt=x"));
  // A browser that failed gives an empty string, in which the checks for absent elements would
  // pass.
  ASSERT_FALSE(refused.isEmpty());
  EXPECT_FALSE(refused.contains(QLatin1String("<img"))) << refused.toStdString();
  EXPECT_FALSE(refused.contains(QLatin1String("<audio")));
  // The comment still shows, so the script did run and left out the image and the sound by its own
  // choice.
  EXPECT_TRUE(refused.contains(QLatin1String("<h2>x</h2>")));
}

TEST_F(FilmStripTest, ABrowserShowsTheStripOfThumbnailsAndThePicture) {
  QUIRVEL_REQUIRE_TOOL(HaveChromium(), "chromium");
  AddPictures(4);
  // HtmlExporter only names the thumbnail files, so they have to be written first for the browser
  // to find them.
  ThumbnailExporter thumbnails(settings, *album, nullptr, reporter);
  ASSERT_TRUE(thumbnails.Run());
  settings.useScript = true;
  ASSERT_TRUE(Run());
  const QImage shot = BrowserScreenshot(QUrl::fromLocalFile(out.file(QStringLiteral("Rome.html"))).toString(), QSize(900, 700));
  ASSERT_FALSE(shot.isNull());
  shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("film-strip.png")));
  // The thumbnails lie in the left column, on the film.
  const QImage strip = shot.copy(0, 0, album->nThumbSize * 150 / 100 + 10, shot.height());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shows(strip, ColourOf(i), 1000)) << i;
  EXPECT_TRUE(Shows(strip, QColor(32, 32, 32), 200, 8));
}
