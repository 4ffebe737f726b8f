// Entry point of every test program: a widget application on the offscreen platform, with the
// profile and the desktop's data folder pointed at private folders, so that no test touches the
// user's settings or desktop.
//
// Guard rails make a fault fail fast instead of hanging or eating the machine's memory until
// CTest's time-out: the address space is capped (QUIRVEL_TEST_MEMORY_LIMIT_MB, 4096 unless set; 0
// for no cap), so a runaway allocation fails where it happens, and each test has a time bound
// (QUIRVEL_TEST_TIME_LIMIT_S, 120 unless set; 0 for none), past which the program names the test
// and ends. A program built with AddressSanitizer or ThreadSanitizer is not capped: the sanitizer
// reserves far more address space than it uses, and bounds its own memory.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/profilestore.h"
#include "tests/support/testsupport.h"

namespace {

constexpr long long kDefaultMemoryLimitMb = 4096;
constexpr long long kDefaultTimeLimitS = 120;

long long limitFromEnvironment(const char *name, long long fallback) {
  bool ok = false;
  const long long value = qEnvironmentVariable(name).toLongLong(&ok);
  return ok && value >= 0 ? value : fallback;
}

void capAddressSpace() {
  const long long megabytes = limitFromEnvironment("QUIRVEL_TEST_MEMORY_LIMIT_MB", kDefaultMemoryLimitMb);
  if (megabytes == 0) return;
  if (testing_support::RunsUnderSanitizer()) return;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  const rlim_t wanted = rlim_t(megabytes) * 1024 * 1024;
  // Never above what the system already allows.
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) return;
  limit.rlim_cur = wanted;
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::perror("tests: cannot cap the address space");
}

// Ends the program when one test runs longer than its bound.
class Watchdog : public ::testing::EmptyTestEventListener {
 public:
  explicit Watchdog(std::chrono::seconds bound) : m_bound(bound), m_thread([this] { watch(); }) {}
  ~Watchdog() override {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }

  void OnTestStart(const ::testing::TestInfo &info) override {
    {
      std::lock_guard lock(m_mutex);
      m_test = std::string(info.test_suite_name()) + "." + info.name();
      m_deadline = std::chrono::steady_clock::now() + m_bound;
      m_running = true;
    }
    m_wake.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo &) override {
    std::lock_guard lock(m_mutex);
    m_running = false;
  }

 private:
  void watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
      if (!m_running) {
        m_wake.wait(lock);
        continue;
      }
      if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_running &&
          std::chrono::steady_clock::now() >= m_deadline) {
        std::fprintf(stderr, "\n%s did not end within %lld s (QUIRVEL_TEST_TIME_LIMIT_S): stopped.\n", m_test.c_str(),
                     static_cast<long long>(m_bound.count()));
        std::fflush(stderr);
        std::_Exit(124);
      }
    }
  }

  const std::chrono::seconds m_bound;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::string m_test;
  std::chrono::steady_clock::time_point m_deadline;
  bool m_running = false;
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace

int main(int argc, char **argv) {
  capAddressSpace();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
  // Whatever a test registers with the desktop stays in its own folder too.
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
  ProfileStore::resetInstance(ProfileStore::defaultPath());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (const long long seconds = limitFromEnvironment("QUIRVEL_TEST_TIME_LIMIT_S", kDefaultTimeLimitS); seconds > 0)
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(std::chrono::seconds(seconds)));
  return RUN_ALL_TESTS();
}
