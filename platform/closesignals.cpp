// Signals as close requests, through a pipe the message loop watches (a signal handler may only
// write to it).
#include "platform/closesignals.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler writes a byte to this pipe; a socket notifier on its read end then calls
// onRequest from the event loop. The pipe must exist before the handlers are installed.
int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int) {
  // write may change errno under the code that the signal interrupted.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool InstallCloseSignalHandlers(std::function<void()> onRequest) {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onRequest = std::move(onRequest)] {
    char buffer[64];
    // The pipe is non-blocking, so this ends once empty; signals already waiting share one
    // onRequest call.
    while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    onRequest();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
  return true;
}
