// Menus in the user's language: popup titles by position, command entries by command id.
#include "windows/menulocalize.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include "platform/langfile.h"

namespace {

const char *const kCommandIdProperty = "quirvelCommandId";
int g_menuStringCounter = 0;

// Localises the entries of one menu (a menu bar or a popup).
void localizeEntries(const LanguageTable *library, QWidget *menu) {
  for (QAction *action : menu->actions()) {
    if (action->isSeparator()) continue;
    if (QMenu *popup = action->menu()) {
      const int id = g_menuStringCounter++;
      if (library)
        if (std::optional<QString> title = library->string(id)) action->setText(title->left(254));
      localizeEntries(library, popup);
      continue;
    }
    const int id = CommandIdOf(action);
    if (id != 0 && library)
      if (std::optional<QString> text = library->string(id)) action->setText(text->left(254));
  }
}

}  // namespace

void SetCommandId(QAction *action, int id) {
  if (action) action->setProperty(kCommandIdProperty, id);
}

int CommandIdOf(const QAction *action) { return action ? action->property(kCommandIdProperty).toInt() : 0; }

int LocalizeMenu(const LanguageTable *library, QWidget *menu, int base) {
  if (base != 0) g_menuStringCounter = base;
  if (menu) localizeEntries(library, menu);
  return 1;
}

int NextMenuStringId() { return g_menuStringCounter; }
