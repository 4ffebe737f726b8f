// The album document's life cycle: defaults, new, open, save, close and emptying.
#include "core/albumdoc.h"
#include "core/albumrest_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <chrono>
#include <future>
#include <new>

#include "core/albumservices.h"
#include "core/app.h"
#include "core/datepicture.h"
#include "core/safesavefile.h"
#include "core/thumbnailsave.h"
#include "core/valueforms.h"
#include "imaging/openfile.h"
#include "platform/messageservice.h"
#include "resources/ids/album_ids.h"
#include "resources/ids/app_ids.h"

namespace {

int verticalDpi() {
  if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    if (QScreen *screen = gui->primaryScreen()) return qRound(screen->logicalDotsPerInchY());
  return 96;
}

// Point size to a character height in pixels, rounded as the system's MulDiv rounds.
LONG pointsToHeight(int points) { return -LONG((points * verticalDpi() + 36) / 72); }

std::int32_t now() { return std::int32_t(QDateTime::currentSecsSinceEpoch()); }

}  // namespace

AlbumServices &TheAlbumServices() {
  static AlbumServices services;
  return services;
}

CQuirvelDoc::CQuirvelDoc() {
  SetDefaults();
  nLastRandomTransition = -1;
}

CQuirvelDoc::~CQuirvelDoc() {
  m_bClosed = true;
  // The framework empties an album before it destroys it; an album destroyed directly (tests,
  // temporary albums) must not leak its entries either.
  DeleteContents();
}

void CQuirvelDoc::SetDefaults() {
  DeleteAllPictures();
  nVersion = kAlbumVersion;
  dateCreated = dateLastSaved = now();
  fontThumbnail = StringToLogFont(QStringLiteral("Small Fonts,7,0,400,0,0,0"));
  fontThumbnail.lfHeight = pointsToHeight(7);
  fontComment = fontThumbnail;
  fontComment.lfFaceName = QStringLiteral("Arial");
  fontComment.lfHeight = pointsToHeight(10);
  fontTabs = StringToLogFont(QStringLiteral("System,8,0,400,0,0,0"));
  llAlbumFlags = AlbumFlag::Default;
  listKeywords.clear();
  listCustomFields.clear();
  listColumns.clear();
  sAlbumTitle.clear();
  sAlbumComment.clear();
  clrBackground = 0;
  clrCommentBack = 0xFFFFFF;
  clrCommentText = 0;
  clrFullCommentBack = 0xC0C0C0;
  clrFullCommentText = 0;
  sICMInfo = QStringLiteral("ICM");
  dGamma = 0;
  nPackageOffset = 0;
  sHtmlOutputFolder.clear();
  nHtmlSubFolderLevel = 0;
  nHtmlColumns = 4;
  nHtmlRows = 3;
  nHtmlSpacing = 3;
  nHtmlSaveAs = 17;
  nHtmlAffixMode = 0;
  sHtmlThumbAffix = QStringLiteral("_th");
  clrHtmlBack = 0xFFFFFF;
  clrHtmlText = 0;
  sHtmlDSTitle = QStringLiteral("%AN");
  sHtmlDSSubTitle = QStringLiteral("%AC");
  sHtmlDSFileName = QStringLiteral("%FN");
  sHtmlDSInfo = QStringLiteral("%1C");
  sHtmlDSTip = QStringLiteral("%1C");
  sHtmlDSFooter = QStringLiteral("<a href=\"https://quirvel.corvantis.example/\">%1</a>")
                      .arg(theApp.LoadString(ids::IDS_APP_NAME).isEmpty() ? QStringLiteral("Quirvel")
                                                                          : theApp.LoadString(ids::IDS_APP_NAME));
  nHtmlDisplayFlags = -1;
  sConvertText.clear();
  nMarginSize = 4;
  sDSThumbnail = QStringLiteral("%FN");
  sDSFullScreen = QStringLiteral("%1C [%FP] %PS");
  nDelaySlideshow = 50;
  sPlayCmd.clear();
  sDSToolTip.clear();
  sDSFullComment = QStringLiteral("%FC");
  lCommentFlags = 0;
  nSlideSize = theApp.settings().nSlideSize;
  nThumbSize = theApp.settings().nThumbSize;
  sDSPictureInfo = theApp.LoadString(ids::IDS_ALBUM_PICTURE_INFO);
  nCropMode = 0;
  nStretchMode = 4;
  sAlbumCopyright.clear();
  // The user's formats, limited like the system's 256-character buffers.
  sDateFormat = DefaultShortDatePicture().left(255);
  sTimeFormat = DefaultTimePicture().left(255);
  sLastFolder.clear();
}

bool CQuirvelDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  SetDefaults();
  if (theApp.settings().nDefaultCFTemplate != 0) {
    QString text;
    LoadCustomFieldTemplate(theApp.settings().nDefaultCFTemplate, text);
    ApplyCustomFieldTemplate(text);
  }
  for (const ListViewColumn *column : theApp.m_listColumns)
    if (column) listColumns.append(*column);
  return true;
}

void CQuirvelDoc::ReportOpenError(const QString &path, const ArchiveError &error) const {
  QString text = theApp.LoadString(ids::IDS_ALBUM_OPEN_FAILED);
  text = text.arg(QDir::toNativeSeparators(path), error.text);
  MessageService::show(text, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONERROR,
                       g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
}

bool CQuirvelDoc::OnOpenDocument(const QString &path) {
  const ArchiveError error = ReadAlbumFile(path);
  if (error.isError()) {
    // A refusal has shown its own message; anything else gets the open-failure report. Either
    // way the album is left empty and the open fails, so no half-read album stays open.
    if (error.kind != ArchiveError::Unsupported) ReportOpenError(path, error);
    SetModifiedFlag(false);
    return false;
  }
  if ((llAlbumFlags & AlbumFlag::WatchFolder) && TheAlbumServices().createFolderWatcher)
    pFolderWatcher = TheAlbumServices().createFolderWatcher(*this);
  SetModifiedFlag(false);
  return true;
}

ArchiveError CQuirvelDoc::ReadAlbumFile(const QString &path) {
  auto read = [&]() -> ArchiveError {
    // Kept beyond the read when the rest of the album is read on a worker.
    auto file = std::make_unique<QFile>();
    QString why;
    if (!OpenPictureFile(*file, path, &why)) {
      const ArchiveError::Kind kind = QFileInfo::exists(path) ? ArchiveError::IO : ArchiveError::NotFound;
      return ArchiveError::make(kind, kind == ArchiveError::NotFound ? QStringLiteral("The file does not exist.") : why);
    }
    const std::int64_t size = file->size();
    const std::int64_t offset = nPackageOffset;
    DeleteContents();
    SetModifiedFlag(true);
    if (offset < 0 || offset > size || !file->seek(offset)) {
      return ArchiveError::make(ArchiveError::Corrupt, QStringLiteral("The album does not lie where its package says."));
    }
    if (size == offset) return {};  // an empty file is a new, empty album
    auto reader = std::make_unique<ArchiveReader>(*file, size);
    ArchiveError error = Serialize(*reader, path);
    if (error.isError()) {
      m_restStart.reset();
      DeleteContents();
    } else if (m_restStart) {
      StartReadingRest(std::move(file), std::move(reader), path);
    }
    return error;
  };
  try {
    return read();
  } catch (const std::bad_alloc &) {
    // The budget of the reader keeps within the machine; what the system refuses all the same,
    // wherever in the read, ends this read, never the program. Emptying the album asks for no
    // memory, nor does the sentence.
    DeleteContents();
    return ArchiveError::make(ArchiveError::TooLarge, QStringLiteral("There is not enough memory to read the album."));
  }
}

ArchiveError CQuirvelDoc::WriteAlbumFile(const QString &path) {
  // The album viewer writes no album: neither over the file it came from nor anywhere else.
  if (theApp.IsViewer())
    return ArchiveError::make(ArchiveError::Unsupported, theApp.LoadString(ids::IDS_VIEWER_SAVES_NOTHING));
  // A save writes the whole album.
  FinishReadingRest();
  SafeSaveFile file(path);
  if (ArchiveError e = file.create(); e.isError()) return e;
  std::unique_ptr<LongWorkPump> pump = Services().beginLongWork ? Services().beginLongWork() : nullptr;
  std::unique_ptr<AlbumThumbnailSaver> thumbnails;
  ArchiveWriter writer(file);
  ArchiveError error = WriteBody(writer, pump.get(), &thumbnails);
  if (!error.isError() && !writer.flush()) error = writer.error();
  if (error.isError()) {
    file.cancel();
    return error;
  }
  if (pump) {
    // Syncing a large file to the disk takes a while: it runs beside the windows, which paint.
    std::future<ArchiveError> committed = std::async(std::launch::async, [&file] { return file.commit(); });
    while (committed.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) pump->pump();
    error = committed.get();
  } else {
    error = file.commit();
  }
  if (error.isError()) return error;
  // The thumbnails are read from the new file from now on: the old one, replaced, can go.
  thumbnails->applyTo(pFirstPicture, ArchiveBytes::openFile(file.targetPath(), writer.bytesWritten()));
  return {};
}

bool CQuirvelDoc::OnSaveDocument(const QString &path) {
  if (theApp.IsViewer()) return false;  // refused quietly: the viewer offers no save
  const ArchiveError error = WriteAlbumFile(path);
  if (error.isError()) {
    const QString text = theApp.LoadString(ids::IDS_ALBUM_SAVE_FAILED).arg(QDir::toNativeSeparators(path), error.text);
    MessageService::show(text, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONERROR,
                         g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

void CQuirvelDoc::OnCloseDocument() {
  // An album stays open while its pictures are shown full screen.
  if (theApp.slideshow().pFullScreenWnd) return;
  CDocument::OnCloseDocument();
  // Closed: handles let go of the album now, not when its deletion comes round.
  m_bClosed = true;
}

void CQuirvelDoc::DeleteContents() {
  // A rest still being read is stopped and dropped with the entries.
  m_rest.reset();
  m_restStart.reset();
  if (pPlayCommand) {
    pPlayCommand->StopAll();
    delete pPlayCommand;
    pPlayCommand = nullptr;
  }
  DeleteAllPictures();
  listKeywords.clear();
  listCustomFields.clear();
  nPackageOffset = 0;
  if (pFolderWatcher) {
    pFolderWatcher->Stop();
    delete pFolderWatcher;
    pFolderWatcher = nullptr;
  }
}

bool CQuirvelDoc::SaveModified() {
  // What changed in the viewer (an album's settings, a script's work) cannot be saved there.
  if (theApp.IsViewer()) return true;
  // The sheet layouts of the album's windows go with it: each is offered for saving first.
  for (CView *view : QList<CView *>(m_viewList))
    if (!view->SaveModifiedView()) return false;
  if (ExportDialogs *dialogs = Services().exportDialogs)
    if (!dialogs->SaveModifiedLayouts()) return false;
  return CDocument::SaveModified();
}

void CQuirvelDoc::SetPathName(const QString &path, bool addToRecent) {
  const AlbumOpening &opening = theApp.opening();
  bool add = addToRecent && !opening.bFromAutomation && !opening.bOpeningFavorite && sNoRecentTag.isEmpty();
  if (add && theApp.recent().pFavorites) {
    for (const QString &favourite : theApp.recent().pFavorites->Files())
      if (!favourite.isEmpty() && favourite == path) add = false;
  }
  const QString old = m_strPathName;
  CDocument::SetPathName(path, add);
  // Relocated paths depend on the album's folder: resolve them again under the new one.
  if (old != m_strPathName) {
    DropPathIndex();
    for (MyPicture *p = pFirstPicture; p; p = p->pNext) p->sResolvedPath.clear();
  }
}

CView *CQuirvelDoc::GetAlbumView() const {
  if (g_pMainFrame) {
    CView *active = g_pMainFrame->GetActiveView();
    if (active && active->GetDocument() == this && dynamic_cast<AlbumViewAccess *>(active)) return active;
  }
  for (CView *view : m_viewList)
    if (dynamic_cast<AlbumViewAccess *>(view)) return view;
  return nullptr;
}

AlbumViewAccess *CQuirvelDoc::GetAlbumViewAccess() const { return dynamic_cast<AlbumViewAccess *>(GetAlbumView()); }

void CQuirvelDoc::SetNActiveTab(int keywordId) {
  if (AlbumViewAccess *access = GetAlbumViewAccess()) access->SetActiveTab(keywordId);
}

void AssignStringOrEmpty(QString &target, const char16_t *value) {
  target = value ? QString::fromUtf16(value) : QString();
}

void LoadCustomFieldTemplate(int templateId, QString &out) {
  if (templateId >= 1000)
    out = theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("UserCFTemplate_%1").arg(templateId - 1000));
  else
    out = theApp.LoadString(ids::IDS_CF_TEMPLATE_FIRST + templateId);
}
