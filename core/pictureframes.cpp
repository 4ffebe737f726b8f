// The frames of animated and multi-page pictures as the record keeps them: frame 0 is the main
// bits, frame n >= 1 the n-th entry of the list (whose first entry shares the main bits' block).
#include <algorithm>

#include "core/picture.h"
#include "core/pictureload.h"

int MyPicture::addFrame(const PictureFrame &frame) {
  frames.append(frame);
  return 1;
}

int MyPicture::startAnimation() {
  if (frames.isEmpty()) {
    nCurrentFrame = 0;
    return 0;
  }
  nCurrentFrame = 1;
  return frames.first().delay;
}

int MyPicture::nextFrame() {
  if (!frames.isEmpty()) nCurrentFrame = nCurrentFrame >= frames.size() ? 1 : nCurrentFrame + 1;
  return 1;
}

int MyPicture::previousFrame() {
  if (!frames.isEmpty()) nCurrentFrame = nCurrentFrame <= 1 ? int(frames.size()) : nCurrentFrame - 1;
  return 1;
}

PictureFrame *MyPicture::getFrame(int index) {
  if (index == -1) index = nCurrentFrame - 1;
  if (index < 0 || index >= frames.size()) return nullptr;
  return &frames[index];
}

HDIB MyPicture::getCurrentFrameBits(PictureFrame **frame) {
  if (frame) *frame = nullptr;
  if (nCurrentFrame == 0) return hDIB;
  PictureFrame *f = getFrame(-1);
  if (!f) return nullptr;
  if (frame) *frame = f;
  return f->hDIB;
}

POINT MyPicture::getCurrentFrameOffset() const {
  if (nCurrentFrame < 1 || nCurrentFrame > frames.size()) return POINT{};
  const PictureFrame &f = frames[nCurrentFrame - 1];
  return POINT{f.left, f.top};
}

void MyPicture::computeCanvasSize() {
  FramesCanvasSize(frames.constData(), std::size_t(frames.size()), &w, &h);
}
