// Numeric ids of commands, strings and dialogs. They are contracts with scripts, plug-ins, the
// language file and the profile: never renumber one. Each area keeps its ids in its own file.
#pragma once

#include "resources/ids/album_ids.h"
#include "resources/ids/app_ids.h"
#include "resources/ids/command_ids.h"
#include "resources/ids/displaystring_ids.h"
#include "resources/ids/picture_ids.h"
#include "resources/ids/pluginhost_ids.h"
#include "resources/ids/windows_ids.h"
#include "resources/ids/mainframe_ids.h"
#include "resources/ids/view_ids.h"
#include "resources/ids/settings_ids.h"
#include "resources/ids/setup_ids.h"
#include "resources/ids/transitions_ids.h"
#include "resources/ids/fullscreen_ids.h"
#include "resources/ids/about_ids.h"
#include "resources/ids/scripthost_ids.h"
#include "resources/ids/listwindow_ids.h"
#include "resources/ids/printing_ids.h"
#include "resources/ids/find_ids.h"
#include "resources/ids/sheetlayout_ids.h"
#include "resources/ids/publish_ids.h"
