// The program-wide transition list: filling it from the built-in table and the profile, looking
// entries up, writing the enabled flags back, and filling dialog lists with it.
#include "slideshow/transitionlist.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <memory>
#include <vector>

#include "platform/profilestore.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitiontable.h"

namespace {

// The one list that the lookups, the dialog fillers and the flag writer share. Each entry has its
// own allocation, so a TransitionInfo pointer handed out stays valid while the vector grows;
// ClearTransitionList ends all of them.
std::vector<std::unique_ptr<TransitionInfo>> &List() {
  static std::vector<std::unique_ptr<TransitionInfo>> list;
  return list;
}

// The test for -1 is needed: an entry whose flags are 0 shares no bit even with -1, so the bit
// test alone would leave it out.
bool Matches(const TransitionInfo &entry, int mask) { return mask == -1 || (entry.flags & mask) != 0; }

QString ItemText(const TransitionInfo &entry, bool displayNames) {
  return displayNames ? entry.displayName : entry.registryName;
}

}  // namespace

int EnumerateTransitions() {
  auto &list = List();
  // A filled list is returned as it is, so flags changed in memory are not overwritten by a second
  // call.
  if (!list.empty()) return int(list.size());
  const ProfileStore &profile = ProfileStore::instance();
  for (const TransitionEffect &effect : BuiltInTransitions()) {
    auto entry = std::make_unique<TransitionInfo>();
    entry->classId = effect.classId;
    entry->registryName = QLatin1String(effect.registryName);
    entry->displayName = QLatin1String(effect.displayName);
    entry->flags = profile.readInt(kTransitionsSection, entry->displayName, TransitionInfo::kEnabled);
    // The loop variable is a reference, so this is the address of the table's own element; the
    // entry does not own it.
    entry->effect = &effect;
    list.push_back(std::move(entry));
  }
  return int(list.size());
}

int TransitionCount() { return int(List().size()); }

TransitionInfo *TransitionAt(int index) {
  auto &list = List();
  return index >= 0 && index < int(list.size()) ? list[std::size_t(index)].get() : nullptr;
}

TransitionInfo *FindTransition(const CLSID &classId) {
  for (const auto &entry : List())
    if (entry->classId == classId) return entry.get();
  return nullptr;
}

TransitionInfo *TransitionFromItemData(const QVariant &data) {
  bool ok = false;
  // An item without data leaves ok false, so the -1 is never looked up. A value that does not
  // convert to a number ends the same way.
  const int index = data.isValid() ? data.toInt(&ok) : -1;
  return ok ? TransitionAt(index) : nullptr;
}

bool SaveTransitionFlags() {
  QList<ProfileStore::Change> changes;
  for (const auto &entry : List())
    changes.append({QString(kTransitionsSection), entry->displayName, QString::number(entry->flags)});
  // An empty list has nothing to write and counts as success, without touching the profile.
  return changes.isEmpty() || ProfileStore::instance().apply(changes);
}

void ClearTransitionList() { List().clear(); }

// --- the engine's list operations ---

int CTransitionEngine::FillList(QComboBox *combo, bool displayNames, int mask) {
  const auto &list = List();
  if (!combo) return int(list.size());
  const bool sorted = combo->insertPolicy() == QComboBox::InsertAlphabetically;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!Matches(*list[i], mask)) continue;
    const QString text = ItemText(*list[i], displayNames);
    int at = combo->count();
    // Items already in the box take part in the comparison, and equal texts are passed over, so
    // they keep list order. With "Blinds" and "Fade" present, "Circle" stops at 1.
    if (sorted) {
      at = 0;
      while (at < combo->count() && combo->itemText(at).compare(text, Qt::CaseInsensitive) <= 0) ++at;
    }
    combo->insertItem(at, text, int(i));
  }
  return int(list.size());
}

int CTransitionEngine::FillList(QListWidget *listWidget, bool displayNames, int mask) {
  const auto &list = List();
  if (!listWidget) return int(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!Matches(*list[i], mask)) continue;
    auto *item = new QListWidgetItem(ItemText(*list[i], displayNames));
    // The list index is stored because skipped entries and sorting make the row differ from it.
    item->setData(Qt::UserRole, int(i));
    listWidget->addItem(item);
  }
  return int(list.size());
}

int CTransitionEngine::CountEnabled() {
  int n = 0;
  for (const auto &entry : List())
    if (entry->IsEnabled()) ++n;
  return n;
}

TransitionInfo *CTransitionEngine::GetEnabledTransition(int n) {
  if (n < 0) return nullptr;
  // The count goes down only at enabled entries. With flags 1, 0, 1 and n = 1, the first entry
  // lowers n to 0, the second is skipped and the third is returned.
  for (const auto &entry : List())
    if (entry->IsEnabled() && n-- == 0) return entry.get();
  return nullptr;
}
