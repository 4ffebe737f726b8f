// The desktop's standard dialogs that the core asks for: the file to open and the printer set-up.
// The core declares what it needs; InstallStandardDialogs puts these in place at start-up. Every
// dialog runs through the message service.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

class QWidget;

// The file the user picked to open, or empty when cancelled; the dialog opens in the folder when
// one is given.
QString ChooseFileToOpen(QWidget *parent, const QString &title, const QStringList &filters,
                         const QString &folder = QString());
// The printer set-up (no selection, page range or printing to a file): the name of the printer
// chosen, or nothing when cancelled.
std::optional<QString> SetUpPrinter(QWidget *parent, const QString &printerName);

void InstallStandardDialogs();
