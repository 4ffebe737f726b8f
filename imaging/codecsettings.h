// The settings the picture writers and readers follow. The application fills them from the
// profile at start-up and whenever the setup sheet changes them; the codecs only read them.
#pragma once

struct CodecSettings {
  int jpegQuality = 75;             // JPEGQuality
  bool jpegProgressive = false;     // JPEGProgressive
  bool jpegNoChromaSubsampling = false;  // JPEGNoChromaSubsampling
  bool gifInterlaced = false;       // GIFInterlaced
  bool pngInterlaced = false;       // PNGInterlaced
  bool keepPartialJpeg = false;     // bit 4 (value 16) of Debug: keep partly decoded JPEG pictures
};

// The one settings record of the program.
CodecSettings &codecSettings();
