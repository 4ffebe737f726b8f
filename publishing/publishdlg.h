// CPublishDlg, the publish dialog of the thumbnail view in its two modes: Publish on the Web hands a
// list of files to the web publishing service library, Build a self-running album packs the album,
// its pictures and the files they need with the album viewer into one program (CAlbumPackage). In
// both modes the dialog collects the files from the album by the same rules (the album first, then
// for each picture of the chosen scope its file, the pictures of an HTML page and the files of its
// play command, each file once; then the files of the album's output folder), lets the user add and
// remove files, and starts the job with Start, as often as wanted, until Cancel.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>

#include "windows/mydialog.h"

class CQuirvelDoc;
class CQuirvelView;
class MyPicture;
class QButtonGroup;
class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
struct WebPublishingLibrary;

class CPublishDlg : public CMyDialog {
  Q_OBJECT
 public:
  // Web mode with the service library, the self-running mode without one.
  CPublishDlg(CQuirvelView *view, WebPublishingLibrary *library, QWidget *parent = nullptr);
  ~CPublishDlg() override;

  bool OnInitDialog() override;
  void OnCancel() override;
  // The help topic of the mode.
  void ShowHelpTopic() override;

  // The list built again from the album and the options (files added by hand are dropped).
  void FillFileList();
  // The files of the picture's play command, or of the album's without a picture.
  void AddPlayCommandFiles(MyPicture *picture);
  // The pictures an HTML page shows.
  void AddHtmlImages(const QString &pagePath);
  // The files of a folder (and of its sub-folders when asked), in the HTML mode only.
  void AddFolderFiles(const QString &folder);
  void OnStart();
  void OnAddExtensions();
  void OnListDblClk();
  void OnAdd();
  void OnRemove();

  bool IsWebMode() const { return m_library != nullptr; }
  // The list: each file with its flags (bit 0: extract it when the package opens).
  QStringList Files() const;
  QList<std::uint32_t> FileFlags() const;

 protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  void ReadControls();
  // Appends a file with its flags; with unique, only when the list does not hold it yet (exact
  // comparison).
  void AddFile(const QString &path, std::uint32_t flags, bool unique);
  bool Contains(const QString &path) const;
  void BuildSelfRunningAlbum();
  void PublishOnTheWeb();

  QPointer<CQuirvelView> m_pView;
  QPointer<CQuirvelDoc> m_pAlbum;
  WebPublishingLibrary *m_library;
  QListWidget *m_list = nullptr;
  QRadioButton *m_pictures = nullptr;
  QRadioButton *m_html = nullptr;
  QCheckBox *m_subFolders = nullptr;
  QRadioButton *m_all = nullptr;
  QRadioButton *m_visible = nullptr;
  QRadioButton *m_selected = nullptr;
  QCheckBox *m_preExtract = nullptr;
  QPushButton *m_addExtensions = nullptr;
  QPushButton *m_start = nullptr;
  // The options as last read from the controls.
  int m_nProcessKind = 0;   // 0 pictures, 1 HTML files and pictures
  bool m_bSubFolders = false;
  int m_nScope = 0;         // 0 all, 1 visible, 2 selected
  bool m_bPreExtract = true;
  QString m_strPlacement;
};

// Runs the dialog in the web mode for the view: 0 when it ran, -1 when the service library is
// missing (the user has been told).
int RunWebPublishing(CQuirvelView *view);
// Runs the dialog in the self-running mode for the view.
void RunBuildSelfRunningAlbum(CQuirvelView *view);
// Where the service library is looked for (the program sets its own folder's; tests their fake
// one); returns the path it replaces.
QString SetWebPublishingLibraryPath(QString path);
// The viewer program that self-running albums are built from (the program sets the one beside
// it); returns the path it replaces.
QString SetSelfRunningViewerPath(QString path);
// The album view's two commands open the dialog: installed by the program.
void InstallPublishDialogs();
