// Printing the list window's grid: page layout, title, column titles, cells and footer.
#include "windows/listgridprint.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <algorithm>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring.h"
#include "platform/logfont.h"
#include "windows/listpicmodel.h"

namespace {

// Compute measures with this font and PaintPage draws with it, so both must take it from here for
// the texts to fit their boxes.
QFont CellFont() {
  QFont font = QApplication::font();
  font.setPointSizeF(9);
  return font;
}

QFont FooterFont() {
  const LOGFONT &lf = theApp.settings().lfFontPrtFooter;
  QFont font = lf.isNull() ? CellFont() : LogFontToQFont(lf);
  // Qt reports -1 as the point size of a font sized in pixels. Such a font is set to 8 points, so
  // that its size follows the printer's resolution.
  if (font.pointSizeF() <= 0) font.setPointSizeF(8);
  return font;
}

// The usable part of a page, in device pixels, never empty.
QRect PageArea(QPrinter &printer) {
  QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  // The paint rectangle starts at the page margins, but the painter's origin already lies at the
  // corner of the printable area, so the offset is dropped.
  area.moveTo(0, 0);
  if (area.width() < 1) area.setWidth(1);
  if (area.height() < 1) area.setHeight(1);
  return area;
}

}  // namespace

CListGridPages::CListGridPages(CListPicModel &model, QAbstractItemModel &proxy, CView *view)
    : m_model(model), m_proxy(proxy), m_pView(view) {}

int CListGridPages::SourceRow(int row) const {
  const QModelIndex at = m_proxy.index(row, 0);
  // Without a proxy the given model's own row numbers are used as they are.
  if (auto *proxy = qobject_cast<const QAbstractProxyModel *>(&m_proxy)) return proxy->mapToSource(at).row();
  return at.row();
}

void CListGridPages::Compute(QPrinter &printer) {
  Layout layout;
  const QRect area = PageArea(printer);
  const QFontMetrics cell(CellFont(), &printer);
  const QFontMetrics footer(FooterFont(), &printer);
  const int pad = std::max(1, cell.averageCharWidth() / 2);
  layout.rowHeight = std::max(1, cell.height() + pad);
  m_strTitle.clear();
  if (CQuirvelDoc *album = m_model.Album())
    ExpandDisplayString(m_pView, album, nullptr, theApp.settings().strPrintTitleDS, m_strTitle);
  // The title may wrap over several lines, so its height is measured at the page's width. An empty
  // title takes no space.
  layout.titleHeight = m_strTitle.isEmpty() ? 0 : cell.boundingRect(area, Qt::TextWordWrap, m_strTitle).height() + pad;
  layout.footerHeight = footer.height() + pad;
  // Every page holds the column titles and at least one row, whatever the page's size.
  const int body = area.height() - layout.titleHeight - layout.footerHeight - layout.rowHeight;
  // With a page 1000 high, a title of 50, a footer of 30 and rows of 40, the body is 1000 - 50 -
  // 30 - 40 = 880, which holds 22 rows.
  layout.rowsPerPage = std::max(1, body / layout.rowHeight);
  const int rows = m_proxy.rowCount();
  // Rounds up: 45 rows at 22 a page give (45 + 21) / 22 = 3 pages. An empty list still gets one
  // page with its titles.
  layout.rowPages = std::max(1, (rows + layout.rowsPerPage - 1) / layout.rowsPerPage);

  // Column widths: the widest text of each column, no wider than half the page.
  const int columns = m_model.columnCount();
  layout.widths.assign(std::size_t(columns), 0);
  for (int c = 0; c < columns; ++c) {
    int width = cell.horizontalAdvance(m_model.headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < rows; ++r) width = std::max(width, cell.horizontalAdvance(m_model.CellText(SourceRow(r), c)));
    // The limit of half a page lets the first column and any one other column fit side by side.
    layout.widths[std::size_t(c)] = std::min(width + 2 * pad, std::max(1, area.width() / 2));
  }
  // Bands: the first column, then as many others as fit.
  const int first = columns > 0 ? layout.widths[0] : 0;
  // On a page 1000 wide, columns of 300, 400, 400 and 200 give the bands {0, 1} and {0, 2, 3}: the
  // third column would reach 1100, so it starts a new band at 300 + 400.
  QList<int> band{0};
  int used = first;
  for (int c = 1; c < columns; ++c) {
    const int w = layout.widths[std::size_t(c)];
    // The size test gives each band at least one column besides the first before it can be closed.
    if (band.size() > 1 && used + w > area.width()) {
      layout.bands << band;
      band = QList<int>{0};
      used = first;
    }
    band << c;
    used += w;
  }
  layout.bands << band;
  m_layout = layout;
}

int CListGridPages::PageCount(QPrinter &printer) {
  // Fills m_layout and m_strTitle, which PaintPage reads. Before the first call there are no
  // bands, and PaintPage draws nothing.
  Compute(printer);
  return m_layout.rowPages * int(m_layout.bands.size());
}

void CListGridPages::PaintPage(QPainter &painter, QPrinter &printer, int page) {
  const QRect area = PageArea(printer);
  const Layout &l = m_layout;
  const int pages = l.rowPages * int(l.bands.size());
  if (page < 0 || page >= pages) return;
  // With 3 row pages and 2 bands, page 4 is row page 1 of band 1: the rows run out before the next
  // band begins.
  const int rowPage = page % l.rowPages;
  const QList<int> &band = l.bands[page / l.rowPages];
  const QFont cellFont = CellFont();
  const QFontMetrics cell(cellFont, &printer);
  const int pad = std::max(1, cell.averageCharWidth() / 2);

  painter.save();
  painter.setFont(cellFont);
  painter.setPen(Qt::black);
  int y = 0;
  if (!m_strTitle.isEmpty()) {
    painter.drawText(QRect(0, 0, area.width(), l.titleHeight), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                     m_strTitle);
    y = l.titleHeight;
  }
  const int firstRow = rowPage * l.rowsPerPage;
  const int lastRow = std::min(m_proxy.rowCount(), firstRow + l.rowsPerPage);
  auto drawRow = [&](int top, const std::function<QString(int)> &text, bool header) {
    int x = 0;
    for (int c : band) {
      const int w = l.widths[std::size_t(c)];
      const QRect box(x, top, w, l.rowHeight);
      if (header) painter.fillRect(box, QColor(224, 224, 224));
      // An outline is drawn one pixel beyond the rectangle's size at the right and bottom, so the
      // box is shrunk to keep the line inside its own cell.
      painter.drawRect(box.adjusted(0, 0, -1, -1));
      const QRect inner = box.adjusted(pad, 0, -pad, 0);
      painter.drawText(inner, Qt::AlignVCenter | (header ? Qt::AlignHCenter : Qt::AlignLeft),
                       cell.elidedText(text(c), Qt::ElideRight, inner.width()));
      x += w;
    }
  };
  drawRow(y, [&](int c) { return m_model.headerData(c, Qt::Horizontal).toString(); }, true);
  y += l.rowHeight;
  for (int r = firstRow; r < lastRow; ++r) {
    const int source = SourceRow(r);
    drawRow(y, [&](int c) { return m_model.CellText(source, c); }, false);
    y += l.rowHeight;
  }

  // The footer's page codes see this page; no other expansion does.
  PrintPageInfo info;
  info.nCurPage = page + 1;
  info.nMaxPage = pages;
  QString footer;
  // The pointer refers to a local variable, so it must be cleared again before this method
  // returns.
  theApp.printing().pPrintInfo = &info;
  if (CQuirvelDoc *album = m_model.Album())
    ExpandDisplayString(m_pView, album, nullptr, theApp.settings().strPrintPageNumDS, footer);
  theApp.printing().pPrintInfo = nullptr;
  painter.setFont(FooterFont());
  painter.drawText(QRect(0, area.height() - l.footerHeight, area.width(), l.footerHeight),
                   Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, footer);
  painter.restore();
}

bool CListGridPages::Print(QPrinter &printer) {
  const int pages = PageCount(printer);
  int from = 0, to = pages - 1;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    // The printer counts pages from 1, and a last page of 0 means up to the end. With 5 pages, a
    // range of 2 to 9 becomes 1 to 4 here.
    from = std::clamp(printer.fromPage() - 1, 0, pages - 1);
    to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : pages - 1, from, pages - 1);
  }
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  for (int page = from; page <= to; ++page) {
    // Beginning to paint already opens the first page, so a new one is asked for only between
    // pages.
    if (page > from) printer.newPage();
    PaintPage(painter, printer, page);
  }
  return painter.end();
}
