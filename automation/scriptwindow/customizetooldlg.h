// CCustomizeToolDlg: "Customize the Tool menu". The user adds, changes, removes and orders the
// custom tools, each a script file or a VBScript or JScript text with an optional hot key. The
// dialog edits copies; OK puts them in the application's list in the order shown.
#pragma once

#include <QtWidgets/QLineEdit>

#include "core/customtool.h"
#include "windows/mydialog.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// A hot-key field: the next key pressed with its modifiers becomes the hot key; Backspace or Delete
// alone clears it.
class CHotKeyCtrl : public QLineEdit {
  Q_OBJECT
 public:
  explicit CHotKeyCtrl(QWidget *parent = nullptr);
  void SetHotKey(int virtualKey, int modifiers);
  int VirtualKey() const { return m_nKey; }
  int Modifiers() const { return m_nModifiers; }
  // "Ctrl+Alt+F5", as the Tools menu shows it.
  static QString HotKeyText(int virtualKey, int modifiers);

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  int m_nKey = 0;
  int m_nModifiers = 0;
};

class CCustomizeToolDlg : public CMyDialog {
  Q_OBJECT
 public:
  explicit CCustomizeToolDlg(QWidget *parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnSelChange();
  void OnAdd();
  void OnModify();
  void OnRemove();
  void OnMoveItem(int step);
  void OnBrowse();
  void OnKind(int index);

  const QList<CustomTool> &Tools() const { return m_tools; }
  QListWidget *ToolList() const { return m_list; }
  QLineEdit *CaptionField() const { return m_caption; }
  CHotKeyCtrl *HotKeyField() const { return m_hotKey; }
  QLineEdit *FileField() const { return m_file; }
  QPlainTextEdit *ScriptField() const { return m_script; }
  QRadioButton *KindButton(int index) const { return m_kinds[index]; }
  int KindIndex() const;

 private:
  std::optional<CustomTool> ToolFromFields() const;
  void ShowKindFields(int index);
  QList<CustomTool> m_tools;
  QListWidget *m_list = nullptr;
  QLineEdit *m_caption = nullptr;
  CHotKeyCtrl *m_hotKey = nullptr;
  QLineEdit *m_file = nullptr;
  QPlainTextEdit *m_script = nullptr;
  QRadioButton *m_kinds[3] = {};
  QPushButton *m_browse = nullptr;
  QVBoxLayout *m_scriptColumn = nullptr;
};

// Runs the dialog; after OK the list goes to the profile and the Tools menus are filled again.
bool RunCustomizeTools(QWidget *parent);
