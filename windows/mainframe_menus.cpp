// The main frame's menus and toolbar buttons: the three menu resources and which one the menu bar
// shows, the entries that lists fill in (recent albums, favourites, recent sheet layouts, the open
// windows, the custom tools), the accelerator keys, the two toolbar button sets and the slideshow
// drop-down.
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include "core/app.h"
#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/commands/commandrouter.h"
#include "windows/mainframe.h"
#include "windows/menudefs.h"
#include "windows/menulocalize.h"
#include "windows/toolbaricons.h"
#include "windows/virtualkeys.h"

namespace {

// Marks of the actions a menu holds besides its fixed items.
constexpr const char *kListKindProperty = "quirvelMenuList";   // on the marker of a filled-in list
constexpr const char *kFirstIdProperty = "quirvelMenuFirstId";
constexpr const char *kDynamicProperty = "quirvelMenuDynamic"; // on entries a list put there
constexpr const char *kOwnedProperty = "quirvelMenuOwned";     // such an entry belongs to the menu

// One toolbar position: a command and its image, or a separator (id 0).
struct ToolbarButton {
  int id;
  int image;
};
constexpr ToolbarButton kSep{0, -1};

// Button set 0: the album windows.
constexpr ToolbarButton kAlbumButtonSet[] = {
    {ids::ID_FILE_NEW, 0},   {ids::ID_FILE_OPEN, 1},   {ids::ID_FILE_SAVE, 2},          {ids::ID_PRINT_ALBUM, 3},
    kSep,                    {ids::ID_ADD_FILES, 4},   {ids::ID_ADD_FOLDER, 5},         {ids::ID_DELETE, 6},
    kSep,                    {ids::ID_FIND, 7},        {ids::ID_FIND_NEXT, 8},          kSep,
    {ids::ID_LIST_THUMBNAIL_VIEW, 25}, {ids::ID_VIEW_PICTURE, 9}, {ids::ID_SLIDESHOW, 10}, {ids::ID_QUIT_SLIDESHOW, 11},
    kSep,                    {ids::ID_APP_ABOUT, 12},  {ids::ID_CONTEXT_HELP, 13},
};

// Button set 1: the sheet layouts.
constexpr ToolbarButton kLayoutButtonSet[] = {
    {ids::ID_LOAD_LAYOUT, 1},        {ids::ID_SAVE_LAYOUT, 2},  kSep,
    {ids::ID_FILE_PRINT_PREVIEW, 14}, {ids::ID_PRINT_ALBUM, 3}, kSep,
    {ids::ID_ZOOM, 22},              {ids::ID_UNZOOM, 23},      kSep,
    {ids::ID_LAYOUT_PROPERTIES, 15}, {ids::ID_TEXT_AREA, 16},   {ids::ID_PICTURE_AREA, 17},
    {ids::ID_SHAPE_AREA, 24},        {ids::ID_AREA_PROPERTIES, 18}, {ids::ID_MOVE_UP, 19},
    {ids::ID_MOVE_DOWN, 20},         {ids::ID_DELETE_AREA, 21}, kSep,
    {ids::ID_APP_ABOUT, 12},         {ids::ID_CONTEXT_HELP, 13},
};

// The accelerator keys of the main window. Keys without Ctrl or Alt that the album windows use
// for themselves (Enter, Space, Del, B) are theirs.
struct Accelerator {
  QKeyCombination key;
  int id;
};
const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_N, ids::ID_FILE_NEW},
    {Qt::CTRL | Qt::Key_O, ids::ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_S, ids::ID_FILE_SAVE},
    {Qt::CTRL | Qt::Key_A, ids::ID_ADD_FILES},
    {Qt::CTRL | Qt::Key_D, ids::ID_ADD_FOLDER},
    {Qt::ALT | Qt::CTRL | Qt::Key_D, ids::ID_SEARCH_FOLDER},
    {Qt::CTRL | Qt::Key_V, ids::ID_PASTE_IMAGE},
    {Qt::SHIFT | Qt::Key_S, ids::ID_SLIDESHOW},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_S, ids::ID_SLIDESHOW_SELECTED},
    {Qt::SHIFT | Qt::ALT | Qt::CTRL | Qt::Key_S, ids::ID_RANDOM_SLIDESHOW},
    {Qt::ALT | Qt::CTRL | Qt::Key_S, ids::ID_SHUFFLE_SLIDESHOW},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_F5, ids::ID_MULTI_SUBMODE1},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_F6, ids::ID_MULTI_SUBMODE2},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_F7, ids::ID_MULTI_SUBMODE3},
    {Qt::CTRL | Qt::Key_F7, ids::ID_PICTURE_INFORMATION},
    {Qt::Key_F7, ids::ID_SELECTED_PICTURES_INFO},
    {Qt::Key_F6, ids::ID_ALBUM_INFORMATION},
    {Qt::CTRL | Qt::Key_Return, ids::ID_EDIT_PICTURE},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_Return, ids::ID_OPEN_ASSOCIATED},
    {Qt::ALT | Qt::Key_F12, ids::ID_EXPORT_ALBUM},
    {Qt::ALT | Qt::Key_F11, ids::ID_CONVERT_RESIZE},
    {Qt::Key_F9, ids::ID_PICTURE_TRANSITIONS},
    {Qt::CTRL | Qt::Key_F9, ids::ID_CURRENT_PICTURE_TRANSITIONS},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_F12, ids::ID_DIAGNOSTIC},
    {Qt::CTRL | Qt::Key_T, ids::ID_SELECT_ALL},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_Delete, ids::ID_DELETE_FILE},
    {Qt::Key_F2, ids::ID_RENAME},
    {Qt::Key_F5, ids::ID_HIDE_TOGGLE},
    {Qt::CTRL | Qt::Key_K, ids::ID_TOGGLE_FLAG},
    {Qt::CTRL | Qt::Key_F, ids::ID_FIND},
    {Qt::Key_F3, ids::ID_FIND_NEXT},
    {Qt::Key_F8, ids::ID_ADD_SELECTED_KEYWORD},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_F, ids::ID_FIND_SIMILAR},
    {Qt::ALT | Qt::CTRL | Qt::Key_P, ids::ID_SETUP},
    {Qt::SHIFT | Qt::CTRL | Qt::Key_F10, ids::ID_RUN_SCRIPT},
    {Qt::Key_F1, ids::ID_HELP},
    {Qt::SHIFT | Qt::Key_F1, ids::ID_CONTEXT_HELP},
};

// Whether the menu's items, at any depth, hold the command.
bool Holds(const QMenu *menu, int id) {
  for (QAction *item : menu->actions()) {
    if (CommandActions::CommandIdOf(item) == id) return true;
    if (item->menu() && Holds(item->menu(), id)) return true;
  }
  return false;
}

// The first popup, by position, whose items hold the command.
QMenu *PopupHolding(QMenu *menu, int id) {
  for (QAction *a : menu->actions())
    if (a->menu() && Holds(a->menu(), id)) return a->menu();
  return nullptr;
}

// A name shown in a menu as it is: its "&" marks no mnemonic.
QString MenuSafe(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

void CMainFrame::BuildMenus() {
  for (int resource : {ids::IDR_MAINFRAME, ids::IDR_ALBUMTYPE, ids::IDR_LAYOUTTYPE}) m_menus.insert(resource, BuildMenu(resource));
}

QMenu *CMainFrame::BuildMenu(int resourceId) {
  // The resource is a menu that is never shown itself: its submenus are the menu bar's popups.
  auto *menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("Menu%1").arg(resourceId));
  FillPopup(menu, MenuDefinition(resourceId));
  return menu;
}

void CMainFrame::FillPopup(QMenu *popup, std::initializer_list<MenuEntry> entries) {
  bool hasLists = false;
  for (const MenuEntry &entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Command: {
        QAction *action = m_actions->Action(entry.id);
        SetCommandId(action, entry.id);
        action->setIconVisibleInMenu(false);
        popup->addAction(action);
        break;
      }
      case MenuEntry::Separator: popup->addSeparator(); break;
      case MenuEntry::Popup: {
        auto *sub = new QMenu(QString::fromUtf8(entry.title), popup);
        FillPopup(sub, entry.children);
        popup->addMenu(sub);
        break;
      }
      default: {
        // A list fills itself in before the menu shows, in place of this hidden marker.
        QAction *marker = popup->addSeparator();
        marker->setVisible(false);
        marker->setProperty(kListKindProperty, int(entry.kind));
        marker->setProperty(kFirstIdProperty, entry.id);
        hasLists = true;
        break;
      }
    }
  }
  if (hasLists) connect(popup, &QMenu::aboutToShow, this, [this, popup] { FillDynamicEntries(popup); });
  // Command states are brought up to date as each popup opens.
  popup->setProperty("commandMenuWatched", true);
  m_actions->WatchMenu(popup);
}

void CMainFrame::FillDynamicEntries(QMenu *popup) {
  for (QAction *a : popup->actions()) {
    if (!a->property(kDynamicProperty).toBool()) continue;
    popup->removeAction(a);
    if (a->property(kOwnedProperty).toBool()) delete a;
  }
  auto insert = [popup](QAction *before, QAction *entry, bool owned) {
    entry->setProperty(kDynamicProperty, true);
    entry->setProperty(kOwnedProperty, owned);
    popup->insertAction(before, entry);
  };
  auto placeholder = [&](QAction *before, int stringId) {
    auto *entry = new QAction(theApp.LoadString(stringId), popup);
    entry->setEnabled(false);
    insert(before, entry, true);
  };
  for (QAction *marker : popup->actions()) {
    if (!marker->property(kListKindProperty).isValid()) continue;
    const int kind = marker->property(kListKindProperty).toInt();
    const int firstId = marker->property(kFirstIdProperty).toInt();
    if (kind == MenuEntry::WindowList) {
      const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
      if (windows.isEmpty()) continue;
      auto *separator = new QAction(popup);
      separator->setSeparator(true);
      insert(marker, separator, true);
      for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *window = windows[i];
        auto *entry = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(MenuSafe(window->windowTitle())), popup);
        entry->setCheckable(true);
        entry->setChecked(window == m_mdi->currentSubWindow());
        connect(entry, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
          if (window) m_mdi->setActiveSubWindow(window);
        });
        insert(marker, entry, true);
      }
      continue;
    }
    const RecentFileList *list = kind == MenuEntry::RecentFiles   ? theApp.recent().pRecentFileList.get()
                                 : kind == MenuEntry::Favorites   ? theApp.recent().pFavorites.get()
                                                                  : theApp.recent().pLayoutMRU.get();
    // The entries of a recent list: "&1 name" ...; an empty or absent list shows its placeholder.
    bool any = false;
    for (int i = 0; list && i < list->Files().size() && i < list->GetSize(); ++i) {
      if (list->Files()[i].isEmpty()) continue;
      const QString name = MenuSafe(list->DisplayName(i));
      QAction *entry = m_actions->Action(firstId + i, QStringLiteral("&%1 %2").arg(i + 1).arg(name));
      SetCommandId(entry, firstId + i);
      insert(marker, entry, false);
      any = true;
    }
    if (!any) placeholder(marker, firstId);
  }
}

void CMainFrame::ShowMenu(int resourceId) {
  if (resourceId == m_nActiveMenu || !m_menus.contains(resourceId)) return;
  menuBar()->clear();
  for (QAction *popup : m_menus.value(resourceId)->actions()) menuBar()->addAction(popup);
  m_nActiveMenu = resourceId;
}

void CMainFrame::LocalizeMenus() {
  const LanguageTable *library = theApp.m_hLangDll.get();
  if (!library) return;
  // Popup titles are numbered from 5000 in the main menu, from 5100 in the album menu (which the
  // thumbnail and list windows share) and from 5130 in the sheet-layout menu.
  LocalizeMenu(library, m_menus.value(ids::IDR_MAINFRAME), ids::MENU_BASE_MAIN);
  LocalizeMenu(library, m_menus.value(ids::IDR_ALBUMTYPE), ids::MENU_BASE_ALBUM);
  LocalizeMenu(library, m_menus.value(ids::IDR_LAYOUTTYPE), ids::MENU_BASE_LAYOUT);
}

void CMainFrame::ReloadMenus() {
  // Back to the program's own texts: the menus are made again and every command's texts reread.
  const int shown = m_nActiveMenu;
  menuBar()->clear();
  m_nActiveMenu = 0;
  qDeleteAll(m_menus);
  m_menus.clear();
  m_actions->RetranslateActions();
  BuildMenus();
  ShowMenu(shown ? shown : ids::IDR_MAINFRAME);
  UpdateToolsMenus();
}

void CMainFrame::UpdateToolsMenus() {
  // The album menu serves the thumbnail and the list windows alike: one copy with key names. The
  // sheet-layout menu keeps no tools.
  UpdateToolsMenu(m_menus.value(ids::IDR_ALBUMTYPE), true);
  UpdateToolsMenu(m_menus.value(ids::IDR_MAINFRAME), false);
}

void CMainFrame::UpdateToolsMenu(QMenu *menu, bool withKeyNames) {
  QMenu *tools = menu ? PopupHolding(menu, ids::ID_CUSTOMIZE_TOOLS) : nullptr;
  if (!tools) return;
  QList<QAction *> items = tools->actions();
  while (!items.isEmpty() && !items.last()->isSeparator()) {
    QAction *item = items.takeLast();
    tools->removeAction(item);
    if (item->parent() == tools) delete item;
  }
  if (theApp.m_customTools.isEmpty()) {
    QAction *none = m_actions->NewAction(ids::ID_NO_TOOLS, theApp.LoadString(ids::IDS_NO_TOOLS), tools);
    none->setEnabled(false);
    tools->addAction(none);
    return;
  }
  for (const CustomTool &tool : theApp.m_customTools) {
    if (tool.IsHidden()) continue;
    QString text = tool.sCaption;
    if (withKeyNames && tool.nVirtKey != 0) {
      const QString key = HotKeyText(tool.nVirtKey, tool.nModifiers);
      if (!key.isEmpty()) text += QLatin1Char('\t') + key;
    }
    QAction *item = m_actions->NewAction(tool.nCmdId, text, tools);
    SetCommandId(item, tool.nCmdId);
    tools->addAction(item);
  }
}

void CMainFrame::CreateAccelerators() {
  // Ctrl+F4 and Ctrl+W close the active album window, as in every multiple-document program; no
  // key of the album windows or of the full-screen window uses them.
  for (QKeyCombination key : {QKeyCombination(Qt::CTRL | Qt::Key_F4), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
    auto *action = new QAction(this);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setObjectName(QStringLiteral("CloseWindowKey%1").arg(key.toCombined()));
    connect(action, &QAction::triggered, this, [this, key] { OnCloseWindowKey(key); });
    addAction(action);
    m_accelerators.append(action);
  }
  for (const Accelerator &acc : kAccelerators) {
    // Always usable: whether the command runs is the router's decision at the moment of the key.
    auto *action = new QAction(this);
    action->setShortcut(QKeySequence(acc.key));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setObjectName(QStringLiteral("Accelerator%1").arg(acc.id));
    const int id = acc.id;
    connect(action, &QAction::triggered, this, [this, id] {
      CommandRouter::Instance().Execute(id);
      m_actions->RequestIdleUpdate();
    });
    addAction(action);
    m_accelerators.append(action);
  }
}

void CMainFrame::SetToolbarButtons(int set) {
  if (set == m_nButtonSet) return;
  m_nButtonSet = set;
  if (set == kAlbumButtons || set == kLayoutButtons) FillToolbar(set);
  // For every value: tips on, the bar redrawn, its buttons' states brought up to date and the
  // layout of whatever holds it recalculated.
  m_toolBar->update();
  m_actions->UpdateActions(m_toolBar->actions());
  m_toolBar->updateGeometry();
}

void CMainFrame::FillToolbar(int set) {
  m_toolBar->clear();
  const auto fill = [this](const ToolbarButton *buttons, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (buttons[i].id == 0) {
        m_toolBar->addSeparator();
        continue;
      }
      QAction *action = m_actions->Action(buttons[i].id);
      SetCommandId(action, buttons[i].id);
      action->setIcon(ToolbarIcon(buttons[i].image));
      action->setIconVisibleInMenu(false);
      m_toolBar->addAction(action);
    }
  };
  if (set == kAlbumButtons) {
    fill(kAlbumButtonSet, std::size(kAlbumButtonSet));
    // The slideshow button offers the other kinds of show on its arrow.
    if (!m_slideshowDropDown) {
      m_slideshowDropDown = new QMenu(this);
      m_slideshowDropDown->setObjectName(QStringLiteral("SlideshowDropDown"));
      FillPopup(m_slideshowDropDown, SlideshowDropDownDefinition());
      connect(m_slideshowDropDown, &QMenu::aboutToShow, this, [this] {
        if (theApp.m_hLangDll) LocalizeMenu(theApp.m_hLangDll.get(), m_slideshowDropDown, 0);
      });
    }
    if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(m_actions->Action(ids::ID_SLIDESHOW)))) {
      button->setMenu(m_slideshowDropDown);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  } else {
    fill(kLayoutButtonSet, std::size(kLayoutButtonSet));
  }
}
