// Documents, their views and the templates that create them. A document holds data and knows
// its views; a change is announced to every view with UpdateAllViews and a hint number (see
// UpdateHint). A template pairs a document kind with the frame and view that show it; the
// windows layer installs the function that creates a frame and view for a template.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class CDocTemplate;
class CDocument;
class CQuirvelDoc;
class MyPicture;
class QWidget;

// Hints of the album update.
namespace UpdateHint {
constexpr std::intptr_t General = 0;       // redraw
constexpr std::intptr_t ListChanged = 1;   // the picture list or the keywords changed
constexpr std::intptr_t TabsChanged = 2;   // keyword tabs or appearance changed
constexpr std::intptr_t ShowCurrent = 3;   // make the current picture visible (hint object: the picture)
constexpr std::intptr_t PictureInfo = 4;   // that picture's information changed (hint object: the picture)
}  // namespace UpdateHint

class CView {
 public:
  virtual ~CView();
  CDocument *GetDocument() const { return m_pDocument; }
  // Called by the document's UpdateAllViews for every view but the sender.
  virtual void OnUpdate(CView *sender, std::intptr_t hint, void *hintObject) = 0;
  // The widget of the view, when it has one.
  virtual QWidget *GetWidget() { return nullptr; }
  // Called before the document closes; the view forgets it.
  virtual void OnDocumentClosing() {}
  // The view's current picture, or null (plug-ins ask for it through GetContext).
  virtual MyPicture *GetCurrentPicture() { return nullptr; }
  // Runs a menu command in the view; false when the view has no handler for it.
  virtual bool OnCommand(int id) { return false; }
  // Offers to save what the view keeps of its own beside the document (a sheet layout) before its
  // window or the document closes; false when the user cancelled or the save failed.
  virtual bool SaveModifiedView() { return true; }

 protected:
  friend class CDocument;
  CDocument *m_pDocument = nullptr;
};

class CDocument : public QObject {
  Q_OBJECT
 public:
  CDocument();
  ~CDocument() override;

  const QString &GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const QString &title);
  const QString &GetPathName() const { return m_strPathName; }
  // Sets the path and, unless told otherwise, the title to its file name; adds it to the
  // recent-file list when addToRecent is set.
  virtual void SetPathName(const QString &path, bool addToRecent = true);
  bool IsModified() const { return m_bModified; }
  virtual void SetModifiedFlag(bool modified = true);

  CDocTemplate *GetDocTemplate() const { return m_pDocTemplate; }

  void AddView(CView *view);
  void RemoveView(CView *view);
  const QList<CView *> &GetViews() const { return m_viewList; }
  void UpdateAllViews(CView *sender, std::intptr_t hint = UpdateHint::General, void *hintObject = nullptr);

  // Life cycle, overridden by documents: new, open, save, close.
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const QString &path);
  virtual bool OnSaveDocument(const QString &path);
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // Asks whether to save a modified document; false when the user cancels or the save fails.
  virtual bool SaveModified();
  // Saves under the document's own path, or asks for one when it has none (or replace is set).
  virtual bool DoSave(const QString &path, bool replace = true);
  bool DoFileSave();
  // Whether the document can close now (asks to save when modified).
  virtual bool CanCloseFrame() { return SaveModified(); }

  // The album behind this document, or null for a document that is not an album.
  virtual CQuirvelDoc *AsAlbum() { return nullptr; }
  // Makes the keyword tab with that keyword id active in the album's view (albums only).
  virtual void SetNActiveTab(int keywordId) {}

 signals:
  void titleChanged(const QString &title);
  void modifiedChanged(bool modified);
  void closing();

 protected:
  friend class CDocTemplate;
  // After UpdateAllViews told the views: a document may pass the change on in its own terms.
  virtual void ViewsUpdated(std::intptr_t hint, void *hintObject) {}
  QString m_strTitle;
  QString m_strPathName;
  bool m_bModified = false;
  bool m_bAutoDelete = true;
  CDocTemplate *m_pDocTemplate = nullptr;
  QList<CView *> m_viewList;
};

class CDocTemplate {
 public:
  using DocumentFactory = std::function<CDocument *()>;
  // Creates a frame with its view for the document and shows it; false when that fails.
  using FrameFactory = std::function<bool(CDocTemplate &, CDocument &)>;

  // The fields of a template's document string, separated by line breaks in that order.
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

  CDocTemplate(int resourceId, QString name, QStringList extensions, DocumentFactory makeDocument);
  CDocTemplate(int resourceId, DocumentFactory makeDocument);
  ~CDocTemplate();

  int GetResourceId() const { return m_nResourceId; }
  const QString &GetName() const { return m_strName; }
  const QStringList &GetExtensions() const { return m_extensions; }
  // Sets the document string ("\nAlbum\nAlbum\nAlbums (*.alb)\n.alb\n..."): the name and the
  // extensions (";"-separated in the extension field) come from it.
  void SetDocString(const QString &docString);
  QString GetDocString(DocStringIndex index) const;
  void SetFrameFactory(FrameFactory factory) { m_makeFrame = std::move(factory); }
  bool HasFrameFactory() const { return bool(m_makeFrame); }

  // Creates a new, empty document with a frame.
  CDocument *OpenDocumentFile(const QString &path, bool makeVisible = true);
  CDocument *CreateNewDocument();
  bool CreateNewFrame(CDocument &doc);
  void AddDocument(CDocument *doc);
  void RemoveDocument(CDocument *doc);
  const QList<CDocument *> &GetDocuments() const { return m_docList; }
  // True when the path's extension belongs to this template.
  bool MatchesFile(const QString &path) const;

 private:
  int m_nResourceId;
  int m_nUntitledCount = 0;
  QString m_strName;
  QStringList m_docStrings;
  QStringList m_extensions;
  DocumentFactory m_makeDocument;
  FrameFactory m_makeFrame;
  QList<CDocument *> m_docList;
};

// The program's templates in the order they were added, which other parts rely on.
class CDocManager {
 public:
  ~CDocManager();
  void AddDocTemplate(CDocTemplate *tmpl);  // takes ownership
  const QList<CDocTemplate *> &GetTemplates() const { return m_templates; }
  // Opens a file with the first template that claims it; an open document of that file (under
  // whatever name) is shown again and returned instead of opening it twice.
  CDocument *OpenDocumentFile(const QString &path);
  // The open document of a file, or null: its path, or another name of the same file.
  CDocument *FindOpenDocument(const QString &path) const;
  QList<CDocument *> GetAllDocuments() const;
  // Asks every modified document whether to save; false when one was cancelled.
  bool SaveAllModified();
  void CloseAllDocuments();
  // Closes every document and deletes every template (the end of the program).
  void RemoveAllTemplates();

  // The recent-file list that SetPathName adds to (installed by the application).
  std::function<void(const QString &)> addToRecentFiles;
  // Asks the user for a path to save a document under; empty when cancelled (installed by the
  // windows layer; without it a document that has no path cannot be saved).
  std::function<QString(CDocument &)> askSavePath;
  // Brings a document's window forward when it is opened again (installed by the windows layer).
  std::function<void(CDocument &)> showOpenDocument;

 private:
  QList<CDocTemplate *> m_templates;
};

CDocManager &TheDocManager();
