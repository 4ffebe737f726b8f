// The browser engine of the HTML view, loaded the first time a page is shown: the module that
// carries it (htmlengine.h) is not linked into the program, so that a start that shows no page
// never loads it.
#pragma once

#include <QtCore/QString>

class HtmlEngine;

// The engine, loading it on the first call; null with the reason in *error when it cannot start.
HtmlEngine *TheHtmlEngine(QString *error);
// Whether the engine is there already (loaded, or put in place by a test).
bool HtmlEngineStarted();

// Puts an engine in place of the module (tests); null takes the module again. Returns the one it
// replaces.
HtmlEngine *InstallHtmlEngine(HtmlEngine *engine);

// Why the engine must not start in this process, or empty. Running as root, the engine's own
// sandbox refuses to start and takes the whole program down with it unless it was switched off
// through the engine's environment (QTWEBENGINE_DISABLE_SANDBOX); without user namespaces it has
// no sandbox to start at all.
QString HtmlEngineRefusal();
