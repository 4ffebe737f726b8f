// Ids of the slideshow's media: the synchronisation dialog's template, controls and texts, and the
// texts of the video player.
#pragma once

namespace ids {

constexpr int IDD_SLIDESHOW_SYNC = 198;  // caption "Slideshow synchronization"

// Controls of the synchronisation dialog.
constexpr int IDC_SYNC_PLAY = 1601;         // "Play"
constexpr int IDC_SYNC_PAUSE = 1602;        // "Pause"
constexpr int IDC_SYNC_STOP = 1603;         // "Stop"
constexpr int IDC_SYNC_ZOOM_IN = 1604;      // "+"
constexpr int IDC_SYNC_ZOOM_OUT = 1605;     // "-"
constexpr int IDC_SYNC_ZOOM_ONE = 1606;     // "1:1"
constexpr int IDC_SYNC_ZOOM_MINUTE = 1607;  // "1'": one minute across the scale
constexpr int IDC_SYNC_ZOOM_LABEL = 1611;   // "Zoom:"
constexpr int IDC_SYNC_PREVIEW = 1120;      // preview of the current picture and of transitions
constexpr int IDC_SYNC_SCALE = 1600;        // the time scale
constexpr int IDC_SYNC_CLOSE = 1622;        // "Close"

// Texts.
constexpr int IDS_SYNC_PLAY = 64000;
constexpr int IDS_SYNC_PAUSE = 64001;
constexpr int IDS_SYNC_STOP = 64002;
constexpr int IDS_SYNC_ZOOM = 64003;
constexpr int IDS_SYNC_CLOSE = 64004;
constexpr int IDS_SYNC_NOTHING = 64005;        // the album view shows no picture to place
constexpr int IDS_VIDEO_OPEN_FAILED = 64010;   // log: "Cannot play the video '%1': %2"
constexpr int IDS_VIDEO_NO_DECODER = 64011;    // why: no plug-in decodes the file
constexpr int IDS_VIDEO_TIMED_OUT = 64012;     // why: the file did not open in time
// Texts of the HTML view.
constexpr int IDS_HTML_OUTSIDE_FOLDERS = 64020;    // question: the page %1 asks for the file %2
constexpr int IDS_HTML_ENGINE_AS_ROOT = 64021;     // the engine refuses to run as root
constexpr int IDS_HTML_ENGINE_MISSING = 64022;     // "The browser engine ... cannot be loaded: %1"
constexpr int IDS_HTML_ENGINE_NO_SANDBOX = 64023;  // the system gives the engine no sandbox
constexpr int IDS_HTML_CANNOT_SHOW = 64024;        // "The address '%1' cannot be shown here."

}  // namespace ids
