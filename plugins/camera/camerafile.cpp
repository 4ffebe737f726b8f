// Reading a picture file's first bytes for its camera data. The segments cameras write lie at the
// start of the file, so only as much is read as the walk over them needs: a first block, and more
// only when a segment reaches past it.
#include <QtCore/QByteArray>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/openfile.h"
#include "plugins/camera/cameradata_p.h"

namespace darevir {

namespace {

// The first read: the Exif segment of a camera's picture (at most 64 KiB) and what stands before it.
constexpr std::size_t kFirstRead = 72 * 1024;
// No camera puts this much in front of its data: a file that does is not searched further.
constexpr std::size_t kMaxHead = 16u << 20;

// Reads up to `size` bytes of the file into the buffer from its current end; false on an error.
bool readMore(int fd, QByteArray &buffer, std::size_t size) {
  const std::size_t have = std::size_t(buffer.size());
  if (size <= have) return true;
  buffer.resize(qsizetype(size));
  std::size_t got = have;
  while (got < size) {
    const ssize_t n = ::pread(fd, buffer.data() + got, size - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  buffer.resize(qsizetype(got));
  return got > have || got == size;
}

}  // namespace

void ReadCameraFile(const QString &path, const CameraReadSettings &settings, CameraFieldSink &sink) {
  if (!IsCameraFileName(path)) return;
  // Picture files are named by albums: the one opener takes regular files only, without waiting.
  const int fd = OpenPictureFile(path, nullptr);
  if (fd < 0) return;
  struct stat st {};
  const std::size_t fileSize = ::fstat(fd, &st) == 0 ? std::size_t(st.st_size) : 0;
  QByteArray head;
  std::size_t want = std::min(kFirstRead, fileSize);
  while (readMore(fd, head, want)) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(head.constData());
    const std::size_t have = std::size_t(head.size());
    const detail::CameraSegment segment = detail::FindCameraSegment(bytes, have);
    const bool cut = segment.kind == detail::CameraSegment::More ||
                     ((segment.kind == detail::CameraSegment::Exif || segment.kind == detail::CameraSegment::App12) &&
                      segment.end > have);
    if (!cut || have >= fileSize || have >= kMaxHead) break;
    // Enough for the segment (or the next marker) at once, and never less than twice as much.
    want = std::min({std::max(segment.end + 4, 2 * have), fileSize, kMaxHead});
  }
  ::close(fd);
  ReadCameraData(reinterpret_cast<const unsigned char *>(head.constData()), std::size_t(head.size()), settings, sink);
}

}  // namespace darevir
