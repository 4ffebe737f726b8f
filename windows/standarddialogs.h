// The desktop's standard dialogs that the layers below the windows ask for: the file to open, the
// printer set-up and the colour-matching dialog, with the repainting of windows after colours
// changed. The core and the imaging layer declare what they need; InstallStandardDialogs puts
// these in place at start-up. Every dialog runs through the message service.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

class QWidget;

// The file the user picked to open, or empty when cancelled.
QString ChooseFileToOpen(QWidget *parent, const QString &title, const QStringList &filters);
// The printer set-up (no selection, page range or printing to a file): the name of the printer
// chosen, or nothing when cancelled.
std::optional<QString> SetUpPrinter(QWidget *parent, const QString &printerName);

void InstallStandardDialogs();
