// The menus of the main frame.
#include "windows/menudefs.h"

#include "resources/ids.h"

namespace {

using E = MenuEntry;
// Only the kind is given because FillPopup reads nothing else of a separator. Its position can
// matter: UpdateToolsMenu strips a Tools popup from the end back to its last separator before
// adding the tools again.
constexpr E Sep{E::Separator};
// Carries no text: FillPopup takes the action for the id from m_actions and ignores the title of a
// Command entry.
constexpr E Cmd(int id) { return E{E::Command, id}; }

// The file commands every menu starts with.
#define QUIRVEL_FILE_OPENING Cmd(ids::ID_FILE_NEW), Cmd(ids::ID_FILE_NEW_WIZARD), Cmd(ids::ID_FILE_OPEN)

// The id is 0 because FillPopup does not read it for a popup. Menus that list this entry share its
// definition, but each gets a QMenu of its own.
const E kHelpPopup{E::Popup, 0, "&Help",
                   {Cmd(ids::ID_HELP_INDEX), Cmd(ids::ID_HELP_FINDER), Sep, Cmd(ids::ID_APP_ABOUT)}};

// No separator is written before the window list: FillDynamicEntries inserts one itself, and only
// when a window is open. The list needs no first id either, since its entries activate their
// window directly instead of running a command.
const E kWindowPopup{E::Popup, 0, "&Window",
                     {Cmd(ids::ID_WINDOW_NEW), Cmd(ids::ID_NEW_LIST_WINDOW), Cmd(ids::ID_WINDOW_CASCADE),
                      Cmd(ids::ID_WINDOW_TILE_HORZ), E{E::WindowList}}};

// The Tools popup of the main and album menus: its custom tools follow its last separator.
const E kToolsPopup{E::Popup, 0, "&Tools",
                    {Cmd(ids::ID_SETUP), Cmd(ids::ID_RUN_SCRIPT), Cmd(ids::ID_SHARE_PICTURES), Sep,
                     Cmd(ids::ID_INSTALL_SCREENSAVER), Cmd(ids::ID_SETUP_SCREENSAVER), Sep,
                     Cmd(ids::ID_CUSTOMIZE_TOOLS), Sep}};

// The id is the base of a range: the third favourite has index 2, becomes command
// ID_FAVORITE_ALBUMS + 2, and MapCommands subtracts the same base to get 2 back. The base is also
// the string id of the disabled entry shown when the list is empty.
const E kFavoritesPopup{E::Popup, 0, "Fa&vorite albums", {E{E::Favorites, ids::ID_FAVORITE_ALBUMS}}};

// The top level may hold only popups, as ShowMenu puts these entries straight on the menu bar.
// Copying a shared popup into the list copies just a reference to its children, so the shared
// popups have to be defined above and live as long as the menus.
const std::initializer_list<E> kMainMenu{
    E{E::Popup, 0, "&File",
      {QUIRVEL_FILE_OPENING, Sep, Cmd(ids::ID_FILE_PRINT_SETUP), Sep, E{E::RecentFiles, ids::ID_FILE_MRU_FILE1}, Sep,
       kFavoritesPopup, Sep, Cmd(ids::ID_APP_EXIT)}},
    kToolsPopup,
    kHelpPopup,
};

// UpdateToolsMenu finds the Tools popup as the first one holding ID_CUSTOMIZE_TOOLS at any depth.
// Putting that command in an earlier popup would make it delete or remove whatever follows that
// popup's last separator.
const std::initializer_list<E> kAlbumMenu{
    E{E::Popup, 0, "&File",
      {QUIRVEL_FILE_OPENING, Cmd(ids::ID_FILE_CLOSE), Cmd(ids::ID_FILE_SAVE), Cmd(ids::ID_FILE_SAVE_AS), Sep,
       Cmd(ids::ID_PRINT_ALBUM), Cmd(ids::ID_FILE_PRINT_PREVIEW), Cmd(ids::ID_PRINT_POSTER),
       Cmd(ids::ID_PRINT_SELECTED), Cmd(ids::ID_FILE_PRINT_SETUP), Sep, Cmd(ids::ID_EXPORT_ALBUM),
       Cmd(ids::ID_CONVERT_RESIZE), Cmd(ids::ID_PUBLISH_WEB), Cmd(ids::ID_BUILD_SELF_RUNNING), Sep,
       E{E::RecentFiles, ids::ID_FILE_MRU_FILE1}, Sep, kFavoritesPopup, Sep, Cmd(ids::ID_APP_EXIT)}},
    E{E::Popup, 0, "&Edit",
      {Cmd(ids::ID_ADD_FILES), Cmd(ids::ID_ADD_FOLDER), Cmd(ids::ID_SEARCH_FOLDER), Cmd(ids::ID_PASTE_IMAGE), Sep,
       Cmd(ids::ID_DELETE), Cmd(ids::ID_DELETE_FILE), Cmd(ids::ID_RENAME), Sep, Cmd(ids::ID_SELECT_ALL),
       Cmd(ids::ID_INVERT_SELECTION), Cmd(ids::ID_SELECT_FLAGGED), Cmd(ids::ID_TOGGLE_FLAG), Sep,
       Cmd(ids::ID_COPY_PICTURES), Cmd(ids::ID_MOVE_PICTURES),
       E{E::Popup, 0, "R&otate", {Cmd(ids::ID_ROTATE_LEFT), Cmd(ids::ID_ROTATE_RIGHT), Cmd(ids::ID_ROTATE_180)}},
       Cmd(ids::ID_BATCH_RENAME), Cmd(ids::ID_DRIVE_AND_FOLDER), Sep, Cmd(ids::ID_UPDATE_THUMBNAILS),
       Cmd(ids::ID_UPDATE_THUMBNAIL), Cmd(ids::ID_REMOVE_ORPHANS), Cmd(ids::ID_REDUCE_THUMBNAIL_COLOR)}},
    E{E::Popup, 0, "&Search",
      {Cmd(ids::ID_FIND), Cmd(ids::ID_FIND_NEXT), Cmd(ids::ID_ADD_SELECTED_KEYWORD), Sep, Cmd(ids::ID_FIND_SIMILAR)}},
    E{E::Popup, 0, "&View",
      {Cmd(ids::ID_VIEW_PICTURE), Cmd(ids::ID_NEXT_PICTURE), Cmd(ids::ID_PREVIOUS_PICTURE), Sep,
       Cmd(ids::ID_SLIDESHOW), Cmd(ids::ID_SLIDESHOW_SELECTED), Cmd(ids::ID_RANDOM_SLIDESHOW),
       Cmd(ids::ID_SHUFFLE_SLIDESHOW), Cmd(ids::ID_AUTOMATIC_SLIDESHOW), Cmd(ids::ID_MULTIPLE_SLIDESHOW), Sep,
       Cmd(ids::ID_DISPLAY_ALL), Cmd(ids::ID_SHOW_SELECTED), Cmd(ids::ID_HIDE_SELECTED), Cmd(ids::ID_TOGGLE_VISIBILITY),
       Sep,
       E{E::Popup, 0, "S&ort",
         {Cmd(ids::ID_SORT_FILENAME), Cmd(ids::ID_SORT_PATHNAME), Cmd(ids::ID_SORT_DATE), Cmd(ids::ID_SORT_SIZE),
          Cmd(ids::ID_SORT_COLOR_DEPTH), Cmd(ids::ID_SORT_COMMENT), Cmd(ids::ID_SORT_KEYWORD), Sep,
          Cmd(ids::ID_SORT_ASCENDING), Cmd(ids::ID_SORT_DESCENDING)}},
       E{E::Popup, 0, "&Cropping", {Cmd(ids::ID_CROP_NORMAL), Cmd(ids::ID_CROP_DEFINE), Cmd(ids::ID_CROP_ACTIVATE)}},
       Sep, Cmd(ids::ID_LIST_THUMBNAIL_VIEW)}},
    E{E::Popup, 0, "&Album",
      {Cmd(ids::ID_ALBUM_INFORMATION), Cmd(ids::ID_PICTURE_INFORMATION), Cmd(ids::ID_SELECTED_PICTURES_INFO), Sep,
       Cmd(ids::ID_EDIT_PICTURE), Cmd(ids::ID_OPEN_CONTAINING_FOLDER), Sep, Cmd(ids::ID_PICTURE_TRANSITIONS),
       Cmd(ids::ID_SLIDESHOW_SYNC), Sep, Cmd(ids::ID_TEST_SCREENSAVER)}},
    kToolsPopup,
    kWindowPopup,
    kHelpPopup,
};

// The sheet-layout menu: its file commands work on the layout and print through it; its areas are
// made and edited from the tool bar and the window's context menu.
const std::initializer_list<E> kLayoutMenu{
    E{E::Popup, 0, "&File",
      {Cmd(ids::ID_LOAD_LAYOUT), Cmd(ids::ID_SAVE_LAYOUT), Cmd(ids::ID_SAVE_LAYOUT_AS), Cmd(ids::ID_LAYOUT_PROPERTIES),
       Sep, Cmd(ids::ID_PRINT_ALBUM), Cmd(ids::ID_FILE_PRINT_PREVIEW), Cmd(ids::ID_FILE_PRINT_SETUP), Sep,
       E{E::RecentLayouts, ids::ID_RECENT_LAYOUTS}, Sep, Cmd(ids::ID_APP_EXIT)}},
    E{E::Popup, 0, "&View",
      {Cmd(ids::ID_QUALITY_PREVIEW), Cmd(ids::ID_USE_PREPROCESSOR), Sep, Cmd(ids::ID_VIEW_TOOLBAR),
       Cmd(ids::ID_VIEW_STATUS_BAR)}},
    kWindowPopup,
    kHelpPopup,
};

// ID_SLIDESHOW is repeated here although a click on the button itself already runs it; the arrow
// opens this list.
const std::initializer_list<E> kSlideshowDropDown{Cmd(ids::ID_SLIDESHOW), Cmd(ids::ID_SLIDESHOW_SELECTED),
                                                   Cmd(ids::ID_RANDOM_SLIDESHOW), Cmd(ids::ID_SHUFFLE_SLIDESHOW)};

// For menus that show a caption of their own in place of the command's usual text.
constexpr E Text(int id, const char *text) { return E{E::Command, id, text}; }

// The key names after the tab are caption text and bind nothing; the main window's keys are set in
// kAccelerators, so a changed key has to be edited in both places.
const std::initializer_list<E> kPictureMenu{
    Text(ids::ID_FILE_PROPERTIES, "<fle>"),
    Text(ids::ID_PICTURE_SIZE_INFO, "<size>"),
    Sep,
    Text(ids::ID_VIEW_PICTURE, "&View\tEnter"),
    Text(ids::ID_PICTURE_INFORMATION, "&Information...\tF7"),
    Text(ids::ID_RENAME, "&Rename\tF2"),
    Text(ids::ID_HIDE_TOGGLE, "&Hide\tF5"),
    Text(ids::ID_UPDATE_THUMBNAIL, "&Update thumbnail"),
    Sep,
    Text(ids::ID_DELETE, "&Delete\tDel"),
    Text(ids::ID_DELETE_FILE, "Delete &file\tSh+Ctrl+Del"),
    Sep,
    Text(ids::ID_EDIT_PICTURE, "&Edit\tCtrl+Enter"),
    Text(ids::ID_OPEN_CONTAINING_FOLDER, "Open co&ntaining folder"),
    Text(ids::ID_PRINT_POSTER, "&Print...\tSh+Ctrl+P"),
    Text(ids::ID_FIND_SIMILAR, "Find &similar...\tSh+Ctrl+F"),
};

}  // namespace

// The returned list only refers to its entries, which is sound because they have static storage. A
// list built inside this function would dangle once it returned.
std::initializer_list<MenuEntry> MenuDefinition(int resourceId) {
  switch (resourceId) {
    case ids::IDR_MAINFRAME: return kMainMenu;
    case ids::IDR_ALBUMTYPE: return kAlbumMenu;
    case ids::IDR_LAYOUTTYPE: return kLayoutMenu;
    // An unknown id gives an empty list, from which BuildMenu makes an empty menu, not a null one.
    default: return {};
  }
}

// FillToolbar reads this once, when the album buttons are first shown, and keeps the menu.
// ReloadMenus does not rebuild it, as it is not in m_menus.
std::initializer_list<MenuEntry> SlideshowDropDownDefinition() { return kSlideshowDropDown; }

// A caller has to read the titles itself: passed through FillPopup, these entries would lose their
// captions.
std::initializer_list<MenuEntry> PictureMenuDefinition() { return kPictureMenu; }
