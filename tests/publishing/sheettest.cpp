// The sheet-layout test fixture.
#include "tests/publishing/sheettest.h"

#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/valueforms.h"
#include "publishing/sheetlayoutview.h"
#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace sheet_test {

void SheetFixture::SetUp() {
  // A default-constructed QLocale copies the current default, so this has to run before the next
  // line replaces it; TearDown puts the saved one back.
  m_locale = QLocale();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::Ireland));  // metric
  view_test::ViewFixture::SetUp();
  CSheetLayoutView::Install();
}

// Undoes SetUp in reverse: the base fixture is torn down while the metric locale is still the
// default.
void SheetFixture::TearDown() {
  view_test::ViewFixture::TearDown();
  QLocale::setDefault(m_locale);
}

// Goes through the command router rather than building the view itself. The result is null when no
// child is active or its view is of another type; EXPECT_NE records that failure without stopping
// the test, so callers still receive the null.
CSheetLayoutView *SheetFixture::OpenLayout(CQuirvelView *thumbnails) {
  thumbnails->setFocus();
  EXPECT_TRUE(CommandRouter::Instance().ExecuteFrom(thumbnails, ids::ID_PRINT_SELECTED));
  auto *view = ActiveChild() ? dynamic_cast<CSheetLayoutView *>(ActiveChild()->GetActiveView()) : nullptr;
  EXPECT_NE(view, nullptr);
  QApplication::processEvents();
  if (view) view->setFocus();
  return view;
}

// Colours repeat after eight, so index 8 gives the same red as 0. The index must not be negative.
QColor SheetFixture::Colour(int index) {
  static const QColor colours[] = {QColor(220, 30, 30),  QColor(30, 160, 30), QColor(30, 30, 220),
                                   QColor(230, 200, 20), QColor(200, 30, 200), QColor(20, 190, 200),
                                   QColor(120, 70, 20),  QColor(90, 90, 90)};
  return colours[index % 8];
}

CSheetLayoutView *SheetFixture::LayoutOfAlbum(int count, int width, int height) {
  albumView = NewAlbumView();
  QStringList paths;
  // Numbers are zero-padded to two digits: i = 3 gives p03.jpg.
  for (int i = 0; i < count; ++i) paths << WriteJpeg(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), width, height, Colour(i));
  if (!paths.isEmpty()) AddFilesByDialog(albumView, paths);
  return OpenLayout(albumView);
}

void SheetFixture::Select(CSheetLayoutView *view, const QList<int> &positions) {
  CQuirvelDoc *album = view->GetAlbum();
  const std::vector<MyPicture *> &pictures = album->Order().pictures;
  for (int index = 0; index < int(pictures.size()); ++index) {
    // An empty list means all, so it cannot clear the selection; a list holding only positions
    // past the end does.
    const bool on = positions.isEmpty() || positions.contains(index);
    MyPicture *p = pictures[size_t(index)];
    // Only bit 0 changes: flags of 6 become 7 when selected and return to 6 when not.
    p->nViewFlags = on ? (p->nViewFlags | 1) : (p->nViewFlags & ~1u);
  }
}

std::unique_ptr<SheetArea> PictureArea(RECT rect, std::uint32_t status, const QString &staticPicture) {
  auto area = std::make_unique<SheetArea>();
  area->nType = SheetAreaType::Picture;
  area->rect = rect;
  area->dwStatus = status;
  // sText carries the static picture here, but the displayed text in TextArea.
  area->sText = staticPicture;
  return area;
}

std::unique_ptr<SheetArea> TextArea(RECT rect, const QString &text, int refId, std::uint32_t alignment) {
  auto area = std::make_unique<SheetArea>();
  area->nType = SheetAreaType::Text;
  area->rect = rect;
  area->sText = text;
  area->nRefID = refId;
  area->dwAlignment = alignment;
  area->font = StringToLogFont(QStringLiteral("DejaVu Sans,14,0,400,0,0,0"));
  return area;
}

std::unique_ptr<SheetArea> ShapeArea(RECT rect, std::uint32_t alignment, COLORREF color) {
  auto area = std::make_unique<SheetArea>();
  area->nType = SheetAreaType::Shape;
  area->rect = rect;
  area->dwAlignment = alignment;
  area->color = color;
  return area;
}

}  // namespace sheet_test
