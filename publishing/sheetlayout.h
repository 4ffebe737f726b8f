// A sheet layout: one sheet of paper of a given size with margins, on which rectangular areas lie.
// Picture areas take the selected pictures of an album one after another, page after page; text
// areas show a display string expanded for each page (or for the picture of a linked picture
// area); shape areas draw a line, a rectangle, a rounded rectangle or an ellipse. Every length is a
// 32-bit integer in tenths of a millimetre from the sheet's top-left corner; font heights are in
// points.
//
// The layout is kept in ".slt" files, UTF-8 XML written and read with the XML document
// (sheetlayoutfile.cpp); one area alone is the clipboard's form of it.
#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/picturehandle.h"
#include "platform/dibtypes.h"
#include "platform/logfont.h"

class CXmlDocument;

namespace SheetAreaType {
constexpr int Picture = 1, Text = 2, Shape = 3;
}

// A text area's Alignment: the text-drawing flags it is drawn with (left and top when neither).
namespace SheetAlign {
constexpr std::uint32_t Center = 0x1, Right = 0x2, VCenter = 0x4, Bottom = 0x8;
constexpr std::uint32_t Placement = 0xF;  // the four bits above
}

// A shape area's Alignment: the kind in the low byte, the fill bit, the pen width in the high word.
namespace SheetShape {
constexpr int Line = 0, Rectangle = 1, RoundRectangle = 2, Ellipse = 3;
constexpr std::uint32_t KindMask = 0xFF;
constexpr std::uint32_t Filled = 0x100;
inline int PenWidth(std::uint32_t alignment) { return int(alignment >> 16); }
}

// A picture area's Status: how each picture is prepared for the area.
namespace SheetPicture {
constexpr std::uint32_t AutoRotate = 0x01;   // a quarter turn when its orientation is not the area's
constexpr std::uint32_t Fill = 0x02;         // cropped to the area's proportions instead of fitted whole
constexpr std::uint32_t SamePicture = 0x04;  // the picture of the picture area before it
constexpr std::uint32_t UseCrop = 0x08;      // the picture's cropping rectangle
constexpr std::uint32_t Flip = 0x10;         // top to bottom
constexpr std::uint32_t Mirror = 0x20;       // left to right
constexpr std::uint32_t RotateRight = 0x40;  // auto rotation turns by 90 degrees instead of 270
}

// One area of a layout.
struct SheetArea {
  int nID = 0;  // above 0; identifies the area within its layout
  int nType = 0;
  RECT rect;
  std::uint32_t dwAlignment = 0;
  std::uint32_t dwStatus = 0;
  QString sText;  // a text area's template; a picture area's static picture (empty: the album's)
  LOGFONT font;   // text areas; height in points
  COLORREF color = 0;
  int nRefID = 0;  // a text area's linked picture area, 0 for none

  // What the area shows on the page being printed or previewed; nothing outside a print job.
  QImage pagePicture;
  bool bPagePictureIsThumbnail = false;
  PictureHandle pagePictureRecord;  // the album's picture given to the area for the page

  bool IsPicture() const { return nType == SheetAreaType::Picture; }
  bool IsText() const { return nType == SheetAreaType::Text; }
  bool IsShape() const { return nType == SheetAreaType::Shape; }
  // A picture area that takes the album's pictures (it has no static picture).
  bool TakesAlbumPictures() const { return IsPicture() && sText.isEmpty(); }
  // Forgets the page's picture and record.
  void ReleasePagePicture();

  // Appends the area's Item to the document's current element; with the root, first a new root
  // element SheetItemInfo that the item goes under (the clipboard's form).
  void WriteXml(CXmlDocument &doc, bool withRoot) const;
  // Reads the first Item of a root SheetItemInfo; false when either is missing.
  bool ReadXml(CXmlDocument &doc);
};

class SheetLayout {
 public:
  SheetLayout();
  SheetLayout(const SheetLayout &) = delete;
  SheetLayout &operator=(const SheetLayout &) = delete;
  SheetLayout(SheetLayout &&) = default;
  SheetLayout &operator=(SheetLayout &&) = default;

  // The fields without the areas, to read a file into: what the file does not hold stays as
  // this layout has it.
  SheetLayout CopyWithoutAreas() const;
  // A copy with its areas (their page pictures left behind), for a print job of its own.
  SheetLayout Copy() const;

  // The defaults of the title, footer and picture-information strings and fonts.
  void SetTextDefaults();

  // --- areas, in drawing order ---
  const std::vector<std::unique_ptr<SheetArea>> &Areas() const { return m_areas; }
  int AreaCount() const { return int(m_areas.size()); }
  SheetArea *AreaAt(int index) const;
  int IndexOf(const SheetArea *area) const;
  // The first area with that ID, or null.
  SheetArea *FindArea(int id) const;
  // The highest ID of the layout plus 1 (1 when it has no area).
  int NextId() const;
  // Appends an area; an ID of 0 or below becomes NextId. Returns the area.
  SheetArea *AppendArea(std::unique_ptr<SheetArea> area);
  // Removes the first area with that ID; links to it become 0. False when there is none.
  bool RemoveArea(int id);
  // Exchanges the areas at two places of the list.
  void SwapAreas(int first, int second);
  void ClearAreas();
  void ReleasePagePictures();

  // The picture areas that take album pictures, counted as a page uses them: the first always,
  // each later one unless it shows the picture of the area before it.
  int PicturesPerPage() const;

  // Replaces the areas by a grid of rows x columns picture areas between the margins, with a
  // title above the top margin, a footer below the bottom margin and an information line under
  // each picture as asked. Spacings in sheet units; status is given to every picture area.
  void BuildStandardLayout(int rows, int columns, int verticalSpacing, int horizontalSpacing, bool title, bool footer,
                           bool pictureInfo, std::uint32_t status);

  // --- the file (sheetlayoutfile.cpp) ---
  // The document text of the layout.
  QString WriteText() const;
  // Reads a layout document, appending its areas; false (with why) when the text holds no
  // well-formed document or no sheet layout, the layout then unchanged.
  bool ReadText(const QString &text, QString *error);
  // The same through a file; the write goes beside the file and is renamed into place.
  bool WriteFile(const QString &path, QString *error) const;
  bool ReadFile(const QString &path, QString *error);

  QString strName;
  int nWidth = 2100, nHeight = 2970;
  RECT rcMargins{100, 150, 100, 100};  // left, top, right, bottom
  QString strTitleDS, strFooterDS, strPictInfoDS;
  LOGFONT lfTitle, lfFooter, lfPictInfo;
  COLORREF clrTitle = 0, clrFooter = 0, clrPictInfo = 0;  // not kept in the file

 private:
  bool ReadDocument(CXmlDocument &doc, QString *error);

  std::vector<std::unique_ptr<SheetArea>> m_areas;
};

// A decimal number as the layout file holds it: leading blanks, an optional sign and the digits
// up to the first other character; 0 without digits; kept within 32 bits.
int ReadSheetNumber(QStringView text);
// Four numbers separated by commas: left, top, right, bottom; missing parts are 0.
RECT ReadSheetRect(QStringView text);
