// The Keywords page of the album information sheet: the album's keywords as a tree (a keyword
// whose parent is set shows below it), edited on copies and written back by the store step.
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "settings/albuminfopages.h"
#include "settings/albuminfosheet.h"
#include "windows/ctrlid.h"

namespace {

// The largest keyword id the album file keeps.
constexpr int kMaxKeywordId = 0x7FFF;

using albuminfo::Control;

// Every item below root (or of the whole tree), parents before their children, in tree order.
void Walk(QTreeWidgetItem *item, QList<QTreeWidgetItem *> &out) {
  // The item goes in before its children, which is what gives the list its parent-first order. The
  // item itself is included, and ForgetSubtree depends on that.
  out << item;
  for (int i = 0; i < item->childCount(); ++i) Walk(item->child(i), out);
}

// The result is a snapshot: callers loop over it without following the tree's own structure.
QList<QTreeWidgetItem *> TreeOrder(QTreeWidget *tree) {
  QList<QTreeWidgetItem *> out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) Walk(tree->topLevelItem(i), out);
  return out;
}

}  // namespace

CAlbumInfoKWPage::CAlbumInfoKWPage(CAlbumInfoPropSheet *sheet)
    : CAlbumInfoPage(ids::IDD_ALBUMINFO_KEYWORDS, sheet, CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_NEXT) {
  setWindowTitle(QStringLiteral("Keywords"));
  m_tree = Control(new QTreeWidget(this), 1483, "keywordTree");
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_name = Control(new QLineEdit(this), 1029, "name");
  m_description = Control(new QPlainTextEdit(this), 1567, "description");
  m_description->setTabChangesFocus(true);
  m_tab = Control(new QCheckBox(QStringLiteral("is Ta&b"), this), 1201, "isTab");
  m_sorted = Control(new QCheckBox(QStringLiteral("Sorted keywords"), this), 1342, "sorted");
  m_expression = Control(new QLineEdit(this), 1568, "expression");
  auto *add = Control(new QPushButton(QStringLiteral("&Add"), this), 1030, "add");
  auto *del = Control(new QPushButton(QStringLiteral("De&lete"), this), 1031, "delete");
  auto *update = Control(new QPushButton(QStringLiteral("&Update"), this), 1566, "update");
  // The up-down control: up is a negative step.
  m_move = albuminfo::UpDown(1278, "move", this, [this](int delta) { OnMove(delta); });
  connect(add, &QPushButton::clicked, this, &CAlbumInfoKWPage::OnAdd);
  connect(del, &QPushButton::clicked, this, &CAlbumInfoKWPage::OnDelete);
  connect(update, &QPushButton::clicked, this, &CAlbumInfoKWPage::OnUpdate);
  connect(m_sorted, &QCheckBox::clicked, this, &CAlbumInfoKWPage::OnSorted);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, &CAlbumInfoKWPage::OnSelChanged);

  auto *grid = new QGridLayout(this);
  grid->addWidget(m_tree, 0, 0, 7, 1);
  grid->addWidget(m_move, 0, 1, 7, 1, Qt::AlignVCenter);
  grid->addWidget(new QLabel(QStringLiteral("&Name:"), this), 0, 2);
  grid->addWidget(m_name, 0, 3, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("&Description:"), this), 1, 2, Qt::AlignTop);
  grid->addWidget(m_description, 1, 3, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("E&xpression:"), this), 2, 2);
  grid->addWidget(m_expression, 2, 3, 1, 2);
  grid->addWidget(m_tab, 3, 3, 1, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(del);
  buttons->addWidget(update);
  grid->addLayout(buttons, 4, 3, 1, 2);
  grid->addWidget(m_sorted, 5, 3, 1, 2);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(3, 1);
  // The labels have no variables of their own and are looked up by row in column 2, so the row
  // numbers here must match the grid above.
  for (auto [label, buddy] : {std::pair{0, static_cast<QWidget *>(m_name)}, {1, m_description}, {2, m_expression}})
    if (auto *l = qobject_cast<QLabel *>(grid->itemAtPosition(label, 2)->widget())) l->setBuddy(buddy);
}

CAlbumInfoKWPage::~CAlbumInfoKWPage() = default;

// The records live in m_records under the address of their item, not in the item. The result is
// null for no item or an unknown one, and the pointer is good until ForgetSubtree removes the
// entry.
FieldDef *CAlbumInfoKWPage::Record(QTreeWidgetItem *item) const {
  const auto it = m_records.constFind(item);
  return it == m_records.constEnd() ? nullptr : it->get();
}

// Walks the tree at each call and returns null when the id is not there, which OnInitDialog takes
// as "parent not placed yet".
QTreeWidgetItem *CAlbumInfoKWPage::FindTreeItemById(int id) const {
  for (QTreeWidgetItem *item : TreeOrder(m_tree))
    if (FieldDef *r = Record(item); r && r->nKeyID == id) return item;
  return nullptr;
}

// Adds an item with its own copy of the record, at the top level when under is null. Both are
// created together here, so that Record finds an entry for each item in the tree.
QTreeWidgetItem *CAlbumInfoKWPage::InsertRecord(QTreeWidgetItem *under, const FieldDef &record) {
  auto *item = new QTreeWidgetItem(QStringList{record.sName});
  if (under) {
    under->addChild(item);
    // Comes after addChild, so that the item has a child to show when it is expanded.
    under->setExpanded(true);
  } else {
    m_tree->addTopLevelItem(item);
  }
  m_records.insert(item, std::make_shared<FieldDef>(record));
  return item;
}

bool CAlbumInfoKWPage::OnInitDialog() {
  CQuirvelDoc &album = Sheet()->Album();
  m_nHighestId = 0;
  QList<const FieldDef *> pending;
  // Pointers into the album's list, which is not changed while they are in use; the tree receives
  // copies.
  for (FieldDef &k : album.listKeywords) pending << &k;
  // A keyword goes below its parent once the parent is in the tree; walks repeat until one
  // places nothing. Whatever is left then (parents that form a cycle) goes to the top level.
  const auto place = [&](const FieldDef *k, QTreeWidgetItem *under) {
    InsertRecord(under, *k);
    m_nHighestId = std::max(m_nHighestId, k->nKeyID);
  };
  // Suppose the album lists B before its parent A. The first walk leaves B waiting and places A,
  // the second finds A in the tree and places B below it.
  for (bool placed = true; placed && !pending.isEmpty();) {
    placed = false;
    for (auto it = pending.begin(); it != pending.end();) {
      const FieldDef *k = *it;
      QTreeWidgetItem *parent = k->nParentID ? FindTreeItemById(k->nParentID) : nullptr;
      // False when no parent is set, when the album has no such keyword and when a keyword names
      // itself. These cannot be waited for and go to the top level at once, with their link left
      // in the record.
      const bool parentKnown = k->nParentID && album.FindKeyword(k->nParentID) && album.FindKeyword(k->nParentID) != k;
      if (parent || !parentKnown) {
        place(k, parent);
        it = pending.erase(it);
        placed = true;
      } else {
        ++it;
      }
    }
  }
  for (const FieldDef *k : pending) place(k, nullptr);
  if (m_tree->topLevelItemCount()) m_tree->setCurrentItem(m_tree->topLevelItem(0));
  m_sorted->setChecked(m_bSorted);
  if (m_bSorted) SortTop();
  m_move->setEnabled(!m_bSorted);
  // Called directly because an empty tree has no current item to signal, and the edits still have
  // to be cleared.
  OnSelChanged();
  return CAlbumInfoPage::OnInitDialog();
}

// Shows the selected record, or empty controls without a selection. Text typed but not confirmed
// with Add or Update is replaced, since leaving an item does not save it.
void CAlbumInfoKWPage::OnSelChanged() {
  FieldDef *r = Record(m_tree->currentItem());
  m_name->setText(r ? r->sName : QString());
  m_description->setPlainText(r ? EditText(r->sComment) : QString());
  m_expression->setText(r ? r->sDynExpression : QString());
  m_tab->setChecked(r && (r->nStatus & kKeywordTab));
}

// A keyword counts as dynamic exactly when its expression is not empty, so that bit has no control
// of its own.
std::int32_t CAlbumInfoKWPage::StatusFromControls() const {
  return (m_expression->text().isEmpty() ? 0 : kKeywordDynamic) | (m_tab->isChecked() ? kKeywordTab : 0);
}

// sortItems covers the whole tree, so children are sorted below their parents too. It sorts once;
// callers repeat it after adding or renaming.
void CAlbumInfoKWPage::SortTop() { m_tree->sortItems(0, Qt::AscendingOrder); }

// The flag is shared by the sheet's pages: the Color page sets it for a new tabs font and checks
// it when storing.
void CAlbumInfoKWPage::TreeChanged() { Sheet()->m_bTabsChanged = true; }

// A new keyword goes to the top level, whatever is selected, and takes its texts and status from
// the controls.
void CAlbumInfoKWPage::OnAdd() {
  if (m_name->text().isEmpty()) return;
  // Ids are never reused within the page; the album file keeps them up to its limit.
  if (m_nHighestId >= kMaxKeywordId) {
    RefuseInput(m_name, theApp.LoadString(ids::IDS_TOO_MANY_KEYWORDS));
    return;
  }
  // Counting on from the highest id keeps a new keyword apart from pictures that still carry a
  // deleted one. The last id given out is 32767.
  FieldDef record(m_name->text(), ++m_nHighestId);
  record.sComment = AlbumText(m_description->toPlainText());
  record.sDynExpression = m_expression->text();
  record.nStatus = StatusFromControls();
  QTreeWidgetItem *item = InsertRecord(nullptr, record);
  // Sorting comes before selecting, so the new item is made current at its final place.
  if (m_bSorted) SortTop();
  m_tree->setCurrentItem(item);
  OnSelChanged();
  TreeChanged();
}

// Must run while the items still exist, because it walks them. An entry left behind would keep the
// address of a deleted item, which a later item might get again.
void CAlbumInfoKWPage::ForgetSubtree(QTreeWidgetItem *item) {
  QList<QTreeWidgetItem *> items;
  Walk(item, items);
  for (QTreeWidgetItem *i : items) {
    m_records.remove(i);
  }
}

void CAlbumInfoKWPage::OnDelete() {
  QTreeWidgetItem *item = m_tree->currentItem();
  if (!item) return;
  ForgetSubtree(item);
  // Deleting an item deletes its children as well, which is why their records had to go first.
  // Pictures keep these keywords until Apply.
  delete item;
  if (m_tree->topLevelItemCount() == 0) {
    m_name->clear();
    m_description->clear();
    m_expression->clear();
  }
  OnSelChanged();
  TreeChanged();
}

// Copies the controls into the selected record. Id and parent link stay, so pictures and child
// keywords keep their connection to it.
void CAlbumInfoKWPage::OnUpdate() {
  QTreeWidgetItem *item = m_tree->currentItem();
  FieldDef *r = Record(item);
  if (!r) return;
  r->sName = m_name->text();
  item->setText(0, r->sName);
  r->sComment = AlbumText(m_description->toPlainText());
  r->sDynExpression = m_expression->text();
  r->nStatus = StatusFromControls();
  if (m_bSorted) SortTop();
  // Keeps the updated keyword selected, wherever sorting has moved it.
  m_tree->setCurrentItem(item);
  TreeChanged();
}

// Moves an item among its siblings and does not change its parent. In sorted mode it does nothing,
// since the move would break the order.
void CAlbumInfoKWPage::OnMove(int delta) {
  QTreeWidgetItem *item = m_tree->currentItem();
  if (!item || m_bSorted) return;
  QTreeWidgetItem *parent = item->parent();
  const int index = parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
  const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
  const int target = delta <= 0 ? index - 1 : index + 1;
  if (target < 0 || target >= count) return;
  // The item moves with its children and its record.
  const bool expanded = item->isExpanded();
  // The item is taken out before it is inserted, so the target counts without it: moving A down in
  // A, B, C leaves B, C, and inserting at 1 gives B, A, C.
  if (parent) parent->insertChild(target, parent->takeChild(index));
  else m_tree->insertTopLevelItem(target, m_tree->takeTopLevelItem(index));
  // An item taken out of the tree loses its expanded state, and the selection moves to another
  // item; this line and the next restore both.
  item->setExpanded(expanded);
  m_tree->setCurrentItem(item);
  TreeChanged();
}

// Unchecking does not bring the former order back; the sorted order stays and can then be changed
// by hand.
void CAlbumInfoKWPage::OnSorted() {
  m_bSorted = m_sorted->isChecked();
  if (m_bSorted) SortTop();
  m_move->setEnabled(!m_bSorted);
}

// Writes the tree back to the album: strip deleted keywords from the pictures, then rebuild the
// keyword list with parent links taken from the tree.
void CAlbumInfoKWPage::Apply() {
  CQuirvelDoc &album = Sheet()->Album();
  const QList<QTreeWidgetItem *> items = TreeOrder(m_tree);
  // Both sets have to be complete before the album's list is cleared, because the parent check
  // below still asks what was there before.
  QSet<std::uint16_t> kept, before;
  for (QTreeWidgetItem *i : items) kept.insert(Record(i)->nKeyID);
  for (const FieldDef &k : album.listKeywords) before.insert(k.nKeyID);
  // Pictures lose the keywords that are gone.
  for (const FieldDef &k : album.listKeywords)
    if (!kept.contains(k.nKeyID))
      for (MyPicture *p = album.pFirstPicture; p; p = p->pNext) p->removeKeyword(k.nKeyID);
  album.listKeywords.clear();
  for (QTreeWidgetItem *i : items) {
    // Corrected on a copy, so the page's record keeps its own link. If keywords 3 and 4 name each
    // other as parent, both stand at the top; once 4 is deleted, 3 is written with parent 0,
    // because 4 is in before but not in kept.
    FieldDef copy = *Record(i);
    // The tree says who the parent is. A keyword at the top keeps its link as it was (a cycle of
    // parents, or a parent the album never had), unless its parent was deleted here.
    if (QTreeWidgetItem *parent = i->parent()) copy.nParentID = Record(parent)->nKeyID;
    else if (before.contains(copy.nParentID) && !kept.contains(copy.nParentID)) copy.nParentID = 0;
    // Tree order puts a parent ahead of its children and preserves the order the user arranged.
    album.listKeywords.append(copy);
  }
  // Comes last, when the album already holds the new expressions.
  album.ResetDynamicKeywords();
}
