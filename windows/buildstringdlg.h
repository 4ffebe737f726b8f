// The Build display string dialog: every code of the display-string language in four lists (album,
// file name, picture, custom fields and the rest) with its description, a chosen code put into the
// template at the caret, and a test expansion for a real album and picture. The caller sets the
// template before the dialog opens and reads it back after OK. The program installs the dialog as
// the builder that every "Display string..." button of the other dialogs opens.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>

#include "core/picturehandle.h"
#include "windows/mydialog.h"

class CQuirvelDoc;
class CView;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

class CBuildDisplayStringDlg : public CMyDialog {
  Q_OBJECT
 public:
  // The lists, in the order Add looks for a selection.
  enum List { AlbumList, FileNameList, PictureList, MiscList, ListCount };

  CBuildDisplayStringDlg(QWidget *parent, CView *view, CQuirvelDoc *album, MyPicture *picture);
  ~CBuildDisplayStringDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;

  // Puts the code of the first list with a selection at the caret of the template; nothing for
  // the separator line or without a selection.
  void OnAdd();
  // Expands the template for the dialog's view, album and picture into the result box.
  void OnTest();

  QString m_strDisplayString;
  QString m_strTestResult;

  QListWidget *ListAt(List list) const { return m_lists[list]; }

 protected:
  void done(int result) override;

 private:
  void FillLists();
  void OnSelectionChanged(List list);
  CView *View() const;

  CView *m_pView;
  QPointer<QWidget> m_viewWidget;  // the view's window: the view is not followed once it is gone
  QPointer<CQuirvelDoc> m_pAlbum;
  PictureHandle m_pPicture;
  QListWidget *m_lists[ListCount] = {};
  QLabel *m_code = nullptr;
  QLineEdit *m_template = nullptr;
  QPlainTextEdit *m_result = nullptr;
};

// Installs the dialog as the builder that CMyDialog::EditDisplayString opens.
void InstallDisplayStringBuilder();
