// The stereo plug-in's own texts by id: the texts the program reads through QPX_GetString (1 to
// 7) and the processing types of the set-up dialog's list (1510 to 1534, each a name and its code
// after "|"). A language file may give other texts for 1510 to 1534 (the set-up dialog asks the
// program first).
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace duospec {

constexpr unsigned kFirstTypeString = 1510;
constexpr unsigned kLastTypeString = 1534;

// The plug-in's text of that id; empty when it has none.
QString Text(unsigned id);

// One processing type as the list shows it: its name and its code.
struct ProcessingTypeName {
  QString name;
  int code = 0;
};
// Splits "name|code"; false for an empty text.
bool ParseTypeString(const QString &text, ProcessingTypeName *out);
// The processing types in list order, each text taken from the program first (a language file),
// else from the plug-in.
QList<ProcessingTypeName> ProcessingTypeNames();

}  // namespace duospec
