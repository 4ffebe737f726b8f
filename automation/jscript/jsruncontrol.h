// The run control of the JScript engine: what lets the host take its turn while a script runs,
// and what keeps a script's memory within bounds.
//
// The engine runs on the user-interface thread, and a script that never calls the program would
// keep the windows from painting and the user from stopping it. The script's text calls the
// host's turn at every step of its loops and at the start of its functions (jssource.h); the host
// asks for a turn now and then from its watch thread, and gets it at the next such call. The
// engine's own debugger interface would give a turn between any two statements, but only by
// running every script in its interpreter, without its compiler: a walk over the album's picture
// objects took about a third longer, and one over plain objects about two fifths longer. Text the
// script runs as code (eval, Function and the generator function constructor) is prepared the same
// way before the engine reads it: the engine's own eval and Function constructors are out of reach.
//
// The memory a script takes is watched by the host too, but the language's built-in functions run
// their loops without a statement between two steps: one call could fill gigabytes, or walk billions
// of holes of a sparse array, before the host could stop it. Those taking their length from the
// script are refused for more items or characters than a script may work on at once.
#pragma once

#include <QtQml/QJSValue>

class QJSEngine;

namespace jscript {

// Replaces the built-in functions that loop over a length the script chooses by guarded ones;
// false when the guards could not be installed.
bool InstallBuiltinGuards(QJSEngine &engine);

// Puts Function constructors in the place of the engine's own (Function, and the generator
// function constructor found through a generator's prototype) that hand the text they are given to
// `prepare` (kind, parameters, body) and make the function of what it returns; false when they
// could not be put in place.
bool InstallFunctionGuards(QJSEngine &engine, const QJSValue &prepare);

// The most items, and characters, one built-in call may work on.
inline constexpr double kMaxBuiltinItems = 1 << 23;
inline constexpr double kMaxBuiltinChars = 1 << 26;

}  // namespace jscript
