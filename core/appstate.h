// The application's working state apart from its settings, in small objects grouped by what they
// serve: the monitor table, input maps, the recent lists, the flags of long work, printing, the
// stereo display, the running show, how an album is being opened, the display-string counters and
// the message texts. Each starts empty; start-up and the parts of the program named below fill it.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/recentfiles.h"
#include "platform/dibtypes.h"

struct PrintPageInfo;

// One record of the joystick command map: the command index and its button mask.
struct JoyCommand {
  std::int32_t nCommand = 0;
  std::uint32_t dwButtons = 0;
  friend bool operator==(const JoyCommand &, const JoyCommand &) = default;
};

// The monitors as the system enumerates them: the count (at least 1 once built) and one rectangle
// per monitor in virtual-screen coordinates (the whole monitor, not its work area), plus one spare
// zeroed entry.
struct MonitorTable {
  int nMonitors = 0;
  std::vector<RECT> pMonitorRects;
};

// What the user's keys and joystick mean: the command map of the chosen joystick (its 17
// full-screen commands, then one entry per custom tool), and the last key pressed in an album
// window (Alt in bit 18, Ctrl in bit 17, Shift in bit 16, the virtual-key code in the low 16 bits).
struct InputState {
  std::vector<JoyCommand> pJoyCommands;
  int nJoyCommands = 0;
  int nLastKey = 0;
};

// The recent albums (10), the recent sheet layouts (16) and the favourite albums (8).
struct RecentLists {
  std::unique_ptr<RecentFileList> pRecentFileList;
  std::unique_ptr<RecentFileList> pLayoutMRU;
  std::unique_ptr<RecentFileList> pFavorites;
};

// Flags of long work: an album file is being read or written, another album's summary is being
// read (without its thumbnails), and Esc asked the running loop to stop.
struct BusyFlags {
  bool bAlbumBusy = false;
  bool bSkipThumbnails = false;
  bool bReadingSummary = false;
  bool bAbort = false;
};

// The print job: album pages or a poster (mirrored, flipped), and the page being printed.
struct PrintState {
  bool bPrintAlbum = true;
  bool bPosterMirror = false;
  bool bPosterFlip = false;
  PrintPageInfo *pPrintInfo = nullptr;  // core/displaysources.h; null between pages
};

// The stereo display: whether its client opened at start-up and the value it reported, and the
// full-screen window's connection with it.
struct StereoState {
  bool bStereoDisplay = false;
  std::uint32_t nStereoDisplayValue = 0;
  void *hStereoAttach = nullptr;
  void *pStereoObject = nullptr;
};

// The running show: its mode (low byte the order, 0x10000 automatic advance, 0x20000 several
// pictures per screen), the full-screen window it runs in, and the open picture information popup.
struct SlideshowState {
  int nSlideshowMode = 0;
  QPointer<QObject> pFullScreenWnd;  // a widget, of a layer above the core
  // The window that owns every full-screen window made from now on (a window id that a script
  // named); 0: the album view owns it.
  std::int32_t nExternalFullView = 0;
  void *pInfoPopup = nullptr;
};

// How the album being opened or created came: completed through the wizard, opened by an
// automation client, opened from the favourites.
struct AlbumOpening {
  bool bWizardMode = false;
  bool bFromAutomation = false;
  bool bOpeningFavorite = false;
  // The album opened now reads its first pictures at once and the others on a worker thread (a
  // show started from the command line shows the first picture without waiting for them).
  bool bReadRestInBackground = false;
};

// What display strings keep between pictures: the value a script function reads through the
// application's sInfo property, and the rename counter with its number of digits.
struct DisplayStringState {
  QString strInfo;
  int nRenameCounter = 0;
  int nCounterDigits = 0;
};

// The message-box captions in the user's language, and the last codec warning and error.
struct AppMessages {
  QString strCaptionWait = QStringLiteral("Wait...");
  QString strCaptionError = QStringLiteral("Error !");
  QString strCaptionCaution = QStringLiteral("Caution !!!");
  QString strLastWarning;
  QString strLastError;
};
