// SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C in a terminal, a closed terminal) become a
// close request handled in the message loop, through the same exit path as File Exit, so that
// the program saves what it saves at exit.
#pragma once

#include <functional>

// Installs the handlers; onRequest runs on the user-interface thread for each signal received.
bool InstallCloseSignalHandlers(std::function<void()> onRequest);
