// What the VBScript run fuzz target does with one input, shared with the ordinary tests that
// replay past finds: text the parser accepts is run (message boxes take their default answer,
// nothing reaches files or the network), stopped from another thread when it runs for longer
// than a moment, and the engine closed. Whatever the script does, the run ends with a result or
// an error and nothing crashes. Returns an empty text, or what went wrong.
#pragma once

#include <QtCore/QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "automation/scriptengine.h"

namespace vbscriptrun_fuzz {

inline QString run(const std::uint8_t *data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  auto engine = createVbScriptEngine();
  if (!engine->addCode(text)) return QString();
  std::mutex lock;
  std::condition_variable wake;
  bool done = false;
  ScriptEngine *raw = engine.get();
  // Stops the script after a moment, again and again until the run is over.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> l(lock);
    while (!wake.wait_for(l, std::chrono::milliseconds(100), [&] { return done; })) raw->interrupt();
  });
  const bool ok = engine->run();
  const ScriptError error = engine->lastError();
  {
    std::lock_guard<std::mutex> l(lock);
    done = true;
  }
  wake.notify_all();
  watchdog.join();
  engine.reset();
  if (!ok && !error.isSet()) return QStringLiteral("a failed run without an error");
  if (!ok && error.description.isEmpty()) return QStringLiteral("an error without a description");
  return QString();
}

}  // namespace vbscriptrun_fuzz
