// The program-wide list of transitions: filled once, from the built-in table in table order, the
// first time a user needs it, with each transition's enabled flag read from the profile section
// "Transitions" (key = display name, default 1). The setup sheet changes the flags and writes
// them back. The engine's destructor empties the list.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

#include "core/guid.h"

struct TransitionEffect;

// One listed transition.
struct TransitionInfo {
  enum : int { kEnabled = 1 };  // offered for random choice and in the per-picture dialog
  CLSID classId;
  QString registryName;
  QString displayName;
  int flags = kEnabled;
  const TransitionEffect *effect = nullptr;

  bool IsEnabled() const { return (flags & kEnabled) != 0; }
};

// The profile section of the enabled flags.
inline constexpr QLatin1String kTransitionsSection("Transitions");

// Fills the list when it is empty and returns the number listed.
int EnumerateTransitions();
int TransitionCount();
// The entry at a list index, or null.
TransitionInfo *TransitionAt(int index);
// The entry with that class id, or null (the list is not filled by asking).
TransitionInfo *FindTransition(const CLSID &classId);
// The entry that a list or combo box item filled by CTransitionEngine::FillList carries (its item
// data is the list index); null for an item without data, such as the random-transition entry.
TransitionInfo *TransitionFromItemData(const QVariant &data);
// Writes every entry's flags into the profile section, in one change of the profile file; false
// when the profile could not be written.
bool SaveTransitionFlags();
// Frees every entry; the next user fills the list anew.
void ClearTransitionList();
