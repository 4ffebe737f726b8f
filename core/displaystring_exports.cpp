// The display-string functions as plug-ins call them: C linkage, UTF-16 strings that stay the
// caller's, the result copied into the caller's buffer (see core/exports.h for the buffer rule).
#include "core/app.h"
#include "core/displaystring.h"
#include "core/exports.h"
#include "core/pictureexports.h"

extern "C" {

int ExpandDisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, const char16_t *templ, char16_t *buffer,
                        int bufferSize) {
  QString result;
  // A token whose picture is gone reads as no picture.
  ExpandDisplayString(view, album, LivePicture(picture), FromCallerText(templ), result);
  return CopyToCallerBuffer(result, buffer, bufferSize);
}

int Apply2DisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, const char16_t *code,
                        const char16_t *value, int testOnly, FieldDef **field) {
  // The album viewer lets no plug-in change a picture through display strings.
  if (theApp.IsViewer()) {
    if (field) *field = nullptr;
    return 0;
  }
  return Apply2DisplayString(view, album, LivePicture(picture), FromCallerText(code), FromCallerText(value),
                             testOnly != 0, field);
}

}  // extern "C"
