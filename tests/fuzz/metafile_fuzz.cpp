// Fuzz target: recognising, reading and playing Windows and enhanced metafiles from arbitrary bytes.
#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>

#include <cstddef>
#include <cstdint>

#include "imaging/metafile.h"

// The font library keeps what it loads for each new face name in caches the leak checker cannot
// see; its allocations are not this program's leaks.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Text drawing needs the font database of a GUI application.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_metafile";
  static char *argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  MetafileKind kind;
  LooksLikeMetafile(data, size, &kind);
  HENHMETAFILE metafile = LoadMetafileFromBytes(data, size);
  if (!metafile) return 0;
  GetMetafileHeader(metafile);
  MetafilePictureSize(metafile);
  if (HDIB dib = RenderMetafileToDIB(metafile, 48, 40)) GlobalFree(dib);
  DeleteMetafile(metafile);
  return 0;
}
