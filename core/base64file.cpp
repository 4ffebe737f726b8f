// Decoding a Base64 text into a file: apart from the codec, which the stereo plug-in builds in
// without the program's log.
#include <QtCore/QSaveFile>
#include <cerrno>

#include "core/app.h"
#include "core/base64.h"

bool CBase64Codec::DecodeToFile(const QString &text, const QString &path) {
  QByteArray bytes;
  if (!DecodeText(text, bytes)) return false;
  // Written beside the target and renamed into place, so a failed write never leaves a cut file
  // where a whole one stood.
  QSaveFile file(path);
  errno = 0;
  bool ok = file.open(QIODevice::WriteOnly);
  int cause = errno;
  if (ok) {
    ok = file.write(bytes) == bytes.size();
    if (!ok) cause = errno;
    if (ok) {
      ok = file.commit();
      if (!ok) cause = errno;
    }
  }
  if (!ok) {
    file.cancelWriting();
    theApp.WriteLog(QStringLiteral("File could not be opened"), QStringLiteral("B64"),
                    std::uint32_t(cause != 0 ? cause : EIO));
  }
  return ok;
}
