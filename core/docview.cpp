// Documents, views and templates.
#include "core/docview.h"

#include <QtCore/QFileInfo>

#include "core/app.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

// The link between view and document runs both ways, so each side undoes it when it goes: the view
// leaves the document's list here, and ~CDocument clears the pointer in each view still listed.
CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CDocument::CDocument() = default;

// The views are only detached, not deleted. After OnCloseDocument with m_bAutoDelete set, the
// template pointer is already null and the second step is skipped.
CDocument::~CDocument() {
  for (CView *v : m_viewList) v->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString &title) {
  m_strTitle = title;
  emit titleChanged(title);
}

// The path is stored absolute because FindOpenDocument first compares it as plain text with an
// absolute path. The title goes through the virtual SetTitle, so overrides and titleChanged
// listeners see it.
void CDocument::SetPathName(const QString &path, bool addToRecent) {
  m_strPathName = QFileInfo(path).absoluteFilePath();
  SetTitle(QFileInfo(path).fileName());
  if (addToRecent && TheDocManager().addToRecentFiles) TheDocManager().addToRecentFiles(m_strPathName);
}

// The signal is sent only when the state flips, so repeated calls with the same value cost
// listeners nothing.
void CDocument::SetModifiedFlag(bool modified) {
  if (m_bModified == modified) return;
  m_bModified = modified;
  emit modifiedChanged(modified);
}

void CDocument::AddView(CView *view) {
  if (!view || m_viewList.contains(view)) return;
  m_viewList.append(view);
  view->m_pDocument = this;
}

// A view that is not in this document's list keeps its pointer, so a call for another document's
// view changes nothing.
void CDocument::RemoveView(CView *view) {
  if (m_viewList.removeOne(view)) view->m_pDocument = nullptr;
}

// A null sender means that every view is told.
void CDocument::UpdateAllViews(CView *sender, std::intptr_t hint, void *hintObject) {
  // A view may close another while handling the update: walk a copy and skip the departed.
  const QList<CView *> views = m_viewList;
  for (CView *v : views) {
    if (v != sender && m_viewList.contains(v)) v->OnUpdate(sender, hint, hintObject);
  }
  ViewsUpdated(hint, hintObject);
}

// This base version always succeeds. The flag is cleared after DeleteContents, so an override that
// marks the document modified while emptying it still ends unmodified.
bool CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(false);
  return true;
}

// The base version reads nothing and only reports whether the path exists. The old contents are
// dropped before that check, so a failed open does not bring them back.
bool CDocument::OnOpenDocument(const QString &path) {
  DeleteContents();
  SetModifiedFlag(false);
  return QFileInfo::exists(path);
}

bool CDocument::OnSaveDocument(const QString &) {
  SetModifiedFlag(false);
  return true;
}

// Closes without asking; a caller that wants the question runs SaveModified first. The order
// matters: the signal and OnDocumentClosing come while views and contents are still in place, then
// the views are unlinked, and the contents go last.
void CDocument::OnCloseDocument() {
  emit closing();
  const QList<CView *> views = m_viewList;
  for (CView *v : views) v->OnDocumentClosing();
  for (CView *v : views) RemoveView(v);
  DeleteContents();
  // Without m_bAutoDelete the closed, emptied document stays in its template and must be deleted
  // by someone else.
  if (m_bAutoDelete) {
    // Closed is gone: the document leaves its template now, not when the deletion comes round.
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
    deleteLater();
  }
}

// True means the caller may go on, not that the document was saved: answering No also returns true
// and leaves the modified flag set.
bool CDocument::SaveModified() {
  if (!IsModified()) return true;
  const QString name = m_strTitle.isEmpty() ? theApp.LoadString(ids::IDS_UNTITLED) : m_strTitle;
  const int answer = MessageService::show(theApp.LoadString(ids::IDS_ASK_TO_SAVE).arg(name),
                                          theApp.LoadString(ids::IDS_APP_NAME),
                                          mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION);
  if (answer == mb::IDCANCEL) return false;
  if (answer == mb::IDNO) return true;
  return DoFileSave();
}

// The new path is taken over only after OnSaveDocument succeeds, so a failed save keeps the old
// path and title. With replace false they stay as they were even on success, as for saving a copy.
bool CDocument::DoSave(const QString &path, bool replace) {
  QString target = path;
  if (target.isEmpty()) {
    if (!TheDocManager().askSavePath) return false;
    target = TheDocManager().askSavePath(*this);
    if (target.isEmpty()) return false;
  }
  if (!OnSaveDocument(target)) return false;
  if (replace) SetPathName(target);
  return true;
}

bool CDocument::DoFileSave() { return DoSave(m_strPathName); }

CDocTemplate::CDocTemplate(int resourceId, QString name, QStringList extensions, DocumentFactory makeDocument)
    : m_nResourceId(resourceId), m_strName(std::move(name)), m_extensions(std::move(extensions)),
      m_makeDocument(std::move(makeDocument)) {}

// Name and extensions stay empty until SetDocString fills them; until then MatchesFile claims no
// file.
CDocTemplate::CDocTemplate(int resourceId, DocumentFactory makeDocument)
    : m_nResourceId(resourceId), m_makeDocument(std::move(makeDocument)) {}

// The fields are found by position. "\nAlbum\nAlbum\nAlbums (*.alb)\n.alb" has an empty field 0,
// "Album" as docName (1) and ".alb" as filterExt (4), which is stored as "alb" because
// QFileInfo::suffix gives no dot.
void CDocTemplate::SetDocString(const QString &docString) {
  m_docStrings = docString.split(QLatin1Char('\n'));
  m_strName = GetDocString(docName);
  m_extensions.clear();
  for (QString ext : GetDocString(filterExt).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    ext = ext.trimmed();
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (!ext.isEmpty()) m_extensions << ext;
  }
}

// A field beyond the end of the string, or any field before SetDocString, reads as empty text.
QString CDocTemplate::GetDocString(DocStringIndex index) const { return m_docStrings.value(int(index)); }

CDocTemplate::~CDocTemplate() {
  const QList<CDocument *> docs = m_docList;
  for (CDocument *d : docs) d->m_pDocTemplate = nullptr;
}

CDocument *CDocTemplate::CreateNewDocument() {
  if (!m_makeDocument) return nullptr;
  CDocument *doc = m_makeDocument();
  if (doc) AddDocument(doc);
  return doc;
}

// Having no frame factory counts as success, so documents can be opened without a window.
bool CDocTemplate::CreateNewFrame(CDocument &doc) { return m_makeFrame ? m_makeFrame(*this, doc) : true; }

void CDocTemplate::AddDocument(CDocument *doc) {
  if (!doc || m_docList.contains(doc)) return;
  m_docList.append(doc);
  doc->m_pDocTemplate = this;
}

// Only unlinks; the document is not deleted. A second call for the same document does nothing.
void CDocTemplate::RemoveDocument(CDocument *doc) {
  if (m_docList.removeOne(doc)) doc->m_pDocTemplate = nullptr;
}

// Only the part after the last dot counts, in any case: "trip.old.ALB" matches "alb".
bool CDocTemplate::MatchesFile(const QString &path) const {
  const QString suffix = QFileInfo(path).suffix();
  for (const QString &ext : m_extensions)
    if (suffix.compare(ext, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// An empty path makes a new document. If loading or the frame fails, the document is deleted at
// once and null returned; OnCloseDocument is not run and closing is not sent.
CDocument *CDocTemplate::OpenDocumentFile(const QString &path, bool makeVisible) {
  CDocument *doc = CreateNewDocument();
  if (!doc) return nullptr;
  const bool ok = path.isEmpty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
  if (!ok) {
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }
  if (!path.isEmpty()) {
    doc->SetPathName(path);
  } else {
    // A new document is called after the template, numbered: "Album1", "Album2", ...
    const QString base = GetDocString(fileNewName).isEmpty() ? m_strName : GetDocString(fileNewName);
    // The counter belongs to the template and is never set back, so numbers of closed documents
    // are not used again in this run.
    doc->SetTitle(base + QString::number(++m_nUntitledCount));
  }
  if (makeVisible && !CreateNewFrame(*doc)) {
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }
  return doc;
}

CDocManager::~CDocManager() { qDeleteAll(m_templates); }

void CDocManager::AddDocTemplate(CDocTemplate *tmpl) {
  if (tmpl && !m_templates.contains(tmpl)) m_templates.append(tmpl);
}

CDocument *CDocManager::FindOpenDocument(const QString &path) const {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // A link to the file or a path with "." or ".." in it names the same file: one file, one
  // document, or two windows would save over each other's changes.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  for (CDocTemplate *t : m_templates) {
    for (CDocument *d : t->GetDocuments()) {
      const QString &open = d->GetPathName();
      if (open.isEmpty()) continue;
      // canonicalFilePath is empty for a file that does not exist. Without the isEmpty test, two
      // different missing files would compare equal.
      if (open == absolute || (!canonical.isEmpty() && QFileInfo(open).canonicalFilePath() == canonical)) return d;
    }
  }
  return nullptr;
}

CDocument *CDocManager::OpenDocumentFile(const QString &path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (CDocument *open = FindOpenDocument(path)) {
    if (showOpenDocument) showOpenDocument(*open);
    return open;
  }
  // The first match wins, so the order of AddDocTemplate calls decides between templates sharing
  // an extension.
  for (CDocTemplate *t : m_templates)
    if (t->MatchesFile(path)) return t->OpenDocumentFile(absolute);
  return nullptr;
}

// Returns a list of its own, so callers can close documents while walking it although closing
// takes them out of the template lists.
QList<CDocument *> CDocManager::GetAllDocuments() const {
  QList<CDocument *> all;
  for (CDocTemplate *t : m_templates) all += t->GetDocuments();
  return all;
}

// Stops at the first cancel or failed save; documents saved before that stay saved. Nothing is
// closed here.
bool CDocManager::SaveAllModified() {
  for (CDocument *d : GetAllDocuments())
    if (!d->SaveModified()) return false;
  return true;
}

void CDocManager::CloseAllDocuments() {
  for (CDocument *d : GetAllDocuments()) d->OnCloseDocument();
}

void CDocManager::RemoveAllTemplates() {
  // A closed document normally deletes itself later, through the event loop; at the end of the
  // program there is no loop any more, so what is still there is deleted here.
  for (CDocument *d : GetAllDocuments()) {
    // The guard turns null if closing already destroyed the document, and deleting null does
    // nothing. Otherwise the delete also covers documents without m_bAutoDelete, and Qt drops a
    // pending deleteLater with the object.
    QPointer<CDocument> guard(d);
    d->OnCloseDocument();
    delete guard.data();
  }
  qDeleteAll(m_templates);
  // The manager's destructor deletes whatever is still listed, so the list must not keep the
  // deleted templates.
  m_templates.clear();
}

CDocManager &TheDocManager() {
  static CDocManager manager;
  return manager;
}
