// The keyboard's application keys (browser, media and document keys) as commands: the main window
// and the full-screen window post the command that a key stands for to themselves.
#pragma once

// The command for a key (Qt::Key), or 0 for a key that is no application key. Play/pause pauses a
// running show (a full-screen window is open) and otherwise starts one.
int CommandForApplicationKey(int qtKey, bool fullScreenOpen);
