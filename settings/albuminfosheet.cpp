// The album information sheet and new-album wizard, and the settings dialogs of the album windows.
#include "settings/albuminfosheet.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/services.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "settings/aboutdlg.h"
#include "settings/albuminfopages.h"
#include "settings/debugdlg.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"
#include "settings/pictureinfodlg.h"
#include "windows/quirvelview.h"

CAlbumInfoPropSheet::CAlbumInfoPropSheet(CQuirvelDoc &album, const QString &caption, CView *view, int firstPage)
    : CMyPropSheet(caption, view ? view->GetWidget() : nullptr, firstPage), m_album(album), m_pView(view) {
  AddPages();
  // Placed and sized by the window manager, but never smaller than the pages need.
  setSizeGripEnabled(true);
}

CAlbumInfoPropSheet::~CAlbumInfoPropSheet() = default;

void CAlbumInfoPropSheet::AddPages() {
  unsigned flags = HeaderFlags() | PSH_USEHICON | PSH_HASHELP;
  if (theApp.opening().bWizardMode) {
    SetHeaderFlags(flags | PSH_WIZARD);
    m_pWelcome = new CAlbumInfoNewFilePage(this);
    m_pGeneral = new CAlbumInfoGeneralPage(this);
    m_pKeywords = new CAlbumInfoKWPage(this);
    m_pFields = new CAlbumInfoCField(this);
    m_pColor = new CAlbumInfoColorPage(this);
    m_pAddPictures = new CAlbumInfoAddPicPage(this);
    for (CMyPropPage *p : std::initializer_list<CMyPropPage *>{m_pWelcome, m_pGeneral, m_pKeywords, m_pFields, m_pColor,
                                                               m_pAddPictures})
      AddPage(p);
  } else {
    SetHeaderFlags(flags | PSH_NOAPPLYNOW);
    m_pGeneral = new CAlbumInfoGeneralPage(this);
    m_pKeywords = new CAlbumInfoKWPage(this);
    m_pFields = new CAlbumInfoCField(this);
    m_pColor = new CAlbumInfoColorPage(this);
    m_pViewer = new CAlbumInfoViewerSettings(this);
    // The list window's columns of this album, not the defaults.
    m_pListView = new CSetupListViewPage;
    m_pListView->m_pDoc = &m_album;
    for (CMyPropPage *p :
         std::initializer_list<CMyPropPage *>{m_pGeneral, m_pKeywords, m_pFields, m_pColor, m_pListView, m_pViewer})
      AddPage(p);
  }
}

bool CAlbumInfoPropSheet::OnInitDialog() {
  // The values are in the page objects before any page opens (the first one opens in the base).
  m_pGeneral->LoadFrom(m_album);
  m_pColor->LoadFrom(m_album);
  if (m_pViewer) m_pViewer->LoadFrom(m_album);
  m_pKeywords->m_bSorted = m_album.llAlbumFlags & AlbumFlag::SortedKeywords;
  const bool result = CMyPropSheet::OnInitDialog();
  if (auto *tabs = findChild<QTabWidget *>()) {
    // Tabs wrap rather than scroll.
    tabs->tabBar()->setExpanding(false);
    tabs->setUsesScrollButtons(false);
  }
  // During a slideshow the album may only be left as it is.
  if (theApp.slideshow().nSlideshowMode & 0xFF)
    if (QPushButton *ok = GetButton(ids::IDOK)) ok->setEnabled(false);
  return result;
}

void CAlbumInfoPropSheet::closeEvent(QCloseEvent *event) {
  if (m_bCloseBlocked) {
    event->ignore();
    return;
  }
  CMyPropSheet::closeEvent(event);
}

bool CAlbumInfoPropSheet::ValidateOpenedPages() {
  return ReadOpenedPages(*this) &&
         (!m_pColor->IsOpened() || CheckSlideSize(*this, m_pColor, m_pColor->m_nThumbSize, m_pColor->m_nSlideSize));
}

void CAlbumInfoPropSheet::StorePages() {
  if (m_pGeneral->IsOpened())
    m_pGeneral->Store(m_album, m_pKeywords->IsOpened() ? int(m_pKeywords->m_bSorted) : -1);
  if (m_pColor->IsOpened()) m_pColor->Store(m_album);
  if (m_pFields->IsOpened()) m_pFields->Apply();
  if (m_pKeywords->IsOpened()) m_pKeywords->Apply();
  if (m_pListView && m_pListView->IsOpened()) {
    m_album.listColumns = m_pListView->Columns();
  }
  if (m_pViewer && m_pViewer->IsOpened()) m_pViewer->Store(m_album);
  m_album.SetModifiedFlag(true);
}

bool CAlbumInfoPropSheet::OnCommand(int id) {
  switch (id) {
    case ids::IDOK:
    case ids::ID_WIZFINISH:
      if (id == ids::IDOK && !(GetButton(ids::IDOK) && GetButton(ids::IDOK)->isEnabled())) return true;
      if (!ValidateOpenedPages()) return true;
      StorePages();
      done(id);
      return true;
    case ids::IDCANCEL:
      // While the welcome page's caution runs, and once the wizard has added pictures, the sheet
      // cannot be cancelled.
      if (m_bCloseBlocked) return true;
      if (QPushButton *cancel = GetButton(ids::IDCANCEL); cancel && !cancel->isEnabled()) return true;
      return CMyPropSheet::OnCommand(id);
    default:
      return CMyPropSheet::OnCommand(id);
  }
}

int RunAlbumInfoSheet(CQuirvelDoc &album, const QString &caption, CView *view, bool *rebuildTabs) {
  int result;
  {
    CAlbumInfoPropSheet sheet(album, caption, view);
    result = sheet.DoModal();
    if (rebuildTabs) *rebuildTabs = sheet.m_bTabsChanged;
  }
  theApp.opening().bWizardMode = false;
  return result;
}

namespace {

// The settings dialogs the program has: the album information sheet and wizard, the setup sheet,
// the picture information dialog, the debug and About dialogs.
class AlbumSettingsDialogs : public SettingsDialogs {
 public:
  bool HasSetupSheet() const override { return true; }
  bool HasAbout() const override { return true; }
  void RunSetupSheet(QWidget *parent, int firstPage) override { ::RunSetupSheet(parent, firstPage); }
  int RunAlbumInfoSheet(CQuirvelDoc &album, const QString &caption, CView *view, bool wizard,
                        bool *rebuildTabs) override {
    if (wizard) theApp.opening().bWizardMode = true;
    return ::RunAlbumInfoSheet(album, caption, view, rebuildTabs);
  }
  int RunPictureInfo(CView *view, MyPicture *picture, bool allSelected) override {
    // The album viewer shows the information and changes nothing.
    return RunPictureInfoDialog(dynamic_cast<CQuirvelView *>(view), picture, allSelected, theApp.IsViewer());
  }
  void RunDebugDialog(QWidget *parent) override {
    CDebugDlg dialog(parent);
    dialog.DoModal();
  }
  void RunAbout(QWidget *parent) override {
    CAboutDlg dialog(parent);
    dialog.DoModal();
  }
};

}  // namespace

void InstallSettingsDialogs() {
  static AlbumSettingsDialogs dialogs;
  Services().settingsDialogs = &dialogs;
}
