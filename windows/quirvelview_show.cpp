// The thumbnail view's show commands: View picture and the four kinds of slideshow, which pick the
// first picture and open the full-screen window (installed by the program); the automatic and
// multiple toggles and the multiple-show variants; the shuffle pool; and the commands that open
// the current picture elsewhere (editor, associated program, containing folder) or step through
// the keyword tabs.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <cstdlib>
#include <numeric>
#include <ctime>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

CQuirvelView::FullScreenStarter &Starter() {
  static CQuirvelView::FullScreenStarter starter;
  return starter;
}

// The length of a picture in a show in milliseconds: its delay, or a video's own length.
int ShowDuration(const MyPicture &picture, const CQuirvelDoc &album) {
  if (picture.lStatus & PictureStatus::VideoStock) return picture.bpp * 1000;
  const int delay = int(picture.lTransition & 0xFFFF);
  return (delay == 0xFFFF ? album.nDelaySlideshow : delay) * 100;
}

}  // namespace

CQuirvelView::FullScreenStarter CQuirvelView::SetFullScreenStarter(FullScreenStarter starter) {
  std::swap(Starter(), starter);
  return starter;
}

void CQuirvelView::MapShowCommands() {
  using namespace ids;
  auto noShow = [this](CmdUI &ui) { ui.Enable(NoShowRunning() && GetPictureCount() > 0); };
  const std::pair<int, int> shows[] = {{ID_VIEW_PICTURE, 1}, {ID_SLIDESHOW, 2}, {ID_SLIDESHOW_SELECTED, 3},
                                       {ID_RANDOM_SLIDESHOW, 4}, {ID_SHUFFLE_SLIDESHOW, 5}};
  for (const auto &[id, order] : shows) m_commands.On(id, [this, order = order] { OnStartShow(order); }, noShow);
  for (int id : {ID_AUTOMATIC_SLIDESHOW, ID_AUTOMATIC_SLIDESHOW2})
    m_commands.On(id, [] { theApp.slideshow().nSlideshowMode ^= 0x10000; },
                  [id](CmdUI &ui) { ui.SetCheck(id == ID_AUTOMATIC_SLIDESHOW && (theApp.slideshow().nSlideshowMode & 0x10000)); });
  for (int id : {ID_MULTIPLE_SLIDESHOW, ID_MULTIPLE_SLIDESHOW2})
    m_commands.On(id, [] { theApp.slideshow().nSlideshowMode ^= 0x20000; },
                  [id](CmdUI &ui) { ui.SetCheck(id == ID_MULTIPLE_SLIDESHOW && (theApp.slideshow().nSlideshowMode & 0x20000)); });
  for (int sub = 1; sub <= 3; ++sub)
    m_commands.On(ID_MULTI_SUBMODE1 + sub - 1, [sub] { theApp.settings().nMultiSubMode = sub; },
                  [sub](CmdUI &ui) { ui.SetRadio(theApp.settings().nMultiSubMode == sub); });
  auto whenCurrent = [this](CmdUI &ui) { ui.Enable(GetPictureAt(m_nCurrent) != nullptr); };
  m_commands.On(ID_EDIT_PICTURE, [this] { OnEditPicture(); }, whenCurrent);
  m_commands.On(ID_OPEN_ASSOCIATED, [this] { OnOpenAssociated(); }, whenCurrent);
  m_commands.On(ID_OPEN_CONTAINING_FOLDER, [this] { OnOpenContainingFolder(); }, whenCurrent);
  m_commands.On(ID_FILE_PROPERTIES, [this] { OnFileProperties(); }, whenCurrent);
  // The toolbar's quit button reaches the open full-screen window.
  m_commands.On(ID_QUIT_SLIDESHOW, [] {
    if (QObject *show = theApp.slideshow().pFullScreenWnd) SendCommandMessage(show, ID_QUIT_SLIDESHOW);
  }, [](CmdUI &ui) { ui.Enable(!theApp.slideshow().pFullScreenWnd.isNull()); });
  m_commands.On(ID_NEXT_KEYWORD_TAB, [this] { SwitchTab(true); });
  m_commands.On(ID_PREVIOUS_KEYWORD_TAB, [this] { SwitchTab(false); });
}

void CQuirvelView::OnStartShow(int order) {
  if (!NoShowRunning()) return;
  theApp.slideshow().nSlideshowMode = (theApp.slideshow().nSlideshowMode & ~0xFFFF) | order;
  StartShow();
}

void CQuirvelView::RefillShufflePool() {
  // Positions only: a pool of a large album is filled without reaching into its pictures.
  const int count = GetPictureCount();
  m_shufflePool.resize(std::size_t(count));
  std::iota(m_shufflePool.begin(), m_shufflePool.end(), 0);
  m_shuffleGeneration = m_pAlbum ? m_pAlbum->ListGeneration() : 0;
  m_shuffleCount = count;
  m_shuffleTab = m_nActiveTab;
}

MyPicture *CQuirvelView::PickShuffledPicture() {
  if (!m_pAlbum) return nullptr;
  // Pictures came, went or changed places since the pool was filled: a new round begins.
  if (m_shuffleGeneration != m_pAlbum->ListGeneration() || m_shuffleCount != GetPictureCount() ||
      m_shuffleTab != m_nActiveTab)
    m_shufflePool.clear();
  if (m_shufflePool.empty()) RefillShufflePool();
  if (m_shufflePool.empty()) return nullptr;
  const std::size_t index = std::size_t(std::rand()) % m_shufflePool.size();
  const int position = m_shufflePool[index];
  m_shufflePool[index] = m_shufflePool.back();
  m_shufflePool.pop_back();
  return GetPictureAt(position);
}

void CQuirvelView::StartShow() {
  SlideshowState &show = theApp.slideshow();
  auto stop = [&show] { show.nSlideshowMode &= ~0xFFFF; };
  const int order = show.nSlideshowMode & 0xFF;
  MyPicture *current = GetPictureAt(m_nCurrent);
  if (!current || !m_pAlbum) return stop();
  MyPicture *first = nullptr;
  bool synchronized = false;
  switch (order) {
    case 3:
      first = current->IsSelected() ? current : m_walk.GetNextSelected(current);
      if (!first) first = m_walk.GetFirstSelected();
      break;
    case 4: {
      std::srand(unsigned(std::time(nullptr)));
      const int n = GetPictureCount();
      if (n > 0) first = GetPictureAt(std::rand() % n);
      break;
    }
    case 5:
      std::srand(unsigned(std::time(nullptr)));
      RefillShufflePool();
      first = PickShuffledPicture();
      break;
    default:
      first = current;
      // A show in order runs against a time base made of the pictures' lengths, unless the album
      // keeps the times it was given.
      if (order == 2 && !(m_pAlbum->llAlbumFlags & (std::uint64_t(1) << 32))) {
        int time = 0;
        const int count = GetPictureCount();
        for (int i = 0; i < count; ++i) {
          MyPicture *p = GetPictureAt(i);
          p->nSyncTime = time;
          time += ShowDuration(*p, *m_pAlbum);
        }
        synchronized = true;
      }
      break;
  }
  if (!first) return stop();
  SetCurrentPicture(first);
  if (first->Kind() == PictureKind::Album) {
    stop();
    theApp.OpenDocumentFile(m_pAlbum->ResolvePicturePath(first));
    return;
  }
  if (!Starter() || !Starter()(*this, first, synchronized)) stop();
}

void CQuirvelView::SwitchTab(bool next) {
  if (!m_pAlbum) return;
  if (!next && m_nActiveTab == 0) return;
  QList<int> tabs;
  for (const FieldDef &k : m_pAlbum->listKeywords)
    if (k.IsTab()) tabs << k.nKeyID;
  const int at = tabs.indexOf(m_nActiveTab);
  int target = m_nActiveTab;
  if (next) {
    if (m_nActiveTab == 0 && !tabs.isEmpty()) target = tabs.front();
    else if (at >= 0 && at + 1 < tabs.size()) target = tabs[at + 1];
  } else {
    target = at > 0 ? tabs[at - 1] : 0;
  }
  if (target != m_nActiveTab) m_pAlbum->SetNActiveTab(target);
}

void CQuirvelView::OnEditPicture() {
  MyPicture *picture = GetPictureAt(m_nCurrent);
  if (!picture || !m_pAlbum) return;
  const QString editor = theApp.settings().strEditorApp.trimmed();
  if (editor.isEmpty()) {
    MessageService::show(theApp.LoadString(ids::IDS_EDITOR_NOT_DEFINED), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  // The editor's own arguments as the setting gives them, the picture as one more argument: the
  // path is never read by a shell.
  QStringList arguments = QProcess::splitCommand(editor);
  if (arguments.isEmpty()) return;
  const QString program = arguments.takeFirst();
  arguments << m_pAlbum->ResolvePicturePath(picture);
  QProcess::startDetached(program, arguments);
}

void CQuirvelView::OnOpenAssociated() {
  if (MyPicture *picture = GetPictureAt(m_nCurrent); picture && m_pAlbum)
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_pAlbum->ResolvePicturePath(picture)));
}

void CQuirvelView::OnOpenContainingFolder() {
  if (MyPicture *picture = GetPictureAt(m_nCurrent); picture && m_pAlbum)
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_pAlbum->ResolvePicturePath(picture)).absolutePath()));
}
