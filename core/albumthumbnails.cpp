// Reducing an album's thumbnails to palette pictures where their colours allow it.
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnail.h"
#include "imaging/dibconvert.h"
#include "platform/progress.h"
#include "resources/ids.h"

namespace {

// The bytes the reduction saved, or -1 when the thumbnail stays as it is.
std::int64_t optimize(MyPicture &p) {
  const ThumbnailRef pixels = p.thumbnail();
  HDIB reduced = pixels ? ReduceDIBToPalette(pixels.get()) : nullptr;
  if (!reduced) return -1;
  const std::int64_t saved = std::int64_t(pixels.size()) - std::int64_t(GlobalSize(reduced));
  p.setThumbnail(reduced);
  return saved;
}

}  // namespace

int CQuirvelDoc::OptimizeThumbnails() {
  long changed = 0;
  std::int64_t saved = 0;
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) {
    const std::int64_t bytes = optimize(*p);
    if (bytes < 0) continue;
    ++changed;
    saved += bytes;
  }
  SetStatusMessageText(theApp.LoadString(ids::IDS_ALBUM_THUMBS_OPTIMIZED).arg(changed).arg(saved));
  return int(changed);
}

bool CQuirvelDoc::OptimizeThumbnail(MyPicture *picture) {
  return picture && optimize(*picture) >= 0;
}
