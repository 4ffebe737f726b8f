// Small videos made by the tests with GStreamer's own test sources (colour bars and a tone, MJPEG
// in AVI), so that no media file is kept in the repository.
#pragma once

#include <QtCore/QString>

namespace video_clips {

// Whether gst-launch-1.0 is there to make clips.
bool CanMakeClips();
// Writes a clip of frames pictures at fps per second (colour bars, with a tone of the same
// length); false with the tool's output in *error.
bool WriteClip(const QString &path, int width, int height, int frames, int fps, QString *error);

}  // namespace video_clips
