// Whether the scripts that an album carries may run: display-string script codes, dynamic
// keywords, play-command script items and an autorun script are the album's features, but run only
// once the user has allowed scripts for that album file. The user is asked once, by a question
// naming the file; the answer is kept in the profile (section "ScriptPermissions") by the album's
// path. Every caller that runs an album's script asks here first.
#pragma once

#include <QtCore/QString>

class CDocument;

enum class ScriptPermission { Unknown, Allowed, Refused };

// The answer kept for an album file; Unknown when the user was never asked.
ScriptPermission GetAlbumScriptPermission(const QString &albumPath);
// Keeps an answer for an album file; Unknown forgets it, so that the user is asked again. False
// when the profile could not be written (the answer then holds until the program ends).
bool SetAlbumScriptPermission(const QString &albumPath, ScriptPermission permission);

// Whether the album's scripts may run now. An album that is not a file yet (new and never saved)
// holds only what the user made in this session: its scripts may run. For an album file the kept
// answer counts; without one the user is asked (Yes/No, No being the default) and the answer is
// kept. While the question is open the album's scripts do not run and nobody asks again (a
// repaint under the question comes here too). `asked`, when given, tells whether the question was
// shown: anything may have changed while it was open, the album may even be closed.
bool MayRunAlbumScripts(const CDocument *album, bool *asked = nullptr);
