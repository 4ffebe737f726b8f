// Small helpers on standard widgets that many dialogs share: the folder chooser, the file dialog's
// filters, the lists of picture kinds, and moving an entry of a list up or down.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class QWidget;

// The folder chooser; empty when the user cancelled. Without allowNewFolder the chooser cannot
// create folders.
QString BrowseForFolder(QWidget *owner, const QString &title, bool allowNewFolder, const QString &initialFolder);
// The file dialog's name filters of a filter string of the string tables, "Text|*.a;*.b|Text|*.c||"
// ("Text (*.a *.b)", ...).
QStringList FileDialogNameFilters(const QString &filter);
// Fills a QListWidget or a QComboBox with the picture kinds (strings 201 to 231) as the filter
// flags ask: bit 0 only read-write kinds ("W"), bit 1 only writable kinds ("W" and "w"), bit 2
// short names. Each item's data is its kind; the kind to select is selected.
void FillFileTypeList(QWidget *list, int kindToSelect, unsigned filterFlags);
// A filter text of the form "Text|*.a;*.b|Text|*.c||" as the file dialog's name filters
// ("Text (*.a *.b)").
QStringList NameFilters(const QString &filter);
// Moves the selected item of a QListWidget one place up (direction < 0) or down; false when there
// is no selection or it cannot move further.
bool MoveListBoxItem(QWidget *list, int direction);
