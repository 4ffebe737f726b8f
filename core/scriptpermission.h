// Whether the scripts that an album carries may run: display-string script codes, dynamic
// keywords, play-command script items and an autorun script are the album's features, but run only
// once the user has allowed them. The user is asked by a question naming the album's file; the
// answer is kept (in the profile, section "ScriptPermissions", for an album file; for this session
// for an album not saved yet) with digests of the scripts it covers: every script the album
// carries when the user says Yes, the code it holds and the files it names as they are then. Each
// run checks the digest of the very code it is about to run; a script the answer does not cover
// (an album copied over the one allowed, a script file rewritten, pictures pasted with play
// commands of their own) asks again. Every caller that runs an album's script asks here first.
#pragma once

#include <QtCore/QString>
#include <optional>

class CDocument;

enum class ScriptPermission { Unknown, Allowed, Refused };

// One script of an album as it is to run: its code, its language (2 VBScript, 3 JScript; 0 when
// its file is no script) and the file it was read from (empty for code the album holds itself).
struct AlbumScript {
  QString code;
  int language = 0;
  QString path;
};

// Reads a script file an album names, to run: nothing (with *error) when it cannot be read.
std::optional<AlbumScript> ReadAlbumScript(const QString &path, QString *error = nullptr);

// The answer kept for an album file. Allowed only covers the scripts named in it: see
// MayRunAlbumScript.
ScriptPermission GetAlbumScriptPermission(const QString &albumPath);
// Forgets the answer kept for an album file (Unknown), or keeps a refusal; false when the profile
// could not be written (the answer then holds until the program ends). Allowing is the user's:
// AllowAlbumScripts.
bool SetAlbumScriptPermission(const QString &albumPath, ScriptPermission permission);
// Keeps the user's Yes for the album: it covers every script the album carries now (and `also`,
// when given). False when the profile could not be written.
bool AllowAlbumScripts(const CDocument *album, const AlbumScript *also = nullptr);

// Whether this script of the album may run now. Allowed when the answer kept for the album covers
// it; refused when the user refused the album's scripts; otherwise the user is asked (Yes/No, No
// being the default), and a Yes covers the album's scripts as they are now and this one. While the
// question is open the album's scripts do not run and nobody asks again (a repaint under the
// question comes here too). `asked`, when given, tells whether the question was shown: anything
// may have changed while it was open, the album may even be closed.
bool MayRunAlbumScript(const CDocument *album, const AlbumScript &script, bool *asked = nullptr);
