// The monitor and plug-in lists of the setup sheet and the viewer's set-up dialog.
#include "settings/setuplists.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include "core/app.h"
#include "core/xtensionextras.h"

namespace {

// The cast gives null for a plug-in without the extras interface and for a null x, so a caller
// must test the result before using it.
XtensionExtras *ExtrasOf(QuirvelXtension *x) { return dynamic_cast<XtensionExtras *>(x); }

bool HasSetup(QuirvelXtension *x) {
  // The interface alone is not enough: the library must be loaded, and only then is the plug-in
  // itself asked whether it has a set-up entry.
  XtensionExtras *extras = ExtrasOf(x);
  return extras && x->IsLoaded() && extras->HasSetup();
}

// The title the list shows: the extension's own, else its name.
QString Title(QuirvelXtension *x) {
  const QString title = x->LoadText(5);
  return title.isEmpty() ? x->m_strName : title;
}

}  // namespace

int FillMonitorList(QListWidget *list, std::uint32_t chosen) {
  list->clear();
  const MonitorTable &table = theApp.monitors();
  // The second test keeps the index inside pMonitorRects if the count and the vector disagree.
  for (int i = 0; i < table.nMonitors && i < int(table.pMonitorRects.size()); ++i) {
    const RECT &r = table.pMonitorRects[std::size_t(i)];
    auto *item = new QListWidgetItem(QString::asprintf("%2d - %d x %d", i + 1, r.right - r.left, r.bottom - r.top), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // With chosen = 5 (bits 0 and 2) the lines numbered 1 and 3 are checked. The modulo keeps the
    // shift below 32, since shifting by the full width is undefined.
    item->setCheckState((chosen & (1u << (i % 32))) ? Qt::Checked : Qt::Unchecked);
  }
  return table.nMonitors;
}

void ShowMonitorChoice(QListWidget *list, QLineEdit *count, QAbstractButton *whole, QAbstractButton *these,
                       std::uint32_t chosen) {
  const int monitors = FillMonitorList(list, chosen);
  count->setText(QString::number(monitors));
  const bool several = monitors >= 2;
  if (!several) whole->setChecked(true);
  whole->setEnabled(several);
  these->setEnabled(several);
  list->setEnabled(several && these->isChecked());
}

int CheckedMonitors(const QListWidget *list) {
  std::uint32_t bits = 0;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) bits |= 1u << (i % 32);
  return bits ? int(bits) : -1;
}

QListWidgetItem *AddXtensionItem(QListWidget *list, QuirvelXtension *x) {
  auto *item = new QListWidgetItem(Title(x), list);
  // The item only points at the plug-in and does not own it. XtensionOf must cast back to this
  // same type, because a void pointer keeps no type to adjust the address by.
  item->setData(Qt::UserRole, QVariant::fromValue<void *>(x));
  return item;
}

void FillXtensionList(QListWidget *list) {
  for (QuirvelXtension *x : theApp.m_plugins)
    if (x) AddXtensionItem(list, x);
}

QuirvelXtension *XtensionOf(const QListWidgetItem *item) {
  return item ? static_cast<QuirvelXtension *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
}

void ShowXtension(QuirvelXtension *x, QLabel *description, QLineEdit *namePath, QAbstractButton *setup,
                  QAbstractButton *remove) {
  description->setText(x ? x->LoadText(6) : QString());
  namePath->setText(x ? QStringLiteral("%1 (%2)").arg(x->m_strName, x->m_strPath) : QString());
  setup->setEnabled(x && HasSetup(x));
  remove->setEnabled(x != nullptr);
}

void RunXtensionSetup(QuirvelXtension *x, QWidget *parent) {
  if (x && HasSetup(x)) ExtrasOf(x)->Setup(parent);
}

bool RemoveCurrentXtension(QListWidget *list) {
  QListWidgetItem *item = list->currentItem();
  QuirvelXtension *x = XtensionOf(item);
  if (!x || !theApp.m_plugins.contains(x)) return false;
  // The plug-in leaves the application's list before it is deleted, so nothing that walks
  // m_plugins can meet a dead pointer.
  theApp.m_plugins.removeAll(x);
  delete x;
  delete item;
  return true;
}
