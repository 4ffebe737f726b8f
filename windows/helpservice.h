// The program's help: HTML pages opened in the user's browser. The help folder holds index.html,
// one page per topic named after its topic id ("137.html": dialog ids and command ids are the
// topic ids) and popups.lang, the texts of the control popups in the language-file format
// ([Strings], keyed by control id). It is looked for in "help" beside the program and in
// ../share/quirvel/help; without it the user is told that no help is installed.
#pragma once

#include <QtCore/QString>
#include <optional>

class QWidget;

namespace help {

// The help folder in use, or empty when none is installed.
QString HelpFolder();
// Uses this folder instead of looking for one (empty: look again); returns the one it replaces.
// Pages open through the desktop (OpenUrl of core/helpers.h, which tests replace).
QString SetHelpFolder(QString folder);

// Opens the page of a topic, or the index when the topic has no page of its own. False (after
// telling the user) when no help is installed or the page could not be opened.
bool ShowTopic(QWidget *parent, int topicId);
bool ShowContents(QWidget *parent);
// The popup text of a control from the installed help.
std::optional<QString> PopupText(int controlId);

}  // namespace help
