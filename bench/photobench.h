// What the benchmarks on large photos share: 12-megapixel photo-like JPEG files made once and kept
// for later runs, reading them into the page cache, starting outside programs (vipsthumbnail,
// djpeg) with at most a number at once, and timing a contender as the median of its runs.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "imaging/codecsettings.h"
#include "imaging/dib.h"
#include "imaging/jpeg.h"

extern char **environ;

namespace bench {

constexpr int kWidth = 4000, kHeight = 3000;

// A photo-like picture, different for every seed.
inline HDIB photo(int seed) {
  HDIB dib = AllocateDIB(kWidth, kHeight, 24);
  auto *base = static_cast<unsigned char *>(GlobalLock(dib));
  unsigned char *bits = DIBBitsPointer(base);
  const std::size_t row = DibRowBytes(kWidth, 24);
  std::uint32_t state = 2463534242u + std::uint32_t(seed) * 7919u;
  const int cx = (seed * 397) % kWidth, cy = (seed * 211) % kHeight;
  for (int y = 0; y < kHeight; ++y) {
    unsigned char *q = bits + row * std::size_t(y);
    for (int x = 0; x < kWidth; ++x, q += 3) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int noise = int(state % 17) - 8;
      const int dx = x - cx, dy = y - cy;
      const bool disc = dx * dx + dy * dy < 600 * 600;
      const int r = disc ? 220 : (x * 255 / kWidth + seed * 13) & 0xFF;
      const int g = disc ? 60 : (y * 255 / kHeight + seed * 29) & 0xFF;
      const int b = ((x + y) * 255 / (kWidth + kHeight) + ((x / 40 + y / 40) % 2) * 30) & 0xFF;
      q[0] = static_cast<unsigned char>(std::clamp(b + noise, 0, 255));
      q[1] = static_cast<unsigned char>(std::clamp(g + noise, 0, 255));
      q[2] = static_cast<unsigned char>(std::clamp(r + noise, 0, 255));
    }
  }
  GlobalUnlock(dib);
  return dib;
}

inline QStringList makePhotos(const QString &folder, int count) {
  QDir().mkpath(folder);
  QStringList paths;
  for (int i = 0; i < count; ++i)
    paths << QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
  QList<int> missing;
  for (int i = 0; i < count; ++i)
    if (!QFileInfo::exists(paths[i])) missing << i;
  if (!missing.isEmpty()) {
    std::printf("Making %lld photos of %dx%d in %s ...\n", qlonglong(missing.size()), kWidth, kHeight,
                qPrintable(folder));
    std::fflush(stdout);
    codecSettings().jpegQuality = 90;
    QtConcurrent::blockingMap(missing, [&paths](int i) {
      HDIB dib = photo(i);
      WriteJpegFile(dib, paths[i]);
      GlobalFree(dib);
    });
  }
  return paths;
}

// Reads every file once so that each contender finds them in the page cache.
inline void warm(const QStringList &paths) {
  for (const QString &p : paths) {
    QFile f(p);
    if (f.open(QIODevice::ReadOnly)) f.readAll();
  }
}

inline pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {}) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = extraEnv;
  for (char **e = environ; *e; ++e) envStrings.emplace_back(*e);
  std::vector<char *> envp;
  for (std::string &e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs the commands with at most `parallel` at once; false when one failed.
inline bool runAll(const std::vector<std::vector<std::string>> &commands, int parallel,
            const std::vector<std::string> &env = {}) {
  std::size_t next = 0;
  int running = 0;
  bool ok = true;
  while (next < commands.size() || running > 0) {
    while (running < parallel && next < commands.size()) {
      if (spawn(commands[next++], env) < 0) return false;
      ++running;
    }
    int status = 0;
    if (waitpid(-1, &status, 0) < 0) return false;
    --running;
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs a contender `runs` times after one untimed run, each run after `reset` (untimed); the
// median in seconds, -1 when it failed.
inline double measure(int runs, const std::function<void()> &reset, const std::function<bool()> &once) {
  reset();
  if (!once()) return -1;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    reset();
    QElapsedTimer timer;
    timer.start();
    if (!once()) return -1;
    times.push_back(double(timer.nsecsElapsed()) / 1e9);
  }
  return median(times);
}

inline double measure(int runs, const std::function<bool()> &once) { return measure(runs, [] {}, once); }

}  // namespace bench
