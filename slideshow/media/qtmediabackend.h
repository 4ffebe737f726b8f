// The program's media back end: QMediaPlayer with a QAudioOutput on the GStreamer back end of Qt
// Multimedia. The player reads files that were opened here as regular files, without waiting, and
// sounds held in memory straight from memory. Part of the media module (mediamodule.h).
#pragma once

#include "slideshow/mediabackend.h"

class QtMediaBackend : public MediaBackend {
 public:
  std::unique_ptr<MediaStream> createStream() override;
  std::int64_t probeDuration(const QString &path) override;

  // How long a duration probe may take before the file counts as unreadable, counted once the
  // media stack is up; and how long the stack may take to come up (the first time on a fresh
  // machine it builds its plug-in registry).
  static constexpr int kProbeTimeoutMs = 5000;
  static constexpr int kStackStartTimeoutMs = 120000;
};
