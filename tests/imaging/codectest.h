// Helpers shared by the codec tests: recording codec and progress sinks, packed bitmaps built from
// and turned into QImages (by plain reading of the layout, independent of the code under test),
// pixel comparison and generated pictures.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <functional>

#include "imaging/codecreport.h"
#include "imaging/dib.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "tests/support/iccprofiles.h"

namespace codectest {

// Records every codec warning and error for the length of a scope.
class CodecSinks {
 public:
  QStringList warnings;
  QStringList errors;

 private:
  ScopedHook<CodecReportSink> m_warningSink{SetCodecWarningSink, [this](void *, const QString &t) { warnings << t; }};
  ScopedHook<CodecReportSink> m_errorSink{SetCodecErrorSink, [this](void *, const QString &t) { errors << t; }};
};

// Records the status-bar progress for the length of a scope.
class ProgressRecorder : public StatusProgressSink {
 public:
  void beginProgress(int range) override { ranges.push_back(range); ++open; }
  void stepProgress(int delta) override { stepped += delta; }
  void endProgress() override { ++ended; --open; }
  void setMessageText(const QString &) override {}
  QList<int> ranges;
  long stepped = 0;
  int ended = 0;
  int open = 0;

 private:
  ScopedHook<StatusProgressSink *> m_installed{InstallStatusProgressSink, this};
};

// Frees a packed bitmap at the end of a scope.
struct DibHolder {
  explicit DibHolder(HDIB d = nullptr) : dib(d) {}
  ~DibHolder() { if (dib) GlobalFree(dib); }
  DibHolder(const DibHolder &) = delete;
  DibHolder &operator=(const DibHolder &) = delete;
  void reset(HDIB d) { if (dib) GlobalFree(dib); dib = d; }
  explicit operator bool() const { return dib != nullptr; }
  HDIB dib;
};

struct DibInfo {
  int width = 0, height = 0, bitCount = 0;
  QList<QRgb> colorTable;
};
DibInfo InfoOf(HDIB dib);
// The picture a packed bitmap holds (1..32 bits, 5-5-5 for 16), as ARGB32 with alpha 255.
QImage DibToImage(HDIB dib);
// A packed bitmap of the given depth from a picture (palette pictures take the image's colour
// table, padded with black).
HDIB DibFromImage(const QImage &image, int bitCount);
// Raw row y (from the top) of a packed bitmap.
QByteArray DibTopRow(HDIB dib, int y);
// The pixel rows of a packed bitmap as they lie in its block, padding included.
QByteArray DibRowBytes(HDIB dib);

// Fills freed memory of about `bytes` (blocks of that size and a little more) with a marker, so
// that a picture allocated next without zeroing shows every byte its writer forgot.
void DirtyFreedMemory(std::size_t bytes, unsigned char marker = 0xA5);
// Whether every row's bytes after its last pixel (the unused bits of a last 1- or 4-bit byte, and
// the padding to 4 bytes) are 0; otherwise why not.
bool RowTailsAreZero(HDIB dib, QString *why = nullptr);
// Runs a reader twice, each time into freed memory filled first with a different marker: a byte
// of the picture that the reader never writes differs between the two. Returns the second picture
// when both agree and their row tails are 0, else null with *why set (also when the read fails).
HDIB ReadOverDirtyMemory(const std::function<HDIB()> &read, QString *why);

// Largest difference of any colour channel; -1 when the sizes differ.
int MaxChannelDifference(const QImage &a, const QImage &b);
// Mean absolute channel difference.
double MeanChannelDifference(const QImage &a, const QImage &b);

// A photo-like picture: smooth gradients plus noise (deterministic for a seed).
QImage PhotoLike(int width, int height, unsigned seed = 1);

// Deterministic random bytes.
QByteArray RandomBytes(int n, unsigned seed);
// Every file of a folder, hidden ones included.
QStringList FilesIn(const QString &dir);

// Fails the writer's n-th file operation for n = 1, 2, ... until the write succeeds. After each
// failure: one error was reported, the old file is unchanged and no temporary file is left. The
// writer gets the target path. Returns the number of failed attempts (gtest failures on faults).
int CheckWriteFaultsKeepOldFile(const std::function<bool(const QString &path)> &write);

QByteArray ReadAll(const QString &path);
bool WriteAll(const QString &path, const QByteArray &data);

}  // namespace codectest
