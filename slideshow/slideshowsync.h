// The rules by which the synchronisation dialog turns delays into moments and dragged moments back
// into delays. A picture's transition word keeps its delay in the low 16 bits (tenths of a second;
// 0xFFFF stands for the album's delay) and its transition's duration in the high 16 bits.
#pragma once

#include <cstdint>
#include <limits>

// The latest moment the time scale can hold, in milliseconds.
constexpr long long kMaxSyncTime = std::numeric_limits<int>::max();
// The longest delay a word holds; 0xFFFF is taken by "the album's delay".
constexpr int kMaxDelayWord = 0xFFFE;
constexpr int kAlbumDelayWord = 0xFFFF;

// The delay in tenths with which a picture is placed: its word, or the album's delay for 0xFFFF.
int DelayOfPlacedPicture(std::uint32_t transition, int albumDelay);
// The delay in tenths from which a drag counts: here a word of 0 counts as the album's delay too.
int DelayOfDraggedPicture(std::uint32_t transition, int albumDelay);
// The transition word with another delay, held within 0 to kMaxDelayWord rather than wrapped.
std::uint32_t WithDelay(std::uint32_t transition, long long tenths);

// A point dragged from its picture's synchronisation time to newTime (ms): the picture before it
// gets the difference added to its delay; unless the later points moved with it, the picture
// itself gives the difference up, so that the pictures after it keep their moments.
struct SyncDragResult {
  std::uint32_t previousTransition = 0;
  std::uint32_t pictureTransition = 0;
};
SyncDragResult ApplySyncDrag(std::uint32_t previousTransition, std::uint32_t pictureTransition, int syncTime,
                             int newTime, bool laterPointsMoved, int albumDelay);
