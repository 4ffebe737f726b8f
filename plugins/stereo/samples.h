// The set-up dialog's two sample pictures, drawn by the plug-in: a stereo pair (320 x 120, the
// left eye's picture on the left) of a small scene whose parts lie at different depths, and a
// red-cyan anaglyph of it (160 x 120) for the split forms.
#pragma once

#include <QtGui/QImage>

namespace duospec {

QImage SamplePair();
QImage SampleAnaglyph();

}  // namespace duospec
