// libpng's error and warning callbacks, shared by the PNG reader and writer: the library's messages
// go to the codec sinks ("libpng error: ...", "libpng warning: ..."), and the flags record what the
// reader needs to know afterwards.
#pragma once

#include <png.h>

class QString;

struct PngMessages {
  const QString *path;  // names the file in the reports (empty for bytes in memory)
  bool partial;    // the library ran out of image data ("Not enough image data", "Read Error")
  bool reported;   // a library error was reported: the caller's own texts are not
  int warnings;    // warnings seen; only the first few are reported
};

// Install with png_create_*_struct, the PngMessages as error pointer.
[[noreturn]] void PngErrorCallback(png_structp png, png_const_charp message);
void PngWarningCallback(png_structp png, png_const_charp message);
