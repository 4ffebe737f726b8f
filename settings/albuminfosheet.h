// CAlbumInfoPropSheet: the album information sheet, and the same sheet as the new-album wizard. It
// copies the album's values into its pages when it opens and writes the opened pages back into
// the album, in a fixed order, on OK or Finish; Cancel leaves the album as it was. Also the
// settings dialogs the program installs for the album windows (InstallSettingsDialogs).
#pragma once

#include "windows/mypropsheet.h"

class CAlbumInfoAddPicPage;
class CAlbumInfoCField;
class CAlbumInfoColorPage;
class CAlbumInfoGeneralPage;
class CAlbumInfoKWPage;
class CAlbumInfoNewFilePage;
class CAlbumInfoViewerSettings;
class CQuirvelDoc;
class CSetupListViewPage;
class CView;

class CAlbumInfoPropSheet : public CMyPropSheet {
  Q_OBJECT
 public:
  // A wizard when theApp.opening().bWizardMode is set at construction.
  CAlbumInfoPropSheet(CQuirvelDoc &album, const QString &caption, CView *view, int firstPage = 0);
  ~CAlbumInfoPropSheet() override;

  CQuirvelDoc &Album() const { return m_album; }
  CView *View() const { return m_pView; }

  bool OnInitDialog() override;
  bool OnCommand(int id) override;

  CAlbumInfoNewFilePage *WelcomePage() const { return m_pWelcome; }
  CAlbumInfoGeneralPage *GeneralPage() const { return m_pGeneral; }
  CAlbumInfoKWPage *KeywordsPage() const { return m_pKeywords; }
  CAlbumInfoCField *FieldsPage() const { return m_pFields; }
  CAlbumInfoColorPage *ColorPage() const { return m_pColor; }
  CAlbumInfoAddPicPage *AddPicturesPage() const { return m_pAddPictures; }
  CAlbumInfoViewerSettings *ViewerPage() const { return m_pViewer; }
  CSetupListViewPage *ListViewPage() const { return m_pListView; }

  // Set by the Keywords page when its tree changes and by the Colour page when a tab font is
  // chosen: the album window then rebuilds its keyword tabs.
  bool m_bTabsChanged = false;
  // Set while the welcome page makes the user read its caution: Cancel and the close box do nothing.
  bool m_bCloseBlocked = false;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void AddPages();
  // Reads every opened page's controls; false (after the page's message, with that page active)
  // when one holds what the album cannot take.
  bool ValidateOpenedPages();
  void StorePages();

  CQuirvelDoc &m_album;
  CView *m_pView;
  CAlbumInfoNewFilePage *m_pWelcome = nullptr;
  CAlbumInfoGeneralPage *m_pGeneral = nullptr;
  CAlbumInfoKWPage *m_pKeywords = nullptr;
  CAlbumInfoCField *m_pFields = nullptr;
  CAlbumInfoColorPage *m_pColor = nullptr;
  CAlbumInfoAddPicPage *m_pAddPictures = nullptr;
  CAlbumInfoViewerSettings *m_pViewer = nullptr;
  CSetupListViewPage *m_pListView = nullptr;
};

// Runs the sheet on an album from its window, as the album window's Album information command
// does: returns the sheet's result (IDOK, ID_WIZFINISH or a cancel code) and tells whether the
// keyword tabs are to be rebuilt. Clears theApp.opening().bWizardMode in every case.
int RunAlbumInfoSheet(CQuirvelDoc &album, const QString &caption, CView *view, bool *rebuildTabs);

// Installs the settings dialogs of the program (Services().settingsDialogs): the album sheet and
// wizard, and the setup sheet.
void InstallSettingsDialogs();
