// The full-screen window reads its pictures on worker threads. Tests look at the window as the
// user sees it once those reads are in: events are processed (with the paints that start reads
// ahead) until no read is under way.
#pragma once

#include <gtest/gtest.h>

#include "slideshow/fullscreenwnd.h"

namespace fs_test {

template <typename ProcessEvents>
void FlushWithReads(ProcessEvents processEvents) {
  for (int round = 0; round < 10; ++round) {
    processEvents();
    CFullScreenWnd *window = CFullScreenWnd::Instance();
    if (!window || !window->Reading()) return;
    EXPECT_TRUE(window->WaitForReads());
  }
}

}  // namespace fs_test
