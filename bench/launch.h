// Starting a program as the desktop does and reading the moments it marks (platform/timingmarks.h)
// against the moment it was started: the figures of start-up and of a show's start are taken from
// exec, in a process of their own, with a private profile folder.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace launch {

inline long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The marks of one run, in milliseconds from exec, in the order they were made.
struct Marks {
  std::vector<std::pair<std::string, double>> list;
  double at(const std::string &name) const {
    for (const auto &[n, ms] : list)
      if (n == name) return ms;
    return -1;
  }
};

// A folder for the programs' profile and data, the same for every run (the first run writes the
// desktop entry, as a user's first start does; later runs find it).
class Home {
 public:
  Home() {
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
  }
  QString path() const { return m_dir.path(); }
  QProcessEnvironment environment(const QString &timingFile) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUIRVEL_TIMING_FILE"), timingFile);
    return env;
  }

 private:
  QTemporaryDir m_dir;
};

// Starts program with arguments and waits until it has made the mark `until` (or the time runs
// out), then ends it. The marks are in ms from the moment just before exec.
inline Marks Run(const Home &home, const QString &program, const QStringList &arguments, const std::string &until,
                 int timeoutMs = 20000) {
  const QString timing = QDir(home.path()).filePath(QStringLiteral("timing.txt"));
  QFile::remove(timing);
  QProcess process;
  process.setProcessEnvironment(home.environment(timing));
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  const long long start = NowNs();
  process.start(program, arguments);
  Marks marks;
  const long long deadline = start + static_cast<long long>(timeoutMs) * 1000000LL;
  while (NowNs() < deadline) {
    QFile file(timing);
    if (file.open(QIODevice::ReadOnly)) {
      marks.list.clear();
      for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) marks.list.emplace_back(parts[0].toStdString(), double(parts[1].toLongLong() - start) / 1e6);
      }
      if (marks.at(until) >= 0) break;
    }
    QThread::usleep(500);
  }
  process.kill();
  process.waitForFinished(5000);
  return marks;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The machine's load over the last minute, printed beside every figure.
inline double LoadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// The start of a program to the first idle moment after its main window was painted
// ("main-window-idle"), against two floors measured the same way: a bare Qt program that shows the
// same bars, menus and panes as the program's first window with plain Qt calls
// (bench/programs/bare_mainframe.cpp, run with `frameKind`: "main" or "viewer"), which does the same
// work and gives the figure, and the bare QMainWindow program with an empty window
// (bench/programs/bare_mainwindow.cpp), beside which the gap includes what the window's bars and
// menus cost the toolkit. After a first run of each (which writes the desktop entry and the
// profile, as a user's first start does), the three run side by side, taking turns, so that a busy
// spell of the machine falls on all alike. Prints the medians, the ratios (the figure against the
// limit) and where the program's time goes (the median moment of each step it marks, beside the
// floors'). Returns the figure's ratio, or -1 when a start never reached an idle main window.
inline double CompareStartWithBareWindow(const char *title, const QString &program, const QStringList &arguments,
                                         int pairs, double limit, const QString &frameKind) {
  const QString folder = QFileInfo(program).absolutePath();
  struct Runner {
    QString label, path;
    QStringList arguments;
    std::vector<double> idle;
    std::map<std::string, std::vector<double>> steps;
  };
  std::vector<Runner> runners{{QFileInfo(program).fileName(), program, arguments, {}, {}},
                              {QStringLiteral("bare QMainWindow"), folder + QStringLiteral("/bare_mainwindow"), {}, {}, {}},
                              {QStringLiteral("bare same window"), folder + QStringLiteral("/bare_mainframe"), {frameKind}, {}, {}}};
  const std::string idle = "main-window-idle";
  Home home;
  for (const Runner &r : runners) Run(home, r.path, r.arguments, idle);
  std::vector<std::string> order;
  const double loadBefore = LoadAverage();
  for (int i = 0; i < pairs; ++i) {
    for (Runner &r : runners) {
      const Marks m = Run(home, r.path, r.arguments, idle);
      if (m.at(idle) < 0) {
        std::printf("a start of %s did not reach an idle main window\n", qPrintable(r.label));
        return -1;
      }
      r.idle.push_back(m.at(idle));
      for (const auto &[name, ms] : m.list) {
        if (&r == &runners.front() && !r.steps.count(name)) order.push_back(name);
        r.steps[name].push_back(ms);
      }
    }
  }
  const double loadAfter = LoadAverage();
  std::printf("%s to an idle main window, median of %d rounds (load %.2f before, %.2f after)\n", title, pairs,
              loadBefore, loadAfter);
  for (const Runner &r : runners)
    std::printf("  %-22s  %8.1f ms   (fastest %.1f, slowest %.1f)\n", qPrintable(r.label), Median(r.idle),
                *std::min_element(r.idle.begin(), r.idle.end()), *std::max_element(r.idle.begin(), r.idle.end()));
  const double figure = Median(runners[0].idle);
  const double ratio = figure / Median(runners[2].idle), emptyWindow = figure / Median(runners[1].idle);
  std::printf("  ratio to the same window    %5.2fx  (limit %.1fx)  %s\n", ratio, limit, ratio <= limit ? "met" : "MISSED");
  std::printf("  ratio to the empty window   %5.2fx  (the same window's floor: %.2fx)\n", emptyWindow,
              Median(runners[2].idle) / Median(runners[1].idle));
  std::printf("Where its start goes (median moment of each step, ms from exec), beside the floors':\n");
  std::printf("  %-22s %20s %20s %20s\n", "", qPrintable(runners[0].label), "empty window", "same window");
  std::vector<double> previous(runners.size(), 0);
  for (const std::string &name : order) {
    std::printf("  %-22s", name.c_str());
    for (std::size_t k = 0; k < runners.size(); ++k) {
      const auto it = runners[k].steps.find(name);
      if (it == runners[k].steps.end()) {
        std::printf(" %20s", "");
        continue;
      }
      const double at = Median(it->second);
      std::printf("   %7.1f ms (+%4.1f)", at, at - previous[k]);
      previous[k] = at;
    }
    std::printf("\n");
  }
  return ratio;
}

}  // namespace launch
