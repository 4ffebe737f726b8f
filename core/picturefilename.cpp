// Renaming a picture's file in its folder, never over another file.
#include "core/picturefilename.h"

#include <QtCore/QFile>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/fileops.h"
#include "resources/ids.h"

// Renames a picture's file on disk first and changes the album entry only once that has succeeded.
// renameFile builds the target in the folder of the resolved path, has IsPlainFileName turn down a
// name that could lead elsewhere, then calls RenameNoReplace and stores the new path. A refusal or
// a failed rename leaves the entry as it was, with the reason in strLastError and in the log.
bool IsPlainFileName(const QString &name) {
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
  return true;
}

bool MyPicture::renameFile(const QString &newName, bool keepExtension) {
  const QString current = getResolvedPath();
  const int nameStart = FileNameOffset(current);
  const QString folder = current.left(std::max(nameStart - 1, 0));
  QString target = newName;
  // Only a name without any dot takes the old extension: for "a.jpg", "b" becomes "b.jpg" while
  // "b.c" stays "b.c".
  if (keepExtension && !newName.contains(QLatin1Char('.'))) {
    const QString oldName = current.mid(nameStart);
    const qsizetype dot = oldName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) target += oldName.mid(dot);
  }
  const QString newPath = nameStart > 0 ? folder + QLatin1Char('/') + target : target;
  auto fail = [&](int textId, int error) {
    QString text = theApp.LoadString(textId).arg(current, target);
    if (textId == ids::IDS_RENAME_SYSTEM_ERROR) text = text.arg(qt_error_string(error));
    theApp.messages().strLastError = text;
    theApp.WriteLog(QStringLiteral("Couldn't rename file"), QStringLiteral("PIC"), std::uint32_t(error));
    return false;
  };
  // A new name never takes the file out of its folder.
  if (!IsPlainFileName(newName)) return fail(ids::IDS_RENAME_BAD_NAME, EINVAL);
  // The same name again counts as success, without touching the disk or marking the album
  // modified.
  if (newPath == current) return true;
  int error = 0;
  if (!RenameNoReplace(current, newPath, &error))
    return fail(error == EEXIST ? ids::IDS_RENAME_TARGET_EXISTS : ids::IDS_RENAME_SYSTEM_ERROR, error);
  setFilePath(newPath);
  if (pAlbum) pAlbum->SetModifiedFlag(true);
  return true;
}
