// libtiff handles with the program's message handlers and limits.
#include "imaging/tiffstream.h"

#include <QtCore/QFile>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "imaging/codecreport.h"
#include "imaging/openfile.h"
#include "imaging/picturefile.h"
#include "imaging/tiff.h"

namespace {

// Connects libtiff to the program through callbacks: one set reads bytes in memory, another works
// on a ReplaceFileWriter, and real files go in by descriptor. The three open functions build an
// Options, which puts the allocation limit and both message handlers on the new handle. From then
// on libtiff calls back with the TiffMessages it was given, where the handlers count, report or
// keep what it says. That TiffMessages must therefore live until the handle is closed, as must the
// stream or writer behind it.
constexpr int kMaxReportedMessages = 10;

// The library's message after the part of the library that raised it ("TIFFLIB" when it names
// none), and the file's path in front; the file's own name is not repeated.
QString formatMessage(TIFF *tif, const TiffMessages *m, const char *module, const char *format, va_list args) {
  // Longer text is cut to 1023 bytes; vsnprintf still ends it with a zero.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  QString message = QString::fromLocal8Bit(text);
  const char *name = tif ? TIFFFileName(tif) : nullptr;
  // Some messages begin with the file's name themselves.
  const QString ownName = name ? QString::fromLocal8Bit(name) + QStringLiteral(": ") : QString();
  if (name && message.startsWith(ownName)) message.remove(0, ownName.size());
  // A module equal to the handle's name is dropped. With path "/a.tif" and module
  // "TIFFReadDirectory" the result starts "/a.tif: TIFFReadDirectory: ".
  if (!module || !*module) message = QStringLiteral("TIFFLIB: ") + message;
  else if (!name || std::strcmp(module, name) != 0) message = QString::fromLocal8Bit(module) + QStringLiteral(": ") + message;
  return m->path.isEmpty() ? message : m->path + QStringLiteral(": ") + message;
}

// Handled here: returning 1 keeps libtiff from printing the message as well.
int errorHandler(TIFF *tif, void *user, const char *module, const char *format, va_list args) {
  auto *m = static_cast<TiffMessages *>(user);
  // Only the first kept error is formatted; later ones just raise the count.
  if (m->keepErrors) {
    if (m->errors == 0) m->firstError = formatMessage(tif, m, module, format, args);
  } else if (m->errors < kMaxReportedMessages) {
    ReportCodecError(nullptr, formatMessage(tif, m, module, format, args));
  }
  // Counted past the reporting limit too: the reader adds its own reason only while this is 0, and
  // the writer takes any count above 0 as failure.
  m->errors++;
  return 1;
}

int warningHandler(TIFF *tif, void *user, const char *module, const char *format, va_list args) {
  auto *m = static_cast<TiffMessages *>(user);
  if (m->warnings++ < kMaxReportedMessages) ReportCodecWarning(nullptr, formatMessage(tif, m, module, format, args));
  return 1;
}

// Needed only during the open call: libtiff copies the settings into the handle, so the options
// can be freed as soon as it returns.
struct Options {
  explicit Options(TiffMessages *messages) : opts(TIFFOpenOptionsAlloc()) {
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxTiffSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, errorHandler, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, warningHandler, messages);
  }
  ~Options() { TIFFOpenOptionsFree(opts); }
  TIFFOpenOptions *opts;
};

// Gives a short count at the end: with 100 bytes and pos 90, a request for 16 returns 10, and the
// next returns 0.
tmsize_t memoryRead(thandle_t h, void *buffer, tmsize_t size) {
  auto *s = static_cast<TiffMemoryStream *>(h);
  if (size <= 0 || s->pos >= s->size) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), s->size - s->pos);
  std::memcpy(buffer, s->data + s->pos, std::size_t(n));
  s->pos += n;
  return tmsize_t(n);
}

tmsize_t refuseWrite(thandle_t, void *, tmsize_t) { return 0; }

toff_t memorySeek(thandle_t h, toff_t offset, int whence) {
  auto *s = static_cast<TiffMemoryStream *>(h);
  std::uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
  // Offsets come from the file: a position past the end reads as the end.
  if (offset > UINT64_MAX - base) return toff_t(-1);
  // The position is stored unclamped; memoryRead's test of pos against size is what makes it read
  // as the end.
  s->pos = base + offset;
  return s->pos;
}

// The stream or writer belongs to the caller, so TIFFClose leaves it usable.
int closeNothing(thandle_t) { return 0; }
// The reader also asks for this size, through TIFFGetSizeProc, to judge whether a large page can
// be backed by its data.
toff_t memorySize(thandle_t h) { return static_cast<TiffMemoryStream *>(h)->size; }
int noMap(thandle_t, void **, toff_t *) { return 0; }
void noUnmap(thandle_t, void *, toff_t) {}

tmsize_t writerRead(thandle_t h, void *buffer, tmsize_t size) {
  return size <= 0 ? 0 : tmsize_t(static_cast<ReplaceFileWriter *>(h)->read(buffer, std::size_t(size)));
}

// All or nothing: a failed write becomes -1, never a partial count.
tmsize_t writerWrite(thandle_t h, void *buffer, tmsize_t size) {
  if (size < 0) return -1;
  return static_cast<ReplaceFileWriter *>(h)->write(buffer, std::size_t(size)) ? size : -1;
}

toff_t writerSeek(thandle_t h, toff_t offset, int whence) {
  auto *out = static_cast<ReplaceFileWriter *>(h);
  std::uint64_t base = whence == SEEK_CUR ? out->position() : whence == SEEK_END ? out->size() : 0;
  return out->seek(base + offset) ? toff_t(base + offset) : toff_t(-1);
}

toff_t writerSize(thandle_t h) { return static_cast<ReplaceFileWriter *>(h)->size(); }

}  // namespace

TIFF *OpenTiffFile(const QString &path, TiffMessages *messages) {
  messages->path = path;
  QString error;
  const int fd = OpenPictureFile(path, &error);
  if (fd < 0) {
    ReportCodecError(nullptr, error);
    // Counted by hand, since libtiff's handler has not run for a file that never opened.
    messages->errors++;
    return nullptr;
  }
  Options options(messages);
  // "m": no memory mapping. The handle owns the descriptor from here on.
  TIFF *tif = TIFFFdOpenExt(fd, QFile::encodeName(path).constData(), "rm", options.opts);
  // libtiff leaves the descriptor open when it returns NULL, so it is closed here.
  if (!tif) ::close(fd);
  return tif;
}

TIFF *OpenTiffMemory(TiffMemoryStream *stream, TiffMessages *messages) {
  Options options(messages);
  // "memory" is the handle's name, so formatMessage strips it from messages that begin with it.
  return TIFFClientOpenExt("memory", "rm", stream, memoryRead, refuseWrite, memorySeek, closeNothing, memorySize,
                           noMap, noUnmap, options.opts);
}

TIFF *OpenTiffWriter(ReplaceFileWriter *out, TiffMessages *messages) {
  Options options(messages);
  return TIFFClientOpenExt(QFile::encodeName(out->target()).constData(), "w", out, writerRead, writerWrite, writerSeek,
                           closeNothing, writerSize, noMap, noUnmap, options.opts);
}
