// A planted fault for the layering check: the album core reaching up into the main window.
#include "core/album.h"
#include "windows/mainframe.h"
