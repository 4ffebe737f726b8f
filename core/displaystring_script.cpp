// The script code of the display strings (%SF[file,function]): the call of one function of a
// script file through the script host, for the album and picture of the template. A template is
// the album's: its script runs only when the user allows the album's scripts, and what runs is
// the code read once here, the very code the permission was checked for. A script may close the
// album or delete the picture or the view it was called for, and may expand templates that call
// scripts again: the context is checked after each call and the nesting is bounded.
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring_p.h"
#include "core/scriptpermission.h"
#include "core/services.h"

namespace displaystring {

namespace {
int g_scriptNesting = 0;
}  // namespace

bool CallTemplateScript(Context &ctx, const QString &file, const QString &function, long number, QString *result) {
  if (!ctx.album || file.isEmpty() || function.isEmpty()) return false;
  ScriptHost *host = Services().scriptHost;
  if (!host || g_scriptNesting >= kMaxScriptNesting) return false;
  MyPicture *const given = ctx.picture;
  const bool pictureWasInAlbum = given && given->pAlbum == ctx.album;
  // The script file's extension chooses the engine.
  QString error;
  const std::optional<AlbumScript> script = ReadAlbumScript(file, &error);
  if (!script) {
    theApp.WriteLog(QStringLiteral("The script of a display string is not run: %1").arg(error), QStringLiteral("SCR"));
    return false;
  }
  bool asked = false;
  const bool allowed = MayRunAlbumScript(ctx.album, *script, &asked);
  // The question ran an event loop: anything may have gone meanwhile.
  if (asked) ctx.RecheckAfterScript(pictureWasInAlbum);
  if (!allowed || ctx.stopped || ctx.picture != given) return false;
  ++g_scriptNesting;
  const ScriptHost::CallResult call =
      host->CallScriptFunction(script->code, function, ctx.album, ctx.picture, number, script->language);
  --g_scriptNesting;
  ctx.RecheckAfterScript(pictureWasInAlbum);
  if (!call.ok) return false;
  if (result) *result = call.text;
  return true;
}

}  // namespace displaystring
