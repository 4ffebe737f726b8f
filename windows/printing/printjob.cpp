// The session's printer and the running of print jobs.
#include "windows/printing/printjob.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <algorithm>

#include "core/app.h"
#include "imaging/icminfo.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/commands/longloop.h"

QPrinter &ApplicationPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

bool IsPaperDevice(const QPainter &painter) {
  // Printers here print through PDF (to a file or to the print system); the preview records its
  // sheets with an engine of its own, though it paints on the same printer.
  const QPaintEngine *engine = painter.paintEngine();
  return engine && engine->type() == QPaintEngine::Pdf;
}

void PrepareForPrinter(QImage &image) {
  if (image.isNull()) return;
  const MyICMInfo &icm = theApp.m_icm;
  if (!(icm.m_dwFlags & kIcmEnabled) || (icm.m_dwFlags & kIcmOutsideDC)) return;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  icm.PrepareImage(image, MyICMInfo::Output::Printer);
}

PrintResult RunPrintJob(QWidget *parent, PrintPages &pages, const QString &documentName, const PrintRange &range) {
  QPrinter &printer = ApplicationPrinter();
  // The printer chosen in Print setup, unless the user prints to a file.
  const QString chosen = theApp.m_icm.m_strPrinterName;
  if (!chosen.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() != chosen)
    printer.setPrinterName(chosen);
  printer.setDocName(documentName);

  int count = pages.PageCount(printer);
  int from = 1, to = count;
  if (range.direct) {
    from = std::max(1, range.first);
    if (range.last > 0) to = std::min(count, range.last);
  } else {
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max(1, count));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (MessageService::runModal(dialog) != QDialog::Accepted) return PrintResult::Cancelled;
    // The printer chosen may hold a different number of pages.
    count = pages.PageCount(printer);
    to = count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
      from = printer.fromPage();
      to = std::min(count, std::max(printer.fromPage(), printer.toPage()));
    }
  }
  if (count <= 0 || from > to) return PrintResult::NothingToPrint;

  // Without an installed printer Qt prints into a PDF file. With no file named, the start fails and
  // leaves the printer busy for good, so every later job would fail too: it is not tried.
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
    MessageService::show(theApp.LoadString(ids::IDS_PRINT_NO_PRINTER), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, parent);
    return PrintResult::Failed;
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    MessageService::show(theApp.LoadString(ids::IDS_PRINT_NOT_STARTED).arg(where), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, parent);
    return PrintResult::Failed;
  }
  LongLoop loop(to - from + 1);
  for (int page = from; page <= to; ++page) {
    if (!loop.step()) {
      printer.abort();
      return PrintResult::Cancelled;
    }
    if (page > from) printer.newPage();
    painter.save();
    pages.PaintPage(painter, printer, page - 1);
    painter.restore();
  }
  painter.end();
  return PrintResult::Printed;
}
