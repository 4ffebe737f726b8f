// The numbered thumbnail pages (HTML form 2): tables of thumbnails, columns x rows a page, with
// Previous and Next buttons. A large album makes hundreds of pages, written on every core: the
// calling thread lays the pages out and reads what each shows from the album in order (display
// strings may run the album's scripts), a worker makes the page's links and markup and writes it
// out, and the page is put in place in its turn, when the progress reaches it. A stop or a page
// that cannot be written therefore leaves what the pages written one after another would leave:
// the pages before it, and the page the stop came on ending there as the last one.
#include <QtCore/QFile>
#include <memory>
#include <vector>

#include "core/helpers.h"
#include "core/picture.h"
#include "publishing/exportpaths.h"
#include "publishing/exportsettings.h"
#include "publishing/htmlexport.h"
#include "publishing/htmltext.h"
#include "publishing/orderedwork.h"
#include "resources/ids.h"

namespace {

const QString kEol = QStringLiteral("\r\n");
// Pages prepared ahead of their turn: enough for every core on a busy machine; a page written
// over an older one holds a descriptor until its turn.
constexpr int kPagesAhead = 256;

// One thumbnail of a page as the album gives it, read on the calling thread; its links are made
// with the page.
struct Cell {
  qsizetype index = 0;  // in the scope
  QString picture;      // the picture's resolved path
  QString thumbnail;    // its thumbnail file's name below the output folder
  QString tip;          // escaped for an attribute (when shown)
  QString name, info;   // page text (when shown)
};

// What every page shares.
struct Layout {
  int encoding = 0;
  QString outputFolder;
  int columns = 1;
  bool tip = false, names = false, info = false;
};

struct Page {
  // Laid out at the start: the pictures of its cells, and the progress steps it takes (those of
  // pictures that left the album go with the page after them).
  int number = 0;
  bool last = false;
  std::vector<qsizetype> pictures;
  qsizetype stepsFrom = 0, stepsTo = 0;
  // Read from the album in order.
  QString path;
  QString top;                   // head, body, title lines, the table's start
  QString previous, next;        // the buttons
  QString footer;
  std::vector<Cell> cells;
  // Written on a worker, put in place in its turn.
  std::unique_ptr<HtmlPageWriter> file;
  int localLinks = 0;
  QString error;
};

// Makes the page of its first `shown` cells and writes it out (file left for its turn); false,
// with the reason, when it could not be written.
bool writePage(const Layout &layout, Page &page, std::size_t shown, bool last) {
  page.file.reset();
  page.localLinks = 0;
  auto file = std::make_unique<HtmlPageWriter>(layout.encoding);
  if (!file->Open(page.path)) {
    page.error.clear();
    return false;
  }
  HtmlPageWriter &out = *file;
  out << page.top;
  for (std::size_t n = 0; n < shown; ++n) {
    const Cell &cell = page.cells[n];
    if (n % std::size_t(layout.columns) == 0) out << QStringLiteral("<TR>") << kEol;
    bool absolute = false;
    const QString link = HtmlAttribute(RelativeURL(cell.picture, layout.outputFolder, false, &absolute));
    if (absolute) ++page.localLinks;
    out << QStringLiteral("<TD ALIGN=center VALIGN=middle><center><a HREF=\"") << link
        << QStringLiteral("\"><IMG SRC=\"") << HtmlAttribute(RelativeURL(cell.thumbnail, QString(), false))
        << QStringLiteral("\"");
    if (layout.tip) out << QStringLiteral(" ALT=\"") << cell.tip << QStringLiteral("\"");
    out << QStringLiteral(" BORDER=0 ></A>");
    if (layout.names)
      out << QStringLiteral("\r\n <br><a href=\"") << link << QStringLiteral("\">") << cell.name << QStringLiteral("</a>");
    if (layout.info)
      out << QStringLiteral("\r\n <br><a href=\"") << link << QStringLiteral("\">") << cell.info << QStringLiteral("</a>");
    out << QStringLiteral("</CENTER>\r\n</TD>") << kEol;
    // A last row that is not full stays open.
    if ((n + 1) % std::size_t(layout.columns) == 0) out << QStringLiteral("</TR>") << kEol;
  }
  out << QStringLiteral("</TABLE></CENTER>") << kEol;
  const bool previous = page.number > 1, next = !last;
  if (previous || next) {
    out << QStringLiteral("<br>\r\n<center><table><tr>\r\n");
    if (previous) out << page.previous;
    if (next) out << page.next;
    out << QStringLiteral("</tr></table></center>") << kEol;
  }
  out << page.footer << QStringLiteral("</BODY></HTML>") << kEol;
  if (!file->WriteOut(&page.error)) return false;
  page.file = std::move(file);
  return true;
}

}  // namespace

bool HtmlExporter::WriteThumbnailPages(const QString &mainPath) {
  const int columns = m_settings.columns, rows = m_settings.rows;
  if (columns <= 0 || rows <= 0) {
    m_reporter.Status(Text(ids::IDS_EXP_NO_GRID));
    m_failed = true;
    return false;
  }
  // The pages' layout over the pictures still in the album.
  std::vector<qsizetype> present;
  for (qsizetype i = 0; i < m_pictures.size(); ++i)
    if (Picture(m_pictures[i])) present.push_back(i);
  if (present.empty()) return false;
  const std::size_t perPage = std::size_t(columns) * std::size_t(rows);
  std::vector<Page> pages((present.size() + perPage - 1) / perPage);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    Page &page = pages[k];
    page.number = int(k) + 1;
    page.last = k + 1 == pages.size();
    const std::size_t from = k * perPage, to = std::min(present.size(), from + perPage);
    page.pictures.assign(present.begin() + qsizetype(from), present.begin() + qsizetype(to));
    page.stepsFrom = k == 0 ? 0 : present[from - 1] + 1;
    page.stepsTo = page.last ? m_pictures.size() : present[to - 1] + 1;
  }
  Layout layout;
  layout.encoding = m_settings.encoding;
  layout.outputFolder = m_settings.outputFolder;
  layout.columns = columns;
  layout.tip = m_settings.Shows(PageText::Tip);
  layout.names = m_settings.Shows(PageText::FileName);
  layout.info = m_settings.Shows(PageText::Info);
  // Made once here: the workers only find it.
  if (!CreateDirectoryPath(mainPath, true)) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    m_failed = true;
    return false;
  }

  auto prepare = [&](Page &page) {
    page.path = NumberedPage(mainPath, page.number);
    HtmlPageWriter part(m_settings.encoding);
    WriteHead(part, nullptr);
    WriteBody(part, m_settings.backFile);
    WriteTitleLines(part, nullptr);
    part << QStringLiteral("<dd><TABLE BORDER CELLSPACING=") << m_settings.spacing
         << QStringLiteral(" CELLPADDING=5 WIDTH=\"95%\">\r\n");
    page.top = part.Markup();
    const QString start = QStringLiteral(" <td align=center valign=middle><form action=\"");
    const QString end = QStringLiteral("</form></td>\r\n");
    if (page.number > 1)
      page.previous = NavigationButton(start, NumberedPage(mainPath, page.number - 1), ids::IDS_EXP_PREVIOUS, end);
    if (!page.last) page.next = NavigationButton(start, NumberedPage(mainPath, page.number + 1), ids::IDS_EXP_NEXT, end);
    HtmlPageWriter footer(m_settings.encoding);
    WriteFooter(footer);
    page.footer = footer.Markup();
    page.cells.reserve(page.pictures.size());
    for (qsizetype index : page.pictures) {
      // A picture that left the album since the layout leaves a gap in none of the rows.
      MyPicture *p = Picture(m_pictures[index]);
      if (!p) continue;
      Cell cell;
      cell.index = index;
      cell.picture = p->getResolvedPath();
      cell.thumbnail = ThumbnailRelativeName(m_settings, *p);
      if (layout.tip) cell.tip = HtmlAttribute(ExpandText(PageText::Tip, p));
      if (layout.names) cell.name = PageText(ExpandText(PageText::FileName, p));
      if (layout.info) cell.info = PageText(ExpandText(PageText::Info, p));
      page.cells.push_back(std::move(cell));
    }
  };

  m_reporter.BeginProgress(int(m_pictures.size()));
  int written = 0;
  bool stopped = false, failed = false;
  OrderedWork workers(m_threads, kPagesAhead);
  workers.Run(
      int(pages.size()),
      [&](int k) -> OrderedWork::Work {
        Page &page = pages[std::size_t(k)];
        prepare(page);
        return [&layout, &page] { writePage(layout, page, page.cells.size(), page.last); };
      },
      [&](int k) {
        Page &page = pages[std::size_t(k)];
        // The progress steps of the page's pictures: a stop ends the page before the picture it
        // came on, as the last one.
        std::size_t shown = 0;
        for (qsizetype s = page.stepsFrom; s < page.stepsTo && !stopped; ++s) {
          stopped = !m_reporter.Step();
          if (!stopped && shown < page.cells.size() && page.cells[shown].index == s) ++shown;
        }
        written += int(shown);
        const bool cut = stopped && (shown < page.cells.size() || !page.last);
        if (cut && !writePage(layout, page, shown, true)) page.file.reset();
        QString error = page.error;
        if (!page.file || !page.file->Commit(&error)) {
          m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR) + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
          failed = true;
        } else {
          m_localLinks += page.localLinks;
        }
        page = Page();
        return !failed && !stopped;
      });
  // Pages written ahead of a turn that did not come go again.
  pages.clear();
  m_reporter.EndProgress();
  if (failed) {
    m_failed = true;
    return false;
  }
  if (stopped) {
    m_reporter.Status(Text(ids::IDS_EXP_STOPPED).arg(written).arg(m_pictures.size()));
    return false;
  }
  return true;
}
