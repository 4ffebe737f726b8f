// The edit sheet layout and area property dialogs: lengths in millimetres or inches by the locale
// and back, Build of the standard layout through the dialog (asked only once, Cancel gone after
// it), Min from the printer, and the area dialog's alignment, link, picture options and shape.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "core/app.h"
#include "platform/messageservice.h"
#include "publishing/sheetareadlg.h"
#include "publishing/sheetlayoutdlg.h"
#include "publishing/sheetlayoutview.h"
#include "publishing/sheetunits.h"
#include "resources/ids.h"
#include "tests/publishing/sheettest.h"

namespace {

using namespace sheet_test;
using testing_support::MessageRecorder;

using SheetDialogs = SheetFixture;

// Finds a child by its object name and its class; T defaults to QLineEdit, so Text and Type need
// not name it. A wrong name or class is reported with the name and gives null, because the fatal
// ASSERT macros cannot be used in a function that returns a value.
template <typename T = QLineEdit>
T *Child(QWidget *dialog, const char *name) {
  T *w = dialog->findChild<T *>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}
QString Text(QWidget *dialog, const char *name) { return Child(dialog, name)->text(); }
// setText emits textChanged but not textEdited, so only handlers on the former see this as typing.
void Type(QWidget *dialog, const char *name, const QString &text) { Child(dialog, name)->setText(text); }
// click() runs the connected slots before it returns, so results can be checked on the next line.
// On a disabled button it does nothing.
void Press(QWidget *dialog, const char *name) { Child<QPushButton>(dialog, name)->click(); }

// The Part's example: an A4 sheet shows as 210 x 297 in a metric locale and as 8.268 x 11.69 in an
// inch locale, where OK stores 2100 x 2969; the default spacing of a millimetre builds as 9 tenths.
TEST_F(SheetDialogs, LengthsInTheLocalesUnitAndBack) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  struct Case {
    QLocale locale;
    const char *width, *height, *left, *spacing;
    int storedWidth, storedHeight, builtSpacing;
  } cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), "210", "297", "10", "1", 2100, 2970, 10},
      {QLocale(QLocale::English, QLocale::UnitedStates), "8.268", "11.69", "0.3937", "0.03937", 2100, 2969, 9},
  };
  // Both cases work on the same view, so the second starts with the areas that the first one
  // built.
  for (const Case &c : cases) {
    // Set before the dialog is made and filled, as the fields are written in the unit of the
    // default locale.
    QLocale::setDefault(c.locale);
    // Each case starts from the same tenths of a millimetre, whatever the OK of the case before it
    // stored.
    view->Layout().nWidth = 2100;
    view->Layout().nHeight = 2970;
    CEditSheetLayoutDlg dialog(view);
    dialog.EnsureInitialized();
    EXPECT_EQ(Text(&dialog, "sheetWidth"), QLatin1String(c.width));
    EXPECT_EQ(Text(&dialog, "sheetHeight"), QLatin1String(c.height));
    EXPECT_EQ(Text(&dialog, "left"), QLatin1String(c.left));
    EXPECT_EQ(Text(&dialog, "spaceX"), QLatin1String(c.spacing));
    // One row of two columns puts areas 0 and 1 side by side, so the gap between them is the
    // horizontal spacing.
    Type(&dialog, "rows", QStringLiteral("1"));
    Type(&dialog, "columns", QStringLiteral("2"));
    // Without title, footer and information lines the layout holds just the two pictures;
    // otherwise index 0 or 1 could be a text area.
    Child<QCheckBox>(&dialog, "title")->setChecked(false);
    Child<QCheckBox>(&dialog, "footer")->setChecked(false);
    Child<QCheckBox>(&dialog, "pictureInfo")->setChecked(false);
    {
      MessageRecorder answers;  // the question before replacing the areas of the first case
      Press(&dialog, "build");
    }
    ASSERT_EQ(view->Layout().AreaCount(), 2);
    // A count of 2 would also hold for the areas left from the first case; a gap of 9 instead of
    // 10 shows that they were replaced. The 9 comes from the shown text: 0.03937 x 254 = 9.99998,
    // cut to 9.
    EXPECT_EQ(view->Layout().AreaAt(1)->rect.left - view->Layout().AreaAt(0)->rect.right, c.builtSpacing);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK reads the shown text back, not the value behind it: 8.268 x 254 = 2100.07 gives 2100, but
    // 11.69 x 254 = 2969.26 gives 2969, a tenth less than before.
    EXPECT_EQ(view->Layout().nWidth, c.storedWidth);
    EXPECT_EQ(view->Layout().nHeight, c.storedHeight);
  }
}

// The Part's example built through the dialog: 2 rows, 1 column, title, footer and picture
// information on a fresh layout: title 1, footer 2, picture 3 with its line 4 (RefID 3), picture 5
// with its line 6 (RefID 5). A second Build does not ask again, and Cancel is gone.
TEST_F(SheetDialogs, BuildMakesTheStandardLayoutAndAsksOnlyOnce) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  // Lives through both dialogs, so the counts of messages below add up from one to the next.
  MessageRecorder messages;
  {
    CEditSheetLayoutDlg dialog(view);
    dialog.EnsureInitialized();
    EXPECT_EQ(Text(&dialog, "rows"), QStringLiteral("2"));
    EXPECT_EQ(Text(&dialog, "columns"), QStringLiteral("1"));
    // Rotate right goes with auto rotation.
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "rotateRight")->isEnabled());
    // Auto rotation starts on; two clicks switch it off and on again, so Build still finds it set
    // and gives the pictures the AutoRotate status.
    Child<QCheckBox>(&dialog, "autoRotate")->click();
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "rotateRight")->isEnabled());
    Child<QCheckBox>(&dialog, "autoRotate")->click();
    Press(&dialog, "build");
    EXPECT_TRUE(messages.shown.isEmpty()) << "a fresh layout is not asked about";
    const SheetLayout &layout = view->Layout();
    ASSERT_EQ(layout.AreaCount(), 6);
    QList<QPair<int, int>> idsAndLinks;
    for (int i = 0; i < 6; ++i) idsAndLinks << qMakePair(layout.AreaAt(i)->nID, layout.AreaAt(i)->nRefID);
    EXPECT_EQ(idsAndLinks, (QList<QPair<int, int>>{{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 0}, {6, 5}}));
    // Index 3 is the information line under the first picture: 10 x 254 / 72 = 35.3, cut to 35.
    EXPECT_EQ(layout.AreaAt(3)->rect.bottom - layout.AreaAt(3)->rect.top, 35);  // 10 points
    EXPECT_EQ(layout.AreaAt(2)->dwStatus, SheetPicture::AutoRotate);
    EXPECT_FALSE(Child<QPushButton>(&dialog, "cancel")->isEnabled());
    Type(&dialog, "rows", QStringLiteral("3"));
    Press(&dialog, "build");
    EXPECT_TRUE(messages.shown.isEmpty());
    // Title and footer plus three rows of a picture and its line make 8. The second Build replaces
    // the first one's 6 areas; adding to them would give 14.
    EXPECT_EQ(view->Layout().AreaCount(), 2 + 3 * 2);
    dialog.reject();  // no cancel after a Build
    EXPECT_EQ(dialog.result(), 0);
  }
  // With areas, a new dialog asks first; Cancel keeps them.
  {
    CEditSheetLayoutDlg dialog(view);
    dialog.EnsureInitialized();
    // The answer has to be queued before the press, because the question is asked and answered
    // inside it.
    messages.answers << mb::IDCANCEL;
    Press(&dialog, "build");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_SHEET_BUILD_ERASES));
    // The 8 areas come from the first dialog, which was never closed with OK: Build writes into
    // the view's layout at once.
    EXPECT_EQ(view->Layout().AreaCount(), 8);
    // Zero rows: a beep and nothing.
    Type(&dialog, "rows", QStringLiteral("0"));
    Press(&dialog, "build");
    // Still one message: zero rows are turned down without the question about replacing the areas.
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(view->Layout().AreaCount(), 8);
    // What is not a number is refused and the dialog stays.
    Type(&dialog, "rows", QStringLiteral("2"));
    Type(&dialog, "top", QStringLiteral("ten"));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("Please enter a number."));
    dialog.reject();
  }
  EXPECT_EQ(view->Layout().AreaCount(), 8);
}

TEST_F(SheetDialogs, MinTakesThePrintersMarginsOrBeeps) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  {
    CEditSheetLayoutDlg dialog(view);
    dialog.EnsureInitialized();
    // A value typed by hand, so a margin changed without a printer would show.
    Type(&dialog, "left", QStringLiteral("33"));
    Press(&dialog, "minimum");  // no printer
    EXPECT_EQ(Text(&dialog, "left"), QStringLiteral("33"));
  }
  // Four different margins, in tenths of a millimetre, so that two sides taken for each other
  // would fail the test. 42 shows as 4.2 and OK stores it as 42 again.
  ScopedHook fake(SetPrinterMetricsSource, print_test::PrinterWithMargins(42, 45, 44, 49));
  CEditSheetLayoutDlg dialog(view);
  dialog.EnsureInitialized();
  Press(&dialog, "minimum");
  EXPECT_EQ(QStringList({Text(&dialog, "left"), Text(&dialog, "top"), Text(&dialog, "right"), Text(&dialog, "bottom")}),
            (QStringList{"4.2", "4.5", "4.4", "4.9"}));
  dialog.OnOK();
  EXPECT_EQ(view->Layout().rcMargins, (RECT{42, 45, 44, 49}));
}

TEST_F(SheetDialogs, TextAreaAlignmentAndLink) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  SheetLayout &layout = view->Layout();
  layout.AppendArea(PictureArea(RECT{0, 0, 100, 100}));                           // 1
  layout.AppendArea(PictureArea(RECT{0, 0, 100, 100}, 0, QStringLiteral("/a")));  // 2: static, no link offered
  layout.AppendArea(TextArea(RECT{100, 200, 600, 300}, QStringLiteral("%FN"), 7, 0x105));  // 3: links nothing there
  layout.AppendArea(PictureArea(RECT{0, 0, 100, 100}));                           // 4
  // The dialog edits this area in place, so the results are read through the same pointer after
  // OK.
  SheetArea *text = layout.FindArea(3);
  CAreaPropertiesDlg dialog(view, text);
  dialog.EnsureInitialized();
  EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" - #3")));
  auto *horizontal = Child<QComboBox>(&dialog, "horizontal");
  auto *vertical = Child<QComboBox>(&dialog, "vertical");
  auto *linked = Child<QComboBox>(&dialog, "linked");
  EXPECT_EQ(horizontal->currentText(), QStringLiteral("Center"));
  EXPECT_EQ(vertical->currentText(), QStringLiteral("Center"));
  QStringList links;
  for (int i = 0; i < linked->count(); ++i) links << linked->itemText(i);
  // The empty entry for no link comes first, then the picture areas without a static picture. Area
  // 2 is left out for its path and area 3 is a text area.
  EXPECT_EQ(links, (QStringList{QString(), QStringLiteral("  1"), QStringLiteral("  4")}));
  // The link to 7 matches no entry, so the empty one is chosen, and OK then stores 0 in place of
  // the 7.
  EXPECT_EQ(linked->currentIndex(), 0);
  EXPECT_FALSE(Child<QCheckBox>(&dialog, "autoRotate")->isEnabled());
  EXPECT_EQ(Text(&dialog, "x"), QStringLiteral("10"));
  // The fields show position and size, not the four edges: 300 - 200 = 100 tenths, or 10
  // millimetres.
  EXPECT_EQ(Text(&dialog, "height"), QStringLiteral("10"));
  horizontal->setCurrentIndex(horizontal->findText(QStringLiteral("Right")));
  vertical->setCurrentIndex(vertical->findText(QStringLiteral("Top")));
  Type(&dialog, "width", QStringLiteral("25.5"));
  dialog.OnOK();
  // Center and Center are the 5 in 0x105; Right and Top make it 2, and 0x100 is kept.
  EXPECT_EQ(text->dwAlignment, 0x102u);  // the bits above the low four stay
  EXPECT_EQ(text->nRefID, 0);
  // A new width moves the right edge: 100 + 255 = 355.
  EXPECT_EQ(text->rect, (RECT{100, 200, 355, 300}));

  CAreaPropertiesDlg again(view, text);
  again.EnsureInitialized();
  // This is a place in the list, not an ID: 0 is no link, 1 is area 1 and 2 is area 4.
  Child<QComboBox>(&again, "linked")->setCurrentIndex(2);  // flashes area 4 in the window
  again.OnOK();
  EXPECT_EQ(text->nRefID, 4);
}

TEST_F(SheetDialogs, PictureOptionsAndShapes) {
  CSheetLayoutView *view = LayoutOfAlbum(0);
  ASSERT_NE(view, nullptr);
  SheetLayout &layout = view->Layout();
  SheetArea *picture = layout.AppendArea(PictureArea(RECT{0, 0, 100, 100}, SheetPicture::Fill | 0x1000));
  // The checks below bear out the packing of 0x50103: line width 5 from bit 16 up, 0x100 for
  // filled and 3 for the ellipse.
  SheetArea *shape = layout.AppendArea(ShapeArea(RECT{0, 0, 100, 100}, 0x50103, RGB(1, 2, 3)));
  {
    CAreaPropertiesDlg dialog(view, picture);
    dialog.EnsureInitialized();
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "fill")->isChecked());
    EXPECT_FALSE(Child<QComboBox>(&dialog, "shape")->isEnabled());
    Child<QCheckBox>(&dialog, "fill")->setChecked(false);
    // Has to come before rotate right is set, as that box is enabled only along with auto
    // rotation.
    Child<QCheckBox>(&dialog, "autoRotate")->click();
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "rotateRight")->isEnabled());
    Child<QCheckBox>(&dialog, "rotateRight")->setChecked(true);
    Child<QCheckBox>(&dialog, "mirror")->setChecked(true);
    Type(&dialog, "staticPicture", QStringLiteral("/pictures/logo.png"));
    dialog.OnOK();
  }
  // OK clears Fill and sets the three chosen options, but leaves the 0x1000 bit, which came with
  // the area, as it was.
  EXPECT_EQ(picture->dwStatus, SheetPicture::AutoRotate | SheetPicture::RotateRight | SheetPicture::Mirror | 0x1000);
  EXPECT_EQ(picture->sText, QStringLiteral("/pictures/logo.png"));
  {
    MessageRecorder messages;
    CAreaPropertiesDlg dialog(view, shape);
    dialog.EnsureInitialized();
    EXPECT_EQ(Child<QComboBox>(&dialog, "shape")->currentText(), QStringLiteral("Ellipse"));
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "filled")->isChecked());
    EXPECT_EQ(Text(&dialog, "lineWidth"), QStringLiteral("5"));
    // One above the upper limit. The refused OK leaves the dialog open, and the same dialog is
    // accepted once the width is corrected.
    Type(&dialog, "lineWidth", QStringLiteral("1001"));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Please enter an integer between 0 and 1000."));
    Type(&dialog, "lineWidth", QStringLiteral("12"));
    Child<QComboBox>(&dialog, "shape")->setCurrentIndex(2);
    Child<QCheckBox>(&dialog, "filled")->setChecked(false);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // Width 12 is 0xC from bit 16 up, the filled bit 0x100 is gone and the shape is 2.
  EXPECT_EQ(shape->dwAlignment, 0xC0002u);
  EXPECT_EQ(shape->color, RGB(1, 2, 3));
}

// The second argument is the number of tenths of a millimetre in the shown unit: 254 for an inch,
// 10 for a millimetre. Showing divides by it and taking back multiplies.
TEST(SheetUnits, ShownWithFourDigitsAndTakenBackCutTowardZero) {
  EXPECT_EQ(ShowSheetLength(2100, 254), QStringLiteral("8.268"));
  // Four significant digits, not four decimals: 10 / 254 shows as 0.03937, where four decimals
  // would give 0.0394.
  EXPECT_EQ(ShowSheetLength(10, 254), QStringLiteral("0.03937"));
  EXPECT_EQ(ShowSheetLength(2970, 10), QStringLiteral("297"));
  EXPECT_EQ(TakeSheetLength(11.69, 254), 2969);
  EXPECT_EQ(TakeSheetLength(-0.5, 10), -5);
  // Too large a length stops at the largest 32-bit value; converting such a double to an integer
  // directly is undefined in C++.
  EXPECT_EQ(TakeSheetLength(1e30, 254), INT32_MAX);
}

}  // namespace
