// Finding and loading the plug-in libraries of a folder.
#include "automation/pluginhost/pluginhost.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <cstdio>

#include "automation/pluginhost/qpxlibrary.h"
#include "core/app.h"
#include "core/xtensionlist.h"
#include "resources/ids.h"
#include "settings/setupsheet.h"

namespace {

// A library that did not load: listed for the setup sheet, written to the log and to the error
// output, where a user starting the program from a terminal sees it.
void reportFailure(const QpxLibrary &library) {
  theApp.m_pluginFailures.append({library.m_strPath, library.m_strLoadError});
  // Both texts go in through one arg call; with chained calls, a marker such as %1 inside the path
  // could be replaced by the error text.
  const QString line =
      theApp.LoadString(ids::IDS_QPX_NOT_LOADED).arg(QDir::toNativeSeparators(library.m_strPath), library.m_strLoadError);
  theApp.WriteLog(line, QStringLiteral("QPX"));
  std::fprintf(stderr, "Quirvel: %s\n", line.toLocal8Bit().constData());
}

// Appends the library when it loaded; reports it otherwise.
bool take(QList<QuirvelXtension *> &list, const QString &path, const QString &folder) {
  // The library is owned here until it is known to have loaded; a failed one is destroyed on
  // return, after its path and error have been reported.
  std::unique_ptr<QpxLibrary> library = LoadXtension(path, folder);
  if (!library->IsLoaded()) {
    reportFailure(*library);
    return false;
  }
  // The list holds plain pointers, so ownership passes to it here.
  list.append(library.release());
  return true;
}

}  // namespace

QString PluginFolder() {
  return QDir::cleanPath(theApp.ProgramDirectory() + QLatin1Char('/') + QStringLiteral(QUIRVEL_PLUGIN_DIR_FROM_PROGRAM));
}

std::unique_ptr<QpxLibrary> LoadXtension(const QString &path, const QString &folder) {
  return std::make_unique<QpxLibrary>(path, folder);
}

int ScanXtensionFolder(QList<QuirvelXtension *> &list, const QString &folder) {
  // An empty path would make QDir stand for the current folder, from which no plug-in may load.
  if (folder.isEmpty()) return 0;
  const QDir dir(folder);
  int loaded = 0;
  const QFileInfoList entries =
      dir.entryInfoList({QString::fromLatin1(kPluginNamePattern)}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo &entry : entries)
    if (!entry.fileName().startsWith(QLatin1Char('.')) && take(list, entry.absoluteFilePath(), folder)) ++loaded;
  return loaded;
}

int LoadXtensionList(QList<QuirvelXtension *> &list, const QString &folder) {
  const QStringList paths = ReadXtensionList();
  // The result of take is ignored: with three entries and one failure, two libraries are appended
  // and 3 is returned.
  for (const QString &path : paths) take(list, path, folder);
  return int(paths.size());
}

int LoadXtensions(QList<QuirvelXtension *> &list, const QString &folder, bool firstStart) {
  if (!firstStart) return LoadXtensionList(list, folder);
  const int loaded = ScanXtensionFolder(list, folder);
  // Must follow the scan, since the profile's list is written from what loaded.
  SaveXtensionList();
  return loaded;
}

void InstallPluginHost(const QString &folder) {
  // The folder is captured by value because the hooks outlive this call. nFirstStarted is read
  // when the hook runs, not when it is installed.
  Services().loadXtensions = [folder](QList<QuirvelXtension *> &list) {
    return LoadXtensions(list, folder, theApp.settings().nFirstStarted != 0);
  };
  SetupHooks().loadXtension = [folder](const QString &path) -> QuirvelXtension * {
    // The caller receives and owns the object even when loading failed; nothing is appended or
    // reported here, unlike in take.
    return LoadXtension(path, folder).release();
  };
  SetupHooks().xtensionFolder = [folder] { return folder; };
}
