// The Picture information dialog: what the album keeps about a picture (comment, URL, play
// command, the hidden and flagged marks, keywords and custom-field values) beside the file's facts
// (path, pixel size, depth or duration, file size and date). Three ways to open it:
//   - one picture: the album window's current picture, with an up-down control that moves through
//     the window's pictures, writing what was edited into the picture it leaves;
//   - selection: every selected picture at once; marks on which the pictures differ stay
//     undecided and keywords some of them carry can be left as they are; comment, URL, play
//     command and each custom field are written only when their apply box is ticked;
//   - read-only: everything is shown, nothing can be changed, and there is no OK.
// Custom fields are edited in place by the shared field editors (windows/controls/fieldeditor.h).
// Cancel leaves every picture as it was when the dialog opened, also those navigation moved past.
#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <cstdint>
#include <vector>

#include "core/fielddef.h"
#include "core/picturehandle.h"
#include "windows/mydialog.h"

class CFieldEditors;
class CQuirvelDoc;
class CQuirvelView;
class CReportListBox;
class CSplitterBar;
class CUpDownCtrl;
class MyPicture;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CPictureInfoDlg : public CMyDialog {
  Q_OBJECT
 public:
  // Keyword line states (the line's icon): not assigned, assigned, left as it is (selection).
  enum KeywordState : int { kNotAssigned = -1, kAssigned = 1, kLeaveAlone = 2 };
  // Icons of the custom-field lines in selection mode.
  enum : int { kIconNotApplied = 22, kIconApplied = 23 };
  // The split between the upper and the lower part, kept while the program runs.
  static int s_nSplitPercent;

  CPictureInfoDlg(CQuirvelView *view, MyPicture *picture, bool readOnly, bool selectionMode,
                  QWidget *parent = nullptr);
  ~CPictureInfoDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void ShowHelpTopic() override;

  // What tests and the album window look at.
  bool IsSelectionMode() const { return m_bSelection; }
  bool IsReadOnly() const { return m_bReadOnly; }
  MyPicture *CurrentPicture() const;
  CReportListBox *KeywordList() const { return m_pKeywords; }
  CReportListBox *FieldList() const { return m_pFields; }
  CFieldEditors *FieldEditors() const { return m_pEditors; }
  const QList<CustomFieldValue> &Values() const { return m_values; }
  int KeywordStateOf(int line) const { return line >= 0 && line < m_kwState.size() ? m_kwState[line] : 0; }
  bool IsFieldApplied(int line) const;

  // The user's actions, as the controls trigger them.
  void OnNavigate(int delta);
  void OnKeywordClick(int line);
  // x: where on the line (pixels from the list's left edge).
  void OnFieldListClick(int line, int x);
  void OnSplitterMoved(int newPosition);
  // Appends the play-command lines of dropped files; false when none could be made.
  bool DropFiles(const QStringList &paths);

 protected:
  void done(int result) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  // A picture's editable state, for Cancel.
  struct Saved {
    PictureHandle picture;
    QString comment, url, play;
    std::uint32_t status;
    QList<std::uint16_t> keywords;
    QList<CustomFieldValue> fields;
  };

  void BuildControls();
  void FillFields();
  void ShowKeywordLine(int line);
  void ShowFieldLine(int line, bool applied);
  void OnApplyCheck();
  void ExpandPlayEdit(bool expand);
  void ApplySplit();
  bool ApplyToPicture(MyPicture *picture, bool *listChanged);
  bool ApplyToSelection(bool *listChanged);
  void Remember(MyPicture *picture);
  // The picture while it still belongs to this dialog's album (it may have left it while the
  // dialog ran), else null.
  MyPicture *InAlbum(const PictureHandle &picture) const;
  CQuirvelDoc *Album() const;
  QList<MyPicture *> SelectedPictures() const;

  QPointer<CQuirvelView> m_pView;
  // The dialog is modal, but a script may change the album meanwhile: the picture is reached
  // through InAlbum before every use.
  PictureHandle m_picture;
  bool m_bReadOnly;
  bool m_bSelection;
  bool m_bAlbumWasModified = false;
  int m_nSelected = 0;
  std::vector<Saved> m_saved;
  QString m_shownComment, m_shownUrl, m_shownPlay;
  QList<int> m_kwState;   // per keyword line
  QList<int> m_kwMark;    // per keyword line, selection mode: none 0, all 1, some 2 of the pictures
  QList<bool> m_kwTouched;
  QList<CustomFieldValue> m_values;
  bool m_bPlayExpanded = false;

  QLineEdit *m_pFile = nullptr, *m_pSize = nullptr, *m_pDepth = nullptr, *m_pDate = nullptr, *m_pFileSize = nullptr;
  QLabel *m_pFileLabel = nullptr, *m_pSizeLabel = nullptr, *m_pDepthLabel = nullptr, *m_pDateLabel = nullptr,
         *m_pFileSizeLabel = nullptr;
  QLineEdit *m_pComment = nullptr, *m_pUrl = nullptr;
  QPlainTextEdit *m_pPlay = nullptr;
  QCheckBox *m_pApplyComment = nullptr, *m_pApplyUrl = nullptr, *m_pApplyPlay = nullptr;
  QCheckBox *m_pHidden = nullptr, *m_pFlagged = nullptr;
  QLabel *m_pIndex = nullptr, *m_pCount = nullptr;
  CUpDownCtrl *m_pSpin = nullptr;
  CReportListBox *m_pKeywords = nullptr, *m_pFields = nullptr;
  CSplitterBar *m_pSplitter = nullptr;
  QWidget *m_pUpper = nullptr, *m_pLower = nullptr;
  QGridLayout *m_pGrid = nullptr;
  QPushButton *m_pOk = nullptr;
  CFieldEditors *m_pEditors = nullptr;
};

// Runs the dialog modally for an album window on a picture; nothing without one. Returns the
// dialog's result.
int RunPictureInfoDialog(CQuirvelView *view, MyPicture *picture, bool selectionMode, bool readOnly);
