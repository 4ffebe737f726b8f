// A print job: the printer the program prints on for the whole session (the choices of the print
// dialog and of Print setup stay with it), the print dialog with the page range, and the pages
// drawn one after the other with progress in the status bar and Esc to stop. Pictures printed on
// paper get the printer's colours when colour matching asks for them.
#pragma once

#include <QtCore/QString>

#include "windows/printing/printpages.h"

class QImage;
class QWidget;

// The session's printer.
QPrinter &ApplicationPrinter();

// Which pages a job prints: all of them after the print dialog, or a range without any dialog.
struct PrintRange {
  bool direct = false;  // no print dialog
  int first = 1;        // from 1; clamped to the pages the document has
  int last = 0;         // 0: to the last page
};

enum class PrintResult { Printed, Cancelled, NothingToPrint, Failed };

// Prints the pages on the session's printer.
PrintResult RunPrintJob(QWidget *parent, PrintPages &pages, const QString &documentName, const PrintRange &range);

// True when the painter draws on paper (a printer or a file for one), not on a preview's picture.
bool IsPaperDevice(const QPainter &painter);
// A picture's colours converted for the printer when colour matching is on for it and not already
// done when pictures load (the picture becomes 32-bit).
void PrepareForPrinter(QImage &image);
