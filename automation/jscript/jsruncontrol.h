// The run control of the JScript engine: what lets the host take its turn while a script runs,
// and what keeps a script's memory within bounds.
//
// The engine runs on the user-interface thread, and a script that never calls the program would
// keep the windows from painting and the user from stopping it. The engine's statement hook is
// asked before each statement whether the host wants its turn; the host asks for one now and then
// from its watch thread, and gets it between two statements.
//
// The memory a script takes is watched by the host too, but the language's built-in functions run
// their loops without a statement between two steps: one call could fill gigabytes, or walk billions
// of holes of a sparse array, before the host could stop it. Those taking their length from the
// script are refused for more items or characters than a script may work on at once.
#pragma once

#include <QtQml/QJSValue>
#include <atomic>
#include <functional>

class QJSEngine;

namespace jscript {

// Installs the statement hook on the engine: code compiled from now on stops between statements
// whenever `due` is set, clears it and calls `yield`.
void InstallStatementHook(QJSEngine &engine, std::atomic<bool> &due, std::function<void()> yield);

// Replaces the built-in functions that loop over a length the script chooses by guarded ones;
// false when the guards could not be installed.
bool InstallBuiltinGuards(QJSEngine &engine);

// The most items, and characters, one built-in call may work on.
inline constexpr double kMaxBuiltinItems = 1 << 23;
inline constexpr double kMaxBuiltinChars = 1 << 26;

}  // namespace jscript
