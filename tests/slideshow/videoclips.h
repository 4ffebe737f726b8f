// Small videos made by the tests with GStreamer's own test sources (colour bars, with a tone in
// the AVI form), so that no media file is kept in the repository.
#pragma once

#include <QtCore/QString>

namespace video_clips {

// The forms a clip is written in: MJPEG in AVI with sound, H.264 in MP4, VP8 in WebM and MJPEG in
// Matroska (the last three without sound).
enum class Container { AviMjpeg, Mp4H264, WebmVp8, MatroskaMjpeg };

// Whether gst-launch-1.0 is there to make clips.
bool CanMakeClips();
// Writes a clip of frames pictures at fps per second; false with the tool's output in *error.
bool WriteClip(const QString &path, int width, int height, int frames, int fps, QString *error,
               Container container = Container::AviMjpeg);

}  // namespace video_clips
