// The album windows' export commands, installed.
#include "publishing/exportcommands.h"

#include "publishing/convertdlg.h"
#include "publishing/exportdlg.h"
#include "windows/quirvelview.h"

// Gives CQuirvelView the two functions that open the modal export and convert dialogs, each
// passing the view on as a pointer.
void InstallExportDialogs() {
  CQuirvelView::SetExportAlbumDialog([](CQuirvelView &view, CQuirvelDoc &album) { RunExportAlbumDialog(&view, album); });
  CQuirvelView::SetConvertDialog([](CQuirvelView &view, CQuirvelDoc &album) { RunConvertDialog(&view, album); });
}
