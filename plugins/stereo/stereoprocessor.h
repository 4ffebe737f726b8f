// The single entry of the stereo processing: a side-by-side pair through the pre-steps the
// settings ask for (reduce and centre, mirror, flip) and then the routine of the processing type.
#pragma once

#include <QtCore/QString>
#include <functional>

#include "imaging/dib.h"
#include "plugins/stereo/colormatrix.h"
#include "plugins/stereo/duospecsettings.h"

class MyPicture;

namespace duospec {

// What the processing reads and changes beyond the settings record.
struct ProcessingContext {
  DuboisMatrix *dubois = nullptr;        // the current Dubois matrix
  ColorMatrixParams *colors = nullptr;   // rebuilt when a picture's desaturation differs
  bool preview = false;                  // the set-up dialog's sample: never reduced, never sent
  QString lastPath;                      // the path of the picture being processed
  // Cut and Send's source: queues the other half under the name and takes it over; false (the
  // half stays the caller's) when the link is not started as the source.
  std::function<bool(const QString &name, HDIB otherHalf)> sendHalf;
};

// The picture to show for the pair, or null to show it as it is (the pre-steps may have changed
// its pixels in place even then). With `freeGiven` the given bitmap is freed when another one is
// returned. `picture` may be null (the set-up dialog's sample).
HDIB StereoProcessor(MyPicture *picture, HDIB dib, const DuospecSettings &settings, bool freeGiven,
                     ProcessingContext &context);

// The pair reduced to the target size and/or centred in frames of the target's aspect (and
// squeezed for types 23 and 24), as a new picture at the screen's depth; null when there is
// nothing to do.
HDIB ResizeAndCenter(HDIB dib, const DuospecSettings &settings, const ProcessingContext &context);
// In place, on pictures of 8 bits per pixel or more; false when the picture is not one of those.
bool MirrorHalves(HDIB dib, const DuospecSettings &settings);
bool FlipHalves(HDIB dib, const DuospecSettings &settings);
bool SwapHalves(HDIB dib);
// Reverses the order of `count` pixels of a row (8, 16, 24 or 32 bits each).
void MirrorRow(std::uint8_t *row, int count, int bitsPerPixel);

// The name a picture is sent under: its path after the last folder separator.
QString PictureNameOf(const QString &path);

}  // namespace duospec
