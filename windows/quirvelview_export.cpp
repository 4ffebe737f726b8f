// The thumbnail view's export commands: Export album and Convert and resize, which open the
// publishing layer's dialogs for the view's album. Neither opens while a show or a conversion runs.
#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "windows/quirvelview.h"

namespace {

CQuirvelView::AlbumDialog &ExportAlbumHook() {
  static CQuirvelView::AlbumDialog dialog;
  return dialog;
}

CQuirvelView::AlbumDialog &ConvertHook() {
  static CQuirvelView::AlbumDialog dialog;
  return dialog;
}

}  // namespace

CQuirvelView::AlbumDialog CQuirvelView::SetExportAlbumDialog(AlbumDialog dialog) {
  std::swap(ExportAlbumHook(), dialog);
  return dialog;
}

CQuirvelView::AlbumDialog CQuirvelView::SetConvertDialog(AlbumDialog dialog) {
  std::swap(ConvertHook(), dialog);
  return dialog;
}

void CQuirvelView::MapExportCommands() {
  for (auto [id, hook] : {std::pair{ids::ID_EXPORT_ALBUM, &ExportAlbumHook}, std::pair{ids::ID_CONVERT_RESIZE, &ConvertHook}}) {
    m_commands.On(
        id,
        [this, hook = hook] {
          // The slideshow-mode word is not 0 while a show or a conversion runs.
          if (!NoShowRunning() || !m_pAlbum || !hook()) return;
          hook()(*this, *m_pAlbum);
        },
        [this, hook = hook](CmdUI &ui) { ui.Enable(NoShowRunning() && m_pAlbum && hook()); });
  }
}
