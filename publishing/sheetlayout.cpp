// The sheet layout's areas: IDs, order, links, the count of pictures a page takes, and the
// standard layout built from a grid.
#include "publishing/sheetlayout.h"

#include <algorithm>
#include <cstdlib>

#include "core/valueforms.h"

namespace {

const QString kDefaultName = QStringLiteral("Quirvel Sheet Layout");

}  // namespace

// The flag and the record describe the image, so all three are reset together. Leaving one behind
// would tie the next page's picture to stale data.
void SheetArea::ReleasePagePicture() {
  pagePicture = QImage();
  bPagePictureIsThumbnail = false;
  pagePictureRecord = PictureHandle();
}

SheetLayout::SheetLayout() : strName(kDefaultName) { SetTextDefaults(); }

// Sets strings and fonts only; the name, sheet size, margins and colours stay as they are.
void SheetLayout::SetTextDefaults() {
  strTitleDS = QStringLiteral("%AN");
  strFooterDS = QStringLiteral("Page %PC/%PN");
  strPictInfoDS = QStringLiteral("%FP");
  lfTitle = StringToLogFont(QStringLiteral("Arial,24,0,400,0,0,0"));
  lfFooter = StringToLogFont(QStringLiteral("Times New Roman,12,0,400,0,0,0"));
  lfPictInfo = StringToLogFont(QStringLiteral("Times New Roman,10,0,400,0,0,0"));
}

// The copy constructor is deleted because the areas are held by unique_ptr, so the fields are
// listed by hand. A field added to SheetLayout must be added here too, or copies silently get its
// default.
SheetLayout SheetLayout::CopyWithoutAreas() const {
  SheetLayout copy;
  copy.strName = strName;
  copy.nWidth = nWidth;
  copy.nHeight = nHeight;
  copy.rcMargins = rcMargins;
  copy.strTitleDS = strTitleDS;
  copy.strFooterDS = strFooterDS;
  copy.strPictInfoDS = strPictInfoDS;
  copy.lfTitle = lfTitle;
  copy.lfFooter = lfFooter;
  copy.lfPictInfo = lfPictInfo;
  copy.clrTitle = clrTitle;
  copy.clrFooter = clrFooter;
  copy.clrPictInfo = clrPictInfo;
  return copy;
}

// Clones are pushed directly instead of through AppendArea, so each keeps its ID and nRefID, and
// text areas in the copy still find their pictures there. Only the clone drops its page picture;
// the original area keeps its own.
SheetLayout SheetLayout::Copy() const {
  SheetLayout copy = CopyWithoutAreas();
  for (const auto &area : m_areas) {
    auto twin = std::make_unique<SheetArea>(*area);
    twin->ReleasePagePicture();
    copy.m_areas.push_back(std::move(twin));
  }
  return copy;
}

SheetArea *SheetLayout::AreaAt(int index) const {
  return index >= 0 && index < AreaCount() ? m_areas[size_t(index)].get() : nullptr;
}

// Compares addresses, not IDs, so areas that share an ID are still told apart. Null or an area of
// another layout gives -1.
int SheetLayout::IndexOf(const SheetArea *area) const {
  for (int i = 0; i < AreaCount(); ++i)
    if (m_areas[size_t(i)].get() == area) return i;
  return -1;
}

SheetArea *SheetLayout::FindArea(int id) const {
  for (const auto &area : m_areas)
    if (area->nID == id) return area.get();
  return nullptr;
}

// Gaps are not filled: IDs 1, 2 and 7 give 8. Once the highest area is removed, its number is
// handed out again.
int SheetLayout::NextId() const {
  int highest = 0;
  for (const auto &area : m_areas) highest = std::max(highest, area->nID);
  // An ID at the top of the range (a hand-edited file) leaves no room above it: the new area
  // then shares it rather than wrapping round to a negative one.
  return highest < INT32_MAX ? highest + 1 : highest;
}

// The area must not be null. A positive ID is kept without a check for duplicates, and FindArea
// then returns the earlier one. The layout owns the area, and the returned pointer survives growth
// of the list because only the unique_ptr moves.
SheetArea *SheetLayout::AppendArea(std::unique_ptr<SheetArea> area) {
  if (area->nID <= 0) area->nID = NextId();
  m_areas.push_back(std::move(area));
  return m_areas.back().get();
}

bool SheetLayout::RemoveArea(int id) {
  const auto it = std::find_if(m_areas.begin(), m_areas.end(), [id](const auto &a) { return a->nID == id; });
  if (it == m_areas.end()) return false;
  // NextId may give the removed number to a new area, and a link left standing would then attach
  // to that one.
  for (const auto &area : m_areas)
    if (area->nRefID == id) area->nRefID = 0;
  m_areas.erase(it);
  return true;
}

void SheetLayout::SwapAreas(int first, int second) {
  if (first < 0 || second < 0 || first >= AreaCount() || second >= AreaCount()) return;
  std::swap(m_areas[size_t(first)], m_areas[size_t(second)]);
}

void SheetLayout::ClearAreas() { m_areas.clear(); }

void SheetLayout::ReleasePagePictures() {
  for (const auto &area : m_areas) area->ReleasePagePicture();
}

int SheetLayout::PicturesPerPage() const {
  int count = 0;
  bool first = true;
  for (const auto &area : m_areas) {
    if (!area->TakesAlbumPictures()) continue;
    // The first area counts even with the SamePicture bit, as no picture precedes it. Three album
    // areas with the bit on the second only give 2; with the bit on all three they give 1.
    if (first || !(area->dwStatus & SheetPicture::SamePicture)) ++count;
    first = false;
  }
  return count;
}

void SheetLayout::BuildStandardLayout(int rows, int columns, int verticalSpacing, int horizontalSpacing, bool title,
                                      bool footer, bool pictureInfo, std::uint32_t status) {
  // Clearing comes before the check, so zero rows or columns leave an empty layout.
  ClearAreas();
  if (rows <= 0 || columns <= 0) return;
  // Sizes from a file or a dialog may be anything: the arithmetic is wide and every coordinate
  // is brought back into 32 bits.
  using Wide = std::int64_t;
  auto fit = [](Wide v) { return LONG(std::clamp<Wide>(v, INT32_MIN, INT32_MAX)); };
  const RECT &m = rcMargins;
  // A 2100 wide sheet with margins of 100, two columns and a spacing of 10 gives (2100 - 200 - 10)
  // / 2 = 945. A remainder of the division stays unused at the right.
  const Wide cellWidth = (Wide(nWidth) - m.right - m.left - Wide(columns - 1) * horizontalSpacing) / columns;
  Wide cellHeight = (Wide(nHeight) - m.bottom - m.top - Wide(rows - 1) * verticalSpacing) / rows;
  // Points to tenths of a millimetre.
  const Wide infoHeight = pictureInfo ? std::abs(Wide(lfPictInfo.lfHeight)) * 254 / 72 : 0;
  // The information line is cut out of the cell, so both together fill the row. With three rows on
  // the default sheet and a spacing of 10, a cell is 900 high; a font height of 10 takes 2540 / 72
  // = 35 and leaves 865 for the picture.
  cellHeight -= infoHeight;
  auto text = [this](RECT rect, std::uint32_t alignment, const QString &templ, const LOGFONT &font, COLORREF color) {
    auto area = std::make_unique<SheetArea>();
    area->nType = SheetAreaType::Text;
    area->rect = rect;
    area->dwAlignment = alignment;
    area->sText = templ;
    area->font = font;
    area->color = color;
    return AppendArea(std::move(area));
  };
  if (title)
    text(RECT{m.left, 0, fit(Wide(nWidth) - m.right), m.top}, SheetAlign::Center | SheetAlign::Bottom, strTitleDS,
         lfTitle, clrTitle);
  if (footer)
    text(RECT{m.left, fit(Wide(nHeight) - m.bottom), fit(Wide(nWidth) - m.right), nHeight}, SheetAlign::Center,
         strFooterDS, lfFooter, clrFooter);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Wide x = m.left + c * (cellWidth + horizontalSpacing);
      // The line's height is added back, so the step between rows in that example is 865 + 35 + 10
      // = 910.
      const Wide y = m.top + r * (cellHeight + infoHeight + verticalSpacing);
      auto picture = std::make_unique<SheetArea>();
      picture->nType = SheetAreaType::Picture;
      picture->rect = RECT{fit(x), fit(y), fit(x + cellWidth), fit(y + cellHeight)};
      picture->dwStatus = status;
      const int pictureId = AppendArea(std::move(picture))->nID;
      if (pictureInfo) {
        SheetArea *info = text(RECT{fit(x), fit(y + cellHeight), fit(x + cellWidth), fit(y + cellHeight + infoHeight)},
                               SheetAlign::Center, strPictInfoDS, lfPictInfo, clrPictInfo);
        info->nRefID = pictureId;
        info->dwStatus = status;  // as the cell's picture has it, without effect
      }
    }
  }
}

int ReadSheetNumber(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i].unicode() - u'0');
    // The cap is one above INT32_MAX so that a minus sign can still reach INT32_MIN; a positive
    // value is clamped at the end. It also keeps the next multiplication by ten within 64 bits,
    // however many digits follow.
    if (value > std::int64_t(INT32_MAX) + 1) value = std::int64_t(INT32_MAX) + 1;  // saturates
  }
  if (negative) value = -value;
  return int(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// "10,,30" gives 10, 0, 30, 0, and parts after the fourth are ignored. After a trailing comma the
// start equals the text's length, which still reads as an empty part.
RECT ReadSheetRect(QStringView text) {
  int values[4] = {0, 0, 0, 0};
  qsizetype from = 0;
  for (int i = 0; i < 4 && from <= text.size(); ++i) {
    qsizetype comma = text.indexOf(u',', from);
    if (comma < 0) comma = text.size();
    values[i] = ReadSheetNumber(text.sliced(from, comma - from));
    if (comma >= text.size()) break;
    from = comma + 1;
  }
  return RECT{values[0], values[1], values[2], values[3]};
}
