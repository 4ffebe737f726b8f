// The Batch rename dialog and the renaming it runs: the files of the selected pictures of an album
// window get new names in one go, in the window's order. In simple mode a name is a base name, a
// running number of at least the given digits and the file's own extension in lower case; in
// advanced mode it is a display string expanded for each picture (the counter code advancing once
// per picture). A file is never renamed over another file, nor out of its folder: a name that is
// taken, a new name with a folder in it, a file that vanished or a folder that cannot be written
// leave that picture as it was, and the others are renamed all the same; what failed is told at
// the end. The last pattern, mode and number of digits are remembered for the program's run.
#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "core/picturehandle.h"
#include "windows/mydialog.h"

class CQuirvelDoc;
class CQuirvelView;
class CView;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

struct BatchRenameOptions {
  QString pattern;  // simple mode: the base name; advanced mode: the display string
  int start = 1;
  int digits = 1;
  bool advanced = false;
};

struct BatchRenameReport {
  int total = 0;
  int renamed = 0;
  QStringList failures;  // one sentence per picture left as it was
  bool cancelled = false;
};

// The new name of a file in simple mode: base, counter with at least `digits` digits, and the
// extension of the file name (its text from the last ".", in lower case; none without a dot).
QString SimpleRenameName(const QString &base, int counter, int digits, const QString &fileName);

// Renames the pictures' files in the given order. The pictures are found by id on every step, so
// a picture that leaves the album meanwhile is only reported. Esc stops between two files.
// Marks the album modified when a file was renamed; shows nothing (the caller reports).
BatchRenameReport RunBatchRename(CView *view, CQuirvelDoc *album, const QList<PictureId> &pictures,
                                 const BatchRenameOptions &options);

class CBatchRenamingDlg : public CMyDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxDigits = 12;

  CBatchRenamingDlg(CQuirvelView *view, QWidget *parent = nullptr);
  ~CBatchRenamingDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;

  // The outcome of the last OK.
  const BatchRenameReport &Report() const { return m_report; }

  // Forgets what the dialog remembered (tests start from a fresh program).
  static void ForgetRemembered();

 private:
  void ReadControls();
  void OnAdvanced();
  void OnEdit();

  QPointer<CQuirvelView> m_pView;
  BatchRenameOptions m_options;
  BatchRenameReport m_report;
  QLineEdit *m_base = nullptr;
  QSpinBox *m_start = nullptr;
  QSpinBox *m_digits = nullptr;
  QCheckBox *m_advanced = nullptr;
  QPushButton *m_edit = nullptr;
};

// The view's Batch rename command: the dialog, then the report of what could not be renamed.
// True when the dialog ended with OK.
bool RunBatchRenameCommand(CQuirvelView &view);
