// The fixture of the sheet-layout window's tests: the program with its main window and album
// windows, the sheet-layout view installed, no printer (a test installs one when it needs it), a
// metric locale; and helpers that open a layout window on an album of pictures written by the
// test, select pictures and read what the window holds.
#pragma once

#include <QtCore/QLocale>

#include "platform/scopedhook.h"
#include "publishing/sheetlayout.h"
#include "tests/windows/printing/fakeprinter.h"
#include "tests/windows/viewtest.h"

class CSheetLayoutView;

namespace sheet_test {

class SheetFixture : public view_test::ViewFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A sheet-layout window on the album of that thumbnail view (Print the selected pictures).
  CSheetLayoutView *OpenLayout(CQuirvelView *thumbnails);
  // A new album of count pictures (solid colours, the first count of Colours()) and its layout window.
  CSheetLayoutView *LayoutOfAlbum(int count, int width = 64, int height = 48);
  // Selects the album's pictures at these positions (all when empty) and nothing else.
  static void Select(CSheetLayoutView *view, const QList<int> &positions = {});
  // Distinct solid colours, far apart, for telling printed pictures apart.
  static QColor Colour(int index);

  // The thumbnail view of the album LayoutOfAlbum made.
  CQuirvelView *albumView = nullptr;
  ScopedHook<PrinterMetricsSource> printer{SetPrinterMetricsSource, print_test::NoPrinter()};

 private:
  QLocale m_locale;
};

// A picture area, a text area and a shape area at a rectangle.
std::unique_ptr<SheetArea> PictureArea(RECT rect, std::uint32_t status = 0, const QString &staticPicture = {});
std::unique_ptr<SheetArea> TextArea(RECT rect, const QString &text, int refId = 0, std::uint32_t alignment = 0);
std::unique_ptr<SheetArea> ShapeArea(RECT rect, std::uint32_t alignment, COLORREF color);

}  // namespace sheet_test
