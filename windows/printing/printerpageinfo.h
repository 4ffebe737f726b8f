// The paper of the application's printer: its size and the margins the printer cannot print on,
// in tenths of a millimetre. The setup sheet's Printer page, the poster set-up, the sheet-layout
// window and its layout dialog all take the printer's paper from here.
#pragma once

#include <functional>
#include <optional>

#include "platform/dibtypes.h"

// What a printer tells of its sheet, in its own dots.
struct PrinterDeviceMetrics {
  int physicalWidth = 0, physicalHeight = 0;    // the whole sheet
  int dpiX = 0, dpiY = 0;                       // dots per inch across and down
  int offsetX = 0, offsetY = 0;                 // where the printable area starts on the sheet
  int printableWidth = 0, printableHeight = 0;  // the printable area
};

struct PrinterPageInfo {
  SIZE paper{0, 0};  // width and height
  RECT margins{0, 0, 0, 0};  // unprintable margins: left, top, right, bottom
};

// The paper and margins of a printer's metrics, in integer arithmetic. A size that comes out
// ending in the digit 9 (2099 for A4 at 600 dpi) is rounded up to the next whole millimetre.
PrinterPageInfo PageInfoFromMetrics(const PrinterDeviceMetrics &metrics);

// The application's printer (the one chosen in Print setup, else the system's default): false
// when there is none, paper left as it was. The margins are 100, 150, 100, 100 (left, top, right,
// bottom) unless the printer gives its own.
bool GetPrinterPageInfo(SIZE &paper, RECT &margins);
std::optional<PrinterPageInfo> GetPrinterPageInfo();

// Where the printer's metrics come from: the print system's, unless a test put another in.
// Returns the source it replaces.
using PrinterMetricsSource = std::function<std::optional<PrinterDeviceMetrics>()>;
PrinterMetricsSource SetPrinterMetricsSource(PrinterMetricsSource source);
