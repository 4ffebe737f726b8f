// The property sheet and wizard with their pages.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include "resources/ids.h"
#include "tests/windows/windowstest.h"
#include "windows/ctrlid.h"
#include "windows/myproppage.h"
#include "windows/mypropsheet.h"

namespace {

using windows_test::ScopedHelp;
using windows_test::ScopedLanguage;

// A page that records the steps the sheet calls and answers as told.
class Page : public CMyPropPage {
 public:
  // The one id serves as template id, window title and base of the label's control id, so page 150
  // is titled "Page 150" and its label is control 1150. The help and language tests look the label
  // up by that sum. The log is borrowed from the caller and must outlive the page.
  Page(int id, QStringList *log, unsigned wizardButtons = CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_NEXT)
      : CMyPropPage(id), m_log(log), m_buttons(wizardButtons) {
    setWindowTitle(QStringLiteral("Page %1").arg(id));
    label = new QLabel(QStringLiteral("text"), this);
    SetCtrlId(label, 1000 + id);
  }
  // Here and in the overrides below, the comma operator writes the log entry first and then yields
  // the answer, so a step that the page refuses is still recorded.
  bool OnInitDialog() override { return Log("init"), CMyPropPage::OnInitDialog(); }
  bool OnSetActive() override {
    Log("set");
    // The buttons belong to the sheet, not the page, so each page sets its own set whenever it
    // becomes active; without this the previous page's buttons would remain.
    if (GetSheet()->IsWizard()) GetSheet()->SetWizardButtons(m_buttons);
    return true;
  }
  bool OnKillActive() override { return Log("kill"), allowLeave; }
  bool OnApply() override { return Log("apply"), allowApply; }
  void OnReset() override { Log("reset"); }
  bool OnQueryCancel() override { return Log("querycancel"), allowCancel; }
  // By default 0 goes on to the neighbouring page; -1 stays, and another value is taken as the
  // dialog id of the page to show.
  int OnWizardNext() override { return Log("next"), nextResult; }
  int OnWizardBack() override { return Log("back"), 0; }
  bool OnWizardFinish() override { return Log("finish"), allowFinish; }

  // Read at the moment the sheet asks, so a test can change an answer after the sheet is shown.
  bool allowLeave = true, allowApply = true, allowCancel = true, allowFinish = true;
  int nextResult = 0;
  QLabel *label;

 private:
  bool Log(const char *what) {
    *m_log << QStringLiteral("%1:%2").arg(GetTemplateId()).arg(QLatin1String(what));
    return true;
  }
  QStringList *m_log;
  unsigned m_buttons;
};

// Three pages with ids 150, 158 and 152 at indices 0, 1 and 2. The ids are deliberately not in
// rising order, so an id cannot be mistaken for a position. The finish buttons apply to the last
// page alone.
struct Sheet {
  explicit Sheet(bool wizard, unsigned finishButtons = CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_FINISH)
      : sheet(QStringLiteral("Album information")) {
    p1 = new Page(150, &log, CMyPropSheet::PSWIZB_NEXT);
    p2 = new Page(158, &log);
    p3 = new Page(152, &log, finishButtons);
    for (Page *p : {p1, p2, p3}) sheet.AddPage(p);
    if (wizard) sheet.SetWizardMode();
  }
  QPushButton *Button(int id) { return sheet.GetButton(id); }
  // The assertion leaves only this helper when the button is missing; the calling test carries on
  // with the failure recorded.
  void Click(int id) {
    ASSERT_NE(Button(id), nullptr) << id;
    QTest::mouseClick(Button(id), Qt::LeftButton);
  }
  // Declared before the sheet, so it is constructed first and destroyed last; the pages hold a
  // pointer to it.
  QStringList log;
  CMyPropSheet sheet;
  Page *p1, *p2, *p3;
};

TEST(Wizard, ButtonsFollowThePages) {
  Sheet s(true);
  s.sheet.show();
  // The steps build on one another: each row starts from the page the row before it reached, so
  // their order matters.
  struct Step {
    int click;  // 0: none
    int active;
    bool backEnabled, nextShown, nextEnabled, finishShown, finishEnabled;
  } steps[] = {
      {0, 0, false, true, true, false, false},
      {ids::ID_WIZNEXT, 1, true, true, true, false, false},
      {ids::ID_WIZNEXT, 2, true, false, false, true, true},
      {ids::ID_WIZBACK, 1, true, true, true, false, false},
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(st.click);
    if (st.click) s.Click(st.click);
    EXPECT_EQ(s.sheet.GetActiveIndex(), st.active);
    EXPECT_EQ(s.Button(ids::ID_WIZBACK)->isEnabled(), st.backEnabled);
    // Visibility is asked relative to the sheet, which tells a button hidden on purpose from one
    // whose window is not on screen.
    EXPECT_EQ(s.Button(ids::ID_WIZNEXT)->isVisibleTo(&s.sheet), st.nextShown);
    if (st.nextShown) {
      EXPECT_EQ(s.Button(ids::ID_WIZNEXT)->isEnabled(), st.nextEnabled);
    }
    EXPECT_EQ(s.Button(ids::ID_WIZFINISH)->isVisibleTo(&s.sheet), st.finishShown);
    if (st.finishShown) {
      EXPECT_EQ(s.Button(ids::ID_WIZFINISH)->isEnabled(), st.finishEnabled);
    }
  }
  EXPECT_EQ(s.Button(ids::ID_APPLY_NOW), nullptr);
  EXPECT_EQ(s.Button(ids::IDOK), nullptr);
}

TEST(Wizard, DisabledFinishTakesTheNextPlace) {
  Sheet s(true, CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_DISABLEDFINISH);
  s.sheet.show();
  s.Click(ids::ID_WIZNEXT);
  s.Click(ids::ID_WIZNEXT);
  EXPECT_FALSE(s.Button(ids::ID_WIZNEXT)->isVisibleTo(&s.sheet));
  EXPECT_TRUE(s.Button(ids::ID_WIZFINISH)->isVisibleTo(&s.sheet));
  EXPECT_FALSE(s.Button(ids::ID_WIZFINISH)->isEnabled());
}

TEST(Wizard, PagesDecideWhereNextGoes) {
  // Page 150 is active at the start. Result 152 lands on index 2, passing over page 158, while a
  // refusal to be left keeps index 0 even though the result of 0 would allow the move.
  struct Case {
    const char *name;
    int nextResult;
    bool allowLeave;
    int active;
  } cases[] = {{"neighbour", 0, true, 1}, {"stay", -1, true, 0}, {"jump by dialog id", 152, true, 2},
               {"page refuses to be left", 0, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s(true);
    s.p1->nextResult = c.nextResult;
    s.p1->allowLeave = c.allowLeave;
    s.sheet.show();
    s.Click(ids::ID_WIZNEXT);
    EXPECT_EQ(s.sheet.GetActiveIndex(), c.active);
  }
}

TEST(Wizard, FinishEndsWithItsCodeUnlessThePageRefuses) {
  for (bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    Sheet s(true);
    s.p3->allowFinish = allow;
    // The handler plays the user's part while DoModal runs. A sheet still visible after Finish has
    // no result yet, so -1 stands for "refused" and is what DoModal then gives back.
    ScopedDialogHandler handler([&](QDialog &d) {
      d.show();
      s.Click(ids::ID_WIZNEXT);
      s.Click(ids::ID_WIZNEXT);
      s.Click(ids::ID_WIZFINISH);
      return d.isVisible() ? -1 : d.result();
    });
    EXPECT_EQ(s.sheet.DoModal(), allow ? ids::ID_WIZFINISH : -1);
    // Logged in both rounds: the page is asked even when it refuses.
    EXPECT_TRUE(s.log.contains(QStringLiteral("152:finish")));
  }
}

TEST(PropertySheet, OkAppliesOnlyOpenedPages) {
  Sheet s(false);
  ScopedDialogHandler handler([&](QDialog &d) {
    d.show();
    s.Click(ids::IDOK);
    return d.result();
  });
  EXPECT_EQ(s.sheet.DoModal(), ids::IDOK);
  EXPECT_TRUE(s.log.contains(QStringLiteral("150:apply")));
  // Page 158 was never shown, so it has not been initialised either; pages are set up on first
  // opening.
  EXPECT_FALSE(s.log.contains(QStringLiteral("158:init")));
  EXPECT_FALSE(s.log.contains(QStringLiteral("158:apply")));
}

TEST(PropertySheet, RefusalsKeepTheSheetOpen) {
  struct Case {
    const char *name;
    std::function<void(Sheet &)> arrange;
    int click;
    int active;
  } cases[] = {
      {"page refuses to be left", [](Sheet &s) { s.p1->allowLeave = false; }, ids::IDOK, 0},
      {"second page refuses to store", [](Sheet &s) {
         // Visiting the second page and returning marks it as opened, since unopened pages are not
         // asked to store. OK is then clicked from page 150, and the sheet has to move to index 1,
         // the page that refused.
         s.sheet.SetActivePage(1);
         s.sheet.SetActivePage(0);
         s.p2->allowApply = false;
       }, ids::IDOK, 1},
      {"page refuses cancel", [](Sheet &s) { s.p1->allowCancel = false; }, ids::IDCANCEL, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s(false);
    s.sheet.show();
    c.arrange(s);
    s.Click(c.click);
    EXPECT_TRUE(s.sheet.isVisible());
    EXPECT_EQ(s.sheet.GetActiveIndex(), c.active);
  }
}

TEST(PropertySheet, CancelResetsOpenedPages) {
  Sheet s(false);
  s.sheet.show();
  // Escape takes the same path as Cancel, and only page 150 has been opened to be reset.
  QTest::keyClick(&s.sheet, Qt::Key_Escape);
  EXPECT_FALSE(s.sheet.isVisible());
  EXPECT_EQ(s.sheet.result(), QDialog::Rejected);
  EXPECT_TRUE(s.log.contains(QStringLiteral("150:reset")));
  EXPECT_FALSE(s.log.contains(QStringLiteral("158:reset")));
}

TEST(PropertySheet, ApplyFollowsModifiedPages) {
  Sheet s(false);
  s.sheet.show();
  QPushButton *apply = s.Button(ids::ID_APPLY_NOW);
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->isEnabled());
  s.p1->SetModified();
  EXPECT_TRUE(apply->isEnabled());
  s.Click(ids::ID_APPLY_NOW);
  EXPECT_TRUE(s.log.contains(QStringLiteral("150:apply")));
  // A successful Apply clears the modified state, so the button goes grey again while the sheet
  // stays open.
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(s.sheet.isVisible());
}

TEST(PropertySheet, HeaderFlagsChooseTheButtons) {
  Sheet s(false);
  // Set before the sheet is shown, so the buttons can be checked in their first state.
  s.sheet.SetHeaderFlags(CMyPropSheet::PSH_NOAPPLYNOW | CMyPropSheet::PSH_HASHELP);
  s.sheet.show();
  EXPECT_EQ(s.Button(ids::ID_APPLY_NOW), nullptr);
  EXPECT_NE(s.Button(ids::IDHELP), nullptr);
}

TEST(PropertySheet, TabClickAsksThePages) {
  Sheet s(false);
  s.sheet.show();
  auto *tabs = s.sheet.findChild<QTabWidget *>();
  ASSERT_NE(tabs, nullptr);
  s.p1->allowLeave = false;
  tabs->setCurrentIndex(2);
  EXPECT_EQ(s.sheet.GetActiveIndex(), 0);
  // The tab widget has already switched when the page refuses, so the sheet must put the tab back
  // as well as keep its own index.
  EXPECT_EQ(tabs->currentIndex(), 0);
  s.p1->allowLeave = true;
  tabs->setCurrentIndex(2);
  EXPECT_EQ(s.sheet.GetActiveIndex(), 2);
  EXPECT_TRUE(s.p3->IsOpened());
  // Jumping from index 0 to 2 does not open the page between them.
  EXPECT_FALSE(s.p2->IsOpened());
}

TEST(PropertySheet, F1OnAPageOpensTheSheetsHelp) {
  // Both ids are offered, so the result shows that the sheet's 900 is preferred to the page's own
  // 150.
  ScopedHelp help({150, 900});
  Sheet s(false);
  s.sheet.SetHelpId(900);
  s.sheet.show();
  QTest::keyClick(s.p1->label, Qt::Key_F1);
  EXPECT_TRUE(help.opened.isEmpty());  // posted to the sheet: nothing yet
  EXPECT_TRUE(QTest::qWaitFor([&] { return !help.opened.isEmpty(); }, 2000));
  EXPECT_EQ(help.openedPages(), QStringList{QStringLiteral("900.html")});
}

TEST(PropertySheet, ContextHelpOnAPageShowsTheControlsPopup) {
  ScopedHelp help({}, true, "1150=What the label means\n");
  Sheet s(false);
  s.sheet.resize(400, 300);
  s.sheet.show();
  // A fixed rectangle makes the point known: (5, 5) in the label is (15, 15) in the page. The
  // event goes to the page itself, which has to find the control under that point.
  s.p1->label->setGeometry(10, 10, 100, 20);
  const QPoint global = s.p1->label->mapToGlobal(QPoint(5, 5));
  QHelpEvent e(QEvent::WhatsThis, s.p1->label->mapTo(s.p1, QPoint(5, 5)), global);
  QCoreApplication::sendEvent(s.p1, &e);
  EXPECT_TRUE(e.isAccepted());
  EXPECT_TRUE(help.opened.isEmpty());  // a popup, not the help pages
  bool popupShown = false;
  // Qt's What's This popup is a private class, so it can only be recognised by its class name
  // among the top-level windows.
  for (QWidget *w : QApplication::topLevelWidgets())
    popupShown = popupShown || (w->isVisible() && w->inherits("QWhatsThat"));
  EXPECT_TRUE(popupShown);
}

TEST(PropertySheet, PageIsCreatableByClassName) {
  // Creation through the meta-object needs an invokable constructor whose parameter types match
  // these arguments; otherwise the result is null. Without a parent, the object is the test's to
  // delete.
  QObject *made = CMyPropPage::staticMetaObject.newInstance(Q_ARG(int, 0), Q_ARG(QWidget *, nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->metaObject()->className(), "CMyPropPage");
  EXPECT_EQ(qobject_cast<CMyPropPage *>(made)->GetTemplateId(), 0);
  delete made;
}

TEST(PropertySheet, PagesAreLocalisedWhenOpenedAndTheirTabsFollow) {
  // Key 0 is the page title and 1158 the label, from 1000 + 158. The tab keeps "Page 158" until
  // the page is first opened, when both texts change.
  ScopedLanguage lang("[Dialog 158]\n0=Général\n1158=texte\n");
  Sheet s(false);
  s.sheet.show();
  auto *tabs = s.sheet.findChild<QTabWidget *>();
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Page 158"));
  s.sheet.SetActivePage(1);
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Général"));
  EXPECT_EQ(s.p2->label->text(), QStringLiteral("texte"));
}

}  // namespace
