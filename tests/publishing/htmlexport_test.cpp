// The HTML pages of forms 0 to 2: how thumbnail pages split with their buttons, album text escaped
// where it lands, pages in the charset they declare, links, the background copy, refused page sizes,
// tidy on every page, and what a browser shows of the thumbnail pages.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include "core/app.h"
#include "core/encodedtextfile.h"
#include "publishing/htmlexport.h"
#include "publishing/htmltext.h"
#include "publishing/thumbnailexport.h"
#include "resources/ids.h"
#include "tests/publishing/exporttest.h"

using namespace export_test;

namespace {

// Runs HtmlExporter over small albums and checks the pages it leaves by searching their text, by
// tidy and by a screenshot. Run sets the form, exports and keeps the exporter's link count; Page
// and Pages then read the result back from the output folder. The album, settings and reporter
// last for the whole test, so loops over cases reset what an earlier pass left: the folder, the
// recorded statuses or the album. The tests with a thread count demand the same outcome from one
// thread and from several, also when the export ends early.
class HtmlPagesTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    tidyPages = true;
  }
  bool Run(int form, int threads = 0) {
    settings.htmlType = form;
    HtmlExporter writer(settings, *album, nullptr, reporter);
    writer.SetThreads(threads);
    const bool done = writer.Run();
    // Kept here because the exporter is gone when Run returns; it is taken after a failed run too.
    localLinks = writer.LocalLinks();
    return done;
  }
  QString Page(const QString &name) { return ReadText(out.file(name)); }
  QStringList Pages() {
    QStringList pages;
    // FilesBelow lists files only, so a folder whose name ends in .html is not counted as a page.
    for (const QString &f : FilesBelow(out.path()))
      if (f.endsWith(QLatin1String(".html"))) pages << f;
    return pages;
  }
  int localLinks = 0;
};

}  // namespace

TEST(HtmlText, EscapesForEveryPlaceTextLands) {
  // The apostrophe stays as it is, so an attribute filled with this text has to stand in double
  // quotes.
  EXPECT_EQ(HtmlText(QStringLiteral("<b>\"a\" & 'b'</b>")), QStringLiteral("&lt;b&gt;&quot;a&quot; &amp; 'b'&lt;/b&gt;"));
  // The link survives as a tag, but the "&" in its address and the quotes in its text are still
  // escaped.
  EXPECT_EQ(HtmlTextWithLinks(QStringLiteral("see <a href=\"https://x.example/a?b=1&c=2\">the \"site\" & more</a>!")),
            QStringLiteral("see <a href=\"https://x.example/a?b=1&amp;c=2\">the &quot;site&quot; &amp; more</a>!"));
  // Markup inside a link's text leaves the whole as text.
  EXPECT_EQ(HtmlTextWithLinks(QStringLiteral("<a href=\"http://a\"><b>x</b></a>")),
            QStringLiteral("&lt;a href=&quot;http://a&quot;&gt;&lt;b&gt;x&lt;/b&gt;&lt;/a&gt;"));
  // Only http and https links stay links.
  EXPECT_EQ(HtmlTextWithLinks(QStringLiteral("<a href=\"javascript:alert(1)\">x</a>")),
            QStringLiteral("&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;"));
  // An http address is not enough: a second attribute turns the whole tag into text.
  EXPECT_EQ(HtmlTextWithLinks(QStringLiteral("<a href=\"http://a\" onclick=\"x()\">y</a>")),
            QStringLiteral("&lt;a href=&quot;http://a&quot; onclick=&quot;x()&quot;&gt;y&lt;/a&gt;"));
  // The apostrophe and the backslash get a backslash. The double quote and the angle brackets
  // become \x codes, because a browser ends a script element at "</script>" even inside a string.
  EXPECT_EQ(JavaScriptString(QStringLiteral("it's \\ \"x\"\r\n</script>")),
            QStringLiteral("it\\'s \\\\ \\x22x\\x22\\r\\n\\x3c/script\\x3e"));
  EXPECT_EQ(CsvField(QStringLiteral("plain")), QStringLiteral("plain"));
  // The separator forces quotes around the field; without them a reader would see two cells.
  EXPECT_EQ(CsvField(QStringLiteral("a;b")), QStringLiteral("\"a;b\""));
  // Quotes inside a quoted field are doubled, which is how a CSV reader tells them from the
  // closing one.
  EXPECT_EQ(CsvQuoted(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
}

TEST_F(HtmlPagesTest, ThumbnailPagesSplitByRowsWithPreviousAndNextButtons) {
  struct Case {
    const char *name;
    int columns, rows, pictures;
    QStringList pages;
  };
  const Case cases[] = {
      {"exactly one page", 2, 2, 4, {QStringLiteral("Rome.html")}},
      {"one more", 2, 2, 5, {QStringLiteral("Rome.html"), QStringLiteral("Rome02.html")}},
      {"one column", 1, 3, 3, {QStringLiteral("Rome.html")}},
      {"three pages", 3, 1, 7, {QStringLiteral("Rome.html"), QStringLiteral("Rome02.html"), QStringLiteral("Rome03.html")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the pages of the case before, which would otherwise be listed with this one's.
    StartAgain(c.pictures);
    settings.columns = c.columns;
    settings.rows = c.rows;
    ASSERT_TRUE(Run(HtmlForm::ThumbnailPages));
    EXPECT_EQ(Pages(), c.pages);
    int cells = 0;
    for (qsizetype i = 0; i < c.pages.size(); ++i) {
      const QString page = Page(c.pages[i]);
      // Rome02.html has to lead back to Rome.html and Rome03.html to Rome02.html. On the first
      // page the search is for an empty action, which must not be there.
      EXPECT_EQ(page.contains(QStringLiteral("form action=\"%1\"").arg(i > 0 ? c.pages[i - 1] : QString())), i > 0);
      EXPECT_EQ(page.contains(QLatin1String("&nbsp;Next&nbsp;")), i + 1 < c.pages.size());
      EXPECT_EQ(page.contains(QLatin1String("&nbsp;Previous&nbsp;")), i > 0);
      cells += int(page.count(QLatin1String("<TD ALIGN=center")));
      // Every cell opens a row in one column; full rows are closed, a last partial one is not.
      const int onPage = int(page.count(QLatin1String("<TD ALIGN=center")));
      // Rounded up for opened rows and down for closed ones. The second page of "one more" holds 1
      // cell in 2 columns: (1 + 1) / 2 = 1 row opened, 1 / 2 = 0 closed. A full page of 4 gives 2
      // and 2.
      EXPECT_EQ(page.count(QLatin1String("<TR>")), (onPage + c.columns - 1) / c.columns);
      EXPECT_EQ(page.count(QLatin1String("</TR>")), onPage / c.columns);
    }
    EXPECT_EQ(cells, c.pictures);
    EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_HTML_DONE));
  }
}

TEST_F(HtmlPagesTest, AlbumTextIsEscapedWhereItLands) {
  MyPicture *p = AddPicture(QStringLiteral("a&b <i>.jpg"), Qt::red);
  p->sComment = QStringLiteral("<script>alert(1)</script> \"quoted\" & more");
  // Written raw, this title would close the title element and start a script.
  album->sAlbumTitle = QStringLiteral("Rome </title><script>x()</script>");
  settings.texts[PageText::Title] = QStringLiteral("%AN");
  settings.texts[PageText::Tip] = QStringLiteral("%1C");
  settings.texts[PageText::Info] = QStringLiteral("%1C");
  // The footer shows the other side of the escaping: its https link must still be a link on the
  // page.
  settings.texts[PageText::Footer] = album->sHtmlDSFooter;  // the new album's footer, a link
  for (int form : {HtmlForm::OnePageList, HtmlForm::ImageList, HtmlForm::ThumbnailPages}) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(Run(form));
    const QString page = Page(QStringLiteral("Rome.html"));
    EXPECT_FALSE(page.contains(QLatin1String("<script>"), Qt::CaseInsensitive)) << page.toStdString();
    EXPECT_TRUE(page.contains(QLatin1String("&lt;script&gt;alert(1)&lt;/script&gt;")));
    EXPECT_TRUE(page.contains(QLatin1String("<title> Rome &lt;/title&gt;")));
    EXPECT_TRUE(page.contains(QLatin1String("<a href=\"https://quirvel.corvantis.example/\">")));
    // The picture's link escapes the characters an address cannot hold as they are.
    EXPECT_TRUE(page.contains(QLatin1String("a%26b%20%3ci%3e.jpg"))) << page.toStdString();
    // Inside an attribute the comment's own quotes matter as well, since a raw one would end the
    // value.
    if (form != HtmlForm::OnePageList)
      EXPECT_TRUE(page.contains(QLatin1String("ALT=\"&lt;script&gt;alert(1)&lt;/script&gt; &quot;quoted&quot; &amp; more\"")));
  }
}

TEST_F(HtmlPagesTest, PagesAreWrittenInTheCharsetTheyDeclare) {
  album->sAlbumTitle = QStringLiteral("Città ☀");
  AddPictures(1);
  settings.texts[PageText::Title] = QStringLiteral("%AN");
  struct Case {
    int encoding;
    const char *charset;
    const char *codec;
    QByteArray start;
    const char *title;  // the title as the page holds it once decoded
  };
  // The two letters of the title part the cases. The sun sign, 9728, is not in ISO-8859-1 and
  // becomes a reference there, while "à", 224, stays; Utf8Ascii writes both as references. Utf7
  // gives the same page as Utf8.
  const Case cases[] = {
      {CEncodedTextFile::Neutral, "iso-8859-1", "ISO-8859-1", "<!DOCTYPE", "Città &#9728;"},
      {CEncodedTextFile::Ansi, "iso-8859-1", "ISO-8859-1", "<!DOCTYPE", "Città &#9728;"},
      {CEncodedTextFile::Unicode, "utf-16", "UTF-16", "\xFF\xFE<\0!\0", "Città ☀"},
      {CEncodedTextFile::Utf8, "utf-8", "UTF-8", "<!DOCTYPE", "Città ☀"},
      {CEncodedTextFile::Utf8Ascii, "utf-8", "UTF-8", "<!DOCTYPE", "Citt&#224; &#9728;"},
      {CEncodedTextFile::Utf7, "utf-8", "UTF-8", "<!DOCTYPE", "Città ☀"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding);
    settings.encoding = c.encoding;
    ASSERT_TRUE(Run(HtmlForm::OnePageList));
    QFile file(out.file(QStringLiteral("Rome.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The start is checked on the raw bytes, because decoding takes the byte order mark away.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith(c.start));
    // Read with the codec of the case and not through Page, which takes every page as UTF-8.
    const QString page = ReadText(file.fileName(), c.codec);
    EXPECT_TRUE(page.contains(QStringLiteral("charset=%1\"").arg(QLatin1String(c.charset))));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>%1</h1>").arg(QString::fromUtf8(c.title)))) << page.toStdString();
  }
}

TEST_F(HtmlPagesTest, OnePageListAndImageListShowWhatTheFlagsAsk) {
  AddPictures(2);
  settings.texts[PageText::FileName] = QStringLiteral("%FN");
  settings.texts[PageText::Info] = QStringLiteral("info of %FN");
  ASSERT_TRUE(Run(HtmlForm::OnePageList));
  QString page = Page(QStringLiteral("Rome.html"));
  // With the file name shown, the info is plain text beside its link.
  EXPECT_TRUE(page.contains(QLatin1String("<TD VALIGN=middle>info of p00.jpg</TD>")));
  EXPECT_TRUE(page.contains(QLatin1String("TARGET=_top>p00.jpg</a></TD>")));
  EXPECT_TRUE(page.contains(QLatin1String("<IMG SRC=\"Bullet.png\"")));
  EXPECT_TRUE(QFileInfo::exists(out.file(QStringLiteral("Bullet.png"))));
  // showFlags has one bit for each page text, numbered by PageText, so this hides the file name
  // alone. The info then has to carry the link that the file name carried before.
  settings.showFlags &= ~(1 << PageText::FileName);
  ASSERT_TRUE(Run(HtmlForm::OnePageList));
  page = Page(QStringLiteral("Rome.html"));
  EXPECT_TRUE(page.contains(QLatin1String("TARGET=_top>info of p00.jpg</a></TD>")));

  settings.scalePercent = 50;
  ASSERT_TRUE(Run(HtmlForm::ImageList));
  page = Page(QStringLiteral("Rome.html"));
  // The pictures are 64 wide, so 50 percent gives 32, once for each of the two.
  EXPECT_EQ(page.count(QLatin1String(" WIDTH=32 VSPACE=10 HSPACE=30>")), 2);
  EXPECT_EQ(page.count(QLatin1String("<HR WIDTH=75%>")), 2);
}

TEST_F(HtmlPagesTest, LinksAreRelativeAndLinksToLocalFilesAreCounted) {
  AddPictures(2);
  // A picture whose path shares no folder with the output folder.
  album->Order().pictures[1]->setFilePath(QStringLiteral("/nowhere-%1/far.jpg").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(Run(HtmlForm::ThumbnailPages));
  const QString page = Page(QStringLiteral("Rome.html"));
  const QString relative = QDir(out.path()).relativeFilePath(pictures.file(QStringLiteral("p00.jpg")));
  EXPECT_TRUE(page.contains(QStringLiteral("HREF=\"%1\"").arg(relative))) << relative.toStdString();
  EXPECT_TRUE(page.contains(QLatin1String("HREF=\"file:///nowhere-")));
  EXPECT_TRUE(page.contains(QLatin1String("<IMG SRC=\"p00_th.")));
  // Only the far picture counts. The first one is a local file too, but its link is relative.
  EXPECT_EQ(localLinks, 1);
}

TEST_F(HtmlPagesTest, ABackgroundWithAFolderIsCopiedBesideThePages) {
  AddPictures(1);
  QImage tile(8, 8, QImage::Format_RGB32);
  tile.fill(Qt::yellow);
  ASSERT_TRUE(tile.save(pictures.file(QStringLiteral("tile.png"))));
  settings.backFile = pictures.file(QStringLiteral("tile.png"));
  ASSERT_TRUE(Run(HtmlForm::OnePageList));
  EXPECT_TRUE(Page(QStringLiteral("Rome.html")).contains(QLatin1String("<BODY BACKGROUND=\"tile.png\" TEXT=\"#000000\" BGCOLOR=\"#ffffff\">")));
  EXPECT_TRUE(QFileInfo::exists(out.file(QStringLiteral("tile.png"))));
  // A name without a folder is not copied and gets no attribute.
  settings.backFile = QStringLiteral("tile.png");
  ASSERT_TRUE(Run(HtmlForm::OnePageList));
  // TEXT directly after BODY shows that no BACKGROUND attribute was written.
  EXPECT_TRUE(Page(QStringLiteral("Rome.html")).contains(QLatin1String("<BODY TEXT=")));
}

TEST_F(HtmlPagesTest, NothingIsWrittenWithoutFolderPicturesOrAGrid) {
  // Without pictures, and further down without a folder, the export fails silently; a grid that
  // holds nothing is told to the user. Each step mends the value before it breaks the next, so
  // each failure has one cause.
  ASSERT_FALSE(Run(HtmlForm::OnePageList));  // no picture
  EXPECT_TRUE(reporter.statuses.isEmpty());
  AddPictures(2);
  settings.columns = 0;
  EXPECT_FALSE(Run(HtmlForm::ThumbnailPages));
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_NO_GRID));
  settings.columns = 2;
  settings.rows = -1;
  EXPECT_FALSE(Run(HtmlForm::ThumbnailPages));
  EXPECT_TRUE(FilesBelow(out.path()).isEmpty());
  settings.rows = 2;
  settings.outputFolder.clear();
  // The grid messages from above are still recorded and would hide whether this run said anything.
  reporter.statuses.clear();
  EXPECT_FALSE(Run(HtmlForm::OnePageList));
  EXPECT_TRUE(reporter.statuses.isEmpty());
  // A title that would name a page outside the folder.
  settings.outputFolder = out.path();
  // The page name comes from the document's title, so this one would put Rome.html beside the
  // output folder.
  album->SetTitle(QStringLiteral("../Rome.alb"));
  EXPECT_FALSE(Run(HtmlForm::OnePageList));
  EXPECT_TRUE(FilesBelow(out.path()).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("../Rome.html"))));
}

TEST_F(HtmlPagesTest, ThumbnailPagesWrittenOnEveryCoreAreThoseOfOneThread) {
  AddPictures(30);
  album->Order().pictures[7]->sComment = QStringLiteral("a <b>bold</b> & \"quoted\" one");
  settings.texts[PageText::Info] = QStringLiteral("%1C");
  settings.columns = 3;
  settings.rows = 2;
  ASSERT_TRUE(Run(HtmlForm::ThumbnailPages, 1));
  QMap<QString, QString> one;
  for (const QString &page : Pages()) one[page] = Page(page);
  // 30 pictures at 3 * 2 = 6 a page.
  EXPECT_EQ(one.size(), 5);
  // Without this a page the second run failed to write would be read from the first run and
  // compare as equal.
  QDir(out.path()).removeRecursively();
  ASSERT_TRUE(Run(HtmlForm::ThumbnailPages, 4));
  QMap<QString, QString> every;
  for (const QString &page : Pages()) every[page] = Page(page);
  EXPECT_EQ(every, one);
}

TEST_F(HtmlPagesTest, AUserStopEndsThePageItWasOn) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    StartAgain(40);
    // A page of an earlier export after the stop stays as it was.
    QDir().mkpath(out.path());
    // The sixth page would hold pictures 11 and 12 of 40, well after the stop, so threads that
    // work ahead must not have touched it.
    QFile old(out.file(QStringLiteral("Rome06.html")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    settings.columns = 2;
    settings.rows = 1;
    reporter.statuses.clear();
    // The fourth step answers "stop", so three pictures are done: two on Rome.html and one on
    // Rome02.html. The reporter counts from 0 again with each export, so the same number serves
    // both passes.
    reporter.stopAt = 4;
    EXPECT_FALSE(Run(HtmlForm::ThumbnailPages, threads));
    EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_STOPPED).arg(3).arg(40));
    EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Rome.html"), QStringLiteral("Rome02.html"), QStringLiteral("Rome06.html")}));
    EXPECT_EQ(Page(QStringLiteral("Rome06.html")), QStringLiteral("old"));
    const QString cut = Page(QStringLiteral("Rome02.html"));
    // The page cut short is still closed properly, and has no Next button because no page was
    // written after it.
    EXPECT_TRUE(cut.endsWith(QLatin1String("</BODY></HTML>\r\n")));
    EXPECT_FALSE(cut.contains(QLatin1String("&nbsp;Next&nbsp;")));
    EXPECT_EQ(cut.count(QLatin1String("<TD ALIGN=center")), 1);
  }
  QFile::remove(out.file(QStringLiteral("Rome06.html")));  // not a page for tidy
}

TEST_F(HtmlPagesTest, APageThatCannotBeWrittenEndsTheExportAfterThePagesBeforeIt) {
  AddPictures(20);
  settings.columns = 2;
  settings.rows = 2;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    QDir(out.path()).removeRecursively();
    // A folder where the third page goes.
    ASSERT_TRUE(QDir().mkpath(out.file(QStringLiteral("Rome03.html"))));
    // Otherwise a second pass that said nothing would show the message of the first.
    reporter.statuses.clear();
    EXPECT_FALSE(Run(HtmlForm::ThumbnailPages, threads));
    EXPECT_TRUE(reporter.Last().startsWith(theApp.LoadString(ids::IDS_EXP_OPEN_ERROR))) << reporter.Last().toStdString();
    // The folder in the way is not a file and so is missing from the list; the fourth and fifth
    // pages must be missing too, even when several threads work on them.
    EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Rome.html"), QStringLiteral("Rome02.html")}));
    // Unlike after a user's stop, this page was complete with pictures still to come, so it keeps
    // its Next button.
    EXPECT_TRUE(Page(QStringLiteral("Rome02.html")).contains(QLatin1String("&nbsp;Next&nbsp;")));
  }
  // Leaves TearDown no pages, so tidy is not run on the broken export.
  QDir(out.path()).removeRecursively();
}

TEST_F(HtmlPagesTest, EveryPageOfEveryFormPassesTidy) {
  QUIRVEL_REQUIRE_TOOL(HaveTidy(), "tidy");
  AddPictures(5);
  // Accents, quotes, markup and a line break in one comment, so that each form and encoding has to
  // cope with them all.
  album->Order().pictures[0]->sComment = QStringLiteral("l'été <b>\"chaud\"</b> & sec\r\ntwo lines");
  album->Order().pictures[1]->sPlayCmd = QStringLiteral("wav|") + pictures.file(QStringLiteral("sound & music.wav"));
  settings.texts[PageText::Info] = QStringLiteral("%1C");
  settings.columns = 2;
  settings.rows = 2;
  // With 5 pictures this gives three strips, the middle one with both buttons, and the 2 by 2 grid
  // gives two pages.
  settings.maxThumbsFilm = 2;
  struct Case {
    int form;
    bool script;
    int encoding;
  };
  const Case cases[] = {{HtmlForm::OnePageList, false, CEncodedTextFile::Utf8},
                        {HtmlForm::ImageList, false, CEncodedTextFile::Neutral},
                        {HtmlForm::ThumbnailPages, false, CEncodedTextFile::Unicode},
                        {HtmlForm::FilmStrip, false, CEncodedTextFile::Utf8Ascii},
                        {HtmlForm::FilmStrip, true, CEncodedTextFile::Utf8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.form << " script " << c.script << " encoding " << c.encoding);
    QDir(out.path()).removeRecursively();
    settings.useScript = c.script;
    settings.encoding = c.encoding;
    ASSERT_TRUE(Run(c.form));
    // Checked inside the loop because the folder is emptied for each case; TearDown sees only the
    // pages of the last.
    const QString errors = TidyErrorsBelow(out.path());
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
  }
}

TEST_F(HtmlPagesTest, ABrowserShowsTheThumbnailsOfThePages) {
  QUIRVEL_REQUIRE_TOOL(HaveChromium(), "chromium");
  AddPictures(4);
  settings.columns = 2;
  settings.rows = 2;
  ThumbnailExporter thumbnails(settings, *album, nullptr, reporter);
  ASSERT_TRUE(thumbnails.Run());
  // Stops here if a thumbnail was not written, so that a colour missing below points to the page
  // and not to its images.
  ASSERT_EQ(thumbnails.Written(), 4);
  ASSERT_TRUE(Run(HtmlForm::ThumbnailPages));
  const QImage shot = BrowserScreenshot(QUrl::fromLocalFile(out.file(QStringLiteral("Rome.html"))).toString());
  ASSERT_FALSE(shot.isNull());
  shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("html-thumbnail-pages.png")));
  // Each thumbnail shows in its own colour (80 pixels, its white corner aside).
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shows(shot, ColourOf(i), 1000)) << i;
}
