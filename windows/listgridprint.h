// The list window's grid on paper: the rows in the order the window shows them, a title above
// (the "PrintTitleDS" display string), the column titles at the top of every page, and the page
// footer below ("PrintPageNumDS", whose page codes see the page being printed). Columns wider
// together than the page go on further pages, each repeating the first column; pages run down the
// rows first, then across the columns.
//
//   CListGridPages pages(model, proxy, view);
//   QPrinter printer; printer.setOutputFormat(QPrinter::PdfFormat); printer.setOutputFileName(path);
//   pages.Print(printer);                      // or a preview through PageCount and PaintPage
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <vector>

class CListPicModel;
class CView;
class QAbstractItemModel;
class QPainter;
class QPrinter;

class CListGridPages {
 public:
  // view: the window whose rows are printed (the context of the display strings). proxy maps the
  // window's row order onto the model.
  CListGridPages(CListPicModel &model, QAbstractItemModel &proxy, CView *view);

  // Lays the grid out for the printer's page and says how many pages it takes (at least 1).
  int PageCount(QPrinter &printer);
  // Draws one page (counted from 0).
  void PaintPage(QPainter &painter, QPrinter &printer, int page);
  // Prints every page of the printer's page range; false when the printer could not start.
  bool Print(QPrinter &printer);

 private:
  struct Layout {
    int rowsPerPage = 1;
    int rowHeight = 1;
    int titleHeight = 0;
    int footerHeight = 0;
    int rowPages = 1;
    // Column bands across the pages: the model columns of each page (the first column in all).
    QList<QList<int>> bands;
    std::vector<int> widths;  // by model column, in device pixels
  };
  void Compute(QPrinter &printer);
  int SourceRow(int row) const;

  CListPicModel &m_model;
  QAbstractItemModel &m_proxy;
  CView *m_pView;
  Layout m_layout;
  QString m_strTitle;
};
