// The table of exported host functions: the main program's, or with QUIRVEL_VIEWER the album
// viewer's, which has no picture XML functions.
#include "automation/pluginhost/hostexports.h"

#include "automation/pluginhost/albumexports.h"
#include "core/displaystring.h"
#include "core/exports.h"
#include "core/pictureexports.h"
#include "core/picturexml.h"
#include "platform/globalmem.h"
#include "windows/dlgtext.h"

namespace {

#define QUIRVEL_EXPORT(fn) {#fn, reinterpret_cast<void *>(&fn)}
const HostExport kExports[] = {
    QUIRVEL_EXPORT(GetAppDispatch),     QUIRVEL_EXPORT(GetContext),     QUIRVEL_EXPORT(GetMyProfileString),
    QUIRVEL_EXPORT(GetMyProfileInt),    QUIRVEL_EXPORT(WriteMyProfileString), QUIRVEL_EXPORT(MyLoadString),
    QUIRVEL_EXPORT(Trace),              QUIRVEL_EXPORT(GlobalAlloc),    QUIRVEL_EXPORT(GlobalReAlloc),
    QUIRVEL_EXPORT(GlobalLock),         QUIRVEL_EXPORT(GlobalUnlock),   QUIRVEL_EXPORT(GlobalSize),
    QUIRVEL_EXPORT(GlobalFree),         QUIRVEL_EXPORT(SetPictureComment), QUIRVEL_EXPORT(SetPictureURL),
    QUIRVEL_EXPORT(SetPicturePlayCmd),  QUIRVEL_EXPORT(SetPictureCField),  QUIRVEL_EXPORT(GetPictureCField),
#ifndef QUIRVEL_VIEWER
    // The album viewer exchanges no pictures in their XML form with plug-ins.
    QUIRVEL_EXPORT(xmlEncodePicture),   QUIRVEL_EXPORT(xmlDecodePicture),
#endif
    QUIRVEL_EXPORT(qpxAddPicture),      QUIRVEL_EXPORT(ReDrawDoc),
    // C++ overloads share these names: the table takes the exported C forms.
    {"ExpandDisplayString", reinterpret_cast<void *>(static_cast<ExpandDisplayStringExport>(&ExpandDisplayString))},
    {"Apply2DisplayString", reinterpret_cast<void *>(static_cast<Apply2DisplayStringExport>(&Apply2DisplayString))},
    {"InitDlgBoxText", reinterpret_cast<void *>(static_cast<void (*)(void *, int)>(&InitDlgBoxText))},
};
#undef QUIRVEL_EXPORT

}  // namespace

const HostExport *HostExports(std::size_t *count) {
  if (count) *count = sizeof kExports / sizeof kExports[0];
  return kExports;
}
