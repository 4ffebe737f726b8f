// The property sheet and wizard.
#include "windows/mypropsheet.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"
#include "windows/helpservice.h"
#include "windows/myproppage.h"

// Runs a set of pages as tabs or as a wizard. Pages are normally added first; the first show or
// DoModal then builds the container and the buttons once and activates the starting page. Button
// clicks, accept(), reject() and posted commands meet in OnCommand, which calls the pages' virtual
// steps and then switches page, stores or closes. Page changes go through Activate, where
// m_nActive is set, and m_bSwitching marks the container changes the sheet makes itself.
CMyPropSheet::CMyPropSheet(const QString &caption, QWidget *parent, int firstPage)
    : QDialog(parent), m_nFirstPage(firstPage) {
  setWindowTitle(caption);
}

CMyPropSheet::~CMyPropSheet() {
  // The pages and containers this sheet parents die after its members: cut them off first.
  m_bTearingDown = true;
  for (CMyPropPage *p : m_pages) {
    disconnect(p, nullptr, this, nullptr);
    p->removeEventFilter(this);
    // A page that outlives this point must not reach the sheet through SetModified or F1.
    p->m_pSheet = nullptr;
  }
  if (m_tabs) disconnect(m_tabs, nullptr, this, nullptr);
}

void CMyPropSheet::AddPage(CMyPropPage *page) {
  if (!page || m_pages.contains(page)) return;
  page->m_pSheet = this;
  m_pages.append(page);
  page->installEventFilter(this);
  // Pages that die with a subclass of the sheet leave before the sheet: forget them, and take no
  // more page changes from the containers they leave.
  connect(page, &QObject::destroyed, this, [this, page] {
    // Nothing here clears the flag again, and tab changes are ignored while it is set, so delete a
    // page only when the sheet is going too.
    m_bTearingDown = true;
    m_pages.removeAll(page);
  });
  // Before the setup there is no container yet: the page waits as a hidden child until
  // OnInitDialog moves it into the tabs or the stack.
  if (!m_bInitialized) {
    page->setParent(this);
    page->hide();
    return;
  }
  if (m_tabs) m_tabs->addTab(page, page->windowTitle());
  else m_stack->addWidget(page);
}

int CMyPropSheet::GetPageIndex(const CMyPropPage *page) const {
  return int(m_pages.indexOf(const_cast<CMyPropPage *>(page)));
}

QPushButton *CMyPropSheet::AddButton(int id, int textId, const QString &fallback) {
  QString text = theApp.LoadString(textId);
  if (text.isEmpty()) text = fallback;
  auto *b = new QPushButton(text, this);
  // Otherwise a button that gets the focus would become the default one and take Enter from OK or
  // Next.
  b->setAutoDefault(false);
  SetCtrlId(b, id);
  connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
  m_buttons.append(b);
  return b;
}

QPushButton *CMyPropSheet::GetButton(int id) const {
  for (QPushButton *b : m_buttons) {
    if (GetCtrlId(b) == id) return b;
  }
  return nullptr;
}

void CMyPropSheet::EnsureInitialized() {
  if (m_bInitialized) return;
  // Must be set before OnInitDialog, whose call of SetWizardButtons does nothing while the flag is
  // false.
  m_bInitialized = true;
  OnInitDialog();
}

bool CMyPropSheet::OnInitDialog() {
  auto *layout = new QVBoxLayout(this);
  if (IsWizard()) {
    m_stack = new QStackedWidget(this);
    for (CMyPropPage *p : m_pages) m_stack->addWidget(p);
    layout->addWidget(m_stack, 1);
  } else {
    m_tabs = new QTabWidget(this);
    // The tabs are added before the signal is connected: the first addTab makes its tab current
    // and reports it, which would activate page 0 ahead of the chosen first page.
    for (CMyPropPage *p : m_pages) m_tabs->addTab(p, p->windowTitle());
    // A tab click asks the pages first: go back to the active tab and let Activate decide.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
      if (m_bSwitching || m_bTearingDown || index == m_nActive || index < 0) return;
      // With tab 0 active and a click on tab 2, tab 0 is shown again and Activate(2) then asks the
      // pages. If one refuses, tab 0 simply stays.
      ShowPage(m_nActive);
      Activate(index, true);
    });
    layout->addWidget(m_tabs, 1);
  }
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  if (IsWizard()) {
    row->addWidget(AddButton(ids::ID_WIZBACK, ids::IDS_WIZ_BACK, QStringLiteral("< &Back")));
    row->addWidget(AddButton(ids::ID_WIZNEXT, ids::IDS_WIZ_NEXT, QStringLiteral("&Next >")));
    row->addWidget(AddButton(ids::ID_WIZFINISH, ids::IDS_WIZ_FINISH, QStringLiteral("Finish")));
    row->addWidget(AddButton(ids::IDCANCEL, ids::IDS_SHEET_CANCEL, QStringLiteral("Cancel")));
  } else {
    row->addWidget(AddButton(ids::IDOK, ids::IDS_SHEET_OK, QStringLiteral("OK")));
    row->addWidget(AddButton(ids::IDCANCEL, ids::IDS_SHEET_CANCEL, QStringLiteral("Cancel")));
    if (!(m_dwFlags & PSH_NOAPPLYNOW)) row->addWidget(AddButton(ids::ID_APPLY_NOW, ids::IDS_SHEET_APPLY, QStringLiteral("&Apply")));
  }
  if (m_dwFlags & PSH_HASHELP) row->addWidget(AddButton(ids::IDHELP, ids::IDS_SHEET_HELP, QStringLiteral("Help")));
  layout->addLayout(row);
  if (QPushButton *def = GetButton(IsWizard() ? ids::ID_WIZNEXT : ids::IDOK)) def->setDefault(true);

  // A first page out of range falls back to 0. Activation waits until the buttons exist, because a
  // page's OnSetActive may call SetWizardButtons, which uses them without a null test.
  const int first = (m_nFirstPage >= 0 && m_nFirstPage < m_pages.size()) ? m_nFirstPage : 0;
  if (!m_pages.isEmpty()) Activate(first, false);
  SetWizardButtons(m_nWizardButtons);
  UpdateApplyButton();
  return true;
}

void CMyPropSheet::setVisible(bool visible) {
  if (visible) EnsureInitialized();
  QDialog::setVisible(visible);
}

int CMyPropSheet::DoModal() {
  EnsureInitialized();
  return MessageService::runModal(*this);
}

void CMyPropSheet::ShowPage(int index) {
  // setCurrentWidget emits currentChanged before it returns; the flag keeps the tab handler from
  // treating that as a click.
  m_bSwitching = true;
  if (CMyPropPage *p = GetPage(index)) {
    if (m_tabs) m_tabs->setCurrentWidget(p);
    else if (m_stack) m_stack->setCurrentWidget(p);
  }
  m_bSwitching = false;
}

bool CMyPropSheet::Activate(int index, bool leaveCheck) {
  CMyPropPage *next = GetPage(index);
  if (!next) return false;
  if (index == m_nActive) return true;
  CMyPropPage *current = GetActivePage();
  if (leaveCheck && current && !current->OnKillActive()) return false;
  // Opened before OnSetActive, so that the page's controls are filled by then. If OnSetActive
  // refuses, the old page stays active although its OnKillActive has already run.
  next->EnsureOpened();
  if (!next->OnSetActive()) return false;
  m_nActive = index;
  ShowPage(index);
  return true;
}

bool CMyPropSheet::SetActivePage(int index) {
  if (!m_bInitialized) {
    if (index < 0 || index >= m_pages.size()) return false;
    // Before the setup the index is just remembered, without asking a page; OnInitDialog activates
    // it.
    m_nFirstPage = index;
    return true;
  }
  return Activate(index, true);
}

bool CMyPropSheet::SetActivePage(CMyPropPage *page) { return SetActivePage(GetPageIndex(page)); }

void CMyPropSheet::SetWizardButtons(unsigned flags) {
  // Kept even when there are no buttons yet, as OnInitDialog applies the stored flags. PSWIZB_BACK
  // with PSWIZB_FINISH, for example, enables Back, hides Next and makes an enabled Finish the
  // default.
  m_nWizardButtons = flags;
  if (!IsWizard() || !m_bInitialized) return;
  QPushButton *back = GetButton(ids::ID_WIZBACK);
  QPushButton *next = GetButton(ids::ID_WIZNEXT);
  QPushButton *finish = GetButton(ids::ID_WIZFINISH);
  // Finish takes the place of Next when the page asks for it, enabled or not.
  const bool finishShown = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
  back->setEnabled(flags & PSWIZB_BACK);
  next->setVisible(!finishShown);
  next->setEnabled(flags & PSWIZB_NEXT);
  finish->setVisible(finishShown);
  finish->setEnabled(flags & PSWIZB_FINISH);
  (finishShown ? finish : next)->setDefault(true);
}

void CMyPropSheet::UpdateApplyButton() {
  QPushButton *apply = GetButton(ids::ID_APPLY_NOW);
  if (!apply) return;
  bool modified = false;
  for (CMyPropPage *p : m_pages) modified = modified || p->IsModified();
  apply->setEnabled(modified);
}

bool CMyPropSheet::ApplyAll() {
  for (int i = 0; i < m_pages.size(); ++i) {
    CMyPropPage *p = m_pages[i];
    // A page that was not opened has not run OnInitDialog, so its controls hold nothing to store.
    if (!p->IsOpened()) continue;
    if (!p->OnApply()) {
      // Shows the refusing page without a leave check. Earlier pages have already stored their
      // values, but the changed flags are cleared only after full success, so Apply stays
      // available.
      Activate(i, false);
      return false;
    }
  }
  for (CMyPropPage *p : m_pages) p->m_bModified = false;
  UpdateApplyButton();
  return true;
}

int CMyPropSheet::WizardTarget(int result, int step) const {
  // From page 2, Next gives 3 and Back gives 1. A step past either end gives an index without a
  // page, which Activate turns down.
  if (result == 0) return m_nActive + step;
  for (int i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i]->GetTemplateId() == result) return i;
  }
  return -1;
}

// True means that the id is known, even when a page refused the step; false is left for unknown
// ids.
bool CMyPropSheet::OnCommand(int id) {
  CMyPropPage *active = GetActivePage();
  switch (id) {
    case ids::IDOK:
      if (active && !active->OnKillActive()) return true;
      // done() is called directly because accept() leads back to this function.
      if (ApplyAll()) done(ids::IDOK);
      return true;
    case ids::ID_APPLY_NOW:
      if (active && !active->OnKillActive()) return true;
      ApplyAll();
      return true;
    case ids::IDCANCEL:
      if (active && !active->OnQueryCancel()) return true;
      for (CMyPropPage *p : m_pages) {
        if (p->IsOpened()) p->OnReset();
      }
      done(QDialog::Rejected);
      return true;
    case ids::ID_WIZBACK:
    case ids::ID_WIZNEXT: {
      if (!active) return true;
      const bool forward = id == ids::ID_WIZNEXT;
      const int result = forward ? active->OnWizardNext() : active->OnWizardBack();
      // The leave check means that OnKillActive is asked too, after OnWizardNext or OnWizardBack
      // has agreed.
      if (result != -1) Activate(WizardTarget(result, forward ? 1 : -1), true);
      return true;
    }
    case ids::ID_WIZFINISH:
      // Finish calls neither OnKillActive nor OnApply, so a wizard page has to do its final checks
      // and storing in OnWizardFinish.
      if (active && !active->OnWizardFinish()) return true;
      done(ids::ID_WIZFINISH);
      return true;
    case ids::IDHELP:
      ShowHelpTopic();
      return true;
    default:
      return false;
  }
}

void CMyPropSheet::ShowHelpTopic() {
  int topic = m_nHelpId;
  // Without a help id of its own the sheet uses the active page's dialog id, so the topic follows
  // the page.
  if (topic == 0 && GetActivePage()) topic = GetActivePage()->GetTemplateId();
  help::ShowTopic(this, topic);
}

void CMyPropSheet::accept() { OnCommand(ids::IDOK); }
// Esc and the window's close button arrive here, so the active page can still refuse and opened
// pages get OnReset.
void CMyPropSheet::reject() { OnCommand(ids::IDCANCEL); }

bool CMyPropSheet::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    auto *e = static_cast<AppMessageEvent *>(event);
    if (e->message() == msg::WM_COMMAND) {
      // The low word of a WM_COMMAND parameter is the command id. A page's F1 arrives this way as
      // IDHELP.
      OnCommand(int(e->wParam() & 0xFFFF));
      return true;
    }
  }
  return QDialog::event(event);
}

bool CMyPropSheet::eventFilter(QObject *watched, QEvent *event) {
  // A page's caption is its tab's text, also when the language file replaces it.
  if (event->type() == QEvent::WindowTitleChange && m_tabs) {
    if (auto *page = qobject_cast<CMyPropPage *>(watched)) {
      // A page is localised when first opened, after its tab was made with the earlier title. The
      // event is passed on, so the page still handles it.
      const int tab = m_tabs->indexOf(page);
      if (tab >= 0) m_tabs->setTabText(tab, page->windowTitle());
    }
  }
  return QDialog::eventFilter(watched, event);
}
