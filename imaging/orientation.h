// The eight orientations of a stored picture, numbered as the Exif and TIFF Orientation tag numbers
// them: the turn that brings the stored rows upright for showing. Since each number names a turn,
// two of them compose into a third (the album's lossless rotation of a camera photo is the
// photo's own turn followed by the user's).
#pragma once

enum PictureOrientation : int {
  kOrientNormal = 1,      // rows top to bottom, each left to right
  kOrientMirror = 2,      // mirrored left-right
  kOrientRotate180 = 3,   // turned half round
  kOrientFlip = 4,        // upside down (mirrored top-bottom)
  kOrientTranspose = 5,   // rows become columns: pixel (x, y) is shown at (y, x)
  kOrientRotate90 = 6,    // shown turned a quarter clockwise
  kOrientTransverse = 7,  // rows become columns the other way round
  kOrientRotate270 = 8,   // shown turned a quarter anticlockwise
};

inline bool IsPictureOrientation(int value) { return value >= kOrientNormal && value <= kOrientRotate270; }

// Whether the turn exchanges width and height.
inline bool OrientationSwapsSides(int orientation) {
  return orientation >= kOrientTranspose && orientation <= kOrientRotate270;
}

// The one turn that does `first` and then `then` (anything that is no orientation counts as normal).
int ComposeOrientations(int first, int then);

// The orientation of a clockwise rotation by 0, 90, 180 or 270 degrees (normal for other angles).
int OrientationOfRotation(int degrees);
