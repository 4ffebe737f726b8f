// libFuzzer target of the self-running album package reader: reads the input as a package and, when
// it opens, checks that every entry it lists lies inside the input under a bare name and looks each
// entry up by its name.
#include <QtCore/QBuffer>
#include <cstddef>
#include <cstdint>

#include "publishing/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  CAlbumPackage package;
  if (package.Open(buffer, QStringLiteral("fuzz")) != PackageResult::Success) return 0;
  for (const PackageEntry &e : package.Entries()) {
    if (e.dataOffset + e.size > size || !IsBarePackageName(e.name)) __builtin_trap();
    if (package.FindEntry(e.name) < 0) __builtin_trap();
  }
  return 0;
}
