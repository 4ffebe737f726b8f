// Localisation of menus from the language file, and the command id that every menu entry carries.
//
// Menus are localised by position: each popup takes the next number of a program-wide counter as
// the id of its title (main menu from 5000, album menus from 5100, full-screen menu from 5120,
// sheet-layout menus from 5130); each command entry takes the string of its command id. Texts the
// language file lacks stay as they are.
#pragma once

class LanguageTable;
class QAction;
class QWidget;

// The command id of a menu entry or tool-bar button (0 for none).
void SetCommandId(QAction *action, int id);
int CommandIdOf(const QAction *action);

// Localises a menu bar or a menu and its submenus. A base of 0 continues the counter where the
// last call left it. Returns 1.
int LocalizeMenu(const LanguageTable *library, QWidget *menu, int base);
// The counter's next value (tests).
int NextMenuStringId();
