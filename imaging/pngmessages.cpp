// libpng messages to the codec sinks.
#include "imaging/pngmessages.h"

#include <QtCore/QString>
#include <cstring>

#include "imaging/readerkit.h"

namespace {
constexpr int kMaxReportedWarnings = 10;

PngMessages *messagesOf(png_structp png) { return static_cast<PngMessages *>(png_get_error_ptr(png)); }
}  // namespace

void PngWarningCallback(png_structp png, png_const_charp message) {
  PngMessages *m = messagesOf(png);
  if (m->warnings++ < kMaxReportedWarnings)
    ReportReaderWarning(*m->path, QStringLiteral("libpng warning: %1").arg(QString::fromLocal8Bit(message)));
}

void PngErrorCallback(png_structp png, png_const_charp message) {
  PngMessages *m = messagesOf(png);
  if (std::strcmp(message, "Not enough image data") == 0 || std::strcmp(message, "Read Error") == 0) m->partial = true;
  ReportReaderError(*m->path, QStringLiteral("libpng error: %1").arg(QString::fromLocal8Bit(message)));
  m->reported = true;
  // Jump here: returning would let libpng print the message on the console before jumping.
  png_longjmp(png, 1);
}
