// The Change drive and folder dialog: when pictures were moved outside the program, their stored
// paths are pointed into the folder where the files now lie, for the current picture, for the
// selected pictures, or for every picture stored under a given folder. Only the stored paths
// change (whether the files are there is not checked); nothing changes until one of the apply
// buttons is pressed, and Cancel changes nothing.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>

#include "core/picturehandle.h"
#include "windows/mydialog.h"

class CQuirvelDoc;
class CQuirvelView;
class QLineEdit;

// Which pictures an apply button changes.
enum class PathChangeScope { Current, Selected, Matching };

// The stored path of a picture after the change, or an empty text when the scope leaves it as it
// is. Every changed path is the new folder and the picture's file name. Matching changes the paths
// that begin with the text `change` (a plain prefix test: "/pics" also takes "/pics2/a.jpg", and a
// picture in a sub-folder lands directly in the new folder); the test keeps case, since folders
// whose names differ only in case are different folders here. Both separators count in stored
// paths; the new folder may be given with or without a separator at its end.
QString ChangedPicturePath(const QString &stored, PathChangeScope scope, const QString &change, const QString &to);

class CDriveFolderDlg : public CMyDialog {
  Q_OBJECT
 public:
  CDriveFolderDlg(CQuirvelView *view, CQuirvelDoc *album, MyPicture *picture, QWidget *parent = nullptr);
  ~CDriveFolderDlg() override;

  bool OnInitDialog() override;
  // Changes the paths of the scope's pictures; ends the dialog (OK when a path changed) unless the
  // new folder is empty, or Matching has no folder to change.
  void Apply(PathChangeScope scope);
  // How many stored paths the last apply changed.
  int ChangedCount() const { return m_changed; }

 protected:
  void done(int result) override;

 private:
  void OnBrowse();

  QPointer<CQuirvelView> m_pView;
  QPointer<CQuirvelDoc> m_pAlbum;
  PictureHandle m_pPicture;
  QString m_strChange;
  QString m_strTo;
  int m_changed = 0;
  QLineEdit *m_change = nullptr;
  QLineEdit *m_to = nullptr;
};
