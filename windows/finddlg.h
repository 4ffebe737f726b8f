// CFindDlg: the Find dialog of a thumbnail view. The user chooses what to search (file name,
// comment, keywords, a custom field, animated or multi-page files, or a script expression), the
// text, keywords or value to look for, and what to do with the matches. The dialog only edits the
// view's FindSettings; the view runs the search after OK. The texts typed are kept as histories in
// the profile (section "Find").
#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>

#include "core/fielddef.h"
#include "windows/mydialog.h"

class CFieldEditors;
class CHistoryCombo;
class CQuirvelDoc;
class QButtonGroup;
class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
struct FindSettings;

class CFindDlg : public CMyDialog {
  Q_OBJECT
 public:
  // settings: the view's find settings, edited on OK; findResultWindow: the view shows a find
  // result (the two "Open new" modes are then off).
  CFindDlg(CQuirvelDoc *album, FindSettings &settings, bool findResultWindow, QWidget *parent = nullptr);
  ~CFindDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The section of the profile that keeps the histories.
  static QString HistorySection();

  // For tests and the view: the controls.
  CHistoryCombo *FileNameBox() const { return m_pFileName; }
  CHistoryCombo *CommentBox() const { return m_pComment; }
  CHistoryCombo *ExpressionBox() const { return m_pExpression; }
  QListWidget *KeywordList() const { return m_pKeywords; }
  QListWidget *FieldList() const { return m_pFields; }
  CFieldEditors *Editors() const { return m_pEditors; }

 private:
  void BuildControls();
  // Enables the controls of one search kind (by its radio button's id).
  void EnableForKind(int kindId);
  void OnOnly();
  void OnBuild();
  void OnFieldLineChosen();

  QPointer<CQuirvelDoc> m_pAlbum;
  FindSettings &m_settings;
  bool m_bFindResultWindow;
  QList<CustomFieldValue> m_values;

  CHistoryCombo *m_pFileName = nullptr;
  CHistoryCombo *m_pComment = nullptr;
  CHistoryCombo *m_pExpression = nullptr;
  QCheckBox *m_pMatchCase = nullptr;
  QCheckBox *m_pOnly = nullptr;
  QRadioButton *m_pAnd = nullptr;
  QRadioButton *m_pOr = nullptr;
  QButtonGroup *m_pKinds = nullptr;
  QButtonGroup *m_pModes = nullptr;
  QListWidget *m_pKeywords = nullptr;
  QListWidget *m_pFields = nullptr;
  QPushButton *m_pBuild = nullptr;
  CFieldEditors *m_pEditors = nullptr;
};
