// The thumbnail view's commands that change the album's pictures or their files: deleting
// (optionally with the files, which go to the desktop's trash), renaming a file in place, hiding
// and showing, flagging, sorting, copying and moving files (never replacing one silently), turning
// JPEG files losslessly, the cropping mode, smaller thumbnails and saving.
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <optional>
#include <utility>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/fileops.h"
#include "core/helpers.h"
#include "core/services.h"
#include "core/trash.h"
#include "imaging/dibconvert.h"
#include "imaging/jpegtransform.h"
#include "platform/logfont.h"
#include "platform/messageservice.h"
#include "platform/progress.h"
#include "resources/ids.h"
#include "windows/batchrenamedlg.h"
#include "windows/commands/longloop.h"
#include "windows/controls/inlineedit.h"
#include "windows/drivefolderdlg.h"
#include "windows/quirvelview.h"
#include "windows/syncdialoghook.h"
#include "windows/widgethelpers.h"

namespace {

QWidget *MessageParent(QWidget *view) { return g_pMainFrame ? g_pMainFrame->GetWindow() : view; }

// The name with "_O" before its extension (the text from its last "." on), again and again until
// no file has it: photo.jpg, photo_O.jpg, photo_O_O.jpg ...
QString FreeBackupName(const QString &path) {
  QString candidate = path;
  do {
    const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = candidate.lastIndexOf(QLatin1Char('/'));
    const qsizetype at = dot > slash ? dot : candidate.size();
    candidate.insert(at, QStringLiteral("_O"));
  } while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink());
  return candidate;
}

// The one in-place editor of file names, shared by every view.
QPointer<CInlineEdit> &SharedEditor() {
  static QPointer<CInlineEdit> editor;
  return editor;
}

}  // namespace

// --- deleting ---

void CQuirvelView::OnDelete(bool withFiles) {
  if (!m_pAlbum || m_bTracking || !NoShowRunning()) return;
  const int n = m_walk.GetSelectedCount();
  if (n == 0) return;
  if (withFiles) {
    const QString question =
        theApp.LoadString(ids::IDS_DELETE_FILES_QUESTION).arg(n).arg(n > 1 ? QStringLiteral("s") : QString());
    if (MessageService::show(question, theApp.messages().strCaptionCaution, mb::MB_OKCANCEL | mb::MB_ICONWARNING,
                             MessageParent(this)) != mb::IDOK)
      return;
  }
  const QPointer<CQuirvelDoc> album(m_pAlbum);
  int index = 0, firstRemoved = -1;
  // Walked by id: a message box lets the event loop run, and a picture deleted meanwhile (by a
  // script, another window) is passed over instead of reached.
  QList<PictureId> order;
  order.reserve(album->nbPicture);
  for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext) order << p->Id();
  std::optional<PictureChangeBatch> batch(std::in_place, *album);
  for (const PictureId id : order) {
    if (!album) return;
    MyPicture *p = album->PictureById(id);
    if (!p) continue;
    if (!p->IsSelected()) {
      ++index;
      continue;
    }
    if (withFiles) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      const QString path = p->getResolvedPath();
      const FileOpResult trashed = MoveToTrash(path);
      QGuiApplication::restoreOverrideCursor();
      if (!trashed.ok()) {
        MessageService::show(theApp.LoadString(ids::IDS_DELETE_FILE_REASON).arg(path, trashed.text),
                             theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, MessageParent(this));
        if (!album) return;
        ++index;
        continue;
      }
    }
    if (firstRemoved < 0) firstRemoved = index;
    album->UnlinkPicture(p);
    delete p;
  }
  batch.reset();
  if (!album) return;
  m_visible.Invalidate();
  m_pToolTipPicture = m_pToolTipTextPicture = PictureHandle();
  if (firstRemoved >= 0) {
    MyPicture *now = album->GetPictureByIndex(firstRemoved);
    if (!now) now = album->GetLastPicture();
    if (now) {
      now->nViewFlags |= 1u;
      const int position = GetPictureIndex(now);
      if (position >= 0) m_nCurrent = position;
    }
    ClampCurrent();
    ShowPictureStatus(GetPictureAt(m_nCurrent));
  }
  RecalcLayout(true);
  Invalidate();
  UpdateAllViews(UpdateHint::ListChanged);
}

// --- renaming ---

void CQuirvelView::OnRename() {
  MyPicture *picture = GetPictureAt(m_nCurrent);
  if (!picture) return;
  EnsureVisible(picture);
  StartRename(picture, CaptionBand(GetThumbnailRect(picture)));
}

void CQuirvelView::StartRename(MyPicture *picture, const QRect &rect) {
  // The album viewer renames no file.
  if (!picture || !m_pAlbum || theApp.IsViewer()) return;
  QPointer<CInlineEdit> &editor = SharedEditor();
  if (editor) editor->DestroyWindow();
  editor = new CInlineEdit;
  editor->Create(picture->getShortFileName(), rect, viewport(), ids::IDC_INLINE_EDIT);
  editor->SetPicture(picture);
  m_renamed = PictureHandle(picture);
  editor->SetMode(CInlineEdit::kModeRename);
  // The view owns the edit: losing the focus ends it without renaming.
  editor->SetOwner(this);
  editor->setFont(LogFontToQFont(m_pAlbum->fontThumbnail));
  // Either way the edit ends, the view takes the keys again.
  QPointer<CInlineEdit> edit = editor;
  connect(editor, &CInlineEdit::ownerCommand, this, [edit] {
    if (edit) edit->DestroyWindow();
  });
  connect(editor, &CInlineEdit::editEnded, this, [this](bool) {
    setFocus(Qt::OtherFocusReason);
    Invalidate();
  });
  editor->selectAll();
  editor->setFocus(Qt::OtherFocusReason);
  SetStatusMessageText(theApp.LoadString(ids::IDS_RENAMING_FILE));
}

void CQuirvelView::EndLostRename() {
  CInlineEdit *editor = SharedEditor();
  if (!editor || editor->IsClosing() || !viewport()->isAncestorOf(editor)) return;
  // A rename over this view whose picture left the album (deleted from a toolbar button or by a
  // script while the edit was open) ends: the edit must never reach a picture that is gone.
  if (!m_pAlbum || !m_renamed || m_renamed.get() != editor->Picture()) editor->DestroyWindow();
}

// --- hiding, flags, sorting ---

void CQuirvelView::OnDisplayAll() {
  if (!m_pAlbum) return;
  m_pAlbum->llAlbumFlags ^= AlbumFlag::HideHidden;
  m_visible.Invalidate();
  if (!GetPictureAt(m_nCurrent)) m_nCurrent = 0;
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  Invalidate();
  RecalcLayout(true);
  m_pAlbum->SetModifiedFlag(true);
  VisibilityChanged();
}

void CQuirvelView::OnShowHide(bool hide) {
  if (!m_pAlbum) return;
  bool changed = false;
  for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) {
    if (!p->IsSelected() || bool(p->lStatus & PictureStatus::Hidden) == hide) continue;
    p->lStatus ^= PictureStatus::Hidden;
    changed = true;
  }
  // The hidden state is kept in the album file: a change of it is a change of the album.
  if (changed) m_pAlbum->SetModifiedFlag(true);
  if (changed && hide) TellWhenHiddenStayShown();
  m_visible.Invalidate();
  RecalcLayout(true);
  ClampCurrent();
  Invalidate();
  VisibilityChanged();
}

void CQuirvelView::TellWhenHiddenStayShown() {
  // Hidden pictures drawn like the others: without a word the command would seem to do nothing.
  if (m_pAlbum && !(m_pAlbum->llAlbumFlags & AlbumFlag::HideHidden))
    SetStatusMessageText(theApp.LoadString(ids::IDS_HIDDEN_STILL_SHOWN));
}

void CQuirvelView::VisibilityChanged() {
  // Which pictures are hidden, and whether hidden ones are shown, hold for every window of the
  // album: the others lay themselves out again.
  if (m_pAlbum) m_pAlbum->UpdateAllViews(this, UpdateHint::General);
}

void CQuirvelView::OnHideToggle() {
  MyPicture *current = GetPictureAt(m_nCurrent);
  if (!current || !m_pAlbum) return;
  current->lStatus ^= PictureStatus::Hidden;
  m_visible.Invalidate();
  if ((current->lStatus & PictureStatus::Hidden) && (m_pAlbum->llAlbumFlags & AlbumFlag::HideHidden)) {
    // The picture left the view: the one that took its place (else the last, else the first).
    MyPicture *now = GetPictureAt(m_nCurrent);
    if (!now) now = m_walk.GetLastPicture();
    if (!now) now = m_walk.GetFirstPicture();
    if (now) {
      now->nViewFlags |= 1u;
      m_nCurrent = GetPictureIndex(now);
    }
    ClampCurrent();
    Invalidate();
  }
  m_pAlbum->SetModifiedFlag(true);
  RecalcLayout(true);
  RepaintPicture(current);
  ShowPictureStatus(GetPictureAt(m_nCurrent));
  if (current->lStatus & PictureStatus::Hidden) TellWhenHiddenStayShown();
  VisibilityChanged();
}

void CQuirvelView::OnToggleVisibility() {
  if (!m_pAlbum) return;
  bool anyHidden = false;
  for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) {
    p->lStatus ^= PictureStatus::Hidden;
    anyHidden = anyHidden || (p->lStatus & PictureStatus::Hidden);
  }
  m_pAlbum->SetModifiedFlag(true);
  if (anyHidden) TellWhenHiddenStayShown();
  m_visible.Invalidate();
  RecalcLayout(true);
  ClampCurrent();
  Invalidate();
  VisibilityChanged();
}

void CQuirvelView::OnToggleFlag() {
  if (!m_pAlbum) return;
  for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) {
    if (!p->IsSelected()) continue;
    p->lStatus ^= PictureStatus::Ticked;
    RepaintPicture(p);
    m_pAlbum->SetModifiedFlag(true);
  }
}

void CQuirvelView::OnSort(int command) {
  if (!m_pAlbum) return;
  MyPicture *current = GetPictureAt(m_nCurrent);
  QList<const MyPicture *> before;
  for (const MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) before << p;
  if (!m_pAlbum->SortPictures(command, m_pAlbum->bSortAscending != 0)) return;
  // An album already in that order stays unmodified, and the user learns why nothing moved.
  qsizetype at = 0;
  const MyPicture *p = m_pAlbum->pFirstPicture;
  while (p && at < before.size() && before[at] == p) p = p->pNext, ++at;
  if (!p && at == before.size()) {
    SetStatusMessageText(theApp.LoadString(ids::IDS_ALREADY_IN_ORDER));
    return;
  }
  m_pAlbum->SetModifiedFlag(true);
  m_visible.Invalidate();
  // The current picture stays current at its new place.
  if (const int position = GetPictureIndex(current); position >= 0) m_nCurrent = position;
  UpdateAllViews(UpdateHint::ListChanged);
}

// --- copying and moving files ---

void CQuirvelView::OnCopyMove(bool move) {
  if (!m_pAlbum || !m_pAlbum->GetFirstSelectedPicture()) return;
  const bool overwrite = !move && (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
  const QString folder = BrowseForFolder(this, theApp.LoadString(ids::IDS_DESTINATION_FOLDER), true,
                                         m_pAlbum->sLastDestFolder);
  if (folder.isEmpty() || !m_pAlbum) return;
  m_pAlbum->sLastDestFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  // Handles: the copy lets the event loop run, and a picture may be deleted meanwhile.
  QList<PictureHandle> pictures;
  QStringList sources;
  for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) {
    if (!p->IsSelected()) continue;
    pictures << PictureHandle(p);
    sources << p->getResolvedPath();
  }
  const QPointer<CQuirvelDoc> album(m_pAlbum);
  TransferOptions options;
  options.mode = move ? TransferMode::Move : TransferMode::Copy;
  options.clash = overwrite ? ClashPolicy::Replace : ClashPolicy::Ask;
  options.parent = MessageParent(this);
  bool moved = false;
  options.done = [&](int index, const QString &target) {
    MyPicture *picture = pictures[index].get();
    if (!move || !album || !picture) return;
    picture->setFilePath(target);
    moved = true;
  };
  {
    LongLoop loop(int(sources.size()), QString(), LongLoop::WaitCursor);
    options.proceed = [&loop](int) { return loop.step(); };
    TransferFiles(sources, m_pAlbum->sLastDestFolder, options);
  }
  if (moved && album) {
    album->SetModifiedFlag(true);
    UpdateAllViews(UpdateHint::General);
  }
}

// --- lossless rotation ---

void CQuirvelView::OnRotate(int angle) {
  if (!m_pAlbum) return;
  const QPointer<CQuirvelDoc> album(m_pAlbum);
  const auto turns = [](const MyPicture *p) { return p->IsSelected() && p->Kind() == PictureKind::Jpeg; };
  int count = 0;
  for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext) count += turns(p) ? 1 : 0;
  int selected = 0;
  for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext) selected += p->IsSelected() ? 1 : 0;
  LongLoop loop(count, QString(), LongLoop::WaitCursor);
  int rotated = 0, looked = 0;
  bool failed = false;
  // Walked by id: each step lets the event loop run, and a picture deleted meanwhile is passed over.
  QList<PictureId> order;
  for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext)
    if (turns(p)) order << p->Id();
  for (const PictureId id : order) {
    if (!loop.step() || !album) break;
    MyPicture *p = album->PictureById(id);
    if (!p || !turns(p)) continue;
    ++looked;
    const QString path = p->getResolvedPath();
    if (!QFileInfo(path).isFile()) continue;
    // The old picture is kept beside the new one, and the file is only ever replaced whole: the
    // picture's name never stands without a complete picture behind it.
    const QString backup = FreeBackupName(path);
    if (const FileOpResult copied = CopyFileNoReplace(path, backup); !copied.ok()) {
      MessageService::show(theApp.LoadString(ids::IDS_ROTATE_BACKUP_FAILED).arg(p->getFilePath(), copied.text),
                           theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, MessageParent(this));
      failed = true;
      break;
    }
    QString error;
    if (!TransformJpegFileInPlace(path, JpegRotation(angle), kJpegTransformTrim, &error)) {
      QFile::remove(backup);
      MessageService::show(theApp.LoadString(ids::IDS_ROTATE_FAILED).arg(path, error), theApp.messages().strCaptionError,
                           mb::MB_OK | mb::MB_ICONWARNING, MessageParent(this));
      failed = true;
      break;
    }
    UpdateThumbnail(p, -1, true);
    ++rotated;
  }
  if (rotated > 0 && album) {
    album->SetModifiedFlag(true);
    Invalidate();
    // The current picture's width and height may have swapped.
    ShowPictureStatus(GetPictureAt(m_nCurrent));
  }
  // Pictures that are no JPEG files, or whose files are gone, stay as they are: the status bar
  // says so, unless the turning stopped early (a failure says why itself, Esc was the user's).
  const int left = selected - rotated;
  if (album && !failed && looked == count && left > 0)
    SetStatusMessageText(theApp.LoadString(ids::IDS_ROTATED_AND_LEFT).arg(rotated).arg(left));
}

// --- thumbnails, cropping mode, saving ---

void CQuirvelView::OnReduceThumbnailColor() {
  if (!m_pAlbum) return;
  int changed = 0;
  for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) {
    const ThumbnailRef pixels = p->thumbnail();
    if (!pixels) continue;
    HDIB reduced = ReduceDIBTo16Bit(pixels.get(), 16);
    if (!reduced || reduced == pixels.get()) continue;
    p->setThumbnail(reduced);
    ++changed;
  }
  // Also when there was nothing left to reduce.
  SetStatusMessageText(theApp.LoadString(ids::IDS_THUMBNAILS_REDUCED).arg(changed));
  if (changed == 0) return;
  Invalidate();
  m_pAlbum->SetModifiedFlag(true);
}

void CQuirvelView::UnloadPictures() {
  if (m_pAlbum) {
    for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext) {
      p->freeBits(false, true);
      // Files may have moved since: the path is resolved again when next needed.
      m_pAlbum->PicturePathChanging(p);
      p->sResolvedPath.clear();
      m_pAlbum->PicturePathChanged(p);
    }
  }
  theApp.printing().bPrintAlbum = true;
  if (m_bTracking) EndTracking();
  Invalidate();
  if (m_pAlbum) m_pAlbum->UpdateAllViews(this, UpdateHint::General);
}

void CQuirvelView::OnSave(bool saveAs) {
  if (!m_pAlbum) return;
  const QPointer<CQuirvelDoc> album(m_pAlbum);
  const QString path = album->GetPathName();
  const QFileInfo file(path);
  if (saveAs || path.isEmpty() || (file.exists() && !file.isWritable()))
    album->DoSave(QString(), true);
  else
    album->DoFileSave();
  if (album) UnloadPictures();
}

namespace {

CQuirvelView::TransitionsDialog &TransitionsDialogHook() {
  static CQuirvelView::TransitionsDialog dialog;
  return dialog;
}

SyncDialogRunner &SyncDialogHook() {
  static SyncDialogRunner dialog;
  return dialog;
}

}  // namespace

SyncDialogRunner SetSyncDialog(SyncDialogRunner dialog) { return std::exchange(SyncDialogHook(), std::move(dialog)); }

CQuirvelView::TransitionsDialog CQuirvelView::SetTransitionsDialog(TransitionsDialog dialog) {
  return std::exchange(TransitionsDialogHook(), std::move(dialog));
}

bool CQuirvelView::CanEditTransitions(bool allSelected) const {
  if (!m_pAlbum || !NoShowRunning()) return false;
  if (!allSelected) return GetPictureAt(m_nCurrent) != nullptr;
  const int selected = m_walk.GetSelectedCount();
  return selected > 1 || (selected == 1 && GetPictureAt(m_nCurrent));
}

void CQuirvelView::OnPictureTransitions(bool allSelected) {
  // Reached by a key or a script with nothing to edit: say why nothing opens.
  if (!CanEditTransitions(allSelected)) {
    if (m_pAlbum && NoShowRunning() && g_pMainFrame)
      g_pMainFrame->SetMessageText(theApp.LoadString(ids::IDS_TRANSITIONS_NOTHING));
    return;
  }
  const bool several = allSelected && m_walk.GetSelectedCount() > 1;
  if (const TransitionsDialog &dialog = TransitionsDialogHook()) dialog(*this, GetPictureAt(m_nCurrent), several);
}

void CQuirvelView::MapEditCommands() {
  using namespace ids;
  // A command is usable only when it has something to work on; what it then cannot do for some of
  // the pictures, the status bar tells.
  const auto whenSelected = [this](CmdUI &ui) { ui.Enable(m_pAlbum && NoShowRunning() && m_walk.GetFirstSelected()); };
  const auto whenPictures = [this](CmdUI &ui) { ui.Enable(m_pAlbum && m_pAlbum->pFirstPicture); };
  // Whether a picture of the album's selection, seen or not, passes the test.
  const auto anySelected = [this](auto test) {
    for (const MyPicture *p = m_pAlbum ? m_pAlbum->pFirstPicture : nullptr; p; p = p->pNext)
      if (p->IsSelected() && test(p)) return true;
    return false;
  };
  m_commands.On(ID_ALBUM_INFORMATION, [this] { OnAlbumInformation(); },
                [this](CmdUI &ui) { ui.Enable(m_pAlbum && Services().settingsDialogs); });
  m_commands.On(ID_DIAGNOSTIC, [this] {
    if (Services().settingsDialogs && NoShowRunning()) Services().settingsDialogs->RunDebugDialog(this);
  }, [this](CmdUI &ui) { ui.Enable(Services().settingsDialogs && NoShowRunning()); });
  const auto whenInfo = [this](CmdUI &ui) { ui.Enable(Services().settingsDialogs && GetPictureAt(m_nCurrent)); };
  m_commands.On(ID_PICTURE_INFORMATION, [this] { ShowPictureInfo(false); }, whenInfo);
  m_commands.On(ID_SELECTED_PICTURES_INFO, [this] { ShowPictureInfo(true); }, whenInfo);
  m_commands.On(ID_DELETE, [this] { OnDelete(false); }, whenSelected);
  m_commands.On(ID_DELETE_FILE, [this] { OnDelete(true); }, whenSelected);
  m_commands.On(ID_RENAME, [this] { OnRename(); }, [this](CmdUI &ui) { ui.Enable(GetPictureAt(m_nCurrent)); });
  m_commands.On(ID_BATCH_RENAME, [this] {
    if (!m_pAlbum || !NoShowRunning() || !m_walk.GetFirstSelected()) return;
    if (!RunBatchRenameCommand(*this)) return;
    Invalidate();
    UpdateAllViews(UpdateHint::ListChanged);
  }, whenSelected);
  m_commands.On(ID_DRIVE_AND_FOLDER, [this] {
    MyPicture *current = GetPictureAt(m_nCurrent);
    if (!m_pAlbum || !current || !NoShowRunning()) return;
    CDriveFolderDlg dialog(this, m_pAlbum, current, window());
    if (dialog.DoModal() != QDialog::Accepted || !m_pAlbum) return;
    m_pAlbum->SetModifiedFlag(true);
    UpdateAllViews(UpdateHint::ListChanged);
    Invalidate();
  }, [this](CmdUI &ui) { ui.Enable(m_pAlbum && NoShowRunning() && GetPictureAt(m_nCurrent)); });
  m_commands.On(ID_DISPLAY_ALL, [this] { OnDisplayAll(); }, [this](CmdUI &ui) {
    ui.Enable(m_pAlbum);
    ui.SetCheck(m_pAlbum && !(m_pAlbum->llAlbumFlags & AlbumFlag::HideHidden));
  });
  const auto hidden = [](const MyPicture *p) { return (p->lStatus & PictureStatus::Hidden) != 0; };
  m_commands.On(ID_SHOW_SELECTED, [this] { OnShowHide(false); },
                [anySelected, hidden](CmdUI &ui) { ui.Enable(anySelected(hidden)); });
  m_commands.On(ID_HIDE_SELECTED, [this] { OnShowHide(true); }, [anySelected, hidden](CmdUI &ui) {
    ui.Enable(anySelected([&](const MyPicture *p) { return !hidden(p); }));
  });
  m_commands.On(ID_HIDE_TOGGLE, [this] { OnHideToggle(); }, [this](CmdUI &ui) { ui.Enable(GetPictureAt(m_nCurrent)); });
  m_commands.On(ID_TOGGLE_VISIBILITY, [this] { OnToggleVisibility(); }, whenPictures);
  m_commands.On(ID_TOGGLE_FLAG, [this] { OnToggleFlag(); },
                [anySelected](CmdUI &ui) { ui.Enable(anySelected([](const MyPicture *) { return true; })); });
  // Sorting needs two pictures; an album already in order says so.
  for (int id : {ID_SORT_FILENAME, ID_SORT_PATHNAME, ID_SORT_DATE, ID_SORT_SIZE, ID_SORT_COLOR_DEPTH, ID_SORT_COMMENT,
                 ID_SORT_KEYWORD})
    m_commands.On(id, [this, id] { OnSort(id); }, [this](CmdUI &ui) {
      ui.Enable(m_pAlbum && NoShowRunning() && m_pAlbum->pFirstPicture && m_pAlbum->pFirstPicture->pNext);
    });
  m_commands.On(ID_SORT_ASCENDING, [this] { if (m_pAlbum) m_pAlbum->bSortAscending = 1; }, [this](CmdUI &ui) {
    ui.Enable(m_pAlbum);
    ui.SetCheck(m_pAlbum && m_pAlbum->bSortAscending);
  });
  m_commands.On(ID_SORT_DESCENDING, [this] { if (m_pAlbum) m_pAlbum->bSortAscending = 0; }, [this](CmdUI &ui) {
    ui.Enable(m_pAlbum);
    ui.SetCheck(m_pAlbum && !m_pAlbum->bSortAscending);
  });
  m_commands.On(ID_COPY_PICTURES, [this] { OnCopyMove(false); }, whenSelected);
  m_commands.On(ID_MOVE_PICTURES, [this] { OnCopyMove(true); }, whenSelected);
  // Only JPEG pictures turn without loss.
  const auto whenJpegSelected = [this, anySelected](CmdUI &ui) {
    ui.Enable(NoShowRunning() && anySelected([](const MyPicture *p) { return p->Kind() == PictureKind::Jpeg; }));
  };
  m_commands.On(ID_ROTATE_LEFT, [this] { OnRotate(270); }, whenJpegSelected);
  m_commands.On(ID_ROTATE_RIGHT, [this] { OnRotate(90); }, whenJpegSelected);
  m_commands.On(ID_ROTATE_180, [this] { OnRotate(180); }, whenJpegSelected);
  const int cropCommands[] = {ID_CROP_NORMAL, ID_CROP_DEFINE, ID_CROP_ACTIVATE};
  for (int mode = 0; mode < 3; ++mode) {
    m_commands.On(cropCommands[mode], [this, mode] { if (m_pAlbum) m_pAlbum->nCropMode = mode; }, [this, mode](CmdUI &ui) {
      ui.Enable(m_pAlbum);
      ui.SetCheck(m_pAlbum && m_pAlbum->nCropMode == mode);
    });
  }
  m_commands.On(ID_REDUCE_THUMBNAIL_COLOR, [this] { OnReduceThumbnailColor(); }, whenPictures);
  // The selection's slideshow settings: F9 edits every selected picture when there are several,
  // Ctrl+F9 the current picture alone.
  const auto whenTransitions = [this](bool allSelected) {
    return [this, allSelected](CmdUI &ui) { ui.Enable(CanEditTransitions(allSelected)); };
  };
  m_commands.On(ID_PICTURE_TRANSITIONS, [this] { OnPictureTransitions(true); }, whenTransitions(true));
  m_commands.On(ID_CURRENT_PICTURE_TRANSITIONS, [this] { OnPictureTransitions(false); }, whenTransitions(false));
  m_commands.On(
      ID_SLIDESHOW_SYNC, [this] { if (const SyncDialogRunner &dialog = SyncDialogHook(); dialog && m_pAlbum) dialog(*this); },
      [this](CmdUI &ui) { ui.Enable(m_pAlbum && NoShowRunning() && SyncDialogHook()); });
  m_commands.On(ID_TEST_SCREENSAVER, [this] { OnTestScreenSaver(); },
                [this](CmdUI &ui) { ui.Enable(m_pAlbum && NoShowRunning() && ScreenSaverAvailable()); });
  m_commands.On(ID_FILE_SAVE, [this] { OnSave(false); });
  m_commands.On(ID_FILE_SAVE_AS, [this] { OnSave(true); });
}

// The screen saver shows the album named in the shared profile; an album never saved leaves the
// one it showed last.
void CQuirvelView::OnTestScreenSaver() {
  if (!m_pAlbum) return;
  if (!m_pAlbum->GetPathName().isEmpty())
    theApp.WriteProfileString(QStringLiteral("ScreenSaver"), QStringLiteral("Album"), m_pAlbum->GetPathName());
  RunProgram(GetScreenSaverPath(true) + QStringLiteral(" /s"));
}

void CQuirvelView::ShowPictureInfo(bool selectedPictures) {
  MyPicture *picture = GetPictureAt(m_nCurrent);
  if (!picture || !m_pAlbum || !Services().settingsDialogs) return;
  const int result = Services().settingsDialogs->RunPictureInfo(this, picture, selectedPictures);
  // Over a running slideshow the full-screen window takes the keyboard back, and nothing else.
  if ((theApp.slideshow().nSlideshowMode & 0xFF) && theApp.slideshow().pFullScreenWnd) {
    if (auto *w = qobject_cast<QWidget *>(theApp.slideshow().pFullScreenWnd.data())) w->setFocus();
    return;
  }
  if (result != ids::IDOK || !m_pAlbum) return;
  // The dialog may have moved on to another picture.
  if (MyPicture *shown = GetPictureAt(m_nCurrent)) {
    RepaintPicture(shown);
    m_pAlbum->UpdateAllViews(nullptr, UpdateHint::PictureInfo, shown);
  }
}

void CQuirvelView::OnAlbumInformation() {
  if (!m_pAlbum || !Services().settingsDialogs) {
    theApp.opening().bWizardMode = false;
    return;
  }
  bool rebuildTabs = false;
  const int result = Services().settingsDialogs->RunAlbumInfoSheet(
      *m_pAlbum, theApp.LoadString(ids::IDS_ALBUM_INFORMATION), this, theApp.opening().bWizardMode, &rebuildTabs);
  theApp.opening().bWizardMode = false;
  if (result != ids::IDOK && result != ids::ID_WIZFINISH) return;
  m_pAlbum->UpdateAllViews(nullptr, rebuildTabs ? UpdateHint::TabsChanged : UpdateHint::ListChanged);
  RecalcLayout(true);
  // Over a running slideshow the full-screen window takes the keyboard back.
  if ((theApp.slideshow().nSlideshowMode & 0xFF) && theApp.slideshow().pFullScreenWnd)
    if (auto *w = qobject_cast<QWidget *>(theApp.slideshow().pFullScreenWnd.data())) w->setFocus();
}
