// The extension interface: what a plug-in library ("QPX_<name>.so") exports and how the program
// calls it. Plug-ins include this header; the plug-in host binds every entry below by name.
//
// Every entry has C linkage and a plain name, and every text crossing the boundary is UTF-16
// (char16_t), zero-terminated. A text the program passes stays the program's and is valid for the
// call only; the text QPX_GetResult returns stays the plug-in's until its next command. Albums
// (CQuirvelDoc) and pictures (MyPicture) are opaque tokens to a plug-in: it hands them back to the
// program's exported functions and keeps them no longer than the call. Nothing may be thrown
// across the boundary: a plug-in catches its own exceptions.
//
// The program calls plug-ins on its user-interface thread only. A plug-in that runs threads of
// its own reaches that thread by posting an event of a type it registered to the application
// object (QCoreApplication::instance()): the program hands it to FilterDllMsg in the message loop.
//
// The program's own functions (GetAppDispatch, GetMyProfileString, SetPictureCField, GlobalAlloc,
// qpxAddPicture, ReDrawDoc...; the list is app/hostexports.list, their forms core/exports.h,
// core/pictureexports.h, core/displaystring.h, core/picturexml.h, platform/globalmem.h and
// automation/pluginhost/albumexports.h) are bound with dlsym on the host handle that QPX_Init
// receives; each may be missing in a host (the album viewer lacks some), so bind and test each.
// A bitmap returned from QPX_ProcessPicture is allocated with the program's GlobalAlloc.
#pragma once

#include <cstdint>

#include "platform/globalmem.h"

class CQuirvelDoc;
class MyPicture;

// Marks an entry point of a plug-in: C linkage, exported (quirvel_plugin builds plug-ins with
// hidden symbols, and exports the entry points only).
#define QPX_EXPORT extern "C" __attribute__((visibility("default")))

namespace qpx {

// The texts a plug-in has (QPX_GetString ids).
enum StringId : unsigned {
  kSignature = 1,     // must be kSignatureText exactly
  kMinVersion = 2,    // the lowest program version it accepts ("1.0")
  kFlags = 3,         // its flag word as a decimal number ("4145")
  kName = 4,          // its name: how the program and scripts find it, and its profile section
  kTitle = 5,         // the title the setup sheet lists it under
  kDescription = 6,   // the description shown under that list
  kFreeText = 7,      // not read by the program
};
inline constexpr char16_t kSignatureText[] = u"QPX - Quirvel eXtension";
// The longest text the program reads, its terminating zero included.
constexpr int kStringBufferSize = 1024;

// The flag word: which calls the plug-in asks for.
enum Flags : std::uint32_t {
  kPostLoad = 0x01,        // QPX_PostLoadFileFunc after a picture is added or its file reloaded
  kPackage = 0x08,         // offered for self-running album packages
  kProcessPicture = 0x10,  // QPX_ProcessPicture while a picture's bitmap is read
  kBeforeShow = 0x20,      // QPX_BeforeShow before the full-screen window shows a picture
  kRequired = 0x1000,      // this interface: a library without it is refused
};

// QPX_BeforeShow's flags: the low byte is the running show's order (1 one picture, 2 in order,
// 3 selected, 4 random, 5 shuffled); this bit is set when the picture plays a transition.
constexpr std::uint32_t kShowWithTransition = 0x80000000u;

// The size in characters of the result buffer QPX_Execute gets.
constexpr int kExecuteBufferSize = 2048;

// Message ids of the input FilterDllMsg sees; posted program messages keep their own ids
// (platform/appevents.h), and an event a plug-in posted to the application object has message 0.
enum Message : std::uint32_t {
  kKeyDown = 0x0100,        // wParam the key (Qt::Key), lParam the modifiers (Qt::KeyboardModifiers)
  kKeyUp = 0x0101,
  kMouseMove = 0x0200,      // (and the buttons) wParam the buttons held after it (Qt::MouseButtons), lParam the modifiers
  kLeftButtonDown = 0x0201,
  kLeftButtonUp = 0x0202,
  kLeftButtonDoubleClick = 0x0203,
  kRightButtonDown = 0x0204,
  kRightButtonUp = 0x0205,
  kRightButtonDoubleClick = 0x0206,
  kMiddleButtonDown = 0x0207,
  kMiddleButtonUp = 0x0208,
  kMiddleButtonDoubleClick = 0x0209,
  kMouseWheel = 0x020A,     // wParam the angle turned in eighths of a degree (signed), lParam the modifiers
};

}  // namespace qpx

extern "C" {

// One message of the program's loop as FilterDllMsg sees it.
struct QpxMessage {
  void *receiver;       // the object it goes to (a QObject: a window, or the application object)
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  std::int32_t x, y;    // where the mouse is on the screen
  std::int32_t eventType;  // the Qt event type (QEvent::Type)
  void *event;          // the QEvent itself, for plug-ins built with Qt
};

// The entry points, as the program binds them.
typedef int (*QpxGetStringFn)(unsigned id, char16_t *buffer, int bufferSize);
typedef int (*QpxInitFn)(void *hostHandle);
typedef int (*QpxSetupFn)(void *hostHandle, void *parentWindow);
typedef int (*QpxPostLoadFileFn)(CQuirvelDoc *album, MyPicture *picture, const char16_t *path);
typedef HGLOBAL (*QpxProcessPictureFn)(CQuirvelDoc *album, MyPicture *picture, const char16_t *storedPath, HGLOBAL dib);
typedef int (*QpxBeforeShowFn)(CQuirvelDoc *album, MyPicture *picture, const char16_t *path, std::uint32_t flags);
typedef int (*QpxExecuteFn)(int reserved, const char16_t *command, char16_t *result);
typedef int (*QpxGetStateFn)(void);
typedef const char16_t *(*QpxGetResultFn)(void);
typedef int (*QpxFilterMessageFn)(QpxMessage *message);
typedef void (*QpxProcessIdleFn)(void);

// What a plug-in exports (only QPX_GetString is required; every other entry is optional and
// simply not called when absent):
//
// int QPX_GetString(unsigned id, char16_t *buffer, int bufferSize)
//   Its text of that id (qpx::StringId) under the buffer rule of core/exports.h: copied whole when
//   it fits, else cut, always terminated when bufferSize is at least 1; returns the text's length,
//   0 when it has no such text.
// int QPX_Init(void *hostHandle)
//   Once, after the checks passed and the entries were bound; hostHandle is the program's handle
//   for dlsym. Its result is not looked at.
// int QPX_Setup(void *hostHandle, void *parentWindow)
//   The plug-in's settings dialog over that window (a QWidget); its result goes to scripts.
// int QPX_PostLoadFileFunc(CQuirvelDoc *album, MyPicture *picture, const char16_t *path)
//   Flag kPostLoad: after a picture was added (its stored path), and after the thumbnail view
//   reloaded a changed picture (its resolved path). Result not looked at.
// HGLOBAL QPX_ProcessPicture(CQuirvelDoc *album, MyPicture *picture, const char16_t *storedPath, HGLOBAL dib)
//   Flag kProcessPicture: while a picture's bitmap is read, after its rotation (never for videos).
//   A new packed bitmap replaces the picture's, the plug-in having freed the one it was given and
//   every block of its own, and ends the pass; null leaves the bitmap to the next plug-in (its
//   pixels may have been changed in place).
// int QPX_BeforeShow(CQuirvelDoc *album, MyPicture *picture, const char16_t *path, std::uint32_t flags)
//   Flag kBeforeShow: each time the full-screen window lays its picture out. Result not looked at.
// int QPX_Execute(int reserved, const char16_t *command, char16_t *result)
//   A command of the plug-in's own language; reserved is 0 and result a scratch buffer of
//   qpx::kExecuteBufferSize characters that the program discards. The full-screen window sends
//   "mode=?" to the plug-in named "QPX_Duospec" and reads the answer with QPX_GetResult.
// int QPX_GetState(void)
// const char16_t *QPX_GetResult(void)
//   The result text of the last command; null for none.
// int FilterDllMsg(QpxMessage *message)
//   Every message of the loop the program did not consume itself, plug-in after plug-in; non-zero
//   consumes it (no later plug-in sees it, and it is not delivered).
// void ProcessDllIdle(void)
//   When the loop runs out of work.

}  // extern "C"
