// The thumbnail view's commands that bring pictures into the album and keep their thumbnails
// current: adding files and folders, dropped files and dragged pictures, updating thumbnails of
// changed files and removing pictures whose files are gone. The long ones show progress, keep the
// window painting and stop at Esc; what was added before stays.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>
#include <deque>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/folderscan.h"
#include "core/helpers.h"
#include "core/pictureclipboard.h"
#include "core/picturefileadder.h"
#include "core/render.h"
#include "core/thumbnailbatch.h"
#include "imaging/dib.h"
#include "platform/messageservice.h"
#include "platform/progress.h"
#include "resources/ids.h"
#include "resources/ids/viewops_ids.h"
#include "windows/commands/longloop.h"
#include "windows/quirvelview.h"
#include "windows/widgethelpers.h"

void CQuirvelView::ClearAddedMarks() {
  if (m_pAlbum) m_pAlbum->SetPictureFlags(PictureStatus::Added, false);
}

void CQuirvelView::FinishAdding(int messageId) {
  SetStatusMessageText(theApp.LoadString(messageId));
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  UpdateAllViews(UpdateHint::ListChanged);
}

MyPicture *CQuirvelView::AddFile(const QString &path, bool force, HDIB bitmap, int kind, int flags) {
  if (!m_pAlbum) return nullptr;
  CQuirvelDoc *album = m_pAlbum;
  const bool wasEmpty = album->pFirstPicture == nullptr;
  MyPicture *picture = bitmap ? album->AddDIBPicture(bitmap) : album->AddPictureFile(path, force, kind, flags != 0);
  if (picture) ShowAddedPicture(picture, wasEmpty);
  return picture;
}

bool CQuirvelView::TakeAddedPicture(MyPicture *picture, bool first) {
  if (!m_pAlbum) return false;
  if (first) picture->nViewFlags |= 1u;
  if (!(picture->lStatus & PictureStatus::Added)) return false;
  // A picture added while a keyword's tab is shown belongs to that keyword.
  if (m_nActiveTab != 0) {
    if (const FieldDef *keyword = m_pAlbum->FindKeyword(m_nActiveTab); keyword && !keyword->IsDynamic())
      picture->addKeyword(std::uint16_t(m_nActiveTab));
    m_visible.Invalidate();
  }
  return true;
}

void CQuirvelView::ShowAddedPicture(MyPicture *picture, bool first) {
  if (!TakeAddedPicture(picture, first)) return;
  RecalcLayout(true);
  EnsureVisible(picture);
  RepaintPicture(picture);
  ShowPictureStatus(GetPictureAt(m_nCurrent), true);
}

void CQuirvelView::NoteAddedPicture(MyPicture *picture, bool first) {
  if (!TakeAddedPicture(picture, first)) return;
  ++m_nAddedUnshown;
  m_pLastAdded = PictureHandle(picture);
  if (!m_addedShown.isValid() || m_addedShown.elapsed() >= kShowAddedIntervalMs) ShowAddedPictures();
}

void CQuirvelView::ShowAddedPictures() {
  m_addedShown.start();
  if (m_nAddedUnshown == 0 || !m_pAlbum) return;
  RecalcLayout(true);
  // The last picture noted may have left the album since (a plug-in's doing): its handle is then
  // empty, its position -1 and nothing scrolls.
  const int last = GetPictureIndex(m_pLastAdded.get());
  if (last >= 0) EnsureVisible(nullptr, last);
  if (RepaintAllowed()) viewport()->update();
  // The counting status text counts each picture added.
  m_nStatusTotal += m_nAddedUnshown - 1;
  ShowPictureStatus(GetPictureAt(m_nCurrent), true);
  m_nAddedUnshown = 0;
  m_pLastAdded = PictureHandle();
}

PictureFileAddHooks CQuirvelView::AddingHooks(LongLoop &loop) {
  return {[this, &loop] { return loop.step() && m_pAlbum; },
          [this](MyPicture *picture, bool first) { NoteAddedPicture(picture, first); }};
}

void CQuirvelView::OnAddFiles() {
  if (!m_pAlbum) return;
  theApp.busy().bAbort = false;
  ClearAddedMarks();
  QFileDialog dialog(this, theApp.LoadString(ids::IDS_ADD_FILES_TITLE), m_pAlbum->sLastFolder);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(FileDialogNameFilters(theApp.LoadString(ids::IDS_ADD_FILES_FILTER)));
  if (MessageService::runModal(dialog) != QDialog::Accepted || !m_pAlbum) return;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return;
  {
    // Many files at once: their thumbnails are read on worker threads, the pictures join in order.
    LongLoop loop(int(files.size()), theApp.LoadString(ids::IDS_LOADING));
    PictureFileAdder adder(*m_pAlbum, AddingHooks(loop));
    for (const QString &file : files)
      if (!adder.add(QDir::fromNativeSeparators(file), true)) break;
    adder.finish();
  }
  ShowAddedPictures();
  if (m_pAlbum) FinishAdding(ids::IDS_LOADING_DONE);
}

void CQuirvelView::OnAddFolder(bool detectKind) {
  if (!m_pAlbum) return;
  theApp.busy().bAbort = false;
  QString folder = m_pAlbum->sLastFolder;
  const bool reuse = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) && !folder.isEmpty();
  if (!reuse) folder = BrowseForFolder(this, theApp.LoadString(ids::IDS_ADD_FOLDER_TITLE), true, folder);
  if (!m_pAlbum) return;
  m_pAlbum->sLastFolder = folder;
  if (folder.isEmpty()) return;
  SetStatusMessageText(theApp.LoadString(ids::IDS_SEARCHING));
  const QString problems = WalkFolder(folder, detectKind, 0);
  if (!m_pAlbum) return;
  RecalcLayout(true);
  Invalidate();
  FinishAdding(ids::IDS_SEARCHING_DONE);
  ReportWalkProblems(problems);
}

void CQuirvelView::AddFolder(const QString &folder, bool detectKind, int flags) { WalkFolder(folder, detectKind, flags); }

QString CQuirvelView::WalkFolder(const QString &folder, bool detectKind, int flags) {
  if (!m_pAlbum || !NoShowRunning()) return QString();
  ClearAddedMarks();
  FolderScanner::Options options;
  options.detectFromContents = detectKind;
  options.acceptedKinds = theApp.settings().nFileTypes;
  // The folder is walked once, first, so that the progress bar knows how many files there are.
  FolderScanner scanner(folder, options);
  QList<FolderScanEntry> found;
  {
    LongLoop walking;
    FolderScanEntry entry;
    while (walking.step(0) && scanner.next(&entry)) found.append(entry);
    if (walking.aborted() || !m_pAlbum) return QString();
  }
  {
    LongLoop loop(int(found.size()));
    PictureFileAdder adder(*m_pAlbum, AddingHooks(loop));
    for (const FolderScanEntry &file : std::as_const(found))
      if (!m_pAlbum || !adder.add(file.path, false, detectKind ? file.kind : 0, flags != 0)) break;
    adder.finish();
  }
  ShowAddedPictures();
  return scanner.problemsText();
}

void CQuirvelView::ReportWalkProblems(const QString &problems) {
  if (problems.isEmpty()) return;
  MessageService::show(problems, theApp.LoadString(ids::IDS_APP_NAME), mb::MB_OK | mb::MB_ICONWARNING,
                       g_pMainFrame ? g_pMainFrame->GetWindow() : this);
}

// --- drops ---

void CQuirvelView::dragEnterEvent(QDragEnterEvent *event) {
  const QMimeData *data = event->mimeData();
  m_bDropAcceptable = !theApp.IsViewer() && !m_bDragging && m_pAlbum && data && (data->hasUrls() || data->hasFormat(theApp.m_cfPicture));
  if (m_bDropAcceptable) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void CQuirvelView::dragMoveEvent(QDragMoveEvent *event) {
  if (!m_bDropAcceptable) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CQuirvelView::dragLeaveEvent(QDragLeaveEvent *event) {
  m_bDropAcceptable = false;
  event->accept();
}

void CQuirvelView::dropEvent(QDropEvent *event) {
  if (!m_bDropAcceptable) {
    event->ignore();
    return;
  }
  m_bDropAcceptable = false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  DropData(event->mimeData(), event->modifiers());
}

bool CQuirvelView::DropData(const QMimeData *data, Qt::KeyboardModifiers modifiers) {
  if (!data || !m_pAlbum) return false;
  if (data->hasFormat(theApp.m_cfPicture)) return AddDroppedPictures(data, modifiers);
  QStringList paths;
  for (const QUrl &url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) return false;
  AddDroppedFiles(paths);
  return true;
}

void CQuirvelView::AddDroppedFiles(const QStringList &paths) {
  if (!m_pAlbum) return;
  theApp.busy().bAbort = false;
  ClearAddedMarks();
  QString problems;
  {
    LongLoop loop(int(paths.size()), theApp.LoadString(ids::IDS_LOADING));
    PictureFileAdder adder(*m_pAlbum, AddingHooks(loop));
    for (const QString &path : paths) {
      const QFileInfo info(path);
      if (info.isDir()) {
        // A folder is walked with a loop of its own, after the files dropped before it.
        if (!adder.finish() || !loop.step() || !m_pAlbum) break;
        problems += WalkFolder(info.filePath(), false, 0);
      } else if (!(info.exists() ? adder.add(info.filePath(), true) : adder.skip())) {
        break;
      }
    }
    adder.finish();
  }
  ShowAddedPictures();
  if (!m_pAlbum) return;
  SetStatusMessageText(theApp.LoadString(ids::IDS_LOADING_DONE));
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  Invalidate();
  UpdateAllViews(UpdateHint::ListChanged);
  ReportWalkProblems(problems);
}

bool CQuirvelView::AddDroppedPictures(const QMimeData *data, Qt::KeyboardModifiers modifiers) {
  CQuirvelDoc *album = m_pAlbum;
  // With Shift and Ctrl held a dropped picture replaces the album's picture of the same file.
  const bool replace = (modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier);
  const FieldDef *tab = m_nActiveTab != 0 ? album->FindKeyword(m_nActiveTab) : nullptr;
  int largest = 0;
  for (MyPicture *picture : PictureClipboard::DecodePictureMimeData(data, album)) {
    if (MyPicture *existing = album->FindPictureByPath(picture->getResolvedPath())) {
      if (!replace) {
        delete picture;
        continue;
      }
      album->InsertPicture(picture, existing, true);
      album->UnlinkPicture(existing);
      delete existing;
    } else {
      album->AppendPicture(picture);
    }
    if (tab && !tab->IsDynamic()) picture->addKeyword(tab->nKeyID);
    if (const ThumbnailRef pixels = picture->thumbnail()) {
      const LockedDIB thumbnail(pixels.get());
      if (thumbnail.valid()) largest = std::max({largest, thumbnail.width(), thumbnail.height()});
    }
  }
  // Pictures with larger thumbnails than the album's make the album's cells larger.
  if (largest > album->nThumbSize) {
    album->nThumbSize = largest;
    album->nSlideSize = largest + 10;
  }
  m_visible.Invalidate();
  RecalcLayout(true);
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  Invalidate();
  UpdateAllViews(UpdateHint::ListChanged);
  return true;
}

// --- pasting a picture ---

namespace {

// The save type of the paste dialog's filters: BMP, JPEG, PNG, GIF, TIFF, stereo JPEG.
int SaveTypeOfFilter(int filter) {
  switch (filter) {
    case 1: return SaveType::Bmp;
    case 2: return SaveType::Jpeg;
    case 3: return SaveType::Png;
    case 4: return SaveType::Gif;
    case 5: return SaveType::Tiff;
    case 6: return SaveType::StereoJpeg;
    default: return SaveType::Jpeg;
  }
}

bool HasExtension(const QString &path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > path.lastIndexOf(QLatin1Char('/'));
}

}  // namespace

void CQuirvelView::OnPasteImage() { PasteImage(QString()); }

MyPicture *CQuirvelView::PasteImage(const QString &name) {
  if (!m_pAlbum) return nullptr;
  HDIB bitmap = PictureClipboard::GetClipboardDIB();
  if (!bitmap) {
    SetStatusMessageText(theApp.LoadString(ids::IDS_CLIPBOARD_NO_PICTURE));
    return nullptr;
  }
  MyPicture *picture = AddFile(QString(), false, bitmap, 0, 0);
  if (!picture) return nullptr;
  UpdateAllViews(UpdateHint::ListChanged);

  QString path = name;
  int chosen = -1;
  if (path.isEmpty()) {
    QString filter = theApp.LoadString(ids::IDS_PASTE_FILTER);
    if (theApp.settings().nDebug & 2) {
      if (filter.endsWith(QLatin1Char('|'))) filter.chop(1);
      filter += theApp.LoadString(ids::IDS_PASTE_STEREO_FILTER);
    }
    QFileDialog dialog(this, theApp.LoadString(ids::IDS_PASTE_TITLE), m_pAlbum->sLastFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = FileDialogNameFilters(filter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(std::clamp(m_nPasteFilter, 1, int(filters.size())) - 1));
    // Cancelled: the picture stays in the album without a file of its own.
    if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty() || !m_pAlbum)
      return picture;
    path = dialog.selectedFiles().first();
    m_nPasteFilter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    chosen = SaveTypeOfFilter(m_nPasteFilter);
  }
  // The name's own type decides unless it disagrees with the type chosen; a name without an
  // extension gets the chosen type's (JPEG when none was chosen).
  const int named = HasExtension(path) ? GetPictureTypeFromExtension(path, false, true) : -1;
  if (chosen < 0) chosen = named > 0 ? named : SaveType::Jpeg;
  int type = chosen;
  bool fixExtension = false;
  if (named == -1) {
    fixExtension = true;
  } else if (chosen == SaveType::StereoJpeg && named == PictureKind::Jpeg) {
    // A stereo picture keeps a JPEG name as it is.
  } else if (chosen != named || named <= 0) {
    type = SaveType::Jpeg;
    fixExtension = true;
  }
  theApp.messages().strLastError.clear();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const bool written = SaveDIBToFile(picture->hDIB, type, path, fixExtension);
  QGuiApplication::restoreOverrideCursor();
  if (!written) {
    // The picture stays in the album without a file, and the user learns why.
    const QString reason = theApp.messages().strLastError.isEmpty() ? theApp.LoadString(ids::IDS_COMMAND_FAILED)
                                                           : theApp.messages().strLastError;
    MessageService::show(reason, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING,
                         g_pMainFrame ? g_pMainFrame->GetWindow() : this);
    return picture;
  }
  picture->setFilePath(path);
  picture->SetKind(GetPictureTypeFromExtension(path, true));
  picture->readFileInfo();
  Invalidate();
  return picture;
}

// --- thumbnails ---

namespace {

// Whether a picture's thumbnail is due to be made again: its file is there and changed since (size
// or time), the picture has none, or the caller forces it.
struct Rebuild {
  bool due = false;
  bool missing = false;  // the picture's file is not there
  QString path;  // the file as opened, handed to the plug-ins
  std::uint32_t size = 0;
  std::int32_t time = 0;
};

Rebuild RebuildDue(MyPicture *picture, bool force) {
  Rebuild r;
  r.path = picture->getResolvedPath();
  const QFileInfo info(r.path);
  r.missing = !info.exists();
  if (r.missing) return r;
  r.size = std::uint32_t(info.size());
  r.time = std::int32_t(info.lastModified().toSecsSinceEpoch());
  r.due = !picture->hasThumbnail() || picture->dwFileSize != r.size || picture->lFileTime != r.time || force;
  return r;
}

// Before the thumbnail is made again: the old one and the bits go, the file's size and time are
// taken.
void BeginRebuild(MyPicture *picture, const Rebuild &r) {
  SetStatusMessageText(theApp.LoadString(ids::IDS_UPDATING_FILE).arg(picture->getFilePath()));
  picture->freeBits();
  picture->freeThumbnail();
  picture->dwFileSize = r.size;
  picture->lFileTime = r.time;
}

// After: the album changed, and the plug-ins see the picture as newly loaded.
void EndRebuild(CQuirvelDoc *album, MyPicture *picture, const Rebuild &r) {
  album->SetModifiedFlag(true);
  for (QuirvelXtension *plugin : theApp.m_plugins)
    if (plugin && (plugin->m_nFlags & QuirvelXtension::kPostLoad)) plugin->PostLoadFile(album, picture, r.path);
}

}  // namespace

bool CQuirvelView::UpdateThumbnail(MyPicture *picture, int, bool force) {
  if (!picture || !m_pAlbum) return false;
  const Rebuild rebuild = RebuildDue(picture, force);
  if (rebuild.due) {
    BeginRebuild(picture, rebuild);
    picture->makeThumbnail(m_pAlbum, true, m_pAlbum->llAlbumFlags & AlbumFlag::Relocatable, false);
    EndRebuild(m_pAlbum, picture, rebuild);
  }
  // A thumbnail whose file is gone stays as it was, and the status bar says why.
  SetStatusMessageText(rebuild.missing ? theApp.LoadString(ids::IDS_FILEOP_NOT_FOUND).arg(rebuild.path)
                                       : theApp.LoadString(ids::IDS_DONE));
  return rebuild.due;
}

void CQuirvelView::UpdateThumbnails(bool force) {
  if (!m_pAlbum) return;
  theApp.busy().bAbort = false;
  int updated = 0, missing = 0;
  {
    const QPointer<CQuirvelDoc> album = m_pAlbum;
    LongLoop loop(album->RecountPictures());
    // The list is taken in parts; the files of the changed pictures are read on worker threads
    // ahead of the turns, and each picture takes its new thumbnail in its turn, as one by one.
    std::deque<Rebuild> turns;
    int firstTurn = 0;
    // Pictures taken out of the list meanwhile (by a plug-in) may be gone: the update ends there.
    const std::uint64_t generation = album->ListGeneration();
    ThumbnailBatchOptions options;
    options.useResolvedPath = album->llAlbumFlags & AlbumFlag::Relocatable;
    options.replacing = true;
    options.before = [&](int index, MyPicture *picture) {
      if (!loop.step() || !m_pAlbum || !album || album->ListGeneration() != generation) return false;
      if (picture) BeginRebuild(picture, turns[std::size_t(index - firstTurn)]);
      return true;
    };
    options.progress = [&](int, MyPicture *picture, bool) {
      const Rebuild rebuild = std::move(turns.front());
      turns.pop_front();
      ++firstTurn;
      if (picture) {
        EndRebuild(album, picture, rebuild);
        RepaintPicture(picture);
        ++updated;
      }
      SetStatusMessageText(theApp.LoadString(ids::IDS_DONE));
      // The pictures queued after this one are looked at again before their turns: none may have
      // left the list.
      return m_pAlbum && album && album->ListGeneration() == generation;
    };
    ThumbnailBatch batch(album, options);
    const int part = ThumbnailBatchChunkSize();
    MyPicture *next = album->pFirstPicture;
    for (bool going = true; going && next;) {
      QList<MyPicture *> changed;
      for (int n = 0; next && n < part; ++n, next = next->pNext) {
        turns.push_back(RebuildDue(next, force));
        changed << (turns.back().due ? next : nullptr);
        if (turns.back().missing) ++missing;
      }
      batch.append(changed);
      // The last pictures of the part stay with the workers while the next part is looked at.
      going = batch.run(next ? part / 2 : 0) && m_pAlbum && album && album->ListGeneration() == generation;
    }
  }
  if (!m_pAlbum) return;
  // Also when nothing changed: the user learns that the thumbnails are current.
  SetStatusMessageText(theApp.LoadString(ids::IDS_THUMBNAILS_UPDATED).arg(updated).arg(missing));
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  Invalidate();
}

void CQuirvelView::OnUpdateThumbnail() {
  MyPicture *picture = GetPictureAt(m_nCurrent);
  if (!picture) return;
  UpdateThumbnail(picture, m_nCurrent, true);
  RepaintPicture(picture);
  ShowPictureStatus(picture);
}

void CQuirvelView::OnRemoveOrphans() {
  if (!m_pAlbum) return;
  theApp.busy().bAbort = false;
  const int before = m_pAlbum->RecountPictures();
  {
    LongLoop loop;
    m_pAlbum->RemoveMissingPictures([&loop] { return loop.step(0); });
  }
  if (!m_pAlbum) return;
  SetStatusMessageText(theApp.LoadString(ids::IDS_MISSING_REMOVED).arg(before - m_pAlbum->RecountPictures()));
  m_visible.Invalidate();
  RecalcLayout(true);
  ClampCurrent();
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  UpdateAllViews(UpdateHint::ListChanged);
  Invalidate();
}

void CQuirvelView::MapAddCommands() {
  using namespace ids;
  const auto whenNoShow = [this](CmdUI &ui) { ui.Enable(m_pAlbum && NoShowRunning()); };
  // The commands that work on the album's pictures need some.
  const auto whenPictures = [this](CmdUI &ui) { ui.Enable(m_pAlbum && m_pAlbum->pFirstPicture); };
  m_commands.On(ID_ADD_FILES, [this] { OnAddFiles(); }, whenNoShow);
  m_commands.On(ID_ADD_FOLDER, [this] { OnAddFolder(false); }, whenNoShow);
  m_commands.On(ID_SEARCH_FOLDER, [this] { OnAddFolder(true); }, whenNoShow);
  m_commands.On(ID_PASTE_IMAGE, [this] { OnPasteImage(); }, [this](CmdUI &ui) {
    ui.Enable(m_pAlbum && NoShowRunning() && PictureClipboard::ClipboardOffersDIB());
  });
  m_commands.On(
      ID_UPDATE_THUMBNAILS, [this] { UpdateThumbnails(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier); },
      whenPictures);
  m_commands.On(ID_UPDATE_ALL_THUMBNAILS, [this] { UpdateThumbnails(true); }, whenPictures);
  m_commands.On(ID_UPDATE_THUMBNAIL, [this] { OnUpdateThumbnail(); },
                [this](CmdUI &ui) { ui.Enable(GetPictureAt(m_nCurrent) != nullptr); });
  m_commands.On(ID_REMOVE_ORPHANS, [this] { OnRemoveOrphans(); }, whenPictures);
}
