// Loading the media module once and handing it the program's services.
#include "slideshow/mediamoduleloader.h"

#include <QtCore/QFile>

#include "core/app.h"
#include "imaging/openfile.h"
#include "platform/dynlib.h"
#include "slideshow/media/mediahost.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/mediabackend.h"

namespace {

struct ModuleState {
  MediaModule *module = nullptr;
  bool tried = false;
  QString error;
};

ModuleState &State() {
  static ModuleState state;
  return state;
}

MediaModule *Load(QString *error) {
  QString why;
  const QString path = ProgramModulePath(QString::fromLatin1(mediamodule::kModuleFileName), &why);
  if (path.isEmpty()) {
    *error = why;
    return nullptr;
  }
  // Never closed: the media stack keeps threads that outlive any unloading.
  static DynamicLibrary *library = new DynamicLibrary;
  if (!library->open(path)) {
    *error = library->errorString();
    return nullptr;
  }
  const auto entry = library->resolve<MediaModuleEntry>(mediamodule::kEntryPoint);
  if (!entry) {
    *error = QStringLiteral("%1 has no %2").arg(path, QString::fromLatin1(mediamodule::kEntryPoint));
    return nullptr;
  }
  MediaModule *module = entry(mediamodule::kInterfaceVersion, &ProgramMediaHost());
  if (!module) *error = QStringLiteral("%1 belongs to another build of the program").arg(path);
  return module;
}

}  // namespace

MediaModule *TheMediaModule(QString *error) {
  ModuleState &state = State();
  if (!state.tried) {
    state.tried = true;
    state.module = Load(&state.error);
    if (!state.module)
      theApp.WriteLog(QStringLiteral("Sounds, music and videos cannot be played: %1").arg(state.error), QStringLiteral("MEDIA"));
  }
  if (!state.module && error) *error = state.error;
  return state.module;
}

const MediaHost &ProgramMediaHost() {
  static const MediaHost host = [] {
    MediaHost h;
    h.text = [](int id) { return theApp.LoadString(id); };
    h.log = [](const QString &text, const QString &module) { theApp.WriteLog(text, module); };
    h.checkFile = [](const QString &path, QString *why) { return CheckMediaFile(path, why); };
    h.openFile = [](QFile &file, const QString &path, QString *why) { return OpenPictureFile(file, path, why); };
    h.openDescriptor = [](const QString &path, QString *why) { return OpenPictureFile(path, why); };
    return h;
  }();
  return host;
}
