// Member look-up by name and the checks every table-driven member call goes through.
#include "automation/automembertable.h"

#include "automation/autoerror.h"

// Turns a member name into an id and carries out a call on that id once its form, argument count
// and argument types have been checked. A caller asks find for the id and passes it to invoke,
// which converts the arguments and hands them to the object's own call. The table is filled here
// and only read afterwards, so ids stay stable. Walking a collection takes the same route: the
// object's own enumerator is preferred, and otherwise Count and Item are looked up by name and
// invoked for one item after another.
AutoMemberTable::AutoMemberTable(std::vector<AutoMember> members, int defaultMember)
    : m_members(std::move(members)), m_default(defaultMember) {
  m_byName.reserve(m_members.size());
  // try_emplace leaves an existing entry alone, so of two names that differ only in case the
  // earlier position keeps the id.
  for (int i = 0; i < int(m_members.size()); ++i) m_byName.try_emplace(m_members[std::size_t(i)].name, i + 1);
}

// Must agree with NoCaseEqual: names that compare equal have to hash alike, or find would miss
// them. "Count" and "COUNT" both hash as "count"; ASCII letters are folded by adding 32, other
// characters through Qt's case folding.
std::size_t AutoMemberTable::NoCaseHash::operator()(QStringView name) const noexcept {
  std::size_t h = 14695981039346656037ull;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    h = (h ^ (u < 0x80 ? char16_t(u >= 'A' && u <= 'Z' ? u + 32 : u) : c.toCaseFolded().unicode())) * 1099511628211ull;
  }
  return h;
}

// An unknown name is reported by value and not thrown, which lets enumerateCollection probe for
// Count and Item.
int AutoMemberTable::find(QStringView name) const {
  const auto it = m_byName.find(name);
  return it == m_byName.end() ? AutoDispatch::kUnknownMember : it->second;
}

AutoVariant convertToAutoType(const AutoVariant &value, AutoType type) {
  switch (type) {
    case AutoType::Bool:
      return AutoVariant(value.toBool());
    case AutoType::Short:
      return AutoVariant::fromInteger(value.toInteger());
    case AutoType::Long:
      return AutoVariant::fromLong(value.toLong());
    case AutoType::Double:
      return AutoVariant::fromDouble(value.toDouble());
    case AutoType::Date:
      return AutoVariant::fromDate(value.toDate());
    case AutoType::String:
      return AutoVariant(value.toString());
    case AutoType::Object:
      // Nothing passes as an object here; a plain value is refused and not wrapped.
      if (value.isObject()) return value.value();
      throw AutoError(autoerr::kTypeMismatch);
    case AutoType::Variant:
    case AutoType::Void:
      return value.value();
  }
  return value.value();
}

AutoVariant TableDispatch::invoke(int id, unsigned kind, std::span<AutoVariant> args) {
  // Id 0 is replaced before the range check, which would otherwise reject it.
  if (id == kDefaultMember) {
    id = m_table.defaultMember();
    if (id == 0) throw AutoError(autoerr::kNoSuchMember);
  }
  if (id < 1 || id > m_table.count()) throw AutoError(autoerr::kNoSuchMember);
  const AutoMember &m = m_table.member(id);
  if (m.kind == AutoMemberKind::Method) {
    // A method also answers a property read, since a script may name it without showing which of
    // the two it means.
    if (!(kind & (autoinvoke::kMethod | autoinvoke::kPropertyGet))) throw AutoError(autoerr::kNoSuchMember);
    // Counts back over trailing Variant parameters: (String, Variant, Variant) takes one to three
    // arguments, while (Variant, String) needs both.
    std::size_t required = m.arguments.size();
    while (required > 0 && m.arguments[required - 1] == AutoType::Variant) --required;
    if (args.size() < required || args.size() > m.arguments.size()) throw AutoError(autoerr::kWrongArgumentCount);
    // The object gets converted copies, so assigning to an argument inside call does not reach a
    // caller's variable passed by reference.
    std::vector<AutoVariant> converted;
    converted.reserve(m.arguments.size());
    for (std::size_t i = 0; i < m.arguments.size(); ++i)
      converted.push_back(i < args.size() ? convertToAutoType(args[i], m.arguments[i]) : AutoVariant::missing());
    return call(id, autoinvoke::kMethod, converted);
  }
  if (kind & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef)) {
    if (args.size() != 1) throw AutoError(autoerr::kWrongArgumentCount);
    // Returns before the conversion, so even a value that would not convert to the property's type
    // is accepted silently.
    if (m.kind == AutoMemberKind::ReadOnly) return AutoVariant();
    if (m.kind == AutoMemberKind::ReadOnlyRefusing) throw AutoError(autoerr::kReadOnlyProperty);
    AutoVariant value = convertToAutoType(args[0], m.type);
    // When both put bits are set, the call is passed on as a put by reference.
    call(id, kind & autoinvoke::kPropertyPutRef ? autoinvoke::kPropertyPutRef : autoinvoke::kPropertyPut,
         std::span<AutoVariant>(&value, 1));
    return AutoVariant();
  }
  if (args.empty()) return call(id, autoinvoke::kPropertyGet, {});
  // A property that takes no index but is read with one gives an object whose default member
  // takes it: Match.SubMatches(0) reads the list, then its item 0.
  if (m.type != AutoType::Object && m.type != AutoType::Variant) throw AutoError(autoerr::kWrongArgumentCount);
  const AutoVariant value = call(id, autoinvoke::kPropertyGet, {});
  // A plain value or Nothing has no default member to take the index, so the extra arguments count
  // as wrong.
  if (!value.isObject() || !value.objectValue()) throw AutoError(autoerr::kWrongArgumentCount);
  const AutoObject hold(value.objectValue());
  return hold->invoke(kDefaultMember, autoinvoke::kMethod | autoinvoke::kPropertyGet, args);
}

namespace {
// The items of a collection that has no enumerator: Count, then Item(1) to Item(Count).
class CountItemEnumerator : public AutoEnumerator {
 public:
  // Count is read once, at creation: items added during the walk are not visited, and an item
  // removed meanwhile makes a later Item call ask past the end.
  CountItemEnumerator(AutoObject o, int countId, int itemId) : m_o(std::move(o)), m_itemId(itemId) {
    m_count = m_o->invoke(countId, autoinvoke::kPropertyGet | autoinvoke::kMethod, {}).toLong();
  }
  bool next(AutoVariant &item) override {
    if (m_next > m_count) return false;
    // The index advances before Item runs. With a Count of 3 the indices are 1, 2 and 3, and the
    // fourth call returns false; a Count of 0 ends at once.
    AutoVariant index = AutoVariant::fromLong(m_next++);
    item = m_o->invoke(m_itemId, autoinvoke::kPropertyGet | autoinvoke::kMethod, std::span<AutoVariant>(&index, 1));
    return true;
  }

 private:
  AutoObject m_o;
  int m_itemId;
  int m_count = 0;
  int m_next = 1;
};
}  // namespace

std::unique_ptr<AutoEnumerator> enumerateCollection(const AutoObject &collection) {
  if (!collection) throw AutoError(autoerr::kNotACollection);
  if (std::unique_ptr<AutoEnumerator> own = collection->enumerate()) return own;
  const int countId = collection->memberId(u"Count");
  const int itemId = collection->memberId(u"Item");
  // Both members are needed, and this is settled before the walk starts and not at its first item.
  if (countId == AutoDispatch::kUnknownMember || itemId == AutoDispatch::kUnknownMember)
    throw AutoError(autoerr::kNotACollection);
  return std::make_unique<CountItemEnumerator>(collection, countId, itemId);
}
