// The floor of htmlview_bench: the same pages in a bare QWebEngineView of a program that links the
// engine, the first timed from making the view, later ones from asking the same view for them.
// Usage: htmlview_bench_plain <folder>; prints "first <ms>" and "later <ms>" lines.
#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <cstdio>

#include "bench/htmlpages.h"

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const html_bench::Pages pages = html_bench::WritePages(QString::fromLocal8Bit(argv[1]));
  const QPoint probe = html_bench::Probe();
  QElapsedTimer started;
  started.start();
  auto *profile = new QWebEngineProfile(&app);
  QWebEngineView view;
  view.setPage(new QWebEnginePage(profile, &view));
  view.resize(html_bench::kWidth, html_bench::kHeight);
  view.show();
  for (int i = 0; i < pages.pages.size(); ++i) {
    if (i > 0) started.start();
    view.load(QUrl::fromLocalFile(pages.pages[i]));
    const double ms = html_bench::MsUntilDrawn(started, [&] { return view.grab().toImage(); }, probe, pages.colours[i]);
    std::printf("%s %.1f\n", i == 0 ? "first" : "later", ms);
    html_bench::Settle(150);
  }
  std::fflush(stdout);
  return 0;
}
