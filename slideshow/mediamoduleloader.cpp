// Loading the media module once and handing it the program's services.
#include "slideshow/mediamoduleloader.h"

#include <QtCore/QFile>
#include <mutex>

#include "core/app.h"
#include "imaging/openfile.h"
#include "platform/dynlib.h"
#include "slideshow/media/mediahost.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/mediabackend.h"

namespace {

struct ModuleState {
  std::once_flag tried;  // videos are read on the picture loader's workers too
  MediaModule *module = nullptr;
  QString error;
};

ModuleState &State() {
  static ModuleState state;
  return state;
}

MediaModule *Load(QString *error) {
  const auto entry = ProgramModuleFunction<MediaModuleEntry>(QString::fromLatin1(mediamodule::kModuleFileName),
                                                             mediamodule::kEntryPoint, error);
  if (!entry) return nullptr;
  MediaModule *module = entry(mediamodule::kInterfaceVersion, &ProgramMediaHost());
  if (!module) *error = QStringLiteral("%1 belongs to another build of the program").arg(QString::fromLatin1(mediamodule::kModuleFileName));
  return module;
}

}  // namespace

MediaModule *TheMediaModule(QString *error) {
  ModuleState &state = State();
  std::call_once(state.tried, [&state] {
    state.module = Load(&state.error);
    if (!state.module)
      theApp.WriteLog(QStringLiteral("Sounds, music and videos cannot be played: %1").arg(state.error), QStringLiteral("MEDIA"));
  });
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
