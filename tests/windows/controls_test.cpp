// The small shared controls: colour button, dialog bar, in-place edit and report list.
#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>

#include "platform/appevents.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/windowstest.h"
#include "windows/controls/colorbutton.h"
#include "windows/controls/inlineedit.h"
#include "windows/controls/mydialogbar.h"
#include "windows/controls/reportlistbox.h"
#include "windows/ctrlid.h"

namespace {

using windows_test::StatusRecorder;

// Compared channel by channel because the two types order their bytes differently: RGB(10, 200,
// 30) is 0x001EC80A as a COLORREF and 0xFF0AC81E as an opaque QRgb. Alpha is ignored.
bool SameRgb(QRgb a, COLORREF b) { return qRed(a) == GetRValue(b) && qGreen(a) == GetGValue(b) && qBlue(a) == GetBValue(b); }

TEST(ColorButton, SwatchSitsAtTheRightEnd) {
  CColorButton button;
  button.resize(100, 24);
  button.SetColor(RGB(10, 200, 30));
  // The corners are inclusive, so this is a 16 x 16 square: columns 80 to 95 leave 4 of the 100
  // pixels at the right, rows 4 to 19 leave 4 above and 4 below.
  EXPECT_EQ(button.SwatchRect(), QRect(QPoint(80, 4), QPoint(95, 19)));
  const QImage img = button.grab().toImage();
  const qreal ratio = img.devicePixelRatio();
  // Takes widget coordinates. The grabbed image has devicePixelRatio times as many pixels each
  // way, so at a ratio of 1.5 column 88 is read at 132.
  auto px = [&](int x, int y) { return img.pixel(int(x * ratio), int(y * ratio)); };
  EXPECT_TRUE(SameRgb(px(88, 12), RGB(10, 200, 30)));
  // The first pixel inside the one-pixel outline, so the colour fills the square right up to it.
  EXPECT_TRUE(SameRgb(px(81, 5), RGB(10, 200, 30)));
  EXPECT_FALSE(SameRgb(px(80, 12), RGB(10, 200, 30)));  // the outline
  EXPECT_FALSE(SameRgb(px(97, 12), RGB(10, 200, 30)));
  EXPECT_FALSE(SameRgb(px(78, 12), RGB(10, 200, 30)));
}

TEST(ColorButton, ChooseColorTakesTheAnswer) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    CColorButton button;
    button.SetColor(RGB(1, 2, 3));
    QColor offered;
    // The handler answers in place of a user. The cast to a reference throws if the button opens
    // some other dialog, so a wrong dialog can't pass unnoticed.
    ScopedDialogHandler handler([&](QDialog &d) {
      auto &picker = dynamic_cast<QColorDialog &>(d);
      offered = picker.currentColor();
      // The new colour is set in the rejected round as well: the button must go by the dialog's
      // result, not by what the picker last showed.
      picker.setCurrentColor(QColor(250, 128, 7));
      return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    QList<COLORREF> changes;
    QObject::connect(&button, &CColorButton::colorChanged, [&](COLORREF c) { changes << c; });
    // The result is 1 for both answers, so a caller can't learn from it whether a colour was
    // chosen; m_Color and colorChanged tell that.
    EXPECT_EQ(button.ChooseColor(nullptr), 1);
    EXPECT_EQ(offered, QColor(1, 2, 3));
    EXPECT_EQ(button.m_Color, ok ? RGB(250, 128, 7) : RGB(1, 2, 3));
    EXPECT_EQ(changes.size(), ok ? 1 : 0);
  }
}

TEST(ColorButton, EnableReturnsThePreviousState) {
  CColorButton button;
  // The result is the state before the call: true here because a new button is enabled, false
  // below because this line disabled it.
  EXPECT_TRUE(button.Enable(false));
  EXPECT_FALSE(button.isEnabled());
  EXPECT_FALSE(button.Enable(true));
}

// A "Quick Info" bar: the text control 1063 at (10, 4), 120 x 16.
struct QuickInfoBar {
  // The order of the members matters: bar is built with frame and text with bar, and they are
  // destroyed in reverse. The label belongs to bar as its Qt parent and goes with it.
  QWidget frame;
  CmyDialogBar bar{&frame};
  QLabel *text = new QLabel(QStringLiteral("info"), &bar);
  QuickInfoBar(bool changeDocked = true) {
    text->setGeometry(10, 4, 120, 16);
    SetCtrlId(text, ids::IDC_QUICK_INFO);
    bar.Create(&frame, 128, ids::IDW_DIALOGBAR, changeDocked);
    bar.SetStretchControl(ids::IDC_QUICK_INFO);
  }
};

TEST(DialogBar, SizesFromItsControls) {
  QuickInfoBar q;
  // The label's far edges plus its own offsets once more: 10 + 120 + 10 wide, 4 + 16 + 4 high.
  // Floating, the bar has the same width and twice the height.
  EXPECT_EQ(q.bar.DockedSize(), QSize(140, 24));
  EXPECT_EQ(q.bar.FloatingSize(), QSize(140, 48));
  CmyDialogBar orphan;
  EXPECT_FALSE(orphan.Create(nullptr, 128, 1, false));
}

TEST(DialogBar, DynamicLayoutTable) {
  using B = CmyDialogBar;
  // result is what the call returns; docked and floating are the sizes the bar remembers
  // afterwards. Stretching returns 32767 along the docked side but leaves both remembered sizes
  // alone. A length changes the floating size, and the docked one too if changeDocked is set: a
  // width of 300 then gives 300 x 24 docked and 300 x 48 floating.
  struct Case {
    const char *name;
    bool changeDocked;
    int length;
    unsigned mode;
    QSize result, docked, floating;
  } cases[] = {
      {"horizontal dock, stretch", true, 0, B::LM_HORZDOCK | B::LM_STRETCH | B::LM_HORZ, {32767, 24}, {140, 24}, {140, 48}},
      {"vertical dock, stretch", true, 0, B::LM_VERTDOCK | B::LM_STRETCH, {140, 32767}, {140, 24}, {140, 48}},
      {"docked, no stretch", true, 0, B::LM_HORZDOCK | B::LM_HORZ, {140, 24}, {140, 24}, {140, 48}},
      {"last floating width", true, 0, B::LM_MRUWIDTH, {140, 48}, {140, 24}, {140, 48}},
      {"length is a height", true, 60, B::LM_LENGTHY, {140, 60}, {140, 60}, {140, 60}},
      {"length is a height, docked kept", false, 60, B::LM_LENGTHY, {140, 60}, {140, 24}, {140, 60}},
      {"length is a width", true, 300, 0, {300, 48}, {300, 24}, {300, 48}},
      {"length is a width, docked kept", false, 300, 0, {300, 48}, {140, 24}, {300, 48}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new bar, since CalcDynamicLayout can change the remembered sizes and the
    // next case would start from them.
    QuickInfoBar q(c.changeDocked);
    EXPECT_EQ(q.bar.CalcDynamicLayout(c.length, c.mode), c.result);
    EXPECT_EQ(q.bar.DockedSize(), c.docked);
    EXPECT_EQ(q.bar.FloatingSize(), c.floating);
  }
}

TEST(DialogBar, StretchesItsTextControl) {
  QuickInfoBar q;
  q.frame.show();  // sizes reach a widget once it is shown
  q.bar.resize(500, 24);  // docked: width follows, the first height stays
  EXPECT_EQ(q.text->geometry(), QRect(10, 4, 500 - 10 - 2, 16));
  q.bar.SetFloating(true);
  q.bar.resize(300, 90);
  // Floating, the height follows too: 90 less 4 above and 4 below. The width keeps its left offset
  // of 10 and leaves 2 at the right, as when docked.
  EXPECT_EQ(q.text->geometry(), QRect(10, 4, 300 - 10 - 2, 90 - 8));
  EXPECT_EQ(q.bar.FloatingSize(), QSize(300, 90));
  // A resize during redocking comes from the docking, not from the user, so it must not replace
  // the remembered floating size: 300 x 90 outlives the resize to 250 x 70.
  q.bar.SetRedocking(true);
  q.bar.resize(250, 70);
  EXPECT_EQ(q.bar.FloatingSize(), QSize(300, 90));
  q.bar.SetRedocking(false);
  q.bar.SetFloating(false);
  q.bar.resize(400, 40);
  // Docked again, the label returns to its first height of 16, not to the 82 it had while
  // floating, though the bar is now 40 high.
  EXPECT_EQ(q.text->geometry(), QRect(10, 4, 388, 16));
}

// The owner of an in-place edit: counts the end commands it gets.
class EditOwner : public QWidget {
 public:
  int ends = 0;

 protected:
  // The command id is in the low 16 bits of wParam, so the rest is masked off before comparing.
  // The event type is checked first, which makes the static_cast valid. Other events go on to
  // QWidget.
  bool event(QEvent *e) override {
    if (e->type() == AppMessageEvent::eventType()) {
      auto *m = static_cast<AppMessageEvent *>(e);
      if (m->message() == msg::WM_COMMAND && int(m->wParam() & 0xFFFF) == ids::ID_INLINE_EDIT_END) {
        ++ends;
        return true;
      }
    }
    return QWidget::event(e);
  }
};

struct EditFixture {
  EditOwner owner;
  QWidget disabled{&owner};
  // A QPointer, because the edit goes away by itself after it ends; the pointer then turns null,
  // which is what the tests wait for.
  QPointer<CInlineEdit> edit = new CInlineEdit;
  EditFixture(int mode, MyPicture *picture) {
    owner.resize(200, 100);
    owner.show();
    disabled.setEnabled(false);
    edit->Create(QStringLiteral("old"), QRect(5, 5, 100, 20), &owner, ids::IDC_INLINE_EDIT);
    edit->SetPicture(picture);
    edit->SetMode(mode);
    // This widget starts disabled, and the edit enables it when it ends, so its state shows
    // whether the ending was carried through.
    edit->SetEnableWindow(&disabled);
    edit->SetOwner(&owner);
    edit->setFocus();
  }
};

TEST(InlineEdit, EnterAndEscEndTheEdit) {
  // A made-up address, not an object: it is there to be compared in the renamer and must not be
  // dereferenced.
  auto *picture = reinterpret_cast<MyPicture *>(0x40);
  struct Case {
    const char *name;
    int mode;
    MyPicture *picture;
    bool renameWorks;
    Qt::Key key;
    QStringList renamed;
    QStringList status;
    bool error;
  } cases[] = {
      {"rename", CInlineEdit::kModeRename, picture, true, Qt::Key_Return, {QStringLiteral("new")}, {QStringLiteral("OK")}, false},
      {"rename refused", CInlineEdit::kModeRename, picture, false, Qt::Key_Enter, {QStringLiteral("new")},
       {QStringLiteral("Error: Cannot rename file !")}, true},
      {"Esc changes nothing", CInlineEdit::kModeRename, picture, true, Qt::Key_Escape, {}, {QStringLiteral("OK")}, false},
      {"no picture, nothing renamed", CInlineEdit::kModeRename, nullptr, true, Qt::Key_Return, {}, {QStringLiteral("OK")}, false},
      {"field mode never renames", CInlineEdit::kModeField, picture, true, Qt::Key_Return, {}, {QStringLiteral("OK")}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QStringList renamed;
    // Records each call, so an empty list proves that the renamer was not asked at all, not merely
    // that it failed.
    ScopedHook renamer(CInlineEdit::SetRenameFunction, [&](MyPicture *p, const QString &name) {
      EXPECT_EQ(p, c.picture);
      renamed << name;
      return c.renameWorks;
    });
    StatusRecorder status;
    EditFixture f(c.mode, c.picture);
    f.edit->setText(QStringLiteral("new"));
    bool error = false;
    // The error is read during the signal, while the edit still exists; later the pointer may
    // already be null.
    QObject::connect(f.edit, &CInlineEdit::editEnded, [&] { error = f.edit->HasError(); });
    QTest::keyClick(f.edit, c.key);
    EXPECT_EQ(renamed, c.renamed);
    EXPECT_EQ(status.texts, c.status);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(f.disabled.isEnabled());
    EXPECT_EQ(f.owner.ends, 0);  // ending by key is not a focus loss
    // Nothing in the test deletes the edit. The wait runs the event loop, in which the edit's
    // deletion takes place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.edit.isNull(); }, 2000));
  }
}

TEST(InlineEdit, RenameWithoutRenamerFails) {
  // An empty function means there is no renamer. Enter must then report the same error as a
  // refused rename rather than call it or claim success.
  ScopedHook none(CInlineEdit::SetRenameFunction, CInlineEdit::RenameFunction());
  StatusRecorder status;
  EditFixture f(CInlineEdit::kModeRename, reinterpret_cast<MyPicture *>(0x40));
  QTest::keyClick(f.edit, Qt::Key_Return);
  EXPECT_EQ(status.texts, QStringList{QStringLiteral("Error: Cannot rename file !")});
}

TEST(InlineEdit, FocusLossTellsTheOwner) {
  // Suppressing stops the whole ending, so the disabled widget stays disabled. Without an owner
  // the edit still ends and enables the widget, but sends no command and emits no ownerCommand.
  struct Case {
    const char *name;
    bool suppressed;
    bool hasOwner;
    int ends;
    bool reenabled;
  } cases[] = {{"owner told", false, true, 1, true}, {"suppressed", true, true, 0, false}, {"no owner", false, false, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f(CInlineEdit::kModePlain, nullptr);
    f.edit->SetNoKillFocus(c.suppressed);
    if (!c.hasOwner) f.edit->SetOwner(nullptr);
    QList<int> signalled;
    QObject::connect(f.edit, &CInlineEdit::ownerCommand, [&](int id) { signalled << id; });
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Sent directly, so the test doesn't depend on which window is active; sendEvent returns after
    // the handling, and the counts can be checked at once.
    QCoreApplication::sendEvent(f.edit, &out);
    EXPECT_EQ(f.owner.ends, c.ends);
    EXPECT_EQ(signalled.size(), c.ends);
    EXPECT_EQ(f.disabled.isEnabled(), c.reenabled);
  }
}

TEST(InlineEdit, AMessageOfTheRenameDoesNotEndTheEdit) {
  // The rename fails and says why in a message box, which takes the focus while it is open.
  CInlineEdit *edit = nullptr;
  // Runs inside the keyClick below, in the middle of the edit's own handling of Return. It
  // captures edit by reference, because the pointer is set after the hook is installed.
  ScopedHook renamer(CInlineEdit::SetRenameFunction, [&](MyPicture *, const QString &) {
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    return false;
  });
  StatusRecorder status;
  EditFixture f(CInlineEdit::kModeRename, reinterpret_cast<MyPicture *>(0x40));
  edit = f.edit;
  QTest::keyClick(f.edit, Qt::Key_Return);
  EXPECT_EQ(f.owner.ends, 0);
  EXPECT_EQ(status.texts, QStringList{QStringLiteral("Error: Cannot rename file !")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.edit.isNull(); }, 2000));
}

TEST(InlineEdit, ClosingEditDoesNotTellTheOwner) {
  StatusRecorder status;
  EditFixture f(CInlineEdit::kModePlain, nullptr);
  f.edit->DestroyWindow();
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  // The edit is still there after DestroyWindow, as its deletion is deferred, so a late focus loss
  // can reach it and must be ignored.
  QCoreApplication::sendEvent(f.edit, &out);
  EXPECT_EQ(f.owner.ends, 0);
  EXPECT_EQ(status.texts, QStringList{QStringLiteral("OK")});
}

TEST(ReportList, LinesIconsAndClear) {
  CReportListBox list;
  QImage strip(80, 16, QImage::Format_RGB32);
  strip.fill(Qt::magenta);
  ASSERT_TRUE(list.LoadIcons(16, strip, RGB(255, 0, 255)));
  // 80 pixels of strip at 16 per icon make 5 icons, with valid indexes 0 to 4. An index outside
  // that range is stored as -1, no icon.
  EXPECT_EQ(list.IconCount(), 5);
  struct Case {
    int icon;
    int stored;
  } cases[] = {{0, 0}, {4, 4}, {5, -1}, {7, -1}, {-3, -1}};
  for (const Case &c : cases) EXPECT_EQ(list.LineIconOf(list.AddLine(QStringLiteral("x"), CLR_NONE, c.icon)), c.stored) << c.icon;
  // An icon wider than the 80-pixel strip can't be cut from it. The failed load also drops the
  // icons loaded before, hence the width of -1 and the count of 0.
  EXPECT_FALSE(list.LoadIcons(100, strip, 0));
  EXPECT_EQ(list.IconWidth(), -1);
  EXPECT_EQ(list.IconCount(), 0);
  EXPECT_FALSE(list.LoadIcons(16, QImage(), 0));
  list.Clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.HorizontalExtent(), 0);
}

TEST(ReportList, CopyJoinsWithCrLf) {
  CReportListBox list;
  list.AddLine(QStringLiteral("a"));
  list.AddLine(QStringLiteral("b"));
  list.CopyToClipboard();
  // No line was selected, yet both are copied. The separator stands between lines, with none after
  // the last.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\r\nb"));
}

TEST(ReportList, HorizontalExtentFollowsTheWidestLine) {
  CReportListBox list;
  list.SetTrackHorizontalExtent(true);
  const QFontMetrics fm(list.font());
  // Measures text as one line with tabs expanded, in a rectangle large enough not to limit it, so
  // the expected extents follow whatever font the machine has.
  auto width = [&](const QString &t) { return fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::TextSingleLine | Qt::TextExpandTabs, t).width(); };
  list.AddLine(QStringLiteral("a much longer line"));
  EXPECT_EQ(list.HorizontalExtent(), width(QStringLiteral("a much longer line")) + 1);
  list.AddLine(QStringLiteral("short"));
  EXPECT_EQ(list.HorizontalExtent(), width(QStringLiteral("a much longer line")) + 1);
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(Qt::blue);
  list.LoadIcons(16, strip, 0);
  list.AddLine(QStringLiteral("the longest line of them all, by far"));
  // With icons loaded the extra is the icon width plus 3 instead of 1, even though this line names
  // no icon.
  EXPECT_EQ(list.HorizontalExtent(), width(QStringLiteral("the longest line of them all, by far")) + 16 + 3);
}

TEST(ReportList, LinesAreDrawnInTheirColours) {
  CReportListBox list;
  list.resize(200, 100);
  list.SetColors(RGB(255, 255, 255), RGB(0, 0, 128), RGB(0, 0, 0), RGB(255, 255, 0));
  QFont big = list.font();
  // Large solid block characters give many pixels of the exact text colour, so the counts below
  // don't hang on antialiased edges.
  big.setPixelSize(16);
  list.setFont(big);
  list.AddLine(QStringLiteral("██████████"), RGB(200, 0, 0));
  list.AddLine(QStringLiteral("██████████"), RGB(200, 0, 0));
  list.setCurrentRow(1);
  list.show();
  const QImage img = list.viewport()->grab().toImage();
  auto count = [&](QRect area, COLORREF c) {
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += SameRgb(img.pixel(x, y), c);
    return n;
  };
  const QRect first = list.visualItemRect(list.item(0));
  const QRect second = list.visualItemRect(list.item(1));
  EXPECT_GT(count(first, RGB(200, 0, 0)), 20);       // the line's colour
  EXPECT_GT(count(second, RGB(255, 255, 0)), 20);    // selected: the highlighted-text colour
  EXPECT_GT(count(second, RGB(0, 0, 128)), 20);      // on the highlight
  // The second line was added in red too, but while it is selected and highlighted its own colour
  // must not show.
  EXPECT_EQ(count(second, RGB(200, 0, 0)), 0);
  // An icon sits 1 pixel in, vertically centred; the text moves past it.
  QImage strip(16, 8, QImage::Format_RGB32);
  strip.fill(QColor(0, 160, 0));
  strip.setPixel(0, 0, qRgb(255, 0, 255));  // the mask colour: transparent
  ASSERT_TRUE(list.LoadIcons(16, strip, RGB(255, 0, 255)));
  const int withIcon = list.AddLine(QStringLiteral("x"), CLR_NONE, 0);
  const QRect third = list.visualItemRect(list.item(withIcon));
  const QImage icons = list.viewport()->grab().toImage();
  // The strip is 8 high, so half of the remaining row height lies above the icon.
  const int iconTop = third.top() + (third.height() - 8) / 2;
  EXPECT_TRUE(SameRgb(icons.pixel(third.left() + 8, iconTop + 4), RGB(0, 160, 0)));
  // The icon's top left pixel has the mask colour, so the white background shows through. The next
  // check reads the free column to the left of the icon.
  EXPECT_TRUE(SameRgb(icons.pixel(third.left() + 1, iconTop), RGB(255, 255, 255)));
  EXPECT_TRUE(SameRgb(icons.pixel(third.left(), iconTop + 4), RGB(255, 255, 255)));
  list.ShowIcons(false);
  const QImage hidden = list.viewport()->grab().toImage();
  // Column 12 lay inside the icon, which covered columns 1 to 16; with icons hidden it is
  // background again.
  EXPECT_TRUE(SameRgb(hidden.pixel(third.left() + 12, iconTop + 4), RGB(255, 255, 255)));
  // Row 1 is still selected, but without highlighting it is drawn in its own red again. The loop
  // counts by hand because count reads the first image.
  list.SetHighlightSelection(false);
  const QImage plain = list.viewport()->grab().toImage();
  int red = 0;
  for (int y = second.top(); y <= second.bottom(); ++y)
    for (int x = second.left(); x <= second.right(); ++x) red += SameRgb(plain.pixel(x, y), RGB(200, 0, 0));
  EXPECT_GT(red, 20);
}

}  // namespace
