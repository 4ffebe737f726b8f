// The program's menus as data, the way a resource script lists them: the main frame's own menu
// (resource 128, shown while no album window is open), the album menu of the thumbnail and list
// windows (129) and the sheet-layout menu (162), plus the slideshow drop-down of the toolbar. A
// popup's title is its built-in text (the language file replaces it by position, from 5000, 5100
// and 5130); a command item's text is the string of its command id.
#pragma once

#include <initializer_list>

struct MenuEntry {
  enum Kind : unsigned char {
    Command,        // a command item (id)
    Separator,
    Popup,          // a submenu (title, children)
    RecentFiles,    // the recent albums, inline, commands 57616 ...
    RecentLayouts,  // the recent sheet layouts, inline, commands 32891 ...
    Favorites,      // the favourite albums, inline, commands 34101 ...
    WindowList,     // the open album windows, inline
  };
  Kind kind = Command;
  int id = 0;
  const char *title = nullptr;  // a popup's title; a command's own text in a popup menu (else its string)
  std::initializer_list<MenuEntry> children = {};
};

// The top-level popups of a menu resource (128, 129 or 162); empty for any other id.
std::initializer_list<MenuEntry> MenuDefinition(int resourceId);
// The toolbar's slideshow drop-down: popup "SlideShow" of menu 132.
std::initializer_list<MenuEntry> SlideshowDropDownDefinition();
// The thumbnail view's picture menu: popup "Picture" of menu 132, the first popup of that menu.
// Its first two entries stand for the picture's stored path (32788) and its size (32789).
std::initializer_list<MenuEntry> PictureMenuDefinition();
