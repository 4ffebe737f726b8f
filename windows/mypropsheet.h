// CMyPropSheet, the property sheet the pages live in. As a property sheet it shows the pages as
// tabs with OK, Cancel, Apply (unless PSH_NOAPPLYNOW) and Help (with PSH_HASHELP); as a wizard
// (PSH_WIZARD) one page at a time with Back, Next or Finish, Cancel and Help. Its modal run returns
// IDOK, ID_WIZFINISH or a cancel code. A page is opened (created and localised) when it is first
// shown; only opened pages take part in OK, Apply and Cancel.
#pragma once

#include <QtCore/QList>
#include <QtWidgets/QDialog>

class CMyPropPage;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class CMyPropSheet : public QDialog {
  Q_OBJECT
 public:
  // Header flags.
  static constexpr unsigned PSH_USEHICON = 0x2;
  static constexpr unsigned PSH_WIZARD = 0x20;
  static constexpr unsigned PSH_NOAPPLYNOW = 0x80;
  static constexpr unsigned PSH_HASHELP = 0x200;
  // Wizard buttons.
  static constexpr unsigned PSWIZB_BACK = 0x1;
  static constexpr unsigned PSWIZB_NEXT = 0x2;
  static constexpr unsigned PSWIZB_FINISH = 0x4;
  static constexpr unsigned PSWIZB_DISABLEDFINISH = 0x8;

  explicit CMyPropSheet(const QString &caption, QWidget *parent = nullptr, int firstPage = 0);
  ~CMyPropSheet() override;

  // Adds a page (a member of a subclass or made with new; the sheet deletes the ones it parents).
  void AddPage(CMyPropPage *page);
  int GetPageCount() const { return int(m_pages.size()); }
  CMyPropPage *GetPage(int index) const { return m_pages.value(index); }
  int GetPageIndex(const CMyPropPage *page) const;
  int GetActiveIndex() const { return m_nActive; }
  CMyPropPage *GetActivePage() const { return GetPage(m_nActive); }
  // Makes a page active: the active page may refuse to be left (OnKillActive), the new one to be
  // entered (OnSetActive). Before the sheet is built this only chooses the first page.
  bool SetActivePage(int index);
  bool SetActivePage(CMyPropPage *page);

  unsigned HeaderFlags() const { return m_dwFlags; }
  void SetHeaderFlags(unsigned flags) { m_dwFlags = flags; }
  bool IsWizard() const { return m_dwFlags & PSH_WIZARD; }
  void SetWizardMode() { m_dwFlags |= PSH_WIZARD; }
  void SetWizardButtons(unsigned flags);
  unsigned WizardButtons() const { return m_nWizardButtons; }
  // The help topic of the sheet; 0 uses the active page's dialog id.
  void SetHelpId(int id) { m_nHelpId = id; }

  // Builds the sheet (once) and runs it modally through the message service.
  int DoModal();
  // Builds the buttons and the pages' container, opens the first page.
  void EnsureInitialized();
  virtual bool OnInitDialog();
  // The sheet's commands: IDOK, IDCANCEL, ID_APPLY_NOW, ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH and
  // IDHELP. Subclasses may handle one first and return true to keep the sheet open.
  virtual bool OnCommand(int id);
  virtual void ShowHelpTopic();
  // A button of the sheet by its command id, or null.
  QPushButton *GetButton(int id) const;
  // Follows the pages' modified flags.
  void UpdateApplyButton();

  void setVisible(bool visible) override;
  void accept() override;
  void reject() override;

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool Activate(int index, bool leaveCheck);
  void ShowPage(int index);
  bool ApplyAll();
  int WizardTarget(int result, int step) const;
  QPushButton *AddButton(int id, int textId, const QString &fallback);

  QList<CMyPropPage *> m_pages;
  unsigned m_dwFlags = 0;
  unsigned m_nWizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  int m_nActive = -1;
  int m_nFirstPage = 0;
  int m_nHelpId = 0;
  bool m_bInitialized = false;
  bool m_bSwitching = false;
  bool m_bTearingDown = false;
  QTabWidget *m_tabs = nullptr;
  QStackedWidget *m_stack = nullptr;
  QList<QPushButton *> m_buttons;
};
