// The fixed set of built-in transitions. Albums store a transition by its class id, so the ids in
// this table are frozen: an effect keeps its id for ever, a new effect gets a new one, and an id is
// never reused. The table's order is the order in which the transitions are listed.
#pragma once

#include <QtCore/QLatin1String>
#include <span>

#include "core/guid.h"
#include "slideshow/transitioneffects.h"
#include "slideshow/transitionparams.h"

struct TransitionEffect {
  GUID classId;
  const char *registryName;  // the program id after kTransitionProgIdPrefix
  const char *displayName;   // shown in lists; also the key of the enabled flag in the profile
  double defaultDuration;    // the effect's own duration in seconds
  TransitionRenderFn render;
  TransitionPrepareFn prepare;  // or null
  unsigned acceptedParams;   // TransitionParams::Key bits that its parameter text may set
  TransitionParams defaults;
};

// A transition's program id is this prefix followed by its registry name.
inline constexpr QLatin1String kTransitionProgIdPrefix("Quirvel.Transition.");

std::span<const TransitionEffect> BuiltInTransitions();
// The built-in transition with that class id, or null.
const TransitionEffect *FindBuiltInTransition(const GUID &classId);
