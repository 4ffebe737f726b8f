// The saver that AlbumSave.KilledSaverLeavesOldOrNewAlbum kills: saves two large albums in turn
// to the path it is given, printing a dot each time the progress bar moves, so that the test can
// kill it at any moment of a save.
//
//   album_save_child <album path> <pictures per album> <thumbnail side>
//
// It never runs for ever: it stops after a bounded number of saves, and a write to a parent that
// stopped reading ends it.
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <cstdio>

#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "tests/core/albumfixtures.h"

namespace {

constexpr int kMaxSaves = 1000;

class Ticks : public StatusProgressSink {
 public:
  void beginProgress(int) override {}
  void stepProgress(int) override {
    std::fputc('.', stdout);
    std::fflush(stdout);
  }
  void endProgress() override {}
  void setMessageText(const QString &) override {}
};

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  bool picturesOk = false, sideOk = false;
  const int pictures = args.value(2).toInt(&picturesOk);
  const int side = args.value(3).toInt(&sideOk);
  if (args.size() != 4 || !picturesOk || !sideOk || pictures < 0 || side <= 0) {
    std::fprintf(stderr, "usage: album_save_child <album path> <pictures per album> <thumbnail side>\n");
    return 2;
  }
  const QString path = args[1];
  Ticks ticks;
  ScopedHook progress(InstallStatusProgressSink, &ticks);
  auto a = album_fixtures::MakeLargeAlbum(QStringLiteral("A"), pictures, side);
  auto b = album_fixtures::MakeLargeAlbum(QStringLiteral("B"), pictures, side);
  for (int i = 0; i < kMaxSaves; ++i) {
    const ArchiveError error = (i % 2 ? a : b)->WriteAlbumFile(path);
    if (error.isError()) {
      std::fprintf(stderr, "save %d failed: %s\n", i, qPrintable(error.text));
      return 1;
    }
  }
  return 0;
}
