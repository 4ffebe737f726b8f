// The thumbnail view's publishing commands: Publish on the Web and Build a self-running album, which
// open the publishing layer's publish dialog for the view. Neither opens while a show runs.
#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "windows/quirvelview.h"

namespace {

CQuirvelView::PublishDialog &PublishHook() {
  static CQuirvelView::PublishDialog dialog;
  return dialog;
}

}  // namespace

CQuirvelView::PublishDialog CQuirvelView::SetPublishDialog(PublishDialog dialog) {
  std::swap(PublishHook(), dialog);
  return dialog;
}

void CQuirvelView::MapPublishCommands() {
  for (auto [id, web] : {std::pair{ids::ID_PUBLISH_WEB, true}, std::pair{ids::ID_BUILD_SELF_RUNNING, false}}) {
    m_commands.On(
        id,
        [this, web = web] {
          if (!NoShowRunning() || !m_pAlbum || !PublishHook()) return;
          PublishHook()(*this, web);
        },
        [this](CmdUI &ui) { ui.Enable(NoShowRunning() && m_pAlbum && PublishHook()); });
  }
}
