// The hand-written, ordered member table of an automation class and the dispatch base that
// serves it: a member's id is its 1-based position, names match without regard to case (the
// first match wins), id 0 is the table's default member. The base checks the way a member is
// invoked and its argument count, converts the arguments to the declared types, and hands the
// call to the object.
#pragma once

#include <QtCore/QString>
#include <memory>
#include <unordered_map>
#include <vector>

#include "automation/autovariant.h"

enum class AutoType { Void, Bool, Short, Long, Double, Date, String, Object, Variant };

enum class AutoMemberKind {
  Method,
  Property,          // read and write
  ReadOnly,          // writes are accepted and change nothing
  ReadOnlyRefusing,  // writes fail with "Unable to write read-only property."
};

struct AutoMember {
  QString name;
  AutoMemberKind kind = AutoMemberKind::Method;
  AutoType type = AutoType::Void;  // a property's type, a method's result
  std::vector<AutoType> arguments;  // a method's parameters; trailing Variant ones may be left out
};

class AutoMemberTable {
 public:
  // defaultMember: the 1-based id that id 0 stands for, or 0 for none.
  explicit AutoMemberTable(std::vector<AutoMember> members, int defaultMember = 0);

  int count() const { return int(m_members.size()); }
  const AutoMember &member(int id) const { return m_members[std::size_t(id - 1)]; }
  int defaultMember() const { return m_default; }
  // 1-based id of the first member of that name (without case), or AutoDispatch::kUnknownMember.
  int find(QStringView name) const;

 private:
  // Names folded to lower case are hashed once here; a look-up folds as it hashes and compares,
  // so it copies nothing.
  struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(QStringView name) const noexcept;
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept {
      return a.compare(b, Qt::CaseInsensitive) == 0;
    }
  };
  std::vector<AutoMember> m_members;
  std::unordered_map<QString, int, NoCaseHash, NoCaseEqual> m_byName;
  int m_default;
};

class TableDispatch : public AutoDispatch {
 public:
  int memberId(QStringView name) const override { return m_table.find(name); }
  AutoVariant invoke(int id, unsigned kind, std::span<AutoVariant> args) override;
  const void *memberTableKey() const override { return &m_table; }
  const AutoMemberTable &table() const { return m_table; }

 protected:
  explicit TableDispatch(const AutoMemberTable &table) : m_table(table) {}
  // One member: a property read (no arguments), a property write (the new value as the only
  // argument, already converted) or a method call (arguments converted; missing optional ones
  // are AutoVariant::missing()).
  virtual AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) = 0;

 private:
  const AutoMemberTable &m_table;
};

// Converts a value to a declared type as a call's argument is converted.
AutoVariant convertToAutoType(const AutoVariant &value, AutoType type);

// The items of a collection object: its own enumerator, else Item(1) to Item(Count). Throws
// "Object not a collection" for an object that has neither.
std::unique_ptr<AutoEnumerator> enumerateCollection(const AutoObject &collection);
