// Installing a hook for the length of a scope. Every replaceable piece of the program (the message
// service's handlers, the codec report sinks, the shell helpers, the progress sink, the fault
// injectors of the writers...) is set through a function that returns what it replaces;
// ScopedHook calls it and puts the previous one back when it goes, so a test that fails half way
// still leaves the program as it found it. ScopedValue does the same for a plain variable or a
// member of a service table (or the whole table).
//
//   ScopedHook opener(SetUrlOpener, [&](const QUrl &url) { opened << url; return true; });
//   ScopedValue frame(g_pMainFrame, &fakeFrame);
//   ScopedValue<ProgramServices> services(Services());   // whatever the test installs goes again
#pragma once

#include <utility>

template <typename Hook>
class ScopedHook {
 public:
  using Setter = Hook (*)(Hook);

  template <typename Value>
  ScopedHook(Setter set, Value &&hook) : m_set(set), m_previous(set(Hook(std::forward<Value>(hook)))) {}
  ~ScopedHook() { m_set(std::move(m_previous)); }
  ScopedHook(const ScopedHook &) = delete;
  ScopedHook &operator=(const ScopedHook &) = delete;

  // What was installed before this one.
  const Hook &previous() const { return m_previous; }

 private:
  Setter m_set;
  Hook m_previous;
};

template <typename Hook, typename Value>
ScopedHook(Hook (*)(Hook), Value &&) -> ScopedHook<Hook>;

template <typename T>
class ScopedValue {
 public:
  // Keeps the value as it is now, and puts it back at the end of the scope.
  explicit ScopedValue(T &slot) : m_slot(slot), m_previous(slot) {}
  template <typename Value>
  ScopedValue(T &slot, Value &&value) : m_slot(slot), m_previous(slot) {
    m_slot = std::forward<Value>(value);
  }
  ~ScopedValue() { m_slot = std::move(m_previous); }
  ScopedValue(const ScopedValue &) = delete;
  ScopedValue &operator=(const ScopedValue &) = delete;

  const T &previous() const { return m_previous; }

 private:
  T &m_slot;
  T m_previous;
};

template <typename T, typename Value>
ScopedValue(T &, Value &&) -> ScopedValue<T>;
