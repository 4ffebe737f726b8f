// The full-screen context menu.
#include "slideshow/fullscreenmenu.h"

#include <QtWidgets/QMenu>

#include "core/app.h"
#include "platform/langfile.h"
#include "resources/ids.h"
#include "windows/commands/cmdui.h"
#include "windows/commands/commandtexts.h"
#include "windows/menulocalize.h"

namespace {

using E = MenuEntry;
constexpr E Cmd(int id) { return E{E::Command, id}; }
constexpr E Sep() { return E{E::Separator}; }

// "Fit window to picture" goes in before this position when offered.
constexpr int kFitWindowPosition = 6;

// ID_CROP_NORMAL has to stay first: BuildFullScreenMenu knows this submenu by its first entry when
// it takes it out for the album viewer.
const std::initializer_list<E> kCropMenu{Cmd(ids::ID_CROP_NORMAL), Cmd(ids::ID_CROP_DEFINE), Cmd(ids::ID_CROP_ACTIVATE),
                                         Sep(), Cmd(ids::ID_CROP_CLEAR)};

// The cropping submenu is the entry at position 10.
const std::initializer_list<E> kFullScreenMenu{
    Cmd(ids::ID_NEXT_PICTURE),
    Cmd(ids::ID_PREVIOUS_PICTURE),
    Cmd(ids::ID_GO_BACK),
    Cmd(ids::ID_AUTOMATIC_SLIDESHOW2),
    Cmd(ids::ID_MULTIPLE_SLIDESHOW2),
    Sep(),
    Cmd(ids::ID_NORMAL_SIZE),
    Cmd(ids::ID_MAXIMIZED),
    Cmd(ids::ID_ZOOM),
    Cmd(ids::ID_UNZOOM),
    E{E::Popup, 0, "Cr&opping mode", kCropMenu},
    Cmd(ids::ID_SMART_SIZING),
    Cmd(ids::ID_SHOW_COMMENT),
    Sep(),
    Cmd(ids::ID_COPY_PICTURE),
    Cmd(ids::ID_SET_WALLPAPER),
    Sep(),
    Cmd(ids::ID_APP_ABOUT),
    Cmd(ids::ID_QUIT_SLIDESHOW),
};

// A command entry: its menu text, its id for the localisation, and the command it runs.
QAction *AddCommand(QMenu *menu, int id, const std::function<void(int)> &run, QAction *before = nullptr) {
  auto *action = new QAction(CommandMenuText(id), menu);
  SetCommandId(action, id);
  // run is copied into the connection, so the caller's function may be gone by the time an entry
  // is chosen.
  QObject::connect(action, &QAction::triggered, menu, [run, id] {
    if (run) run(id);
  });
  // A null before appends the entry at the end, which is what AddEntries relies on for the menu's
  // order.
  menu->insertAction(before, action);
  return action;
}

// Walks the entries in order and calls itself for a popup's children. The state is asked for once,
// while the menu is built, so a later change in the window shows only in a newly built menu.
void AddEntries(QMenu *menu, std::initializer_list<E> entries, const std::function<void(CmdUI &)> &update,
                const std::function<void(int)> &run) {
  for (const E &entry : entries) {
    if (entry.kind == E::Separator) {
      menu->addSeparator();
    } else if (entry.kind == E::Popup) {
      QMenu *sub = menu->addMenu(QString::fromUtf8(entry.title));
      AddEntries(sub, entry.children, update, run);
    } else {
      QAction *action = AddCommand(menu, entry.id, run);
      CmdUI ui(entry.id);
      if (update) update(ui);
      action->setEnabled(ui.enabled);
      // An entry that is not checked is made uncheckable too, so it shows no empty box.
      action->setCheckable(ui.checked);
      action->setChecked(ui.checked);
    }
  }
}

}  // namespace

// The returned list only refers to the entries; they live in a static array, so it stays valid for
// the whole run.
std::initializer_list<MenuEntry> FullScreenMenuDefinition() { return kFullScreenMenu; }

// Commands that fall to the default, such as ID_COPY_PICTURE, leave ui as it came in.
bool UpdateFullScreenMenuCommand(const FullScreenMenuState &s, CmdUI &ui) {
  // The sizing commands have no meaning while several pictures share the screen.
  const bool sizing = !s.multiple;
  switch (ui.id) {
    case ids::ID_AUTOMATIC_SLIDESHOW2:
      ui.Enable(s.showOrder >= 2);
      ui.SetCheck(s.automatic);
      return true;
    case ids::ID_NEXT_PICTURE:
      ui.Enable(s.showOrder >= 2);
      return true;
    case ids::ID_PREVIOUS_PICTURE:
      // Narrower than the test for the next picture: a showOrder of 4 offers next but greys
      // previous.
      ui.Enable(s.showOrder >= 2 && s.showOrder <= 3);
      return true;
    case ids::ID_GO_BACK:
      ui.Enable(!s.historyEmpty);
      return true;
    case ids::ID_MULTIPLE_SLIDESHOW2:
      ui.SetCheck(s.multiple);
      return true;
    case ids::ID_NORMAL_SIZE:
      ui.Enable(sizing);
      ui.SetCheck(s.displayMode == 0);
      return true;
    case ids::ID_MAXIMIZED:
      ui.Enable(sizing);
      ui.SetCheck(s.displayMode == 1);
      return true;
    case ids::ID_ZOOM:
      ui.Enable(sizing);
      ui.SetCheck(s.displayMode == 2);
      return true;
    case ids::ID_UNZOOM:
      ui.Enable(sizing);
      return true;
    case ids::ID_SMART_SIZING:
      ui.Enable(sizing);
      ui.SetCheck(s.smartMode == 5);
      return true;
    case ids::ID_SHOW_COMMENT:
      ui.Enable(sizing);
      ui.SetCheck(s.commentShown);
      return true;
    case ids::ID_CROP_NORMAL:
      ui.SetCheck(s.cropMode == 0);
      return true;
    case ids::ID_CROP_DEFINE:
      ui.SetCheck(s.cropMode == 1);
      return true;
    case ids::ID_CROP_ACTIVATE:
      ui.SetCheck(s.cropMode == 2);
      return true;
    default:
      return false;
  }
}

QMenu *BuildFullScreenMenu(const std::function<void(CmdUI &)> &update, const std::function<void(int)> &run,
                           bool withFitWindow, QWidget *parent) {
  auto *menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("FullScreenMenu"));
  AddEntries(menu, kFullScreenMenu, update, run);
  // Position 6 is the entry after the first separator, ID_NORMAL_SIZE, so this one opens the
  // sizing group. It gets no state from update and stays as created.
  if (withFitWindow) AddCommand(menu, ids::ID_FIT_WINDOW, run, menu->actions().value(kFitWindowPosition));
  if (const LanguageTable *library = theApp.m_hLangDll.get()) {
    // The language file numbers the popups of the whole menu resource: "Picture" is the first,
    // this one the second, its cropping submenu the third.
    QMenu resource;
    // Adding menu to the local one does not hand over its ownership, so it outlives resource.
    resource.addMenu(menu);
    LocalizeMenu(library, &resource, ids::MENU_BASE_FULLSCREEN + 1);
    resource.removeAction(menu->menuAction());
  }
  // The album viewer offers no cropping.
  if (theApp.IsViewer()) {
    for (QAction *entry : menu->actions()) {
      if (!entry->menu() || entry->menu()->actions().isEmpty()) continue;
      // Found by command and not by position or title: the entry inserted above moves the submenu
      // from position 10 to 11, and localising may have changed its title.
      if (CommandIdOf(entry->menu()->actions().first()) == ids::ID_CROP_NORMAL) {
        // The entry is the submenu's own menu action and goes with it, so it is taken out of the
        // menu first and the loop ends right after the deletion.
        menu->removeAction(entry);
        delete entry->menu();
        break;
      }
    }
  }
  return menu;
}
