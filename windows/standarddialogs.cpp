// The standard dialogs the core and the imaging layer reach through the interfaces they declare.
#include "windows/standarddialogs.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>

#include "core/services.h"
#include "platform/messageservice.h"

// Blocks in a modal run and hands back the first selected path; cancelling gives the same empty
// string as no selection.
QString ChooseFileToOpen(QWidget *parent, const QString &title, const QStringList &filters, const QString &folder) {
  QFileDialog dialog(parent, title, folder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filters);
  if (MessageService::runModal(dialog) != QDialog::Accepted) return QString();
  // value(0) yields an empty string if the list is empty, where plain indexing would be out of
  // range.
  return dialog.selectedFiles().value(0);
}

// The dialog works directly on the local printer, so after acceptance its name is the user's
// choice; nullopt keeps a cancel distinct from any name, even an empty one.
std::optional<QString> SetUpPrinter(QWidget *parent, const QString &printerName) {
  QPrinter printer;
  // An empty name would switch QPrinter to PDF output; skipping the call keeps the system's
  // default printer.
  if (!printerName.isEmpty()) printer.setPrinterName(printerName);
  QPrintDialog dialog(&printer, parent);
  // Set-up only: no selection, no page numbers, no printing to a file.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (MessageService::runModal(dialog) != QDialog::Accepted) return std::nullopt;
  return printer.printerName();
}

void InstallStandardDialogs() {
  // Default arguments are not part of a function's type, so the three-argument form needs a lambda
  // to leave the folder empty.
  Services().chooseFileToOpen = [](QWidget *parent, const QString &title, const QStringList &filters) {
    return ChooseFileToOpen(parent, title, filters);
  };
  Services().chooseFileToOpenIn = ChooseFileToOpen;
  Services().setUpPrinter = SetUpPrinter;
}
