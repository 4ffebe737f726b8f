// How soon Esc stops a script that never ends: a JScript and a VBScript loop run in the script
// host as a script from the command line runs, and Esc is pressed while they run; the time from
// the key to the end of the run, the worst of five presses (limit: one second). The floor is the
// JavaScript engine alone running the same loop, stopped from another thread at the same moment:
// what no host can do faster.
// Usage: scriptstop_bench. Exit status 1 when the figure is missed.
#include <QtCore/QElapsedTimer>
#include <QtGui/QKeyEvent>
#include <QtQml/QJSEngine>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "automation/scripthost.h"
#include "core/services.h"
#include "windows/commands/longloop.h"

namespace {

constexpr int kPresses = 5;
constexpr int kPressAfterMs = 300;
constexpr double kLimitMs = 1000;

const char *const kJScriptLoop = "var n = 0;\nwhile (true) {\n  n++;\n}\n";
const char *const kVBScriptLoop = "n = 0\r\nDo\r\n  n = n + 1\r\nLoop\r\n";

// Milliseconds from Esc to the end of the run, the worst of the presses.
double escToEnd(QWidget &window, int language, const char *code) {
  double worst = 0;
  for (int i = 0; i < kPresses; ++i) {
    ScriptRunner runner(true);
    runner.setScript(QString::fromUtf8(code), language);
    // The key comes when it comes, as the user's does: from another thread, into the queue.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> pressedNs{0};
    // Made here: a key event names the keyboard, an object of this thread's.
    auto *escape = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    std::thread user([&] {
      // At moments that fall anywhere between two of the script's turns.
      std::this_thread::sleep_for(std::chrono::milliseconds(kPressAfterMs + 37 * i));
      pressedNs = clock.nsecsElapsed();
      QCoreApplication::postEvent(&window, escape);
    });
    runner.onRun();
    const qint64 ended = clock.nsecsElapsed();
    user.join();
    worst = std::max(worst, (ended - pressedNs) / 1e6);
  }
  return worst;
}

// The floor: the engine alone, stopped from another thread.
double engineAlone() {
  double worst = 0;
  for (int i = 0; i < kPresses; ++i) {
    QJSEngine engine;
    std::atomic<qint64> pressedNs{0};
    QElapsedTimer clock;
    clock.start();
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPressAfterMs));
      pressedNs = clock.nsecsElapsed();
      engine.setInterrupted(true);
    });
    engine.evaluate(QString::fromUtf8(kJScriptLoop));
    const qint64 ended = clock.nsecsElapsed();
    stopper.join();
    worst = std::max(worst, (ended - pressedNs) / 1e6);
  }
  return worst;
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  // The program's long-work pump: a script's turns are a long loop's steps.
  Services().beginLongWork = []() -> std::unique_ptr<LongWorkPump> {
    class LoopPump : public LongWorkPump {
     public:
      void pump() override { m_loop.processEventsNow(); }

     private:
      LongLoop m_loop;
    };
    return std::make_unique<LoopPump>();
  };
  QWidget window;
  window.resize(200, 100);
  window.show();
  const double floor = engineAlone();
  const double js = escToEnd(window, 3, kJScriptLoop);
  const double vbs = escToEnd(window, 2, kVBScriptLoop);
  std::printf("Esc pressed while a script loops for ever: milliseconds to the end of the run, worst of %d\n", kPresses);
  std::printf("  JavaScript engine alone, stopped from a thread     %8.1f ms  (floor)\n", floor);
  const bool ok = js <= kLimitMs && vbs <= kLimitMs;
  std::printf("  JScript in the script host                         %8.1f ms  limit %6.0f ms  %s\n", js, kLimitMs,
              js <= kLimitMs ? "ok" : "MISSED");
  std::printf("  VBScript in the script host                        %8.1f ms  limit %6.0f ms  %s\n", vbs, kLimitMs,
              vbs <= kLimitMs ? "ok" : "MISSED");
  std::printf(ok ? "all figures met\n" : "a figure was missed\n");
  return ok ? 0 : 1;
}
