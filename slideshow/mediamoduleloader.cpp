// Loading the media module once and handing it the program's services.
#include "slideshow/mediamoduleloader.h"

#include <QtCore/QFile>

#include "core/app.h"
#include "imaging/openfile.h"
#include "platform/dynlib.h"
#include "slideshow/media/mediahost.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/mediabackend.h"

// Loads the media module through one static ProgramModuleOnce, so the interface's threads and the
// picture loader's workers go through the same object. The load step hands the module the function
// table from ProgramMediaHost, through which media code reaches the program's texts, log, file
// check and file openers. The caller's error pointer goes to Get, while the load step writes its
// own reason, which also goes to the log.
MediaModule *TheMediaModule(QString *error) {
  // Videos are read on the picture loader's workers too.
  static ProgramModuleOnce<MediaModule> once;
  return once.Get(
      [](QString *why) {
        MediaModule *module = CreateProgramModule<MediaModule>(mediamodule::kModuleFileName, mediamodule::kEntryPoint,
                                                               mediamodule::kInterfaceVersion, why, &ProgramMediaHost());
        if (!module) theApp.WriteLog(QStringLiteral("Sounds, music and videos cannot be played: %1").arg(*why), QStringLiteral("MEDIA"));
        return module;
      },
      error);
}

const MediaHost &ProgramMediaHost() {
  // C++ runs a local static's initialiser once even when several threads arrive together, so the
  // table is complete before its address is handed out.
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
