// The List view page: the list window's columns, edited as copies. In the setup sheet it edits
// the application's default columns, in the album information sheet one album's; the owner reads
// the copies back on OK.
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/services.h"
#include "resources/ids.h"
#include "settings/albuminfopages.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"
#include "windows/mydialog.h"
#include "windows/widgethelpers.h"

namespace {

using albuminfo::Control;
using albuminfo::Label;

// The column's format word: the data type in bits 0-3, bit 4 for a write display string, the
// alignment in bits 8-11.
constexpr std::int32_t kTypeMask = 0xF;
constexpr std::int32_t kEditable = 0x10;
constexpr int kAlignShift = 8;

}  // namespace

CSetupListViewPage::CSetupListViewPage() : CSetupPage(ids::IDD_SETUP_LISTVIEW) {
  setWindowTitle(QStringLiteral("List view"));
  m_list = Control(new QListWidget(this), 1358, "columns");
  m_header = Control(new QLineEdit(this), 1359, "header");
  m_ds = Control(new QLineEdit(this), 1361, "displayString");
  m_writeDS = Control(new QLineEdit(this), 1385, "writeDisplayString");
  m_width = Control(new QLineEdit(this), 1360, "width");
  m_width->hide();
  m_type = Control(new QComboBox(this), 1466, "dataType");
  for (const char *type : {"Auto", "Alpha", "Numeric"}) m_type->addItem(QString::fromLatin1(type));
  m_align = Control(new QComboBox(this), 1363, "alignment");
  auto *add = Control(new QPushButton(QStringLiteral("&Add"), this), 1365, "add");
  m_remove = Control(new QPushButton(QStringLiteral("&Remove"), this), 1357, "remove");
  auto *update = Control(new QPushButton(QStringLiteral("&Update"), this), 1364, "update");
  auto *editDS = Control(new QPushButton(QStringLiteral("&Edit..."), this), 1362, "editDisplayString");
  auto *editWriteDS = Control(new QPushButton(QStringLiteral("Ed&it..."), this), 1368, "editWriteDisplayString");
  QWidget *move = albuminfo::UpDown(1278, "moveColumn", this, [this](int d) { OnMoveColumn(d); });
  connect(m_list, &QListWidget::currentRowChanged, this, &CSetupListViewPage::OnSelChange);
  connect(add, &QPushButton::clicked, this, &CSetupListViewPage::OnAdd);
  connect(m_remove, &QPushButton::clicked, this, &CSetupListViewPage::OnRemove);
  connect(update, &QPushButton::clicked, this, &CSetupListViewPage::OnUpdate);
  connect(editDS, &QPushButton::clicked, this, [this] { EditColumnDisplayString(false); });
  connect(editWriteDS, &QPushButton::clicked, this, [this] { EditColumnDisplayString(true); });

  auto *grid = new QGridLayout(this);
  grid->addWidget(Label(QStringLiteral("&Defined columns:"), m_list, this), 0, 0, 1, 2);
  grid->addWidget(m_list, 1, 0, 6, 1);
  grid->addWidget(move, 1, 1, Qt::AlignTop);
  grid->addWidget(Label(QStringLiteral("&Header:"), m_header, this), 1, 2);
  grid->addWidget(m_header, 1, 3, 1, 2);
  grid->addWidget(Label(QStringLiteral("Display &string:"), m_ds, this), 2, 2);
  grid->addWidget(m_ds, 2, 3);
  grid->addWidget(editDS, 2, 4);
  grid->addWidget(Label(QStringLiteral("Display s&tring (write):"), m_writeDS, this), 3, 2);
  grid->addWidget(m_writeDS, 3, 3);
  grid->addWidget(editWriteDS, 3, 4);
  grid->addWidget(Label(QStringLiteral("Data t&ype:"), m_type, this), 4, 2);
  grid->addWidget(m_type, 4, 3, 1, 2);
  grid->addWidget(Label(QStringLiteral("A&lignment:"), m_align, this), 5, 2);
  grid->addWidget(m_align, 5, 3, 1, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(update);
  buttons->addWidget(m_remove);
  buttons->addStretch(1);
  grid->addLayout(buttons, 7, 0, 1, 5);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(3, 1);
}

// Fills m_records with copies of the album's columns when m_pDoc is set, else of the application's
// defaults. Edits stay in these copies until Columns() is read, so leaving the sheet without
// reading them changes nothing.
bool CSetupListViewPage::OnInitDialog() {
  QList<ListViewColumn> columns;
  if (m_pDoc) {
    columns = m_pDoc->listColumns;
  } else {
    for (const ListViewColumn *c : theApp.m_listColumns)
      if (c) columns << *c;
  }
  // Each record is keyed by its list item, not by its row, so inserting or removing other lines
  // does not disturb it.
  for (const ListViewColumn &c : columns) m_records.insert(new QListWidgetItem(c.sHeader, m_list), c);
  // The alignment names must be in the combo before OnSelChange runs, because ShowFields compares
  // the index with the number of entries.
  m_align->clear();
  for (int id : {ids::IDS_ALIGN_LEFT, ids::IDS_ALIGN_CENTER, ids::IDS_ALIGN_RIGHT}) m_align->addItem(theApp.LoadString(id));
  {
    // Selecting the first row would otherwise call OnSelChange through the signal, and the
    // explicit call below would then do the same work again.
    const QSignalBlocker block(m_list);
    m_list->setCurrentRow(m_list->count() > 0 ? 0 : -1);
  }
  OnSelChange();
  // At least one column has to remain, so Remove works only from two lines up; OnRemove makes the
  // same test itself.
  m_remove->setEnabled(m_list->count() > 1);
  return CSetupPage::OnInitDialog();
}

// The order of the result is the order of the lines on the page, which is how adding and moving
// take effect; the map itself is never walked.
QList<ListViewColumn> CSetupListViewPage::Columns() const {
  QList<ListViewColumn> out;
  for (int i = 0; i < m_list->count(); ++i) out << m_records.value(m_list->item(i));
  return out;
}

void CSetupListViewPage::OnSelChange() {
  QListWidgetItem *item = m_list->currentItem();
  // With no current line, or one that has no record yet, the fields keep what they show.
  if (!item || !m_records.contains(item)) return;
  const ListViewColumn &c = m_records[item];
  m_strHeader = c.sHeader;
  m_strDS = c.sDisplayString;
  m_strWriteDS = c.sEditDisplayString;
  m_nWidth = c.nWidth;
  // Takes the format word apart: 0x112 gives type 2 (Numeric) and alignment 1, the second entry of
  // its combo. RecordFromFields puts it together again.
  m_nType = c.nFormat & kTypeMask;
  m_nAlign = (c.nFormat >> kAlignShift) & 0xF;
  ShowFields();
}

void CSetupListViewPage::ShowFields() {
  m_header->setText(m_strHeader);
  m_ds->setText(m_strDS);
  m_writeDS->setText(m_strWriteDS);
  m_width->setText(QString::number(m_nWidth));
  // A value beyond the combo's entries leaves the combo empty instead of showing a wrong choice.
  m_type->setCurrentIndex(m_nType < m_type->count() ? m_nType : -1);
  m_align->setCurrentIndex(m_nAlign < m_align->count() ? m_nAlign : -1);
}

// Copies the controls into the member fields only; a record changes when OnAdd or OnUpdate calls
// RecordFromFields afterwards. Before the page has been opened the controls hold nothing useful,
// so the fields are left alone.
bool CSetupListViewPage::ReadControls() {
  if (!IsOpened()) return true;
  // The width is carried with the column; the page does not show it.
  bool ok = false;
  const int width = m_width->text().trimmed().toInt(&ok);
  if (ok) m_nWidth = width;
  m_strHeader = m_header->text();
  m_strDS = m_ds->text();
  m_strWriteDS = m_writeDS->text();
  // A combo without a selection reports -1, which is read as the first entry, 0.
  m_nType = std::max(0, m_type->currentIndex());
  m_nAlign = std::max(0, m_align->currentIndex());
  return true;
}

ListViewColumn CSetupListViewPage::RecordFromFields(const ListViewColumn &base) const {
  ListViewColumn c = base;
  c.sHeader = m_strHeader;
  c.sDisplayString = m_strDS;
  c.sEditDisplayString = m_strWriteDS;
  c.nWidth = m_nWidth;
  // The word is built anew rather than patched. Type 2, alignment 1 and a write string give 2 |
  // 0x10 | 0x100 = 0x112; with the write string empty it is 0x102. The editable bit thus follows
  // the write string and has no control of its own.
  c.nFormat = (m_nType & kTypeMask) | (m_strWriteDS.isEmpty() ? 0 : kEditable) | ((m_nAlign & 0xF) << kAlignShift);
  return c;
}

void CSetupListViewPage::MarkChanged() {
  m_bChanged = true;
  // The cast gives null when the page sits in a sheet of another class; then only the page's own
  // flag is set.
  if (auto *sheet = qobject_cast<CSetupPropSheet *>(GetSheet())) sheet->m_bColumnsChanged = true;
}

void CSetupListViewPage::OnAdd() {
  ReadControls();
  // The new column goes right after the current one, so with row 2 current it becomes row 3; with
  // no current row it goes to the top.
  const int at = m_list->currentRow() >= 0 ? m_list->currentRow() + 1 : 0;
  auto *item = new QListWidgetItem(m_strHeader);
  // The record must exist before the item becomes current: setCurrentItem triggers OnSelChange,
  // which looks it up to fill the fields.
  m_records.insert(item, RecordFromFields(ListViewColumn{}));
  m_list->insertItem(at, item);
  m_list->setCurrentItem(item);
  m_list->scrollToItem(item);
  MarkChanged();
  m_remove->setEnabled(m_list->count() > 1);
}

void CSetupListViewPage::OnUpdate() {
  QListWidgetItem *item = m_list->currentItem();
  if (!item) return;
  ReadControls();
  // The old record serves as the base, so members of the column that this page does not edit
  // survive the update.
  m_records[item] = RecordFromFields(m_records.value(item));
  item->setText(m_strHeader);
  m_list->scrollToItem(item);
  MarkChanged();
}

void CSetupListViewPage::OnRemove() {
  const int row = m_list->currentRow();
  if (row < 0 || m_list->count() <= 1) return;
  // takeItem hands ownership of the item to this method, so it is deleted here, after its record
  // has been removed by the same pointer.
  QListWidgetItem *item = m_list->takeItem(row);
  m_records.remove(item);
  delete item;
  // The line that moved up into the gap is selected, or the new last one: removing row 2 of three
  // lines leaves two and selects row 1.
  m_list->setCurrentRow(std::min(row, m_list->count() - 1));
  if (m_list->currentItem()) m_list->scrollToItem(m_list->currentItem());
  MarkChanged();
  m_remove->setEnabled(m_list->count() > 1);
}

void CSetupListViewPage::OnMoveColumn(int direction) {
  if (MoveListBoxItem(m_list, direction)) MarkChanged();
}

void CSetupListViewPage::EditColumnDisplayString(bool write) {
  // Text typed but not yet applied is read first, since ShowFields rewrites all the controls after
  // the edit and would lose it.
  ReadControls();
  CView *view = g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr;
  CQuirvelDoc *album = view ? dynamic_cast<CQuirvelDoc *>(view->GetDocument()) : nullptr;
  // The reference lets the editor work directly on the page's field. The column's record still
  // waits for Update. Without a main frame or an active view the editor gets null for view, album
  // and picture.
  QString &text = write ? m_strWriteDS : m_strDS;
  if (EditDisplayStringIn(this, view, album, view ? view->GetCurrentPicture() : nullptr, text)) ShowFields();
}
