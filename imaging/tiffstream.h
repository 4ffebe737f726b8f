// Opening libtiff handles the program's way, for the TIFF reader and writer: the library's
// warnings and errors go to the codec sinks (a few per file), its single allocations are bounded,
// files are read without memory mapping (a file cut short while mapped would end the program),
// and a handle can sit on bytes in memory or on a temporary file being written.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include <tiffio.h>

class ReplaceFileWriter;

struct TiffMessages {
  QString path;  // names the file in the reports (empty for bytes in memory)
  int warnings = 0;
  int errors = 0;
  // Errors are kept here instead of being reported (the writer reports one reason at the end).
  bool keepErrors = false;
  QString firstError;
};

struct TiffMemoryStream {
  const unsigned char *data = nullptr;
  std::size_t size = 0;
  std::uint64_t pos = 0;
};

// NULL when the file cannot be opened or is no TIFF (libtiff's message was reported). The
// messages name the file from here on.
TIFF *OpenTiffFile(const QString &path, TiffMessages *messages);
// The stream must outlive the handle.
TIFF *OpenTiffMemory(TiffMemoryStream *stream, TiffMessages *messages);
// A handle writing into the temporary file of `out`.
TIFF *OpenTiffWriter(ReplaceFileWriter *out, TiffMessages *messages);
