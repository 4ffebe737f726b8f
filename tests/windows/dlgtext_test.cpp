// Localisation of dialog texts by dialog id and control id.
#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "tests/windows/windowstest.h"
#include "windows/ctrlid.h"
#include "windows/dlgtext.h"

namespace {

// Dialogs are built by hand here: each control gets a built-in text and a control id,
// InitDlgBoxText then runs over the tree, and the texts are read back. A text that still equals
// the built-in one shows that no translation reached that control. The language has to be in place
// before InitDlgBoxText is called, since the call is what applies it.
template <class W>
W *AddControl(QWidget *parent, int id, const QString &text) {
  auto *w = new W(parent);
  // A group box has a title and no setText, so the choice must be made at compile time; a plain if
  // would not compile for QGroupBox.
  if constexpr (std::is_same_v<W, QGroupBox>) w->setTitle(text);
  else w->setText(text);
  SetCtrlId(w, id);
  return w;
}

// Reads through the "text" property so that labels, buttons, check boxes and edits can share one
// table of QWidget pointers.
QString TextOf(QWidget *w) {
  if (auto *g = qobject_cast<QGroupBox *>(w)) return g->title();
  return w->property("text").toString();
}

// A dialog in the shape of the old templates: an unnamed label before control 2001, a button with
// its own id, an edit, a group box with a check box inside.
struct Fixture {
  // Must stay the first member: the controls below take its address as their parent while they are
  // initialised, and as their parent it deletes them.
  QDialog dialog;
  QLabel *unnamed = AddControl<QLabel>(&dialog, -1, QStringLiteral("label"));
  QPushButton *numbered = AddControl<QPushButton>(&dialog, 2001, QStringLiteral("numbered"));
  QPushButton *own = AddControl<QPushButton>(&dialog, 2100, QStringLiteral("own"));
  QLineEdit *edit = AddControl<QLineEdit>(&dialog, 1005, QStringLiteral("data"));
  QGroupBox *group = AddControl<QGroupBox>(&dialog, 1010, QStringLiteral("group"));
  QCheckBox *inner = AddControl<QCheckBox>(group, 1011, QStringLiteral("inner"));
  // 65535 is -1 cut to 16 bits and has to count as unnamed too. Sitting inside the group, it also
  // shows that the numbering goes on into nested controls.
  QLabel *unnamed2 = AddControl<QLabel>(group, 65535, QStringLiteral("label 2"));
  Fixture() { dialog.setWindowTitle(QStringLiteral("built-in")); }
};

TEST(DialogTexts, NumberedTextsFromTheStringTable) {
  // Dialog 133: no string 133, so the caption is 13300; the unnamed label before 2001 takes
  // 13301, control 2001 takes 13302 and the second unnamed label 13303 (missing: it keeps its
  // text but uses up the number).
  windows_test::ScopedLanguage lang(
      "[Strings]\n13300=Caption 13300\n13301=first\n13302=second\n2100=own text\n1010=Group\n1011=Inner\n"
      "1005=never\n");
  Fixture f;
  InitDlgBoxText(&f.dialog, 133);
  const struct {
    QWidget *w;
    QString text;
  } expected[] = {{f.unnamed, QStringLiteral("first")},    {f.numbered, QStringLiteral("second")},
                  {f.own, QStringLiteral("own text")},      {f.edit, QStringLiteral("data")},
                  {f.group, QStringLiteral("Group")},       {f.inner, QStringLiteral("Inner")},
                  {f.unnamed2, QStringLiteral("label 2")}};
  EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("Caption 13300"));
  for (const auto &e : expected) EXPECT_EQ(TextOf(e.w), e.text) << qPrintable(e.w->metaObject()->className());
  // The counter stands on the next free number: 13300 for the caption, then 13301 to 13303 used
  // up, one of them without a string.
  EXPECT_EQ(LastDialogTextNumber(), 13304);
}

// A text in the dialog's own section wins over the string table: key 0 beats string 133 for the
// caption, and 2001 beats the numbered string 13302. Control 2100 is not in the section and falls
// back to the table.
TEST(DialogTexts, DialogSectionByControlIdAndCaptionZero) {
  windows_test::ScopedLanguage lang(
      "[Strings]\n133=string caption\n13302=numbered from table\n2100=from table\n"
      "[Dialog 133]\n0=Section caption\n2001=numbered from section\n1010=Section group\n1005=not for edits\n");
  Fixture f;
  InitDlgBoxText(&f.dialog, 133);
  EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("Section caption"));
  EXPECT_EQ(TextOf(f.numbered), QStringLiteral("numbered from section"));
  EXPECT_EQ(TextOf(f.own), QStringLiteral("from table"));
  EXPECT_EQ(TextOf(f.group), QStringLiteral("Section group"));
  EXPECT_EQ(TextOf(f.edit), QStringLiteral("data"));
  EXPECT_EQ(TextOf(f.inner), QStringLiteral("inner"));  // missing everywhere: built-in text stays
}

// With id -1 there is no number range, so 13301 stays unused and the caption is kept, but a
// control with an id of its own still finds its string. The entry "-1=x" must not reach the
// unnamed label.
TEST(DialogTexts, WindowWithoutDialogIdKeepsItsCaption) {
  windows_test::ScopedLanguage lang("[Strings]\n1003=Static 1003\n13301=unused\n-1=x\n");
  QWidget window;
  window.setWindowTitle(QStringLiteral("bar"));
  QLabel *label = AddControl<QLabel>(&window, 1003, QStringLiteral("before"));
  QLabel *unnamed = AddControl<QLabel>(&window, -1, QStringLiteral("unnamed"));
  InitDlgBoxText(&window, -1);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("bar"));
  EXPECT_EQ(label->text(), QStringLiteral("Static 1003"));
  EXPECT_EQ(unnamed->text(), QStringLiteral("unnamed"));
  EXPECT_EQ(LastDialogTextNumber(), -1);
}

TEST(DialogTexts, NothingChangesWithoutALanguageFile) {
  Fixture f;
  InitDlgBoxText(&f.dialog, 133);
  EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("built-in"));
  EXPECT_EQ(TextOf(f.numbered), QStringLiteral("numbered"));
}

TEST(DialogTexts, ChildWindowsAreNotPartOfTheDialog) {
  // String 1000 exists on purpose: the popup's button could be translated, and keeps its text only
  // because it belongs to another window.
  windows_test::ScopedLanguage lang("[Strings]\n13301=first\n1000=popup text\n");
  QDialog dialog;
  QDialog popup(&dialog);  // a window of its own, owned by the dialog
  QPushButton *inPopup = AddControl<QPushButton>(&popup, 1000, QStringLiteral("popup"));
  QLabel *label = AddControl<QLabel>(&dialog, -1, QStringLiteral("x"));
  InitDlgBoxText(&dialog, 133);
  EXPECT_EQ(label->text(), QStringLiteral("first"));
  EXPECT_EQ(inPopup->text(), QStringLiteral("popup"));
}

TEST(DialogTexts, PluginFormTakesOnlyLiveWindows) {
  windows_test::ScopedLanguage lang("[Strings]\n1003=Static 1003\n");
  QWidget window;
  QLabel *label = AddControl<QLabel>(&window, 1003, QStringLiteral("before"));
  int notAWindow[8] = {};
  // The casts pick the overload that takes an untyped pointer. Neither an address that is no
  // widget nor null may change anything; the last call, with a real window, shows that the same
  // string does apply.
  InitDlgBoxText(static_cast<void *>(notAWindow), -1);
  InitDlgBoxText(static_cast<void *>(nullptr), -1);
  EXPECT_EQ(label->text(), QStringLiteral("before"));
  InitDlgBoxText(static_cast<void *>(&window), -1);
  EXPECT_EQ(label->text(), QStringLiteral("Static 1003"));
}

}  // namespace
