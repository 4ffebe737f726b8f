// The pages of the program's setup sheet (CSetupPropSheet): Files, Printer, Display & Slideshow,
// Colors, Transitions, Monitors, QPX and List view. Each page keeps copies of the application's
// settings in its members; the sheet fills them when it opens and reads them back on OK, so that
// nothing reaches the application or the profile before then. The List view page also serves the
// album information sheet, where it edits one album's columns.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/appstate.h"
#include "core/listviewcolumn.h"
#include "platform/dibtypes.h"
#include "platform/logfont.h"
#include "windows/myproppage.h"

class CColorButton;
class CMyPropSheet;
class CQuirvelDoc;
class CTransitionPreview;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Shows a message about bad input in a control of a page, which then gets the focus.
void RefuseControlInput(QWidget *page, QWidget *control, const QString &text);
// Reads a whole number between low and high from an edit; without one the edit is refused with
// the range message and nothing is returned.
std::optional<int> ReadIntControl(QWidget *page, QLineEdit *edit, int low, int high);
// Reads the controls of every opened page of a sheet, the active page first; false (with the page
// that refused made active) when one holds what it cannot take.
bool ReadOpenedPages(CMyPropSheet &sheet);
// The slide size of new albums or of an album may not be below its thumbnail size: false after
// the message, with that page made active.
bool CheckSlideSize(CMyPropSheet &sheet, CMyPropPage *page, int thumbSize, int slideSize);
// The filters of a file chooser from the program's "Name|globs|...||" form.
QStringList DialogFilters(const QString &pairs);

// What the pages of the setup sheet and the album sheet share: reading their controls into their members, refused when a control
// holds what its member cannot take.
class CSetupPage : public CMyPropPage {
  Q_OBJECT
 public:
  using CMyPropPage::CMyPropPage;
  // Reads the controls into the members; false after the message of the first control that
  // holds a value out of its range (the members are then unchanged).
  virtual bool ReadControls() { return true; }
  bool OnKillActive() override { return ReadControls(); }
};

// "Files": picture kinds, picture writing options, the external editor, the date format, the
// thumbnail shrinking mode and the favourite albums.
class CSetupFilesPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupFilesPage();
  bool OnInitDialog() override;
  bool ReadControls() override;
  // The kinds of strings 201..231 that a user can choose, checked by the bits of fileTypes.
  void FillFileKinds(std::uint32_t fileTypes);
  // The bits of the checked kinds.
  std::uint32_t CheckedFileKinds() const;
  void OnBrowse();
  void OnAddFavorite();
  void OnAddCurrent();
  void OnRemoveFavorite();
  void OnMoveFavorite(int direction);

  QString m_strEditorApp;
  int m_nJPEGQuality = 75;
  bool m_bProgressive = false, m_bNoChromaSubsampling = false, m_bGIFInterlaced = false, m_bPNGInterlaced = false;
  bool m_bReverseDrop = false;
  QString m_strDateTimeFormat;
  int m_nStretchMode = 4;  // 1..4; anything else selects no entry and is kept
  QStringList m_favorites;  // read back on OK

  QListWidget *FileKinds() const { return m_kinds; }
  QListWidget *Favorites() const { return m_favoriteList; }

 private:
  void Fill();
  QLineEdit *m_editor, *m_quality, *m_dateFormat;
  QListWidget *m_kinds, *m_favoriteList;
  QCheckBox *m_progressive, *m_noChroma, *m_gif, *m_png, *m_reverse;
  QComboBox *m_stretch;
};

// "Printer": slide size, margins, fonts and display strings of printed album pages.
class CSetupPrinterPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupPrinterPage();
  bool OnInitDialog() override;
  bool ReadControls() override;
  void OnFont(int which);
  void OnDisplayString(int which);
  void OnMinMargins();

  int m_nSlideSizePrt = 20;
  int m_nMargins[4] = {10, 10, 10, 10};  // left, top, right, bottom in mm
  bool m_bUseThumbnails = true, m_bTransparent = false;
  LOGFONT m_fonts[3];        // thumbnails, title, footer
  QString m_strDS[3];        // title, footer, thumbnails

 private:
  void Fill();
  QLineEdit *m_slideSize, *m_margins[4];
  QCheckBox *m_useThumbnails, *m_transparent;
  QPushButton *m_min;
};

// "Display & Slideshow": navigation, slideshow options, the pointer's hiding, the multi-picture
// display, the panning steps and the joystick's command map.
class CSetupSlideshowPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupSlideshowPage();
  bool OnInitDialog() override;
  bool ReadControls() override;
  void OnAutoHideMouse();
  void OnUseJoystick();
  void OnJoystickSetup();

  // The "UseNavigation" bits the page shows (0-5 and 10; bit 5 is stored inverted by the sheet).
  bool m_bSpace = false, m_bMouse = false, m_bJoystick = false, m_bSuspendSaver = false, m_bIgnoreErrors = false;
  bool m_bWaitVideo = true, m_bWindowed = false;
  bool m_bAutoHide = false;
  int m_nAutoHide = 0;
  QString m_strRect;
  // The spin positions, copied from the application when the page opens.
  int m_nMultiX = 4, m_nMultiY = 3, m_nMultiPercentage = 98, m_nMultiSubMode = 1;
  int m_nLineScroll = 1, m_nPageScroll = 10, m_nWheelScroll = 50, m_nJoystickScroll = 50;
  int m_nJoystick = 0;
  std::vector<JoyCommand> m_joyCommands;

  QPushButton *JoystickSetupButton() const { return m_setup; }

 private:
  void Fill();
  QCheckBox *m_space, *m_mouse, *m_joystick, *m_saver, *m_errors, *m_video, *m_autoHideBox, *m_windowed;
  QLineEdit *m_autoHide, *m_rect;
  QLabel *m_rectLabel;
  QSpinBox *m_spins[7];
  QRadioButton *m_position[3];
  QPushButton *m_setup;
};

// "Colors": thumbnail colours, the sizes and custom-field set of new albums, and the script
// editor's font and colours.
class CSetupColorPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupColorPage();
  bool OnInitDialog() override;
  bool ReadControls() override;
  void OnScriptFont();

  // ColorThBk, ColorThSelBk, ColorThText, ColorThCurTxt, then the six script colours (normal,
  // background, comment, keyword, string, number).
  COLORREF m_colors[10] = {};
  int m_nThumbSize = 80, m_nSlideSize = 96;
  int m_nTemplate = 0;
  LOGFONT m_scriptFont;

  CColorButton *ColorButton(int index) const { return m_buttons[index]; }
  QComboBox *TemplateCombo() const { return m_templates; }

 private:
  void Fill();
  CColorButton *m_buttons[10];
  QLineEdit *m_thumbSize, *m_slideSize;
  QComboBox *m_templates;
};

// "Transitions": which transitions take part in random choice, and a test of each.
class CSetupTransitionsPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupTransitionsPage();
  bool OnInitDialog() override;
  bool ReadControls() override;
  void PlayTest(bool forward);

  double m_dDuration = 1.0;
  QListWidget *List() const { return m_list; }
  CTransitionPreview *Preview() const { return m_preview; }

 private:
  QListWidget *m_list;
  QLineEdit *m_duration;
  CTransitionPreview *m_preview;
  QPushButton *m_forward, *m_backward;
};

// "Monitors": what the full-screen view covers, and the colour management.
class CSetupMonitorsPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupMonitorsPage();
  bool OnInitDialog() override;
  bool ReadControls() override;
  void FillMonitorList();
  void OnRefreshMonitors();
  void OnColorManagement();

  int m_nUseMonitorType = 0;
  int m_nUseTheseMonitors = -1;

  QListWidget *List() const { return m_list; }

 private:
  void EnableList();
  QLineEdit *m_count;
  QRadioButton *m_whole, *m_these;
  QListWidget *m_list;
  QPushButton *m_color;
};

// "QPX": the loaded extensions; adding and removing act at once.
class CSetupQPXPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupQPXPage();
  bool OnInitDialog() override;
  void OnSelChange();
  void OnAdd();
  void OnRemove();
  void OnSetup();

  QListWidget *List() const { return m_list; }
  QListWidget *FailedList() const { return m_failed; }

 private:
  QListWidget *m_list;
  QListWidget *m_failed;
  QLabel *m_description, *m_failedLabel;
  QLineEdit *m_namePath;
  QPushButton *m_add, *m_remove, *m_setup;
};

// "List view": the list window's columns, the application's defaults or one album's.
class CSetupListViewPage : public CSetupPage {
  Q_OBJECT
 public:
  CSetupListViewPage();
  bool OnInitDialog() override;
  bool ReadControls() override;
  void OnSelChange();
  void OnAdd();
  void OnUpdate();
  void OnRemove();
  void OnMoveColumn(int direction);
  void EditColumnDisplayString(bool write);

  // The album whose columns are edited, or null for the application's defaults; set before the
  // page opens.
  CQuirvelDoc *m_pDoc = nullptr;
  // Set whenever the column list changes.
  bool m_bChanged = false;
  // The page's copies of the columns in list order.
  QList<ListViewColumn> Columns() const;

  QString m_strHeader, m_strDS, m_strWriteDS;
  int m_nWidth = 0, m_nType = 0, m_nAlign = 0;

  QListWidget *List() const { return m_list; }

 private:
  void MarkChanged();
  void ShowFields();
  ListViewColumn RecordFromFields(const ListViewColumn &base) const;
  QListWidget *m_list;
  QLineEdit *m_header, *m_ds, *m_writeDS, *m_width;
  QComboBox *m_type, *m_align;
  QPushButton *m_remove;
  QHash<QListWidgetItem *, ListViewColumn> m_records;  // the page's copy of each item's column
};
