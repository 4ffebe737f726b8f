// The localised property-page base.
#include "windows/myproppage.h"

#include "platform/appevents.h"
#include "resources/ids.h"
#include "windows/dlgtext.h"
#include "windows/helpservice.h"
#include "windows/mypropsheet.h"

// Gives a page its one-time setup, its changed flag and its help, passing changes and F1 on to the
// sheet while it belongs to one.
CMyPropPage::CMyPropPage(int templateId, QWidget *parent) : QWidget(parent), m_nTemplateId(templateId) {}

CMyPropPage::~CMyPropPage() = default;

void CMyPropPage::SetModified(bool modified) {
  m_bModified = modified;
  // The pointer is null before AddPage and after the sheet is destroyed; the flag is kept
  // regardless.
  if (m_pSheet) m_pSheet->UpdateApplyButton();
}

void CMyPropPage::EnsureOpened() {
  if (m_bOpened) return;
  m_bOpened = true;
  OnInitDialog();
}

bool CMyPropPage::OnInitDialog() {
  InitDlgBoxText(this, m_nTemplateId);
  return true;
}

bool CMyPropPage::OnApply() {
  OnOK();
  return true;
}

bool CMyPropPage::OnHelpInfo(const HelpRequest &request) {
  if (request.fromF1) {
    // The sheet's help, not the page's: the sheet decides which topic that is.
    if (m_pSheet) PostAppMessage(m_pSheet, msg::WM_COMMAND, std::uintptr_t(ids::IDHELP), 0);
    else help::ShowTopic(this, m_nTemplateId);
    return true;
  }
  return ShowControlHelpPopup(this, request);
}

bool CMyPropPage::event(QEvent *event) {
  if (HandleHelpEvent(this, event, [this](const HelpRequest &r) { return OnHelpInfo(r); })) return event->isAccepted();
  return QWidget::event(event);
}
