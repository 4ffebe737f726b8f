// The slideshow synchronisation dialog as the album view reaches it: the program installs it; the
// view's command runs it modally for the view.
#pragma once

#include <functional>

class CQuirvelView;

using SyncDialogRunner = std::function<void(CQuirvelView &view)>;
// Installs the dialog; returns the one it replaces.
SyncDialogRunner SetSyncDialog(SyncDialogRunner dialog);
