// The dispatch interface of the program's automation objects: members found by name without
// regard to case, then invoked by id as a method, a property read, a property write or an object
// assignment with variant arguments. Script engines, plug-ins and the D-Bus server all reach the
// objects through it, so each object implements it once. Objects are reference-counted: a new
// object starts at zero and AutoObject holds one reference.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <memory>
#include <span>

class AutoMemberTable;
class AutoVariant;

namespace autoinvoke {
// How a member is invoked; a call from an expression may be both a method and a property read.
constexpr unsigned kMethod = 0x1;
constexpr unsigned kPropertyGet = 0x2;
constexpr unsigned kPropertyPut = 0x4;
constexpr unsigned kPropertyPutRef = 0x8;
}  // namespace autoinvoke

// Receives the events of one object: an event comes by its id (its 1-based position in the
// object's event table) with the event's arguments, and the handler's result goes back to the
// object that fired it.
class AutoEventSink {
 public:
  virtual ~AutoEventSink() = default;
  virtual AutoVariant onEvent(int id, std::span<AutoVariant> args) = 0;
};

// Walks the items of a collection object (For Each).
class AutoEnumerator {
 public:
  virtual ~AutoEnumerator() = default;
  // The next item, or false at the end.
  virtual bool next(AutoVariant &item) = 0;
};

class AutoDispatch {
 public:
  // Member ids: no such member, the default member (the value of the object itself), and the
  // member that makes an enumerator.
  static constexpr int kUnknownMember = -1;
  static constexpr int kDefaultMember = 0;
  static constexpr int kNewEnumMember = -4;

  AutoDispatch() = default;
  AutoDispatch(const AutoDispatch &) = delete;
  AutoDispatch &operator=(const AutoDispatch &) = delete;

  void addRef() const noexcept { ++m_refs; }
  void release() const noexcept {
    if (--m_refs == 0) const_cast<AutoDispatch *>(this)->lastReleased();
  }
  int refCount() const noexcept { return m_refs; }

  // The name scripts see from TypeName.
  virtual QString typeName() const = 0;
  // The id of a member, matched without regard to case; kUnknownMember when there is none.
  virtual int memberId(QStringView name) const = 0;
  // Invokes a member. Arguments come left to right; an argument may be a reference to a script
  // variable (AutoVariant::isByRef), through which the object may write back. Failures throw
  // AutoError: an unknown id 438, a wrong argument count 450, a bad argument 13 or 5.
  virtual AutoVariant invoke(int id, unsigned kind, std::span<AutoVariant> args) = 0;
  // Objects whose member ids come from the same table return the same key, so that callers may
  // keep an id found by name for every object with that key. Null: look the name up each time.
  virtual const void *memberTableKey() const { return nullptr; }
  // The items of a collection object; null when the object is none. Callers that get null fall
  // back on the members Count and Item (items 1 to Count).
  virtual std::unique_ptr<AutoEnumerator> enumerate() { return nullptr; }
  // True once what the object stands for was deleted (a picture removed from its album): callers
  // from other programs then get an error instead of a call.
  virtual bool isGone() const { return false; }
  // The events the object fires (its default source interface) as a table whose members are the
  // events by name; null for an object that fires none.
  virtual const AutoMemberTable *eventTable() const { return nullptr; }
  // Connects a sink to the object's events. The object keeps only a weak hold on it: the sink's
  // owner ends the connection by letting the sink go. False for an object that fires no events.
  virtual bool connectEvents(const std::shared_ptr<AutoEventSink> &sink) {
    (void)sink;
    return false;
  }

 protected:
  virtual ~AutoDispatch() = default;
  // Called when the last reference goes; deletes the object unless overridden (objects owned
  // elsewhere, such as open albums, override it).
  virtual void lastReleased() { delete this; }

 private:
  mutable int m_refs = 0;
};

// A counted reference to an automation object; null stands for Nothing.
class AutoObject {
 public:
  AutoObject() = default;
  AutoObject(AutoDispatch *object) : m_p(object) {  // NOLINT: implicit like a pointer
    if (m_p) m_p->addRef();
  }
  AutoObject(const AutoObject &other) : AutoObject(other.m_p) {}
  AutoObject(AutoObject &&other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  AutoObject &operator=(const AutoObject &other) {
    AutoObject copy(other);
    std::swap(m_p, copy.m_p);
    return *this;
  }
  AutoObject &operator=(AutoObject &&other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~AutoObject() {
    if (m_p) m_p->release();
  }

  AutoDispatch *get() const { return m_p; }
  AutoDispatch *operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  bool operator==(const AutoObject &other) const { return m_p == other.m_p; }
  void reset() { *this = AutoObject(); }

 private:
  AutoDispatch *m_p = nullptr;
};
