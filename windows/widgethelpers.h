// Small helpers on standard widgets that many dialogs share: the folder chooser, the file dialog's
// filters, the lists of picture kinds, moving an entry of a list up or down, and labels and tool
// tips of plain text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class QLabel;
class QWidget;

// A label that shows its text as it stands, never as rich text: for texts from outside (names of
// files, devices and plug-ins), whose markup would otherwise be obeyed.
QLabel *PlainTextLabel(const QString &text, QWidget *parent);
// The text of a tool tip that shows `text` as it stands, for the same reason (a tool tip takes a
// text that looks like markup as rich text).
QString PlainToolTip(const QString &text);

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
// Moves the selected item of a QListWidget one place up (direction < 0) or down; false when there
// is no selection or it cannot move further.
bool MoveListBoxItem(QWidget *list, int direction);
