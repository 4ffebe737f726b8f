// What a program exports: its dynamic symbol table read with nm, against the list of host
// functions it must export and nothing beyond (the main program's and the album viewer's checks);
// and what it needs: the libraries the dynamic loader maps before it starts.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace testing_support {

// The functions of a program's dynamic symbol table beyond the host functions, and the host
// functions missing from it, as "+name" and "-name". Not exports of the program's own: symbols with
// a version ("stdout@GLIBC_2.2.5"), a library's data the program holds a copy of; weak and unique
// C++ definitions (type information of the standard library's classes), which the linker shares
// with the library that defines them too; entries the version script made local (a lower-case
// type letter), which no other module can bind to; the linker's markers of the program's layout.
QStringList ExportsBeyond(const QString &program, const QStringList &hostFunctions);
// The functions a dynamic list of the checkout names (a path relative to the source folder).
QStringList HostFunctionList(const QString &listPath);

// The program's NEEDED entries (readelf -d), or one entry "readelf failed: ..." when it cannot be read.
QStringList NeededLibraries(const QString &program);
// Those of them that are picture codec libraries, which the programs load on first use instead.
QStringList CodecLibrariesNeeded(const QString &program);

}  // namespace testing_support
