// GIF pictures: recognising, reading (every image of an animated GIF with its position, delay,
// disposal and transparent colour; the comment) and writing (GIF87a, optionally interlaced,
// with our own LZW compressor).
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"
#include "imaging/pictureframe.h"

class ByteReader;

// Whether the first bytes are a GIF signature ("GIF87a" or "GIF89a").
bool LooksLikeGif(const unsigned char *head, std::size_t n);

// Reads the GIF picture that starts offset bytes into path as a 1-, 4- or 8-bit picture.
// Without allFrames the first image is returned. With allFrames (and a picture) every image goes
// into picture->frames and the first image's bitmap is returned; that bitmap is also the first
// frame's (one block, shared). A file of one image leaves no frames but sets the picture's
// transparent index. The comment becomes the picture's when it has none. NULL on failure
// (reported); picture may be NULL.
HDIB ReadGifFile(FramedPicture *picture, const QString &path, bool allFrames, std::int64_t offset = 0);
HDIB ReadGifMemory(FramedPicture *picture, const unsigned char *data, std::size_t size, bool allFrames);
HDIB ReadGif(ByteReader &in, FramedPicture *picture, bool allFrames, const QString &path);

// Writes a picture of at most 8 bits per pixel as a GIF87a file.
class CGifWriter {
 public:
  explicit CGifWriter(HDIB dib);
  ~CGifWriter();
  CGifWriter(const CGifWriter &) = delete;
  CGifWriter &operator=(const CGifWriter &) = delete;
  bool ready() const { return m_ready; }
  // Writes the file through a temporary file renamed over path; FALSE (reported) on failure.
  bool finish_output_gif(const QString &path, bool interlaced);

 private:
  HDIB m_dib;
  LockedDIB *m_locked;
  bool m_ready = false;
};
