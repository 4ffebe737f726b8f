// CSetupPropSheet: the program's setup sheet. It copies the application's settings into its
// eight pages when it opens and, on OK, copies the opened pages back into the application and
// writes them into the profile in the form of the settings table; Cancel leaves both as they were
// (only the QPX page's actions and the colour-management choices act at once). Also the services
// the program installs for the sheet (the joystick set-up dialog, the extension loader, the
// printer's margins), which live in layers the settings cannot reach.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/appstate.h"
#include "windows/mypropsheet.h"

class CSetupColorPage;
class CSetupFilesPage;
class CSetupListViewPage;
class CSetupMonitorsPage;
class CSetupPrinterPage;
class CSetupQPXPage;
class CSetupSlideshowPage;
class CSetupTransitionsPage;
class QuirvelXtension;

// What the sheet uses of other layers; each may be empty.
struct SetupSheetHooks {
  // The joystick set-up dialog on the page's joystick number and copy of the command map; true
  // (and both changed) on OK. Without it the page's Setup button is disabled.
  std::function<bool(QWidget *parent, int &joystick, std::vector<JoyCommand> &commands)> joystickSetup;
  // Loads an extension library: the new object, loaded, or refused with its reason in
  // m_strLoadError; null only when nothing could be made of the path. Without it the QPX page
  // cannot add extensions.
  std::function<QuirvelXtension *(const QString &path)> loadXtension;
  // The folder extensions load from, where the QPX page's file chooser opens.
  std::function<QString()> xtensionFolder;
};
SetupSheetHooks &SetupHooks();

class CSetupPropSheet : public CMyPropSheet {
  Q_OBJECT
 public:
  CSetupPropSheet(const QString &caption, QWidget *parent = nullptr, int firstPage = 0);
  ~CSetupPropSheet() override;

  bool OnInitDialog() override;
  bool OnCommand(int id) override;

  CSetupFilesPage *FilesPage() const { return m_pFiles; }
  CSetupPrinterPage *PrinterPage() const { return m_pPrinter; }
  CSetupSlideshowPage *SlideshowPage() const { return m_pSlideshow; }
  CSetupColorPage *ColorPage() const { return m_pColor; }
  CSetupTransitionsPage *TransitionsPage() const { return m_pTransitions; }
  CSetupMonitorsPage *MonitorsPage() const { return m_pMonitors; }
  CSetupQPXPage *QPXPage() const { return m_pQPX; }
  CSetupListViewPage *ListViewPage() const { return m_pListView; }

  // Set by the List view page whenever it changes its column list.
  bool m_bColumnsChanged = false;

 private:
  void LoadPages();
  bool ValidateOpenedPages();
  void StorePages();

  CSetupFilesPage *m_pFiles;
  CSetupPrinterPage *m_pPrinter;
  CSetupSlideshowPage *m_pSlideshow;
  CSetupColorPage *m_pColor;
  CSetupTransitionsPage *m_pTransitions;
  CSetupMonitorsPage *m_pMonitors;
  CSetupQPXPage *m_pQPX;
  CSetupListViewPage *m_pListView;
};

// The sheet as the Setup command runs it: its caption, modal, opened on a page.
int RunSetupSheet(QWidget *parent, int firstPage);
