// The versions of the picture libraries the program runs with, for the diagnostic report.
#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

// (library name, version) pairs: the version the library reports at run time where it can, else
// the one the program was built against.
QList<QPair<QString, QString>> ImagingLibraryVersions();
