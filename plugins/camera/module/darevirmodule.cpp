// The entry points of the camera plug-in QPX_DareVir: its texts, initialisation, set-up and the
// call after a picture is added or reloaded. It exports nothing else, so the program never calls
// it around reading or showing pictures.
#include <dlfcn.h>

#include <QtCore/QString>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cstring>

#include "automation/pluginhost/qpx.h"
#include "plugins/camera/darevirapp.h"
#include "plugins/camera/darevirtexts.h"

namespace {

// The path of this library, which names its configuration file.
QString libraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&libraryPath), &info) == 0 || !info.dli_fname) return QString();
  return QString::fromLocal8Bit(info.dli_fname);
}

}  // namespace

QPX_EXPORT int QPX_GetString(unsigned id, char16_t *buffer, int bufferSize) {
  const QString text = darevir::Text(id);
  if (text.isEmpty()) return 0;
  if (buffer && bufferSize > 0) {
    const int n = int(std::min<qsizetype>(text.size(), bufferSize - 1));
    std::memcpy(buffer, text.utf16(), std::size_t(n) * sizeof(char16_t));
    buffer[n] = 0;
  }
  return int(text.size());
}

QPX_EXPORT int QPX_Init(void *hostHandle) {
  try {
    return darevir::CDareVirApp::Instance().Init([hostHandle](const char *name) { return dlsym(hostHandle, name); },
                                                 libraryPath());
  } catch (...) {
    return 0;
  }
}

QPX_EXPORT int QPX_Setup(void *, void *parentWindow) {
  try {
    return darevir::CDareVirApp::Instance().Setup(static_cast<QWidget *>(parentWindow));
  } catch (...) {
    return 0;
  }
}

QPX_EXPORT int QPX_PostLoadFileFunc(CQuirvelDoc *, MyPicture *picture, const char16_t *path) {
  try {
    return darevir::CDareVirApp::Instance().PostLoadFile(picture, path ? QString::fromUtf16(path) : QString());
  } catch (...) {
    return 0;
  }
}
