// The paper of the application's printer.
#include "windows/printing/printerpageinfo.h"

#include <QtGui/QPageLayout>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <algorithm>
#include <cstdint>

#include "core/app.h"

namespace {

// The print system's printer: the one chosen in Print setup, else the default one.
std::optional<PrinterDeviceMetrics> SystemPrinterMetrics() {
  const QString chosen = theApp.m_icm.m_strPrinterName;
  const QPrinterInfo info = chosen.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(chosen);
  if (info.isNull()) return std::nullopt;
  QPrinter printer(info, QPrinter::HighResolution);
  if (!printer.isValid()) return std::nullopt;
  // The sheet with the margins the printer cannot print on, as the device reports them.
  QPageLayout layout = printer.pageLayout();
  layout.setMode(QPageLayout::StandardMode);
  layout.setMargins(layout.minimumMargins());
  const int resolution = std::max(1, printer.resolution());
  const QRect full = layout.fullRectPixels(resolution);
  const QRect paint = layout.paintRectPixels(resolution);
  PrinterDeviceMetrics m;
  m.physicalWidth = full.width();
  m.physicalHeight = full.height();
  m.dpiX = m.dpiY = resolution;
  m.offsetX = paint.left() - full.left();
  m.offsetY = paint.top() - full.top();
  m.printableWidth = paint.width();
  m.printableHeight = paint.height();
  return m;
}

PrinterMetricsSource &MetricsSource() {
  static PrinterMetricsSource source;
  return source;
}

// Dots to tenths of a millimetre, wide so that no size overflows.
LONG Tenths(std::int64_t dots, int dpi) { return LONG(dots * 254 / std::max(1, dpi)); }

}  // namespace

PrinterMetricsSource SetPrinterMetricsSource(PrinterMetricsSource source) {
  PrinterMetricsSource old = std::move(MetricsSource());
  MetricsSource() = std::move(source);
  return old;
}

PrinterPageInfo PageInfoFromMetrics(const PrinterDeviceMetrics &m) {
  PrinterPageInfo info;
  // A size that ends in 9 is a whole millimetre lost to the integer division: 4960 dots at
  // 600 dpi are 2099, which is A4's 2100.
  auto paper = [](LONG tenths) { return tenths % 10 == 9 ? tenths + 1 : tenths; };
  info.paper.cx = paper(Tenths(m.physicalWidth, m.dpiX));
  info.paper.cy = paper(Tenths(m.physicalHeight, m.dpiY));
  info.margins.left = Tenths(m.offsetX, m.dpiX);
  info.margins.top = Tenths(m.offsetY, m.dpiY);
  info.margins.right = Tenths(std::int64_t(m.physicalWidth) - m.printableWidth - m.offsetX, m.dpiX);
  info.margins.bottom = Tenths(std::int64_t(m.physicalHeight) - m.printableHeight - m.offsetY, m.dpiY);
  return info;
}

std::optional<PrinterPageInfo> GetPrinterPageInfo() {
  const std::optional<PrinterDeviceMetrics> metrics = MetricsSource() ? MetricsSource()() : SystemPrinterMetrics();
  if (!metrics) return std::nullopt;
  return PageInfoFromMetrics(*metrics);
}

bool GetPrinterPageInfo(SIZE &paper, RECT &margins) {
  margins = RECT{100, 150, 100, 100};
  const std::optional<PrinterPageInfo> info = GetPrinterPageInfo();
  if (!info) return false;
  paper = info->paper;
  margins = info->margins;
  return true;
}
