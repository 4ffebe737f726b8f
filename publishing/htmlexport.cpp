// The HTML forms 0 to 2 and what every form shares (head, body, titles, footer, links).
#include "publishing/htmlexport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/playcommandtext.h"
#include "core/render.h"
#include "imaging/openfile.h"
#include "imaging/qimagebridge.h"
#include "publishing/exportimages.h"
#include "publishing/exportpaths.h"
#include "publishing/exportsettings.h"
#include "publishing/htmltext.h"
#include "resources/ids.h"

namespace {

// Writes an album as HTML pages into the output folder. Run resets the link and failure state,
// works out the main page's path and hands it to the writer of the chosen form. A writer opens an
// HtmlPageWriter, then emits head, body tag, titles, pictures and footer in that order, and closes
// the page. Links made by LinkTo add to m_localLinks when they stay absolute, while OpenPage and
// ClosePage report errors and set m_failed, so their callers just return false. Texts from the
// album are expanded first and escaped afterwards, for page text or for an attribute.
const QString kEol = QStringLiteral("\r\n");
// A background picture larger than this is not copied next to the pages.
constexpr qint64 kMaxCopiedFile = 256 << 20;

// The fixed texts of the pages.
const QString kHead1 = QStringLiteral(
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><HEAD>\r\n   <META "
    "HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=");
// These pieces only make sense in the order WriteHead joins them: each ends where a value goes,
// namely the charset, the author, and the version twice, the second time inside an HTML comment.
const QString kHead2 = QStringLiteral("\">\r\n   <META NAME=\"Author\" CONTENT=\"");
const QString kHead3 = QStringLiteral("\">\r\n   <META NAME=\"Generator\" CONTENT=\"Quirvel ");
const QString kHead4 = QStringLiteral("\">\r\n<!-- This doc has been produced by Quirvel ");
const QString kHead5 = QStringLiteral(" -->\r\n");

// Either kind of slash counts. WriteBody uses this to tell a path, which it can copy from, from a
// bare name, which it ignores.
bool hasSeparator(const QString &path) { return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\')); }

// Copies a file the user chose next to the pages, through the opener that takes regular files
// only; a copy already there stays.
void copyIfMissing(const QString &source, const QString &target) {
  // This also covers a source that already lies in the output folder: source and target are then
  // the same file and nothing is read. A changed source is not picked up while the old copy
  // exists.
  if (QFileInfo::exists(target)) return;
  QFile in;
  QString error;
  // The file is read into memory whole, hence the limit; one of exactly 256 MiB still passes.
  if (!OpenPictureFile(in, source, &error) || in.size() > kMaxCopiedFile) return;
  const QByteArray bytes = in.readAll();
  QSaveFile out(target);
  // QSaveFile writes to a temporary file and puts it in place on commit, so a short write leaves
  // no half picture under the target name.
  if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) out.commit();
}

}  // namespace

// Shares its name with the namespace PageText. Before "::" the language looks up only namespaces,
// types and templates, so PageText::Title in these methods still means the index.
QString HtmlExporter::PageText(const QString &text) { return HtmlTextWithLinks(text); }

// Returns an empty string when there is no output folder or when JoinInFolder refuses the name
// made from the album's title.
QString HtmlExporter::MainPagePath() const {
  QString name = m_album.GetTitle();
  if (name.isEmpty()) name = QStringLiteral("album");
  ReplaceFileExtension(name, m_settings.htmlExtension);
  QString path;
  if (m_settings.outputFolder.isEmpty() || !JoinInFolder(m_settings.outputFolder, name, &path)) return QString();
  return path;
}

bool HtmlExporter::Run() {
  m_localLinks = 0;
  m_failed = false;
  // The counter is shared and returned by reference; this assignment sets it back for the new run.
  AbsoluteLinkCount() = 0;
  // Has to come before MainPagePath: with the folder known to be set, an empty path can only mean
  // a refused name, which is what the message below says.
  if (m_settings.outputFolder.isEmpty()) return false;
  const QString mainPath = MainPagePath();
  if (mainPath.isEmpty()) {
    m_reporter.Status(Text(ids::IDS_EXP_OUTSIDE_FOLDER).arg(m_album.GetTitle()));
    return false;
  }
  bool done = false;
  switch (m_settings.htmlType) {
    case HtmlForm::OnePageList: done = WriteOnePageList(mainPath); break;
    case HtmlForm::ImageList: done = WriteImageListPage(mainPath); break;
    case HtmlForm::ThumbnailPages: done = WriteThumbnailPages(mainPath); break;
    case HtmlForm::FilmStrip: done = WriteFilmStrip(mainPath); break;
    // An unknown form, for example from an edited profile, ends here before any page is opened.
    default: return false;
  }
  if (done) m_reporter.Status(Text(ids::IDS_EXP_HTML_DONE));
  return done;
}

// Counts by difference: if the shared counter goes from 4 to 5 during the call, m_localLinks grows
// by 1. Whatever others added to the counter in between is left out.
QString HtmlExporter::LinkTo(const QString &path, bool escapeWhole) {
  const int before = AbsoluteLinkCount();
  QString link = path;
  MakeRelativeURL(link, m_settings.outputFolder, escapeWhole);
  m_localLinks += AbsoluteLinkCount() - before;
  return link;
}

QString HtmlExporter::PictureLink(MyPicture &picture, bool escapeWhole) {
  return LinkTo(picture.getResolvedPath(), escapeWhole);
}

// The name is relative already, so the base folder is empty and the call serves to escape it. It
// bypasses LinkTo and leaves m_localLinks alone, which lets the method be const.
QString HtmlExporter::ThumbnailLink(const MyPicture &picture) const {
  QString link = ThumbnailRelativeName(m_settings, picture);
  MakeRelativeURL(link, QString(), false);
  return link;
}

bool HtmlExporter::OpenPage(HtmlPageWriter &page, const QString &path) {
  if (page.Open(path)) return true;
  m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
  m_failed = true;
  return false;
}

// Writing errors can surface as late as here, so writers must return this result rather than
// assume success after the last output.
bool HtmlExporter::ClosePage(HtmlPageWriter &page) {
  QString error;
  if (page.Close(&error)) return true;
  m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR) + QStringLiteral(": ") + error);
  m_failed = true;
  return false;
}

// The page must be open. A null title means the album's title and comment joined by " - ".
void HtmlExporter::WriteHead(HtmlPageWriter &page, const QString *title) {
  // The version appears a second time inside an HTML comment, where a double hyphen is not
  // allowed; "1--2" is written there as "1- -2".
  page << kHead1 << page.Charset() << kHead2 << HtmlAttribute(m_settings.author) << kHead3
       << HtmlAttribute(theApp.m_strVersion) << kHead4 << HtmlText(theApp.m_strVersion).replace(QLatin1String("--"), QLatin1String("- -"))
       << kHead5;
  page << QStringLiteral("<title> ");
  if (title) page << HtmlText(*title);
  else page << HtmlText(m_album.sAlbumTitle) << QStringLiteral(" - ") << HtmlText(m_album.sAlbumComment);
  page << QStringLiteral("</title>\r\n") << QStringLiteral("</HEAD>\r\n");
}

void HtmlExporter::WriteBody(HtmlPageWriter &page, const QString &backgroundFile) {
  page << QStringLiteral("<BODY ");
  // A bare name or an empty one gives a page without a BACKGROUND attribute, as does a file name
  // that JoinInFolder refuses; the colours are written in each case.
  if (!backgroundFile.isEmpty() && hasSeparator(backgroundFile)) {
    QString copy;
    if (JoinInFolder(m_settings.outputFolder, ExtractFileName(backgroundFile), &copy)) {
      copyIfMissing(backgroundFile, copy);
      // Links the copy, not the user's original, so the pages still find it when the output folder
      // is moved.
      page << QStringLiteral("BACKGROUND=\"") << HtmlAttribute(LinkTo(copy)) << QStringLiteral("\" ");
    }
  }
  page << QStringLiteral("TEXT=\"") << ColorToHtml(m_settings.textColor) << QStringLiteral("\" BGCOLOR=\"")
       << ColorToHtml(m_settings.backColor) << QStringLiteral("\">") << kEol;
}

void HtmlExporter::WriteTitleLines(HtmlPageWriter &page, MyPicture *picture, bool withBreaks) {
  auto line = [&](int text, const char *start, const char *end) {
    QString value = PageText(ExpandText(text, picture));
    // Comes after PageText, because tags put in earlier would be escaped like the rest of the
    // text.
    if (withBreaks) value.replace(kEol, QLatin1String("<br>"));
    page << QLatin1String(start) << value << QLatin1String(end) << kEol;
  };
  if (m_settings.Shows(PageText::Title)) line(PageText::Title, "<center><h1>", "</h1></center>");
  if (m_settings.Shows(PageText::SubTitle)) line(PageText::SubTitle, "<center><h2>", "</h2></center>");
}

void HtmlExporter::WriteFooter(HtmlPageWriter &page) {
  if (!m_settings.Shows(PageText::Footer)) return;
  // The footer belongs to no picture, so its text is expanded with a null one.
  page << QStringLiteral("<center>") << PageText(ExpandText(PageText::Footer, nullptr)) << QStringLiteral("</center>")
       << kEol;
}

// The start text must end inside an open attribute quote, as in "<center><form action=\"", because
// the target and the closing quote follow directly. The end text has to close what start opened.
QString HtmlExporter::NavigationButton(const QString &start, const QString &target, int textId, const QString &end) {
  // The label is quoted: a translated one may hold blanks.
  return start + HtmlAttribute(LinkTo(target)) + QStringLiteral("\"><input type=Submit value=\"&nbsp;") +
         HtmlAttribute(Text(textId)) + QStringLiteral("&nbsp;\">") + end;
}

// --- form 0: the one-page list ---

bool HtmlExporter::BeginSinglePage(HtmlPageWriter &page, const QString &path, bool titleBreaks) {
  // Checked before the page is opened, so an export without pictures creates no file. The first
  // picture also supplies the values for the title lines.
  MyPicture *first = FirstPicture();
  if (!first || !OpenPage(page, path)) return false;
  WriteHead(page, nullptr);
  WriteBody(page, m_settings.backFile);
  WriteTitleLines(page, first, titleBreaks);
  return true;
}

// One table row per picture. The link sits on the file name, or on the info text when names are
// off; with both off a row holds at most the bullet.
bool HtmlExporter::WriteOnePageList(const QString &mainPath) {
  HtmlPageWriter page(m_settings.encoding);
  if (!BeginSinglePage(page, mainPath, false)) return false;
  page << QStringLiteral("<dd><TABLE CELLSPACING=") << m_settings.spacing << QStringLiteral(">\r\n");
  const QString bullet = MakeBuiltinImageFile(m_settings.bulletFile, m_settings.useDefaultBullet,
                                              ids::IDS_EXP_BULLET_FILE, -1);
  // Made once, outside the loop: a bullet whose link stays absolute then counts once and not once
  // per picture.
  const QString bulletLink = bullet.isEmpty() ? QString() : LinkTo(bullet);
  const bool names = m_settings.Shows(PageText::FileName), info = m_settings.Shows(PageText::Info);
  for (PictureId id : m_pictures) {
    MyPicture *p = Picture(id);
    // An id that no longer leads to a picture is skipped and the list goes on.
    if (!p) continue;
    const QString link = HtmlAttribute(PictureLink(*p));
    page << QStringLiteral("<TR>");
    if (!bulletLink.isEmpty())
      page << QStringLiteral("<TD VALIGN=middle> <IMG SRC=\"") << HtmlAttribute(bulletLink) << QStringLiteral("\" alt=\"\"></TD>");
    if (names)
      page << QStringLiteral("<TD VALIGN=middle><a href=\"") << link << QStringLiteral("\" TARGET=_top>")
           << PageText(ExpandText(PageText::FileName, p)) << QStringLiteral("</a></TD>") << kEol;
    if (info) {
      page << QStringLiteral("<TD VALIGN=middle>");
      if (names)
        page << PageText(ExpandText(PageText::Info, p));
      else
        page << QStringLiteral("<a href=\"") << link << QStringLiteral("\" TARGET=_top>")
             << PageText(ExpandText(PageText::Info, p)) << QStringLiteral("</a>");
      page << QStringLiteral("</TD>") << kEol;
    }
    page << QStringLiteral("</TR>") << kEol;
  }
  page << QStringLiteral("</TABLE>\r\n");
  WriteFooter(page);
  page << QStringLiteral("</html>") << kEol;
  return ClosePage(page);
}

// --- form 1: every picture on one page ---

bool HtmlExporter::WriteImageListPage(const QString &mainPath) {
  // Shows the pictures themselves, not thumbnails; the browser scales them through WIDTH, and the
  // files stay as they are.
  HtmlPageWriter page(m_settings.encoding);
  if (!BeginSinglePage(page, mainPath, true)) return false;
  page << QStringLiteral("<center>\r\n");
  for (PictureId id : m_pictures) {
    MyPicture *p = Picture(id);
    if (!p) continue;
    page << QStringLiteral("<img src=\"") << HtmlAttribute(PictureLink(*p)) << QStringLiteral("\"");
    if (m_settings.Shows(PageText::Tip))
      page << QStringLiteral(" ALT=\"") << HtmlAttribute(ExpandText(PageText::Tip, p)) << QStringLiteral("\"");
    // A picture whose size is not known yet keeps its own width rather than none.
    const qint64 width = qint64(p->w) * m_settings.scalePercent / 100;
    // 1600 pixels at 50 percent give 800. The product is taken in 64 bits so that a large width
    // cannot overflow. A tiny result such as 3 * 10 / 100 rounds to 0 and drops the attribute too.
    if (width > 0) page << QStringLiteral(" WIDTH=") << QString::number(width);
    page << QStringLiteral(" VSPACE=10 HSPACE=30>\r\n") << QStringLiteral(" <br>");
    if (m_settings.Shows(PageText::Info))
      page << PageText(ExpandText(PageText::Info, p)).replace(kEol, QLatin1String("<br>"));
    page << QStringLiteral("<HR WIDTH=75%>\r\n");
  }
  page << QStringLiteral("</center>\r\n");
  WriteFooter(page);
  page << QStringLiteral("</BODY>\r\n</html>") << kEol;
  return ClosePage(page);
}

// Page 1 is the base path itself, so links to the base need no number. For "trip_th.html" page 2
// is "trip_th02.html"; two digits are a minimum, and page 100 gets three.
QString HtmlExporter::NumberedPage(const QString &base, int number) const {
  if (number <= 1) return base;
  QString path = base;
  ReplaceFileExtension(path, QString());
  return path + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')) + m_settings.htmlExtension;
}

// --- shared files ---

QString HtmlExporter::MakeBuiltinImageFile(const QString &userFile, bool useBuiltin, int resourceId, int size) {
  // The user's own file is returned untouched, possibly empty, which callers take as no image.
  if (!useBuiltin) return userFile;
  QString path;
  // The same id names the file, as a string resource, and selects the image bytes below.
  if (!JoinInFolder(m_settings.outputFolder, theApp.LoadString(resourceId), &path)) return QString();
  QByteArray bytes = BuiltinExportImage(resourceId);
  if (bytes.isEmpty() || !CreateDirectoryPath(path, true)) return path;
  if (size != -1) {
    // One and a half thumbnails, the same share WriteFilmStrip gives the strip's frame: a
    // thumbnail size of 100 gives 150.
    const int target = size * 150 / 100;
    QImage image = QImage::fromData(bytes, "PNG");
    if (!image.isNull() && target > 0 && image.width() != target) {
      // The height follows the width: 300 x 200 with a target of 150 becomes 150 x 100. The
      // minimum of 1 keeps a very flat image from vanishing.
      image = image.scaled(target, std::max(1, image.height() * target / image.width()), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
      HDIB dib = QImageToDIB(image, 24);
      QString out = path;
      SaveDIBToFile(dib, SaveType::Png, out, false);
      // The bitmap handle is owned here and must be released before returning.
      GlobalFree(dib);
      return path;
    }
  }
  // Reached when no scaling is wanted or needed; the built-in bytes are written as they are and
  // replace an existing file.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) file.commit();
  return path;
}

// A null picture asks for the album's own command. The first file item with a name wins and later
// ones are ignored; without one the result is empty, and the film strip leaves out its sound
// value.
QString HtmlExporter::PictureSoundFile(MyPicture *picture) const {
  const QString &text = picture ? picture->sPlayCmd : m_album.sPlayCmd;
  if (text.isEmpty()) return QString();
  const PlayCommandText command = ParsePlayCommandText(text, &m_album);
  for (const PlayCommandLine &line : command.items)
    if (line.IsFileItem() && !line.file.isEmpty()) return line.file;
  return QString();
}
