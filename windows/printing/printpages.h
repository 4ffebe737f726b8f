// What a printable document offers the print job and the print preview: how many pages it has on
// a printer, and the drawing of one page on that printer's painter.
#pragma once

class QPainter;
class QPrinter;

struct PrintPages {
  virtual ~PrintPages() = default;
  // The number of pages the document takes on this printer (its paper, margins and resolution).
  virtual int PageCount(QPrinter &printer) = 0;
  // Draws one page, counted from 0, in the printer's device coordinates (origin at the top left
  // of its printable area). The painter may draw on the printer or on a picture of the page.
  virtual void PaintPage(QPainter &painter, QPrinter &printer, int page) = 0;
};
