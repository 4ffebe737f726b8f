// Reading a self-running album package: the trailer (the older 28-byte form at the very end, or the
// current one found by its marker identifiers near the end), the directory by the trailer's version,
// and the extraction of entries into a private folder.
#include "publishing/package.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <cstring>

#include "imaging/openfile.h"

namespace {

std::uint32_t le32(const unsigned char *p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Reads exactly n bytes at pos; false when fewer are there.
bool readAt(QIODevice &device, std::uint64_t pos, void *out, std::size_t n) {
  if (!device.seek(qint64(pos))) return false;
  return device.read(static_cast<char *>(out), qint64(n)) == qint64(n);
}

bool readTrailerRecord(QIODevice &device, std::uint64_t pos, PackageTrailer &trailer) {
  unsigned char b[PackageFormat::kTrailerRecordSize];
  if (!readAt(device, pos, b, sizeof b)) return false;
  trailer.count = le32(b);
  trailer.reserved1 = le32(b + 4);
  trailer.reserved2 = le32(b + 8);
  trailer.directoryOffset = le32(b + 12);
  trailer.dataStart = le32(b + 16);
  trailer.version = le32(b + 20);
  std::memcpy(trailer.magic, b + 24, 4);
  return std::memcmp(trailer.magic, PackageFormat::kMagic, 4) == 0;
}

// Where the current trailer starts: the marker identifiers are searched for at multiples of 32
// counted back from the end, as the builder leaves them; 0 when they are not found.
std::uint64_t findMarkers(QIODevice &device, std::uint64_t size) {
  std::uint64_t pos = size & ~std::uint64_t(PackageFormat::kAlignment - 1);
  for (int step = 0; step < PackageFormat::kMarkerSearchSteps && pos > 0; ++step, pos -= PackageFormat::kAlignment) {
    unsigned char marker[16];
    if (!readAt(device, pos, marker, 16) || std::memcmp(marker, PackageFormat::kFirstMarker, 16) != 0) continue;
    if (!readAt(device, pos + 16, marker, 16) || std::memcmp(marker, PackageFormat::kSecondMarker, 16) != 0) continue;
    // The record lies 64 bytes before the end of the second marker.
    if (pos < PackageFormat::kAlignment) return 0;
    return pos - PackageFormat::kAlignment + 1;  // + 1: 0 stands for "not found"
  }
  return 0;
}

}  // namespace

int CAlbumPackage::Open(const QString &path) {
  Clear();
  m_path = path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
  // A package is outside content: only a regular file is opened, and the open never waits.
  QFile file;
  if (!OpenPictureFile(file, m_path, nullptr)) return PackageResult::CannotOpen;
  return Open(file, m_path);
}

int CAlbumPackage::Open(QIODevice &device, const QString &path) {
  Clear();
  m_path = path;
  const std::uint64_t size = std::uint64_t(std::max<qint64>(0, device.size()));
  PackageTrailer trailer;
  std::uint64_t directoryEnd = 0;  // where the directory must end: the trailer's start
  if (size >= PackageFormat::kTrailerRecordSize &&
      readTrailerRecord(device, size - PackageFormat::kTrailerRecordSize, trailer)) {
    directoryEnd = size - PackageFormat::kTrailerRecordSize;
  } else {
    const std::uint64_t found = findMarkers(device, size);
    if (found == 0 || !readTrailerRecord(device, found - 1, trailer)) return PackageResult::NoTrailer;
    directoryEnd = found - 1;
  }
  m_trailer = trailer;
  if (trailer.count == 0) {
    m_trailer.count = 0;
    return PackageResult::NoEntries;
  }
  const int result = ReadDirectory(device, directoryEnd);
  if (result != PackageResult::Success) {
    m_entries.clear();
    m_trailer.count = 0;
  }
  return result;
}

int CAlbumPackage::ReadDirectory(QIODevice &device, std::uint64_t directoryEnd) {
  const std::uint32_t version = m_trailer.version;
  const bool hasFlags = version >= PackageFormat::kFirstFlagsVersion;
  const bool utf16 = version >= PackageFormat::kFirstUtf16Version;
  const std::uint64_t fixed = hasFlags ? 20 : 16;
  // The directory lies between the data and the trailer; every entry takes its fixed part at least,
  // so a count that cannot fit is refused before anything is allocated.
  const std::uint64_t start = m_trailer.directoryOffset;
  if (start < m_trailer.dataStart || start > directoryEnd) return PackageResult::NoTrailer;
  if (std::uint64_t(m_trailer.count) * fixed > directoryEnd - start) return PackageResult::NoTrailer;
  QByteArray bytes(qsizetype(directoryEnd - start), Qt::Uninitialized);
  if (!readAt(device, start, bytes.data(), std::size_t(bytes.size()))) return PackageResult::NoTrailer;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
  const std::uint64_t n = std::uint64_t(bytes.size());
  std::uint64_t at = 0;
  m_entries.reserve(m_trailer.count);
  for (std::uint32_t i = 0; i < m_trailer.count; ++i) {
    if (n - at < fixed) return PackageResult::NoTrailer;
    PackageEntry e;
    e.size = le32(p + at);
    e.reserved = le32(p + at + 4);
    e.dataOffset = le32(p + at + 8);
    e.flags = hasFlags ? le32(p + at + 12) : 0;
    const std::uint32_t length = le32(p + at + fixed - 4);
    at += fixed;
    const std::uint64_t nameBytes = utf16 ? 2 * std::uint64_t(length) : length;
    if (length > (utf16 ? PackageFormat::kMaxName : PackageFormat::kMaxAnsiName) || n - at < nameBytes)
      return PackageResult::NoTrailer;
    if (utf16) {
      e.name.resize(qsizetype(length));
      for (std::uint32_t k = 0; k < length; ++k)
        e.name[qsizetype(k)] = QChar(char16_t(p[at + 2 * k] | (p[at + 2 * k + 1] << 8)));
    } else {
      // Older packages hold 8-bit names of a Windows code page; its first 256 code points are Latin-1.
      e.name = QString::fromLatin1(reinterpret_cast<const char *>(p + at), qsizetype(length));
    }
    at += nameBytes;
    // The entry's bytes lie among the files' data, before the directory; its name stays in the
    // folder it is extracted to.
    if (e.dataOffset < m_trailer.dataStart || e.dataOffset + e.size > start) return PackageResult::NoTrailer;
    if (!IsBarePackageName(e.name)) return PackageResult::NoTrailer;
    m_entries.push_back(std::move(e));
  }
  return PackageResult::Success;
}

int CAlbumPackage::FindEntry(const QString &nameOrPath) const {
  const QString name = PackageNameOf(nameOrPath);
  if (name.isEmpty()) return -1;
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

int CAlbumPackage::ExtractEntry(int index, const QString &folder) {
  if (index < 0 || index >= Count()) return PackageResult::CannotRead;
  const PackageEntry &entry = m_entries[std::size_t(index)];
  QFile package;
  if (!OpenPictureFile(package, m_path, nullptr)) return PackageResult::CannotRead;
  // A new file only: an existing one (a link put there, another entry's file) is never written through.
  QFile out(QDir(folder).filePath(entry.name));
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return PackageResult::CannotWrite;
  auto fail = [&out](int code) {
    out.close();
    out.remove();
    return code;
  };
  if (!package.seek(qint64(entry.dataOffset))) return fail(PackageResult::CannotRead);
  QByteArray block(qsizetype(std::min<std::uint64_t>(PackageFormat::kExtractBlock, std::max<std::uint64_t>(entry.size, 1))),
                   Qt::Uninitialized);
  std::uint64_t left = entry.size;
  while (left > 0) {
    const qint64 want = qint64(std::min<std::uint64_t>(PackageFormat::kExtractBlock, left));
    const qint64 got = package.read(block.data(), want);
    // A package cut since it was opened ends the copy instead of waiting for bytes.
    if (got <= 0) return fail(PackageResult::CannotRead);
    if (out.write(block.constData(), got) != got) return fail(PackageResult::CannotWrite);
    left -= std::uint64_t(got);
  }
  if (!out.flush()) return fail(PackageResult::CannotWrite);
  return PackageResult::Success;
}

int CAlbumPackage::ExtractToTemp(int index) {
  if (index < 0 || index >= Count()) return PackageResult::CannotRead;
  if (!m_tempDir) {
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/QuirvelViewer-XXXXXX"));
    if (!dir->isValid()) return PackageResult::CannotWrite;
    m_tempDir = std::move(dir);
  }
  PackageEntry &entry = m_entries[std::size_t(index)];
  QString folder = m_tempDir->path();
  // Two entries of one name: the later ones get a folder of their own, named by their position.
  if (QFileInfo::exists(QDir(folder).filePath(entry.name))) {
    folder = QDir(folder).filePath(QString::number(index));
    if (!QDir().mkpath(folder)) return PackageResult::CannotWrite;
  }
  const int result = ExtractEntry(index, folder);
  if (result == PackageResult::Success) entry.extractedPath = QDir(folder).filePath(entry.name);
  return result;
}

QString CAlbumPackage::TemporaryFolder() const { return m_tempDir ? m_tempDir->path() : QString(); }

void CAlbumPackage::DeleteExtracted() {
  for (PackageEntry &e : m_entries) {
    if (!e.extractedPath.isEmpty()) QFile::remove(e.extractedPath);
    e.extractedPath.clear();
  }
  // The folder goes with whatever else landed in it.
  m_tempDir.reset();
}

void CAlbumPackage::Clear() {
  DeleteExtracted();
  m_entries.clear();
  m_trailer = PackageTrailer();
  m_trailer.count = 0;
}
