// The folder chooser, the file-type lists and list reordering.
#include "windows/widgethelpers.h"

#include <QtCore/QDir>
#include <QtGui/QTextDocument>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

#include "core/app.h"
#include "imaging/pictureformats.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

QString BrowseForFolder(QWidget *owner, const QString &title, bool allowNewFolder, const QString &initialFolder) {
  QFileDialog dialog(owner, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!allowNewFolder) {
    // Only the program's own chooser can be kept from making folders.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, true);
  }
  if (!initialFolder.isEmpty()) {
    // The folder is shown selected in its parent, so that Choose takes it as it is. A remembered
    // folder often ends with a separator: without it the parent would be the folder itself, with
    // the folder's name typed into it, a folder that does not exist. A folder that is gone leaves
    // the chooser in the nearest folder above it that is still there.
    QFileInfo initial(QDir::cleanPath(QFileInfo(initialFolder).absoluteFilePath()));
    if (initial.isDir()) {
      dialog.setDirectory(initial.absolutePath());
      if (!initial.isRoot()) dialog.selectFile(initial.absoluteFilePath());
    } else {
      while (!initial.isRoot() && !initial.isDir()) initial.setFile(initial.absolutePath());
      dialog.setDirectory(initial.absoluteFilePath());
    }
  }
  if (MessageService::runModal(dialog) != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

void FillFileTypeList(QWidget *list, int kindToSelect, unsigned filterFlags) {
  auto *listWidget = qobject_cast<QListWidget *>(list);
  auto *combo = qobject_cast<QComboBox *>(list);
  if (!listWidget && !combo) return;
  for (int kind = 1; kind <= PictureKind::Highest; ++kind) {
    const QString entry = theApp.LoadString(ids::IDS_FILETYPE_FIRST + kind);
    if (entry.isEmpty()) continue;
    const QChar flag = entry[0];
    if ((filterFlags & 1) && flag != QLatin1Char('W')) continue;
    if ((filterFlags & 2) && flag != QLatin1Char('W') && flag != QLatin1Char('w')) continue;
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    const QString text = (filterFlags & 4) ? (bar < 0 ? QString() : entry.mid(bar + 1))
                                           : entry.mid(1, bar < 0 ? -1 : bar - 1);
    if (listWidget) {
      auto *item = new QListWidgetItem(text, listWidget);
      item->setData(Qt::UserRole, kind);
      if (kind == kindToSelect) listWidget->setCurrentItem(item);
    } else {
      combo->addItem(text, kind);
      if (kind == kindToSelect) combo->setCurrentIndex(combo->count() - 1);
    }
  }
}

bool MoveListBoxItem(QWidget *list, int direction) {
  auto *listWidget = qobject_cast<QListWidget *>(list);
  if (!listWidget) return false;
  const int row = listWidget->currentRow();
  if (row < 0 || !listWidget->currentItem() || !listWidget->currentItem()->isSelected()) return false;
  const int target = direction < 0 ? row - 1 : row + 1;
  if (target < 0 || target >= listWidget->count()) return false;
  // Taking the item keeps its text and data; it goes back in one place further and is selected.
  QListWidgetItem *item = listWidget->takeItem(row);
  listWidget->insertItem(target, item);
  listWidget->setCurrentItem(item);
  item->setSelected(true);
  return true;
}

QLabel *PlainTextLabel(const QString &text, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString PlainToolTip(const QString &text) {
  // Rich text of the plain text's characters, line breaks and blanks kept as they are.
  return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QStringList FileDialogNameFilters(const QString &filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // The text often names the patterns already: "JPEG file (*.jpg)".
    filters << (parts[i].contains(QLatin1Char('(')) ? parts[i].left(parts[i].indexOf(QLatin1Char('('))).trimmed()
                                                    : parts[i]) +
                   QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}
