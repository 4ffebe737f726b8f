// A printer for the tests of what asks for the printer's paper: an A4 sheet at 254 dots per inch
// (one dot a tenth of a millimetre) with the given unprintable margins in tenths of a millimetre.
#pragma once

#include <optional>

#include "windows/printing/printerpageinfo.h"

namespace print_test {

inline PrinterMetricsSource PrinterWithMargins(int left, int top, int right, int bottom, int width = 2100,
                                               int height = 2970) {
  PrinterDeviceMetrics m;
  m.physicalWidth = width;
  m.physicalHeight = height;
  m.dpiX = m.dpiY = 254;
  m.offsetX = left;
  m.offsetY = top;
  m.printableWidth = width - left - right;
  m.printableHeight = height - top - bottom;
  return [m] { return std::optional<PrinterDeviceMetrics>(m); };
}

// No printer at all.
inline PrinterMetricsSource NoPrinter() {
  return [] { return std::optional<PrinterDeviceMetrics>(); };
}

}  // namespace print_test
