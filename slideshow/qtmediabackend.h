// The program's media back end: QMediaPlayer with a QAudioOutput on the GStreamer back end of Qt
// Multimedia. Files are checked to be regular files before they are handed over as local file
// URLs; sounds held in memory are played from a private temporary file.
#pragma once

#include "slideshow/mediabackend.h"

class QtMediaBackend : public MediaBackend {
 public:
  std::unique_ptr<MediaStream> createStream() override;
  std::int64_t probeDuration(const QString &path) override;

  // How long a duration probe may take before the file counts as unreadable.
  static constexpr int kProbeTimeoutMs = 5000;
};
