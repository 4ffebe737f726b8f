// The pages of the album information sheet and the new-album wizard. Each page edits copies of
// the album's values; the sheet stores the opened pages back on OK or Finish (the Keywords and
// Custom fields pages through their Apply store steps). The welcome and add-pictures pages open
// and close the wizard; the viewer page holds what the album viewer acts on.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <functional>
#include <memory>

#include "core/fielddef.h"
#include "platform/dibtypes.h"
#include "platform/logfont.h"
#include "windows/ctrlid.h"
#include "settings/setuppages.h"
#include "windows/myproppage.h"

class CAlbumInfoPropSheet;
class CColorButton;
class CQuirvelDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace albuminfo {
// Gives a new control of a page its control id (texts, help) and its object name.
template <typename W>
W *Control(W *widget, int id, const char *name) {
  SetCtrlId(widget, id);
  widget->setObjectName(QLatin1String(name));
  return widget;
}
// Sets or clears a bit of the album's low flag word.
inline void SetFlag(std::uint32_t &flags, std::uint64_t bit, bool on) {
  if (on) flags |= std::uint32_t(bit);
  else flags &= ~std::uint32_t(bit);
}
// An up-down control: two arrow buttons ("moveUp", "moveDown") calling move with -1 or 1.
QWidget *UpDown(int id, const char *name, QWidget *parent, const std::function<void(int)> &move);
// A label, naming buddy (may be null) as its mnemonic's target.
QLabel *Label(const QString &text, QWidget *buddy, QWidget *parent);
}  // namespace albuminfo

// What the pages share: their sheet, and the wizard buttons they ask for while it is a wizard.
class CAlbumInfoPage : public CSetupPage {
  Q_OBJECT
 public:
  CAlbumInfoPage(int templateId, CAlbumInfoPropSheet *sheet, unsigned wizardButtons);
  CAlbumInfoPropSheet *Sheet() const { return m_pAlbumSheet; }
  bool OnSetActive() override;

 protected:
  // A message about bad input in a control, which then gets the focus.
  void RefuseInput(QWidget *control, const QString &text);

 private:
  CAlbumInfoPropSheet *m_pAlbumSheet;
  unsigned m_nWizardButtons;
};

// "General settings": title, comment, facts about the album, delay, display mode, options and
// the background music.
class CAlbumInfoGeneralPage : public CAlbumInfoPage {
  Q_OBJECT
 public:
  explicit CAlbumInfoGeneralPage(CAlbumInfoPropSheet *sheet);
  // Copies the album's values in (and into the controls when the page is open).
  void LoadFrom(const CQuirvelDoc &album);
  bool OnInitDialog() override;
  bool ReadControls() override;
  // Stores the values into the album; sortedKeywords is the Keywords page's box when that page
  // was opened (-1: never opened, the album's bit stays).
  void Store(CQuirvelDoc &album, int sortedKeywords) const;
  // Appends the play lines of the files to the music text; the files that give none are reported.
  void AddMusicFiles(const QStringList &paths);
  void OnAddMusic();

  QString m_strTitle, m_strComment, m_strCreated, m_strModified, m_strPictures, m_strVersion, m_strMusic;
  bool m_bCompressed = false, m_bAutoflip = false, m_bRelative = false, m_bTransitions = false;
  double m_dDelay = 0;
  int m_nDisplayMode = -1;  // -1: no entry selected (the album's mode stays)

 protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  void Fill();
  QLineEdit *m_title, *m_delay;
  QPlainTextEdit *m_comment, *m_music;
  QLabel *m_created, *m_modified, *m_pictures, *m_version;
  QCheckBox *m_compressed, *m_autoflip, *m_relative, *m_transitions;
  QComboBox *m_displayMode;
};

// "Welcome to Quirvel !": the caution the user must read before the wizard goes on.
class CAlbumInfoNewFilePage : public CAlbumInfoPage {
  Q_OBJECT
 public:
  explicit CAlbumInfoNewFilePage(CAlbumInfoPropSheet *sheet);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void OnTimer();
  void OnReadText();
  void OnDontShowWizard();
  int Countdown() const { return m_nCountdown; }
  bool TextRead() const { return m_bTextRead; }

 private:
  QPlainTextEdit *m_text;
  QCheckBox *m_dontShow;
  QPushButton *m_read;
  QTimer *m_timer;
  int m_nCountdown = 0;
  bool m_bTextRead = false;
};

// "Adding pictures to the new album": the last wizard page.
class CAlbumInfoAddPicPage : public CAlbumInfoPage {
  Q_OBJECT
 public:
  explicit CAlbumInfoAddPicPage(CAlbumInfoPropSheet *sheet);
  bool OnSetActive() override;
  // Stores what pictures being added need (sizes, custom fields), then runs the main window's add
  // command with the sheet hidden.
  void RunAddCommand(int command);
};

// "Album Viewer settings".
class CAlbumInfoViewerSettings : public CAlbumInfoPage {
  Q_OBJECT
 public:
  explicit CAlbumInfoViewerSettings(CAlbumInfoPropSheet *sheet);
  void LoadFrom(const CQuirvelDoc &album);
  bool OnInitDialog() override;
  bool ReadControls() override;
  void Store(CQuirvelDoc &album) const;

  std::uint32_t m_nFlags = 0;  // the album's low flag word, with the six viewer bits edited
  QString m_strCopyright;

 private:
  QList<QPair<QCheckBox *, std::uint32_t>> m_boxes;
  QPlainTextEdit *m_copyright;
};

// "Keywords": the album's keyword tree.
class CAlbumInfoKWPage : public CAlbumInfoPage {
  Q_OBJECT
 public:
  explicit CAlbumInfoKWPage(CAlbumInfoPropSheet *sheet);
  ~CAlbumInfoKWPage() override;
  bool OnInitDialog() override;
  bool OnSetActive() override { return true; }  // keeps the wizard buttons of its neighbours
  void OnSelChanged();
  void OnAdd();
  void OnDelete();
  void OnUpdate();
  void OnMove(int delta);
  void OnSorted();
  // The store step: the tree back into the album.
  void Apply();

  bool m_bSorted = false;
  QTreeWidget *Tree() const { return m_tree; }
  // The page's copy of an item's keyword.
  FieldDef *Record(QTreeWidgetItem *item) const;

 private:
  QTreeWidgetItem *FindTreeItemById(int id) const;
  QTreeWidgetItem *InsertRecord(QTreeWidgetItem *under, const FieldDef &record);
  void ForgetSubtree(QTreeWidgetItem *item);
  void SortTop();
  void TreeChanged();
  std::int32_t StatusFromControls() const;

  QTreeWidget *m_tree;
  QLineEdit *m_name, *m_expression;
  QPlainTextEdit *m_description;
  QCheckBox *m_tab, *m_sorted;
  QWidget *m_move;
  std::uint16_t m_nHighestId = 0;
  QHash<QTreeWidgetItem *, std::shared_ptr<FieldDef>> m_records;
};

// "Custom fields": the album's custom-field definitions and the field templates.
class CAlbumInfoCField : public CAlbumInfoPage {
  Q_OBJECT
 public:
  explicit CAlbumInfoCField(CAlbumInfoPropSheet *sheet);
  bool OnInitDialog() override;
  void OnAdd();
  void OnDelete();
  void OnRename();
  void OnFieldSelChange();
  void OnAddValue();
  void OnDeleteValue();
  void OnRenameValue();
  void OnValueSelChange();
  void OnMove(QListWidget *list, int delta);
  void OnBuildList();
  void OnNewTemplate();
  void SelectFieldType(int type);
  // The store step: the definitions back into the album, deleted fields' values out of the
  // pictures and renamed list values into them. May run more than once.
  void Apply();

  // Fills a combo box with the user templates, then the built-in ones (item data: 1000 + n for
  // user template n, else the built-in index); returns the highest user template number.
  static int FillTemplateList(QComboBox *combo);

  QListWidget *FieldList() const { return m_fields; }
  QListWidget *ValueList() const { return m_values; }
  QComboBox *TemplateCombo() const { return m_templates; }
  FieldDef *Record(int row) const;

 private:
  // Appends a field from the name edit and the type combo; false when nothing was added.
  bool AddField();
  void PutField(int row, const FieldDef &record);
  std::shared_ptr<FieldDef> FieldOf(int row) const;

  QListWidget *m_fields, *m_values;
  QLineEdit *m_name, *m_value;
  QComboBox *m_type, *m_templates;
  QList<QWidget *> m_valueControls;
  std::uint16_t m_nHighestId = 0;
  int m_nHighestTemplate = 0;
  std::shared_ptr<FieldDef> m_current;
};

// "Color and Appearance": sizes, fonts, colours, comment options, gamma, stretch mode and the
// display strings.
class CAlbumInfoColorPage : public CAlbumInfoPage {
  Q_OBJECT
 public:
  explicit CAlbumInfoColorPage(CAlbumInfoPropSheet *sheet);
  void LoadFrom(const CQuirvelDoc &album);
  bool OnInitDialog() override;
  bool ReadControls() override;
  // The store step; asks whether to rebuild the thumbnails when their size changed.
  void Store(CQuirvelDoc &album);
  void OnTransparent();
  void OnGammaMoved(int position);
  void OnChooseFont(int button);
  void OnDisplayString(int button);

  int m_nThumbSize = 0, m_nSlideSize = 0;
  LOGFONT m_fontThumbnail, m_fontTabs, m_fontComment;
  COLORREF m_colors[5] = {};
  bool m_bDisplayComments = true;
  bool m_bTransparent = false, m_bShadowed = false;
  int m_nPosition = -1;
  int m_nStretchIndex = 3;
  int m_nGammaPosition = 0;
  QString m_strDS[5];  // thumbnails, full screen, tool tips, full comment, picture info
  std::int32_t m_nCommentFlags = 0;
  std::uint32_t m_nFlags = 0;
  QSlider *GammaSlider() const { return m_gamma; }

 private:
  void Fill();
  QLineEdit *m_thumbSize, *m_slideSize;
  CColorButton *m_colorButtons[5];
  QCheckBox *m_displayComments, *m_transparent, *m_shadowed;
  QComboBox *m_stretch, *m_position;
  QSlider *m_gamma;
  QLabel *m_gammaText, *m_gammaLabel;
};

// Album texts keep their lines with CR LF; the edit controls show them with LF.
QString EditText(const QString &albumText);
QString AlbumText(const QString &editText);

