// The film strip (HTML form 3): a frameset page, the main frame's page and the strip pages of
// thumbnails, with or without the client script that shows the clicked picture in the main frame.
#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/localize.h"
#include "core/render.h"
#include "imaging/openfile.h"
#include "publishing/exportsettings.h"
#include "publishing/htmlexport.h"
#include "publishing/htmltext.h"
#include "resources/ids.h"

namespace {

const QString kEol = QStringLiteral("\r\n");
// A script file larger than this is read only up to it.
constexpr qint64 kMaxScriptFile = 1 << 20;

// Every character outside printable ASCII as the percent-escaped bytes of its UTF-8 form, so that a
// value reaches the script whole whatever the page's charset (line breaks included).
QString asciiOnly(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (unsigned char byte : text.toUtf8()) {
    if (byte >= 0x21 && byte < 0x7F) out += QChar(byte);
    else out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0'));
  }
  return out;
}

// A text as a value of the main page's address: escaped as links are, then as above.
QString queryValue(const QString &text) {
  QString escaped = text;
  EscapeURL(escaped, true, 0);
  return asciiOnly(escaped);
}

QString strip(const QString &mainPath, const QString &suffix, const QString &extension) {
  QString path = mainPath;
  ReplaceFileExtension(path, suffix + extension);
  return path;
}

}  // namespace

QString HtmlExporter::FilmStripScript(const QString &messageBlock) const {
  QString script;
  if (m_settings.scriptFile.isEmpty()) {
    script = LoadTextResource(ids::IDR_FILMSTRIP_SCRIPT, true).value_or(QString());
    if (script.isEmpty()) script = LoadTextResource(ids::IDR_FILMSTRIP_SCRIPT, false).value_or(QString());
  } else {
    QFile file;
    QString error;
    if (!OpenPictureFile(file, m_settings.scriptFile, &error)) return QString();
    QStringList lines;
    qint64 read = 0;
    while (!file.atEnd() && read < kMaxScriptFile) {
      const QByteArray line = file.readLine(kMaxScriptFile - read + 1);
      if (line.isEmpty()) break;  // a read error: the lines read before it
      read += line.size();
      QString text = QString::fromUtf8(line);
      while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
      lines << text;
    }
    script = lines.join(kEol);
  }
  // The template takes one argument: its first "%s" is the message block and "%%" a percent
  // sign. It is filled by hand: any other "%" sequence of a user's file stays as it is.
  QString out;
  out.reserve(script.size() + messageBlock.size());
  bool used = false;
  for (qsizetype i = 0; i < script.size(); ++i) {
    if (script[i] == QLatin1Char('%') && i + 1 < script.size()) {
      if (script[i + 1] == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
      if (script[i + 1] == QLatin1Char('s') && !used) {
        out += messageBlock;
        used = true;
        ++i;
        continue;
      }
    }
    out += script[i];
  }
  return out;
}

bool HtmlExporter::OpenFilmStripPage(const QString &stripBase, HtmlPageWriter &page, int number) {
  if (!page.Open(NumberedPage(stripBase, number))) return false;
  const QString title = m_album.sAlbumComment + QStringLiteral(" - (thumbnails)");
  WriteHead(page, &title);
  const QString film = MakeBuiltinImageFile(m_settings.filmBackFile, m_settings.useDefaultFilmBack,
                                            ids::IDS_EXP_FILM_UNIT_FILE, m_album.nThumbSize);
  WriteBody(page, film);
  if (number > 1)
    page << NavigationButton(QStringLiteral("<center><form action=\""),
                             NumberedPage(stripBase, number - 1), ids::IDS_EXP_PREVIOUS,
                             QStringLiteral("</form>")) << kEol;
  page << QStringLiteral("<CENTER><TABLE CELLSPACING=2 CELLPADDING=0 WIDTH=\"40\" BGCOLOR=\"#8F8F8F\">") << kEol;
  return true;
}

bool HtmlExporter::CloseFilmStripPage(const QString &stripBase, HtmlPageWriter &page, int number) {
  page << QStringLiteral("</TABLE></CENTER>") << kEol;
  if (number > 0)
    page << NavigationButton(QStringLiteral("<center><form action=\""),
                             NumberedPage(stripBase, number + 1), ids::IDS_EXP_NEXT,
                             QStringLiteral("</form>")) << kEol;
  WriteFooter(page);
  page << QStringLiteral("</BODY></HTML>") << kEol;
  return ClosePage(page);
}

bool HtmlExporter::WriteFilmStrip(const QString &mainPath) {
  MyPicture *first = FirstPicture();
  if (!first) return false;
  const QString &extension = m_settings.htmlExtension;
  const QString mainFrame = strip(mainPath, QStringLiteral("_main"), extension);
  const QString stripBase = strip(mainPath, QStringLiteral("_th"), extension);

  // The frameset: the strip at the left as wide as a thumbnail and a half with its scroll bar.
  HtmlPageWriter page(m_settings.encoding);
  if (!OpenPage(page, mainPath)) return false;
  WriteHead(page, nullptr);
  int scrollBar = 16;
  if (qobject_cast<QApplication *>(QCoreApplication::instance()))
    scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int width = m_album.nThumbSize * 150 / 100 + scrollBar + 10;
  page << QStringLiteral("<FRAMESET COLS=\"") << width << QStringLiteral(",*\">\r\n")
       << QStringLiteral("<FRAME NAME=\"select\" SRC=\"") << HtmlAttribute(LinkTo(stripBase))
       << QStringLiteral("\" NORESIZE>\r\n") << QStringLiteral("<FRAME NAME=\"main\" SRC=\"")
       << HtmlAttribute(LinkTo(mainFrame))
       << QStringLiteral("\">\r\n</FRAMESET>\r\n</HEAD>\r\n<BODY TEXT=\"#000000\" BGCOLOR=\"#000000\" LINK=\"#0000EE\" "
                         "VLINK=\"#551A8B\" ALINK=\"#FF0000\">\r\n</BODY>\r\n</HTML>")
       << kEol;
  if (!ClosePage(page)) return false;

  // The main frame's page: the message, or the script that shows the picture of its address.
  if (!OpenPage(page, mainFrame)) return false;
  const QString title = m_album.sAlbumComment + QStringLiteral(" - (main)");
  WriteHead(page, &title);
  WriteBody(page, m_settings.backFile);
  WriteTitleLines(page, first);
  const QString message = HtmlText(Text(ids::IDS_EXP_FILM_MESSAGE));
  if (m_settings.useScript) {
    const QString script = FilmStripScript(QStringLiteral("<h3><center>") + message + QStringLiteral("</center></h3>"));
    if (!script.isEmpty()) page << script << kEol;
  } else {
    page << QStringLiteral("<br><br><br><br><br><br><br>\r\n<center><h3>") << message
         << QStringLiteral("</h3></center>\r\n");
  }
  WriteFooter(page);
  page << QStringLiteral("</BODY>\r\n</HTML>") << kEol;
  if (!ClosePage(page)) return false;

  // The strip pages.
  int pageNumber = 1;
  if (!OpenFilmStripPage(stripBase, page, pageNumber)) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    m_failed = true;
    return false;
  }
  m_reporter.BeginProgress(int(m_pictures.size()));
  const int limit = std::max(0, m_settings.maxThumbsFilm);
  const bool tip = m_settings.Shows(PageText::Tip);
  const QString mainLink = LinkTo(mainFrame);
  int written = 0;
  bool failed = false;
  const bool walked = ForEachPicture([&](qsizetype i, MyPicture &picture, int n) {
    written = n;
    MyPicture *p = &picture;
    // The links are addresses already; one that stays a file address is escaped whole, so that it
    // passes as one value of the query (the script takes no such address anyway).
    QString target;
    if (m_settings.useScript) {
      target = mainLink + QStringLiteral("?img=") + asciiOnly(PictureLink(*p, true)) + QStringLiteral("&cmt=") +
               queryValue(ExpandText(PageText::Info, p));
      const QString sound = PictureSoundFile(p);
      if (!sound.isEmpty()) target += QStringLiteral("&sound=") + asciiOnly(LinkTo(sound, true));
    } else {
      target = PictureLink(*p);
    }
    page << QStringLiteral("<TR><TD ALIGN=center VALIGN=middle><center><a HREF=\"") << HtmlAttribute(target)
         << QStringLiteral("\" TARGET=\"main\"><IMG SRC=\"") << HtmlAttribute(ThumbnailLink(*p)) << QStringLiteral("\"");
    if (tip) page << QStringLiteral(" ALT=\"") << HtmlAttribute(ExpandText(PageText::Tip, p)) << QStringLiteral("\"");
    page << QStringLiteral(" BORDER=0 ></a></center></TD></TR>") << kEol;
    if (!MoreAfter(i) || limit == 0 || n % limit != 0) return true;
    failed = !CloseFilmStripPage(stripBase, page, pageNumber) || !OpenFilmStripPage(stripBase, page, ++pageNumber);
    return !failed;
  });
  m_reporter.EndProgress();
  if (failed) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    m_failed = true;
    return false;
  }
  if (!CloseFilmStripPage(stripBase, page, 0)) return false;
  if (!walked) {
    m_reporter.Status(Text(ids::IDS_EXP_STOPPED).arg(written).arg(m_pictures.size()));
    return false;
  }
  return true;
}
