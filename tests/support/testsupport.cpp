// Test helpers.
#include "tests/support/testsupport.h"

#include <cctype>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <future>
#include <thread>
#include <unistd.h>
#include <sys/resource.h>

#include "platform/profilestore.h"

namespace testing_support {

// Changes process-wide state for a test (environment variables, the shared profile, the message
// handler, the address-space limit) and builds its files and pictures. The scoped classes save the
// old environment in their constructors and put it back in their destructors, so they must be
// nested, not interleaved. The limit changes have no such counterpart and last as long as the
// process.
TempDir::TempDir() { m_dir.setAutoRemove(true); }

QImage QuartersPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, width / 2, height / 2, Qt::red);
  // The right and lower parts take the rest of an odd size: a width of 5 gives 2 red and 3 green
  // columns, with no column left unpainted.
  p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
  p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
  p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
  p.end();
  return image;
}

bool TempDir::write(const QString &name, const QByteArray &data) const {
  QFile f(file(name));
  QDir().mkpath(QFileInfo(f.fileName()).absolutePath());
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray TempDir::read(const QString &name) const {
  QFile f(file(name));
  // A file that cannot be opened reads as empty, so the result alone does not tell a missing file
  // from an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ScopedProfile::ScopedProfile() : m_oldXdg(qgetenv("XDG_CONFIG_HOME")), m_hadXdg(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
  ProfileStore::resetInstance(ProfileStore::defaultPath());
}

ScopedProfile::~ScopedProfile() {
  if (m_hadXdg) qputenv("XDG_CONFIG_HOME", m_oldXdg);
  else qunsetenv("XDG_CONFIG_HOME");
  // The environment is put back first, because the default path is worked out from it.
  ProfileStore::resetInstance(ProfileStore::defaultPath());
}

QString ScopedProfile::iniPath() const { return ProfileStore::defaultPath(); }

ScopedDataFolders::ScopedDataFolders() : m_oldData(qgetenv("XDG_DATA_HOME")), m_oldDirs(qgetenv("XDG_DATA_DIRS")) {
  qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
  qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.file(QStringLiteral("nothing"))));
}

ScopedDataFolders::~ScopedDataFolders() {
  qputenv("XDG_DATA_HOME", m_oldData);
  qputenv("XDG_DATA_DIRS", m_oldDirs);
}

void AllowBrowserEngine() {
  rlimit limit{};
  // A process may raise its soft limit up to the hard one without privileges.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
  }
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool ReturnsAtOnce(const std::function<void()> &read, const QString &fifo) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread reader([&] {
    read();
    done.set_value();
  });
  const bool quick = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!quick) {
    // Opening the write end releases a reader blocked in open, and closing it gives that reader
    // end of file. O_NONBLOCK makes this open fail at once when nobody is reading, instead of
    // blocking as well.
    const int end = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (end >= 0) ::close(end);
  }
  // The thread uses this function's locals by reference, so it must end before they go.
  reader.join();
  return quick;
}

MessageRecorder::MessageRecorder() {
  m_scope = std::make_unique<ScopedMessageHandler>([this](const MessageRequest &r) {
    shown.append(r);
    if (!answers.isEmpty()) return answers.takeFirst();
    return MessageService::defaultAnswer(r.type);
  });
}

bool RunsUnderSanitizer() { return dlsym(RTLD_DEFAULT, "__asan_init") || dlsym(RTLD_DEFAULT, "__tsan_init"); }

bool HoldAddressSpaceTo(long long megabytes) {
  if (RunsUnderSanitizer()) return false;
  long pages = 0;
  if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages <= 0) return false;
  // With 4096-byte pages, 5000 pages in use and 64 megabytes more give 20480000 + 67108864 =
  // 87588864 bytes.
  const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(megabytes) << 20);
  // The hard limit comes down too, so an unprivileged process cannot raise it again.
  struct rlimit held {limit, limit};
  return ::setrlimit(RLIMIT_AS, &held) == 0;
}

QString testOutputDir() {
  QString dir = qEnvironmentVariable("QUIRVEL_TEST_OUTPUT");
  if (dir.isEmpty()) dir = binaryDir() + QStringLiteral("/test-output");
  QDir().mkpath(dir);
  return dir;
}

bool FullRun() {
  for (const char *name : {"QUIRVEL_FULL_TEST_RUN", "CI"}) {
    // Either variable is enough: "0", "false" or blanks in the first do not overrule a CI that is
    // set.
    const QString value = qEnvironmentVariable(name).trimmed().toLower();
    if (!value.isEmpty() && value != QLatin1String("0") && value != QLatin1String("false")) return true;
  }
  return false;
}

// GoogleTest takes only letters, digits and underscores in such names, and no duplicates within a
// table. Capitals inside a word stay: "a TIFF, 2nd" gives "ATIFF2nd". Descriptions that differ
// only in punctuation collide.
std::string CaseName(const char *description) {
  std::string name;
  bool wordStart = true;
  for (const char *c = description; c && *c; ++c) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    if (!std::isalnum(ch)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? char(std::toupper(ch)) : char(ch);
    wordStart = false;
  }
  return name.empty() ? std::string("Unnamed") : name;
}

}  // namespace testing_support
