// CMyPropPage, the base of the property pages of the setup sheet, the album information sheet and
// the new-album wizard: a page of a CMyPropSheet whose texts come from the language file by its
// dialog id when it is first opened. F1 on a page asks the sheet for its help; context help on a
// control shows the control's popup. The sheet calls the virtual steps below as the user moves
// between pages and presses OK, Apply, Cancel, Back, Next or Finish.
#pragma once

#include <QtWidgets/QWidget>

#include "windows/mydialog.h"

class CMyPropSheet;

class CMyPropPage : public QWidget {
  Q_OBJECT
 public:
  // Creatable by class name through the meta-object (template id 0).
  Q_INVOKABLE explicit CMyPropPage(int templateId = 0, QWidget *parent = nullptr);
  ~CMyPropPage() override;

  int GetTemplateId() const { return m_nTemplateId; }
  CMyPropSheet *GetSheet() const { return m_pSheet; }
  // Whether the page has been opened (shown once, OnInitDialog run).
  bool IsOpened() const { return m_bOpened; }
  // Marks the page changed; the sheet's Apply button follows.
  void SetModified(bool modified = true);
  bool IsModified() const { return m_bModified; }

  // Runs OnInitDialog unless it has run.
  void EnsureOpened();
  // Localises the page's texts by its dialog id. Subclasses fill their controls, then call this.
  virtual bool OnInitDialog();
  // The page becomes the active one; false keeps the previous page.
  virtual bool OnSetActive() { return true; }
  // The page is about to be left (another page, OK, Apply, Back, Next); false keeps it.
  virtual bool OnKillActive() { return true; }
  // OK or Apply: store what the page edits. False keeps the sheet open on this page.
  virtual bool OnApply();
  virtual void OnOK() {}
  // Cancel: the page drops its changes.
  virtual void OnReset() { OnCancel(); }
  virtual void OnCancel() {}
  // Cancel was pressed while this page is active: false refuses it.
  virtual bool OnQueryCancel() { return true; }
  // Wizard steps: 0 goes to the neighbouring page, -1 stays, any other value is the dialog id of
  // the page to go to.
  virtual int OnWizardBack() { return 0; }
  virtual int OnWizardNext() { return 0; }
  // Finish: false keeps the wizard open.
  virtual bool OnWizardFinish() { return true; }
  // F1 posts the help command to the sheet; context help shows a control's popup.
  virtual bool OnHelpInfo(const HelpRequest &request);

 protected:
  bool event(QEvent *event) override;

 private:
  friend class CMyPropSheet;
  int m_nTemplateId;
  CMyPropSheet *m_pSheet = nullptr;
  bool m_bOpened = false;
  bool m_bModified = false;
};
