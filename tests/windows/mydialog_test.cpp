// The localised dialog base: initialisation, modal runs, help, the font chooser and the
// display-string builder.
#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWhatsThis>

#include "core/app.h"
#include "platform/logfont.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/windowstest.h"
#include "windows/ctrlid.h"
#include "windows/fontchooser.h"
#include "windows/mydialog.h"

namespace {

using windows_test::ScopedHelp;
using windows_test::ScopedLanguage;

// A dialog with one control for each case the tests need. Both overrides record the call and then
// pass it to CMyDialog, so the tests watch the real behaviour instead of replacing it.
class TestDialog : public CMyDialog {
 public:
  // The default id has to match the "[Dialog 137]" section and the help page 137 that the tests
  // set up.
  explicit TestDialog(int id = 137) : CMyDialog(id) {
    label = new QLabel(QStringLiteral("Zoom"), this);
    SetCtrlId(label, 1000);
    ok = new QPushButton(QStringLiteral("OK"), this);
    SetCtrlId(ok, ids::IDOK);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetCtrlId(cancel, ids::IDCANCEL);
    helpButton = new QPushButton(QStringLiteral("&Help"), this);
    SetCtrlId(helpButton, ids::IDC_HELP_BUTTON);
    unnamed = new QLabel(QStringLiteral("unnamed"), this);
    // An id of -1 marks a control that has no help text of its own; the context-help test expects
    // a request for it to go unhandled.
    SetCtrlId(unnamed, -1);
  }
  bool OnInitDialog() override {
    ++inits;
    return CMyDialog::OnInitDialog();
  }
  bool OnHelpInfo(const HelpRequest &r) override {
    requests.append(r);
    return CMyDialog::OnHelpInfo(r);
  }
  QLabel *label;
  QPushButton *ok, *cancel, *helpButton;
  QLabel *unnamed;
  int inits = 0;
  QList<HelpRequest> requests;
};

// In the language section, key 0 supplies the window title and the other keys are control ids, so
// 1000 renames the label "Zoom" to "Facteur".
TEST(MyDialog, ModalRunInitialisesOnceAndGoesThroughTheService) {
  ScopedLanguage lang("[Dialog 137]\n0=Réglage\n1000=Facteur\n");
  struct Case {
    const char *name;
    // A pointer to member lets the table name a button before any dialog exists; each case then
    // applies it to its own fresh dialog.
    QPushButton *TestDialog::*button;
    int result;
  } cases[] = {{"OK button", &TestDialog::ok, QDialog::Accepted}, {"Cancel button", &TestDialog::cancel, QDialog::Rejected}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog dialog;
    QString captionSeen;
    // The handler takes the place of the modal loop: it clicks the button itself, and the result
    // it returns is what DoModal hands back.
    ScopedDialogHandler handler([&](QDialog &d) {
      captionSeen = d.windowTitle();
      d.show();
      QTest::mouseClick(dialog.*(c.button), Qt::LeftButton);
      return d.result();
    });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(captionSeen, QStringLiteral("Réglage"));
    EXPECT_EQ(dialog.label->text(), QStringLiteral("Facteur"));
    EXPECT_EQ(dialog.inits, 1);  // showing it again inside the handler did not initialise twice
  }
}

// The list holds the installed help pages. With page 137 present F1 opens 137.html; with an empty
// list it falls back to index.html.
TEST(MyDialog, F1OpensTheDialogsTopicOrTheIndex) {
  struct Case {
    QList<int> pages;
    QString opened;
  } cases[] = {{{137}, QStringLiteral("137.html")}, {{}, QStringLiteral("index.html")}};
  for (const Case &c : cases) {
    ScopedHelp help(c.pages);
    TestDialog dialog;
    dialog.EnsureInitialized();
    // The key goes to the label, not the dialog: a plain label ignores F1, so Qt passes it up to
    // the parent, as it would for a focused child.
    QTest::keyClick(dialog.label, Qt::Key_F1);
    ASSERT_EQ(help.openedPages(), QStringList{c.opened});
    ASSERT_EQ(dialog.requests.size(), 1);
    EXPECT_TRUE(dialog.requests[0].fromF1);
  }
}

TEST(MyDialog, NoHelpInstalledIsSaidPlainly) {
  ScopedHelp help({}, false);
  testing_support::MessageRecorder boxes;
  TestDialog dialog;
  dialog.EnsureInitialized();
  QTest::mouseClick(dialog.helpButton, Qt::LeftButton);
  EXPECT_TRUE(help.opened.isEmpty());
  ASSERT_EQ(boxes.shown.size(), 1);
  EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("No help is installed")));
  EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Quirvel"));
  EXPECT_EQ(boxes.shown[0].type, mb::MB_OK | mb::MB_ICONINFORMATION);
}

// The help button and F1 must both go through the virtual ShowHelpTopic, hence two topics counted.
// Page 137 is installed, so an empty opened list shows that the override really replaced the
// default.
TEST(MyDialog, HelpButtonCallsTheOverriddenTopic) {
  class OwnTopic : public TestDialog {
   public:
    void ShowHelpTopic() override { ++topics; }
    int topics = 0;
  };
  ScopedHelp help({137});
  OwnTopic dialog;
  dialog.EnsureInitialized();
  QTest::mouseClick(dialog.helpButton, Qt::LeftButton);
  QTest::keyClick(&dialog, Qt::Key_F1);
  EXPECT_EQ(dialog.topics, 2);
  EXPECT_TRUE(help.opened.isEmpty());
}

TEST(MyDialog, ContextHelpNamesTheControl) {
  ScopedHelp help({}, true, "1000=Sheets across the poster\n");
  TestDialog dialog;
  dialog.resize(300, 200);
  // The controls have no layout, so they are placed by hand to keep them from covering each other.
  // Point (5, 5) of the label is (15, 15) in the dialog, and only the label lies there.
  dialog.label->setGeometry(10, 10, 100, 20);
  dialog.unnamed->setGeometry(10, 50, 100, 20);
  // The buttons may overlap one another; they only have to stay clear of both labels.
  for (QPushButton *b : {dialog.ok, dialog.cancel, dialog.helpButton}) b->setGeometry(10, 150, 80, 24);
  dialog.show();
  struct Case {
    QLabel *control;
    int id;
    bool handled;
  } cases[] = {{dialog.label, 1000, true}, {dialog.unnamed, -1, false}};
  for (const Case &c : cases) {
    // Both cases share one dialog, so the earlier request must go before the size is checked
    // again.
    dialog.requests.clear();
    const QPoint global = c.control->mapToGlobal(QPoint(5, 5));
    // The event carries the position twice, in dialog and in screen coordinates, and goes to the
    // dialog itself, which has to work out the control from it.
    QHelpEvent e(QEvent::WhatsThis, c.control->mapTo(&dialog, QPoint(5, 5)), global);
    QCoreApplication::sendEvent(&dialog, &e);
    ASSERT_EQ(dialog.requests.size(), 1);
    EXPECT_FALSE(dialog.requests[0].fromF1);
    EXPECT_EQ(dialog.requests[0].control, c.control);
    EXPECT_EQ(dialog.requests[0].controlId, c.id);
    EXPECT_EQ(e.isAccepted(), c.handled);
  }
}

TEST(MyDialog, ShiftF1AsksWhichControl) {
  TestDialog dialog;
  dialog.EnsureInitialized();
  QTest::keyClick(dialog.label, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  EXPECT_TRUE(dialog.requests.isEmpty());
  // What's This mode belongs to the whole application, so it would carry over into later tests if
  // it were left on.
  QWhatsThis::leaveWhatsThisMode();
}

// The caller's lfHeight is in points, while the chooser is given pixels: 12 points at 96 dpi open
// as 12 * 96 / 72 = 16 and come back as 12. QFont holds no escapement or orientation, so those two
// must survive from the caller's LOGFONT.
TEST(MyDialog, ChooseFontWorksInPointsAndKeepsTheDirection) {
  TestDialog dialog;
  const int dpi = dialog.logicalDpiY();
  struct Case {
    const char *name;
    double chosenPoints;  // 0: leave the dialog's font as it opened
    bool accept;
    LONG height;
  } cases[] = {{"unchanged", 0, true, 12}, {"larger", 20, true, 20}, {"cancelled", 20, false, 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LOGFONT lf;
    lf.lfFaceName = QStringLiteral("DejaVu Sans");
    lf.lfHeight = 12;
    lf.lfWeight = 400;
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    COLORREF color = RGB(1, 2, 3);
    LONG openedWith = 0;
    COLORREF colorShown = 0;
    ScopedDialogHandler handler([&](QDialog &d) {
      // A cast to a reference throws if some other dialog is opened, so the test cannot pass by
      // accident.
      auto &chooser = dynamic_cast<CFontChooserDlg &>(d);
      openedWith = chooser.InitialFont().lfHeight;
      colorShown = chooser.Color();
      if (c.chosenPoints > 0) {
        QFont f = chooser.CurrentFont();
        f.setPointSizeF(c.chosenPoints);
        chooser.SetCurrentFont(f);
      }
      // The colour is changed in the cancelled case too; that the caller still has RGB(1, 2, 3)
      // afterwards shows that Cancel discards it.
      chooser.SetColor(RGB(200, 100, 50));
      return c.accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    EXPECT_EQ(dialog.ChooseFont(lf, &color), c.accept);
    EXPECT_EQ(openedWith, 12 * dpi / 72);
    EXPECT_EQ(colorShown, RGB(1, 2, 3));
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(color, c.accept ? RGB(200, 100, 50) : RGB(1, 2, 3));
  }
}

TEST(MyDialog, ChooseFontWithoutColour) {
  TestDialog dialog;
  LOGFONT lf;
  lf.lfHeight = 9;
  // Starts as true so that the later check fails if the handler never runs.
  bool hadColor = true;
  ScopedDialogHandler handler([&](QDialog &d) {
    hadColor = dynamic_cast<CFontChooserDlg &>(d).HasColor();
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(dialog.ChooseFont(lf, nullptr));
  EXPECT_FALSE(hadColor);
  EXPECT_EQ(lf.lfHeight, 9);
}

class FakeBuilder : public DisplayStringBuilder {
 public:
  CView *AlbumView(CQuirvelDoc *album) override { return album ? view : nullptr; }
  // Answers only for its own view, so the right picture arrives only if the dialog asks with the
  // view it got from AlbumView.
  MyPicture *CurrentPicture(CView *v) override { return v == view ? picture : nullptr; }
  bool Run(QWidget *, CView *v, CQuirvelDoc *, MyPicture *p, QString &text) override {
    // The arguments are recorded before the ok check, so a cancelled run can be examined as well.
    seenView = v;
    seenPicture = p;
    seenText = text;
    if (!ok) return false;
    text = QStringLiteral("%FN - %CO");
    return true;
  }
  // Made-up addresses that serve as markers: they are compared and passed on, and must not be
  // dereferenced.
  CView *view = reinterpret_cast<CView *>(0x10);
  MyPicture *picture = reinterpret_cast<MyPicture *>(0x20);
  CView *seenView = nullptr;
  MyPicture *seenPicture = nullptr;
  QString seenText;
  bool ok = true;
};

// View and picture are passed as null, so the dialog must look up the album's view first and then
// that view's current picture. The text changes only when the builder returns true.
TEST(MyDialog, EditDisplayStringFillsInTheViewAndPicture) {
  FakeBuilder builder;
  // Declared after the builder, so it is destroyed first and the hook does not outlive the object
  // it points to.
  ScopedHook installed(SetDisplayStringBuilder, &builder);
  auto *album = reinterpret_cast<CQuirvelDoc *>(0x30);
  TestDialog dialog;
  struct Case {
    const char *name;
    bool ok;
    QString result;
    bool returned;
  } cases[] = {{"OK", true, QStringLiteral("%FN - %CO"), true}, {"Cancel", false, QStringLiteral("%FN"), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    builder.ok = c.ok;
    QString text = QStringLiteral("%FN");
    EXPECT_EQ(dialog.EditDisplayString(nullptr, album, nullptr, text), c.returned);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(builder.seenView, builder.view);
    EXPECT_EQ(builder.seenPicture, builder.picture);
    EXPECT_EQ(builder.seenText, QStringLiteral("%FN"));
  }
}

// With no builder installed the call reports failure, leaves the text as it was and shows exactly
// one message.
TEST(MyDialog, EditDisplayStringWithoutBuilderSaysSo) {
  ScopedHook none(SetDisplayStringBuilder, nullptr);
  testing_support::MessageRecorder boxes;
  TestDialog dialog;
  QString text = QStringLiteral("%FN");
  EXPECT_FALSE(dialog.EditDisplayString(nullptr, nullptr, nullptr, text));
  EXPECT_EQ(text, QStringLiteral("%FN"));
  ASSERT_EQ(boxes.shown.size(), 1);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The display-string builder is not available."));
}

}  // namespace
