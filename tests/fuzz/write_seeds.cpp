// Writes the fuzzers' starting inputs for the album reader and the picture XML decoder: albums of
// every file version (with and without compressed thumbnails) into <folder>/album, and picture
// texts (full, clipboard form, album link) into <folder>/picturexml.
//
//   write_fuzz_seeds tests/fuzz/seeds
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <cstdint>
#include <cstdio>

#include "tests/core/albumfixtures.h"
#include "tests/core/albumwriter_old.h"

using namespace album_fixtures;

namespace {

// Creates missing parent folders first, since callers pass names with a subfolder, such as
// album/v256.alb; a failure is printed and returned, not fatal.
bool write(const QString &folder, const QString &name, const QByteArray &bytes) {
  const QString path = folder + QLatin1Char('/') + name;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // Flushing here pushes buffered bytes out, so an error that shows up late still counts as a
  // failed write.
  if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush()) return true;
  std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(f.errorString()));
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // Must come before the application object, which picks its platform plugin when built; a value
  // the user has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: write_fuzz_seeds <folder>   (the seeds live in tests/fuzz/seeds)\n");
    return 2;
  }
  const QString folder = args[1];
  bool ok = true;
  for (bool compressed : {false, true}) {
    auto album = MakeRichAlbum(compressed);
    // Version 256 gives album/v256.alb, then album/v256z.alb on the compressed pass. The &= still
    // calls write after a failure, so one bad file does not stop the rest.
    for (std::uint32_t v : {256u, 257u, 273u, 274u, 275u, 276u, 277u, 278u, 279u, 280u, 281u, 288u, 289u})
      ok &= write(folder, QStringLiteral("album/v%1%2.alb").arg(v).arg(compressed ? "z" : ""), WriteOldAlbum(*album, v));
    ok &= write(folder, QStringLiteral("album/current%1.alb").arg(compressed ? "z" : ""),
                WriteAlbumBytes(*album));
  }
  // Deleted with its contents when main returns, so it outlives the encoding of the picture that
  // points into it.
  QTemporaryDir files;
  ok &= write(files.path(), QStringLiteral("p.jpg"), "JPEG") && write(files.path(), QStringLiteral("s.wav"), "WAVE");
  auto album = MakeRichAlbum();
  MyPicture *p = album->pFirstPicture;
  p->setFilePath(files.filePath(QStringLiteral("p.jpg")));
  // Three lines joined by CRLF: one naming the sound file just written, one with a negative
  // number, one without separators.
  p->sPlayCmd = QStringLiteral("wav|") + files.filePath(QStringLiteral("s.wav")) + QStringLiteral("|-|\r\nnop|x|-|v=-5\r\n*RW");
  ok &= write(folder, QStringLiteral("picturexml/full.xml"), p->xmlEncode(0));
  ok &= write(folder, QStringLiteral("picturexml/clipboard.xml"), p->xmlEncode(3));
  ok &= write(folder, QStringLiteral("picturexml/link.xml"), album->GetPictureByIndex(1)->xmlEncode(0));
  return ok ? 0 : 1;
}
