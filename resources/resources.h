// The program's built-in data: the string tables of resources/strings, in the language-file
// format (see platform/langfile.h), and the application icon, compiled into the program.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

// All built-in tables concatenated, as text in the language-file format.
const QByteArray &quirvelBuiltinStringTables();

// A file compiled into the program, under the name it is written by.
struct EmbeddedFile {
  QString name;
  QByteArray data;
};

// The application icon as the hicolor icon theme holds it, each file under its path in the theme:
// "scalable/apps/quirvel.svg" and "<n>x<n>/apps/quirvel.png" for each size from 16 to 256.
const QList<EmbeddedFile> &quirvelApplicationIcons();
