// The texts of a command, from the string tables (the language file first): its menu text is the
// string with the command's id, its status-bar prompt and tool tip ("prompt\ntip") the string with
// the id plus 5000. Menus, tool bars and the status bar show them; so may any window that offers
// commands.
#pragma once

#include <QtCore/QString>

// The menu text of a command, with its key after a tab ("&Add files...\tCtrl+A"); empty when none.
QString CommandMenuText(int id);
// The status-bar prompt of a command: the first line of string id + 5000 (the first 51 custom tools
// share string 40182). Empty when there is none.
QString CommandPrompt(int id);
// The tool tip of a command: what follows the first line break of string id + 5000; empty for id 0
// or when there is none.
QString CommandToolTip(int id);
