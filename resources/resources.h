// The program's built-in texts: the string tables of resources/strings, in the language-file
// format (see platform/langfile.h), compiled into the program.
#pragma once

class QByteArray;

// All built-in tables concatenated, as text in the language-file format.
const QByteArray &quirvelBuiltinStringTables();
