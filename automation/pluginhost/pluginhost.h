// The plug-in host: finds the plug-in libraries ("QPX_*.so") of a plug-in folder, loads and checks
// each (QpxLibrary) and fills the application's plug-in list. Plug-ins load from that folder only,
// never from the current folder or a path an album names; the folder is a parameter, so that each
// program of the system chooses its own (the main program's is PluginFolder()). A library that
// fails is listed with its reason in the application's failures and reported, and the program
// goes on.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <memory>

class QpxLibrary;
class QuirvelXtension;

// The main program's plug-in folder: the folder of its own beside the program where the build and
// the installation put the plug-ins.
QString PluginFolder();

// The name pattern of plug-in libraries.
inline constexpr char kPluginNamePattern[] = "QPX_*.so";

// Loads and checks one library of the folder; the object says whether it loaded and why not.
std::unique_ptr<QpxLibrary> LoadXtension(const QString &path, const QString &folder);

// Every "QPX_*.so" of the folder in name order, loaded; returns the number loaded.
int ScanXtensionFolder(QList<QuirvelXtension *> &list, const QString &folder);
// The libraries the profile's list names, loaded; returns the number of entries read.
int LoadXtensionList(QList<QuirvelXtension *> &list, const QString &folder);
// Start-up: on a first start the folder is scanned and the profile's list rewritten from what
// loaded; otherwise the profile's list is loaded and left as it is.
int LoadXtensions(QList<QuirvelXtension *> &list, const QString &folder, bool firstStart);

// Puts the host in place for the main program: start-up loads from the folder, the setup sheet
// adds libraries of it.
void InstallPluginHost(const QString &folder);
