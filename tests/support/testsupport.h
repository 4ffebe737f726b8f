// Helpers shared by the tests: a private profile and working folder per test, recorded message
// boxes, and byte-level helpers for building fixtures in memory.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/messageservice.h"

namespace testing_support {

// A temporary folder removed when the object goes. path() has no trailing slash.
class TempDir {
 public:
  TempDir();
  QString path() const { return m_dir.path(); }
  QString file(const QString &name) const { return m_dir.filePath(name); }
  bool write(const QString &name, const QByteArray &data) const;
  QByteArray read(const QString &name) const;

 private:
  QTemporaryDir m_dir;
};

// Points XDG_CONFIG_HOME at a fresh folder and the shared profile at the file inside it, for the
// length of a scope.
class ScopedProfile {
 public:
  ScopedProfile();
  ~ScopedProfile();
  QString iniPath() const;
  const TempDir &dir() const { return m_dir; }

 private:
  TempDir m_dir;
  QByteArray m_oldXdg;
  bool m_hadXdg;
};

// Points the desktop's data folders (XDG_DATA_HOME, and XDG_DATA_DIRS at nothing) at a fresh
// folder for the length of a scope: only what the test puts there is found.
class ScopedDataFolders {
 public:
  ScopedDataFolders();
  ~ScopedDataFolders();
  const TempDir &dir() const { return m_dir; }

 private:
  TempDir m_dir;
  QByteArray m_oldData, m_oldDirs;
};

// A picture of four quarters, red and green at the top, blue and yellow at the bottom: where each
// colour ends up shows how a picture was turned, flipped or cropped.
QImage QuartersPicture(int width, int height);

// Records every message box and answers from a queue (the default button when it is empty).
class MessageRecorder {
 public:
  MessageRecorder();
  QList<MessageRequest> shown;
  QList<int> answers;

 private:
  std::unique_ptr<ScopedMessageHandler> m_scope;
};

// Lets this test program start the browser engine of the HTML view: the engine's page processes
// reserve far more address space than the test programs' cap allows (and use little of it), and
// the tests run as root, where the engine starts only with its sandbox switched off through its
// environment. For the tests that show pages: call before the first page; the cap stays off for
// the rest of the program.
void AllowBrowserEngine();

// Runs read, which may wait for ever on opening the pipe fifo: a read still waiting after a few
// seconds is freed by opening the pipe's other end, and counts as having waited.
bool ReturnsAtOnce(const std::function<void()> &read, const QString &fifo);

// Counts the paint events of the widgets it is installed on.
class PaintCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Whether the program runs under AddressSanitizer or ThreadSanitizer, which reserve far more
// address space than they use and bound their memory themselves.
bool RunsUnderSanitizer();
// Holds this process to the address space it uses now and `megabytes` more, so that an allocation
// beyond fails where it is made (for the child of a death test: the hold is never lifted). False
// when it cannot, as under a sanitizer.
bool HoldAddressSpaceTo(long long megabytes);

// Where a test may leave output worth keeping (screenshots): $QUIRVEL_TEST_OUTPUT or the build folder.
QString testOutputDir();

// The source and build folders of this checkout. Only testpaths.cpp is compiled with them, so that
// every other test file compiles alike in any clone and ccache can share it between clones.
QString sourceDir();
QString binaryDir();

// True in a full run (QUIRVEL_FULL_TEST_RUN, which scripts/test.sh sets, or CI set by a CI
// service): every tool of deps/debian-packages.txt must then be there.
bool FullRun();

// A case's name in a table of cases, from the sentence that describes it ("a refusing member
// raises 383" gives "ARefusingMemberRaises383"): the same in every build, so that ctest -R picks it.
std::string CaseName(const char *description);
// The name generator of a table whose rows describe themselves in `what`.
struct NameFromWhat {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param> &info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace testing_support

// For tests that need an outside tool: without it the test is skipped, except in a full run, where
// a missing tool that deps/debian-packages.txt installs is a failure.
#define QUIRVEL_REQUIRE_TOOL(available, what)                                                          \
  do {                                                                                                 \
    if (!(available)) {                                                                                \
      if (::testing_support::FullRun()) FAIL() << what << " is missing; deps/debian-packages.txt lists it"; \
      GTEST_SKIP() << what << " is not installed";                                                     \
    }                                                                                                  \
  } while (false)
