// Printing into a PDF file and reading it back with pdftotext (poppler-utils), a reader independent
// of the program: the text of each page, pages split at the form feed pdftotext ends every page with.
#pragma once

#include <QtPrintSupport/QPrinter>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "windows/printing/printjob.h"

namespace pdf_text {

// Points the session's printer at a PDF file: A4 upright at that resolution, no paper margins.
inline QPrinter &PrintInto(const QString &pdf, int dpi) {
  QPrinter &printer = ApplicationPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setResolution(dpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setFullPage(false);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  return printer;
}

inline bool HavePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// The text of every page in order; empty when the file cannot be read.
inline QStringList Pages(const QString &pdf) {
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
  // Every page ends in a form feed, a blank one too: what follows the last one is no page.
  QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\f'));
  pages.removeLast();
  return pages;
}

}  // namespace pdf_text
