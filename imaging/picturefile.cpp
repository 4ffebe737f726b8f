// Safe writing of picture files.
#include "imaging/picturefile.h"

#include <atomic>

#include "imaging/codecreport.h"
#include "imaging/readerkit.h"

namespace {
// Shared by all writers in the process and counted down by each write that gets past the state
// check: at 3, two writes pass, the third fails and the count rests at 0.
std::atomic<int> g_failCountdown{0};
}

bool FinishPictureWrite(ReplaceFileWriter &out, bool encoded, const QString &encoderError) {
  if (encoded && out.commit()) return true;
  // The file's error goes first, so encoderError is reported only when the file itself has not
  // failed.
  if (out.failed())
    ReportCodecError(nullptr, out.errorString());
  else if (!encoderError.isEmpty())
    ReportReaderError(out.target(), encoderError);
  out.discard();
  return false;
}

int PictureFileWriter::failNthWriteForTests(int n) { return g_failCountdown.exchange(n); }

PictureFileWriter::PictureFileWriter(const QString &path) : m_file(path), m_path(path) {}

bool PictureFileWriter::open() {
  if (!m_file.open()) {
    // With the flag set, later writes and commit return false without a second report.
    m_failed = true;
    ReportReaderError(m_path, QStringLiteral("The picture file cannot be created: %1").arg(m_file.systemErrorText()));
    return false;
  }
  return true;
}

void PictureFileWriter::fail(const QString &text) {
  // The flag is tested before it is set, so only the first failure is reported.
  if (!m_failed) ReportReaderError(m_path, text);
  m_failed = true;
  m_file.discard();
}

bool PictureFileWriter::write(const void *data, std::size_t n) {
  if (m_failed || !m_file.isOpen()) return false;
  const int countdown = g_failCountdown.load();
  if (countdown > 0) {
    g_failCountdown.store(countdown - 1);
    if (countdown == 1) {
      fail(QStringLiteral("Writing the picture file failed: injected fault."));
      return false;
    }
  }
  // An empty write succeeds without touching the file, though it has already used up one count
  // above.
  if (n == 0) return true;
  if (!m_file.write(data, n)) {
    fail(QStringLiteral("Writing the picture file failed: %1").arg(m_file.systemErrorText()));
    return false;
  }
  return true;
}

bool PictureFileWriter::putU16(unsigned v) {
  const unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
  return write(b, 2);
}

bool PictureFileWriter::putU32(unsigned long v) {
  // Low byte first whatever the host's byte order: 0x12345678 is written as 78 56 34 12, in one
  // counted write.
  const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  return write(b, 4);
}

bool PictureFileWriter::commit() {
  if (m_failed || !m_file.isOpen()) return false;
  if (!m_file.commit()) {
    m_failed = true;
    ReportReaderError(m_path, QStringLiteral("Saving the picture file failed: %1").arg(m_file.systemErrorText()));
    return false;
  }
  return true;
}
