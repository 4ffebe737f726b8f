// The synchronisation dialog's delay rules.
#include "slideshow/slideshowsync.h"

#include <algorithm>

// The low 16 bits of a transition hold a delay in tenths of a second, or a marker for the album's
// delay; the high bits pass through unchanged. A drag resolves the marker, then writes explicit
// delays back.
int DelayOfPlacedPicture(std::uint32_t transition, int albumDelay) {
  const int word = int(transition & 0xFFFF);
  return word == kAlbumDelayWord ? albumDelay : word;
}

int DelayOfDraggedPicture(std::uint32_t transition, int albumDelay) {
  const int word = int(transition & 0xFFFF);
  return word == kAlbumDelayWord || word == 0 ? albumDelay : word;
}

// Clamping keeps a negative or oversized delay from spilling into the high bits.
std::uint32_t WithDelay(std::uint32_t transition, long long tenths) {
  const auto word = std::uint32_t(std::clamp<long long>(tenths, 0, kMaxDelayWord));
  return (transition & 0xFFFF0000u) | word;
}

SyncDragResult ApplySyncDrag(std::uint32_t previousTransition, std::uint32_t pictureTransition, int syncTime,
                             int newTime, bool laterPointsMoved, int albumDelay) {
  // Whole tenths of a second, truncated.
  const long long a = (static_cast<long long>(newTime) - syncTime) / 100;
  SyncDragResult result{previousTransition, pictureTransition};
  result.previousTransition = WithDelay(previousTransition, DelayOfDraggedPicture(previousTransition, albumDelay) + a);
  // Taking the same amount off here keeps later points in place: from 3000 to 3450 ms, delays 30
  // and 50 become 34 and 46.
  if (!laterPointsMoved)
    result.pictureTransition = WithDelay(pictureTransition, DelayOfDraggedPicture(pictureTransition, albumDelay) - a);
  return result;
}
