// Fuzz target of the picture clipboard block (what another program or a drop hands over): every
// text read lies inside the block, holds no zero byte, and the texts written again read back alike.
#include <cstdint>
#include <cstdlib>

#include "core/pictureclipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
  const QList<QByteArray> texts = PictureClipboard::ParseBlock(block);
  qsizetype total = 0;
  for (const QByteArray &t : texts) {
    if (t.isEmpty() || t.contains('\0')) std::abort();
    total += t.size() + 1;
  }
  if (total > block.size()) std::abort();
  if (PictureClipboard::ParseBlock(PictureClipboard::BuildBlock(texts)) != texts) std::abort();
  return 0;
}
