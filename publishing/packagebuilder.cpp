// Building a self-running album package: the viewer copied, each file streamed after it, then the
// directory, the padding and the trailer, all into a temporary file that replaces the target once
// it is complete.
#include "publishing/package.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app.h"
#include "imaging/openfile.h"
#include "platform/replacefile.h"

namespace {

constexpr std::uint64_t kLimit = std::uint64_t(1) << 32;  // offsets and sizes are 32-bit
const QString kLogTag = QStringLiteral("SRA");

void putU32(QByteArray &out, std::uint32_t v) {
  const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  out.append(b, 4);
}

// The bytes of the directory: one entry per file, in the order added.
QByteArray directoryBytes(const std::vector<PackageEntry> &entries) {
  QByteArray out;
  for (const PackageEntry &e : entries) {
    putU32(out, std::uint32_t(e.size));
    putU32(out, e.reserved);
    putU32(out, std::uint32_t(e.dataOffset));
    putU32(out, e.flags);
    putU32(out, std::uint32_t(e.name.size()));
    for (QChar c : e.name) {
      const char16_t u = c.unicode();
      const char b[2] = {char(u & 0xFF), char(u >> 8)};
      out.append(b, 2);
    }
  }
  return out;
}

std::uint64_t directorySize(const std::vector<PackageEntry> &entries) {
  std::uint64_t n = 0;
  for (const PackageEntry &e : entries) n += 20 + 2 * std::uint64_t(e.name.size());
  return n;
}

std::uint64_t roundUp(std::uint64_t n) {
  return (n + PackageFormat::kAlignment - 1) & ~std::uint64_t(PackageFormat::kAlignment - 1);
}

// The length of the package: viewer, data, directory, padding and trailer.
std::uint64_t packageLength(std::uint64_t dataEnd, const std::vector<PackageEntry> &entries) {
  return roundUp(dataEnd + directorySize(entries)) + PackageFormat::kTrailerSize;
}

// Reads up to n bytes, going on after an interruption; -1 on an error.
ssize_t readSome(int fd, void *buffer, std::size_t n) {
  ssize_t got;
  do {
    got = ::read(fd, buffer, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

const unsigned char PackageFormat::kFirstMarker[16] = {0x15, 0x8F, 0xA5, 0xB2, 0x28, 0x7D, 0xD2, 0x11,
                                                       0x8D, 0x9A, 0x00, 0x20, 0x18, 0x28, 0x48, 0xC8};
const unsigned char PackageFormat::kSecondMarker[16] = {0x82, 0x24, 0xB7, 0xA1, 0xA5, 0x3D, 0xA3, 0x4E,
                                                        0x9F, 0x55, 0x0C, 0x26, 0x6B, 0xC5, 0x1E, 0x99};

QString PackageNameOf(const QString &path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

bool IsBarePackageName(const QString &name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
  return true;
}

CAlbumPackage::CAlbumPackage() = default;

CAlbumPackage::~CAlbumPackage() { DeleteExtracted(); }

bool CAlbumPackage::AddFile(const QString &path, std::uint32_t flags) {
  const QString name = PackageNameOf(path);
  if (!IsBarePackageName(name)) return false;
  // Albums name their files: only a regular file is opened, and the open never waits.
  const Descriptor fd(OpenPictureFile(path, nullptr));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
  // The array grows in steps of 1024 entries, as the package's readers expect nothing of it.
  if (m_entries.size() == m_entries.capacity()) m_entries.reserve(m_entries.size() + 1024);
  PackageEntry entry;
  entry.size = std::uint64_t(st.st_size);
  entry.sourcePath = path;
  entry.name = name;
  entry.flags = flags;
  m_entries.push_back(std::move(entry));
  m_trailer.count = std::uint32_t(m_entries.size());
  return true;
}

int CAlbumPackage::Build(const QString &viewerPath, const QString &targetPath, const ProgressCallback &progress,
                         void *user) {
  if (m_entries.empty()) return PackageResult::NoEntries;

  const Descriptor viewer(OpenPictureFile(viewerPath, nullptr));
  struct stat viewerStat;
  if (viewer.get() < 0 || ::fstat(viewer.get(), &viewerStat) != 0) return PackageResult::ViewerNotCopied;
  std::uint64_t total = std::uint64_t(viewerStat.st_size);
  for (const PackageEntry &e : m_entries) total += e.size;
  // Offsets are 32-bit: a package of 4 GiB or more could not describe itself.
  if (packageLength(total, m_entries) >= kLimit) return PackageResult::TooLarge;

  ReplaceFileWriter target(targetPath);
  if (!target.open()) return PackageResult::ViewerNotCopied;
  std::vector<char> buffer(PackageFormat::kBuildBuffer);
  for (;;) {
    const ssize_t got = readSome(viewer.get(), buffer.data(), buffer.size());
    if (got < 0) return PackageResult::ViewerNotCopied;
    if (got == 0) break;
    if (!target.write(buffer.data(), std::size_t(got))) return PackageResult::ViewerNotCopied;
  }

  const int result = WriteFilesAndDirectory(target, progress, user);
  if (result != PackageResult::Success) return result;
  if (!target.commit()) {
    theApp.WriteLog(QStringLiteral("Error creating file: %1").arg(target.errorString()), kLogTag, std::uint32_t(errno));
    return PackageResult::CannotWrite;
  }
  // The package runs as the viewer does; whoever may write the folder may replace it.
  QFile::setPermissions(targetPath, QFile::permissions(viewerPath) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  return PackageResult::Success;
}

int CAlbumPackage::WriteFilesAndDirectory(ReplaceFileWriter &target, const ProgressCallback &progress, void *user) {
  auto writeFailed = [&target] {
    theApp.WriteLog(QStringLiteral("Error creating file: %1").arg(target.errorString()), kLogTag, std::uint32_t(errno));
    return PackageResult::CannotWrite;
  };
  std::vector<char> buffer(PackageFormat::kBuildBuffer);
  m_trailer.dataStart = std::uint32_t(target.position());
  std::uint64_t position = target.position();
  for (PackageEntry &entry : m_entries) {
    const Descriptor source(OpenPictureFile(entry.sourcePath, nullptr));
    if (source.get() < 0) {
      theApp.WriteLog(QStringLiteral("Error reading file: '%1'").arg(entry.sourcePath), kLogTag, std::uint32_t(errno));
      return PackageResult::CannotRead;
    }
    entry.dataOffset = position;
    // The file as it is now: what was read is what the entry describes, whether the file grew or
    // shrank since it was added, so a copy never waits for bytes that do not come.
    std::uint64_t copied = 0;
    for (;;) {
      const ssize_t got = readSome(source.get(), buffer.data(), buffer.size());
      if (got < 0) {
        theApp.WriteLog(QStringLiteral("Error reading file: '%1'").arg(entry.sourcePath), kLogTag, std::uint32_t(errno));
        return PackageResult::CannotRead;
      }
      if (got == 0) break;
      copied += std::uint64_t(got);
      if (packageLength(position + copied, m_entries) >= kLimit) return PackageResult::TooLarge;
      if (!target.write(buffer.data(), std::size_t(got))) return writeFailed();
    }
    entry.size = copied;
    position += copied;
    if (progress) progress(entry, user);
  }

  m_trailer.directoryOffset = std::uint32_t(position);
  const QByteArray directory = directoryBytes(m_entries);
  if (!target.write(directory.constData(), std::size_t(directory.size()))) return writeFailed();
  position += std::uint64_t(directory.size());

  // The trailer starts at a multiple of 32, after zero bytes.
  const QByteArray padding(int(roundUp(position) - position), '\0');
  if (!padding.isEmpty() && !target.write(padding.constData(), std::size_t(padding.size()))) return writeFailed();
  m_trailer.version = PackageFormat::kVersion;
  std::memcpy(m_trailer.magic, PackageFormat::kMagic, 4);
  m_trailer.count = std::uint32_t(m_entries.size());
  QByteArray trailer;
  for (std::uint32_t word : {m_trailer.count, m_trailer.reserved1, m_trailer.reserved2, m_trailer.directoryOffset,
                             m_trailer.dataStart, m_trailer.version})
    putU32(trailer, word);
  trailer.append(m_trailer.magic, 4);
  putU32(trailer, 0);
  trailer.append(reinterpret_cast<const char *>(PackageFormat::kFirstMarker), 16);
  trailer.append(reinterpret_cast<const char *>(PackageFormat::kSecondMarker), 16);
  if (!target.write(trailer.constData(), std::size_t(trailer.size()))) return writeFailed();
  return PackageResult::Success;
}
