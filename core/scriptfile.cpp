// Script files: their language by kind and their text through the one opener.
#include "core/scriptfile.h"

#include "core/picture.h"
#include "core/services.h"
#include "imaging/openfile.h"

// Finds a script's language from its path and, separately, reads its text. ReadScriptFile does not
// check the language, so callers must ask for it first.
int ScriptLanguageOfFile(const QString &path) {
  int kind = Services().fileKindFromExtension ? Services().fileKindFromExtension(path) : 0;
  // Reached when no service is installed or the service answers 0.
  if (kind == 0) kind = GetPictureTypeFromExtension(path, true);
  if (kind == PictureKind::VBScript) return scriptfile::kVBScript;
  if (kind == PictureKind::JScript) return scriptfile::kJScript;
  return 0;
}

std::optional<QString> ReadScriptFile(const QString &path, QString *error) {
  QByteArray bytes;
  if (!ReadWholeFile(path, scriptfile::kMaxBytes, &bytes, error)) return std::nullopt;
  return QString::fromUtf8(bytes);
}
