// The thumbnail view's search commands: Find and Find next over the view's find settings (the
// matches selected, or marked and shown in a find-result window), the scripted search through the
// script host, adding the keywords chosen for the search to the selected pictures, and the Find
// similar window.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <memory>
#include <typeinfo>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/encodedtextfile.h"
#include "core/services.h"
#include "core/waitcursor.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/finddlg.h"
#include "windows/findsimilardlg.h"
#include "windows/listpicview.h"
#include "windows/quirvelview.h"

bool CQuirvelView::s_bNextIsFindResult = false;

namespace {

constexpr int kVBScript = 2;
const QString kSearchFunction = QStringLiteral("AdvancedSearch");

}  // namespace

void CQuirvelView::MapFindCommands() {
  using namespace ids;
  auto noShow = [this](CmdUI &ui) { ui.Enable(NoShowRunning() && m_pAlbum); };
  m_commands.On(ID_FIND, [this] { OnFind(); }, noShow);
  m_commands.On(ID_FIND_NEXT, [this] { OnFindNext(); }, noShow);
  m_commands.On(ID_ADD_SELECTED_KEYWORD, [this] { OnAddSelectedKeyword(); },
                [this](CmdUI &ui) { ui.Enable(m_pAlbum && m_find.nField == FindField::Keyword); });
  m_commands.On(ID_FIND_SIMILAR, [this] { OnFindSimilar(); },
                [this](CmdUI &ui) { ui.Enable(GetPictureAt(m_nCurrent) != nullptr); });
  // Not a search, but it opens or brings forward an album window as the find results do.
  m_commands.On(ID_LIST_THUMBNAIL_VIEW, [this] { OnSwitchListThumbnail(); });
}

void CQuirvelView::OnFind() {
  if (!NoShowRunning() || !m_pAlbum) return;
  CFindDlg dialog(m_pAlbum, m_find, m_bFindResult, this);
  if (dialog.DoModal() != QDialog::Accepted) return;
  m_find.pFound = PictureHandle();
  RunFind();
  Invalidate();
}

void CQuirvelView::OnFindNext() {
  if (!NoShowRunning()) return;
  if (m_find.NothingToSearch()) {
    OnFind();
    return;
  }
  RunFind();
  Invalidate();
}

void CQuirvelView::FindMarksChanged() {
  for (CQuirvelView *view : AlbumViews()) {
    view->m_visible.Invalidate();
    if (view->m_bFindResult) {
      view->RecalcLayout(true);
      view->ClampCurrent();
    }
    view->viewport()->update();
  }
}

namespace {

// The folder of the search script: the program's own, inside the temporary folder, readable by
// this user only and named so that no one else can take or link it first (the script it holds is
// run). Made again when the temporary folder changes; empty when it cannot be made.
QString PrivateScriptFolder() {
  static std::unique_ptr<QTemporaryDir> folder;
  // A temporary folder that does not exist gives no path at all.
  const QString temp = QDir::tempPath().isEmpty() ? QString() : QDir::cleanPath(QDir::tempPath());
  if (temp.isEmpty()) return QString();
  if (!folder || !folder->isValid() || QFileInfo(folder->path()).absolutePath() != temp)
    folder = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/quirvel-XXXXXX"));
  return folder->isValid() ? folder->path() : QString();
}

}  // namespace

bool CQuirvelView::WriteSearchScript() {
  FindSettings &f = m_find;
  const QString folder = PrivateScriptFolder();
  f.strScriptFile = folder + QStringLiteral("/QuirvelSearch.vbs");
  const bool mark = f.nResultMode == FindResult::NewWindow || f.nResultMode == FindResult::NewListWindow;
  CEncodedTextFile file;
  // The script host reads script files as UTF-8: an expression in any script stays as typed.
  file.SetEncoding(CEncodedTextFile::Utf8);
  // Without its folder the file must never land in the current folder instead.
  if (folder.isEmpty()) {
    // The message names where the script was to go.
    QString temp = QDir::tempPath();
    if (temp.isEmpty()) temp = qEnvironmentVariable("TMPDIR");
    f.strScriptFile = temp + QStringLiteral("/QuirvelSearch.vbs");
  } else if (file.Open(f.strScriptFile)) {
    file.WriteText(BuildSearchScript(f.strExpression, mark, theApp.settings().nDebug & 1, theApp.m_strVersion));
    if (file.Close()) return true;
  }
  MessageService::show(theApp.LoadString(ids::IDS_CANNOT_CREATE_SCRIPT).arg(f.strScriptFile),
                       theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
  return false;
}

bool CQuirvelView::CallSearchScript(MyPicture *picture, QString *result) {
  ScriptHost *host = Services().scriptHost;
  if (!host || !host->IsEngineInstalled(kVBScript)) {
    *result = theApp.LoadString(ids::IDS_SEARCH_ENGINE_MISSING);
    return false;
  }
  const ScriptHost::CallResult call =
      host->CallScriptFunction(m_find.strScriptFile, kSearchFunction, m_pAlbum, picture, 0, -1);
  *result = call.text;
  return call.ok;
}

bool CQuirvelView::MatchesFind(MyPicture *picture) {
  if (!picture || !m_pAlbum) return false;
  if (m_find.nField != FindField::Advanced) return FindMatcher(m_find, m_pAlbum).Matches(picture);
  QString result;
  return CallSearchScript(picture, &result) && !result.isEmpty() && result != QStringLiteral("0");
}

int CQuirvelView::RunFind() {
  FindSettings &f = m_find;
  if (!m_pAlbum) return 0;
  if (f.NothingToSearch()) {
    QApplication::beep();
    return 0;
  }
  WaitCursor wait;
  const int mode = f.nResultMode;
  const bool marking = mode == FindResult::NewWindow || mode == FindResult::NewListWindow;
  if (mode == FindResult::SelectAll) SelectOnly(nullptr);
  if (marking) m_pAlbum->SetPictureFlags(PictureStatus::FindMatch, false);
  const bool advanced = f.nField == FindField::Advanced;
  int found = 0;
  MyPicture *first = nullptr;
  const QPointer<CQuirvelDoc> album(m_pAlbum);
  const QPointer<CQuirvelView> self(this);

  if (advanced && !WriteSearchScript()) {
    if (marking) FindMarksChanged();
    return 1;
  }
  if (advanced && mode != FindResult::SelectFirst) {
    // The script walks the album itself and selects or marks what it finds.
    QString result;
    const bool ok = CallSearchScript(nullptr, &result);
    // The script may have closed the album or this window.
    if (!self || !album) return 1;
    if (!ok) {
      MessageService::show(result, theApp.LoadString(ids::IDS_SCRIPT_ERROR_CAPTION), mb::MB_OK, this);
      if (marking) FindMarksChanged();
      return 1;
    }
    found = result.toInt();
    m_visible.Invalidate();
    if (mode == FindResult::SelectAll) first = m_walk.GetFirstSelected();
    else
      for (MyPicture *p = m_walk.GetFirstPicture(); p && !first; p = m_walk.GetNextPicture(p))
        if (p->lStatus & PictureStatus::FindMatch) first = p;
  } else if (mode == FindResult::SelectFirst) {
    MyPicture *from = f.pFound.get();
    // After the last match found, or from the top when there is none (or it is no longer shown).
    MyPicture *p = from && GetPictureIndex(from) >= 0 ? m_walk.GetNextPicture(from) : m_walk.GetFirstPicture();
    QString firstError;
    if (advanced) {
      // Each call may run events: the picture is held by handle and looked up again after it.
      while (p) {
        const PictureHandle held(p);
        QString result;
        const bool ok = CallSearchScript(p, &result);
        if (!self || !album) return 1;
        if (!ok && firstError.isEmpty()) firstError = result.isEmpty() ? QStringLiteral("?") : result;
        MyPicture *now = held.get();
        if (!now) break;
        if (ok && !result.isEmpty() && result != QStringLiteral("0")) {
          first = now;
          break;
        }
        p = m_walk.GetNextPicture(now);
      }
    } else {
      const FindMatcher matcher(f, m_pAlbum);
      while (p && !matcher.Matches(p)) p = m_walk.GetNextPicture(p);
      first = p;
    }
    if (first) {
      SelectOnly(first);
      f.pFound = PictureHandle(first);
      found = 1;
    } else {
      f.pFound = PictureHandle();
      // An expression that fails on every picture is a fault the user must see, not "nothing found".
      if (!firstError.isEmpty()) {
        MessageService::show(firstError, theApp.LoadString(ids::IDS_SCRIPT_ERROR_CAPTION), mb::MB_OK, this);
        return 1;
      }
    }
  } else {
    const FindMatcher matcher(f, m_pAlbum);
    for (MyPicture *p = m_walk.GetFirstPicture(); p; p = m_walk.GetNextPicture(p)) {
      if (!matcher.Matches(p)) continue;
      if (marking)
        p->lStatus |= PictureStatus::FindMatch;
      else
        p->nViewFlags |= 1;
      if (!first) first = p;
      ++found;
    }
  }
  if (marking) FindMarksChanged();
  if (first) {
    if (mode != FindResult::SelectFirst) f.pFound = PictureHandle(first);
    SetCurrentPicture(first);
    EnsureVisible(first);
  }
  Invalidate();
  if (marking) ShowFindResultWindow(mode == FindResult::NewListWindow);
  if (g_pMainFrame)
    g_pMainFrame->SetMessageText(found == 0 ? theApp.LoadString(ids::IDS_NO_PICTURE_FOUND)
                                            : theApp.LoadString(ids::IDS_FOUND_PICTURES)
                                                  .arg(found)
                                                  .arg(found >= 2 ? QStringLiteral("s") : QStringLiteral(" ")));
  return 1;
}

namespace {

// Brings the frame of a view to the front of the main window's area.
void ActivateFrameOf(const CView *view) {
  if (CChildFrame *frame = CChildFrame::FrameOf(view)) {
    if (frame->isMinimized()) frame->showNormal();
    if (QMdiArea *area = frame->mdiArea()) area->setActiveSubWindow(frame);
  }
}

}  // namespace

void CQuirvelView::ShowFindResultWindow(bool listWindow) {
  if (!m_pAlbum) return;
  for (CView *v : m_pAlbum->GetViews()) {
    auto *view = dynamic_cast<CQuirvelView *>(v);
    if (!view || !view->m_bFindResult) continue;
    ActivateFrameOf(view);
    return;
  }
  // The main window opens the new window for its active one: this window's.
  ActivateFrameOf(this);
  s_bNextIsFindResult = true;
  CommandRouter::Instance().ExecuteFrom(this, listWindow ? ids::ID_NEW_LIST_WINDOW : ids::ID_WINDOW_NEW);
  s_bNextIsFindResult = false;
}

void CQuirvelView::OnSwitchListThumbnail() {
  if (!m_pAlbum) return;
  const bool toList = !dynamic_cast<CListPicView *>(this);
  for (CView *v : m_pAlbum->GetViews()) {
    if (v == this) continue;
    const bool isList = dynamic_cast<CListPicView *>(v) != nullptr;
    // A thumbnail window is one of exactly that class.
    const bool isThumbnails = typeid(*v) == typeid(CQuirvelView);
    if (toList ? isList : isThumbnails) {
      ActivateFrameOf(v);
      return;
    }
  }
  ActivateFrameOf(this);
  CommandRouter::Instance().ExecuteFrom(this, toList ? ids::ID_NEW_LIST_WINDOW : ids::ID_WINDOW_NEW);
}

void CQuirvelView::OnAddSelectedKeyword() {
  if (!m_pAlbum) return;
  QList<std::uint16_t> chosen;
  for (const FieldDef &k : m_pAlbum->listKeywords)
    if (k.bSelected) chosen << k.nKeyID;
  if (m_find.nField != FindField::Keyword || chosen.isEmpty() || m_walk.GetSelectedCount() == 0) {
    QApplication::beep();
    return;
  }
  bool changed = false;
  for (MyPicture *p = m_walk.GetFirstSelected(); p; p = m_walk.GetNextSelected(p))
    for (std::uint16_t id : chosen)
      if (!p->findKeyword(id)) {
        p->addKeyword(id);
        changed = true;
      }
  if (changed) {
    m_pAlbum->SetModifiedFlag(true);
    // Keyword tabs show other pictures now.
    for (CQuirvelView *view : AlbumViews()) view->m_visible.Invalidate();
  }
}

void CQuirvelView::OnFindSimilar() {
  if (!GetPictureAt(m_nCurrent)) return;
  CFindSimilarDlg::Open(this);
}
