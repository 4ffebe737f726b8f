// Self-running album packages: one executable made of the album viewer, the album and the files it
// needs appended one after another, a directory of those files and a 64-byte trailer. CAlbumPackage
// builds them (the main program's Build a self-running album) and reads them (the viewer, from its
// own executable or from a package the user opens): the trailer at the end, or the older 28-byte
// trailer, found by its magic and its two marker identifiers; entries found by name; an entry
// extracted, when it cannot be read in place, into a private folder that goes with the object.
//
// Every number of a package is checked before it is used: a directory that does not fit, an entry
// whose data lies past the end of the file or a stored name that is not a bare name (a separator,
// "." or "..") makes the whole package unreadable, so that no name ever leaves the folder it is
// extracted into.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QTemporaryDir;

// The results of building and reading.
namespace PackageResult {
constexpr int CannotOpen = 1000;     // the package file cannot be opened (reader)
constexpr int NoTrailer = 1001;      // no valid trailer, or a directory that does not describe the file (reader)
constexpr int Success = 1002;
constexpr int ViewerNotCopied = 1003;  // the viewer cannot be read, or the target cannot be created (builder)
constexpr int NoEntries = 1004;      // nothing to build, or a package that lists nothing
constexpr int CannotWrite = 1005;    // the target cannot be written (builder); an extracted file cannot be made (reader)
constexpr int CannotRead = 1006;     // a file to pack cannot be read (builder); the package cannot be read back (reader)
// The package would reach 4 GiB, past what its 32-bit offsets describe: refused before anything is
// written.
constexpr int TooLarge = 1007;
}  // namespace PackageResult

namespace PackageFormat {
constexpr std::uint32_t kVersion = 259;        // entries with flags and UTF-16 names
constexpr std::uint32_t kFirstFlagsVersion = 257;
constexpr std::uint32_t kFirstUtf16Version = 258;
constexpr char kMagic[4] = {'Q', 'V', 'K', 'X'};
constexpr int kTrailerRecordSize = 28;  // count ... magic: the older form's whole trailer
constexpr int kTrailerSize = 64;        // the record, a zero word and the two marker identifiers
constexpr int kAlignment = 32;          // packages end at a multiple of this
// The marker identifiers in their binary form: {B2A58F15-7D28-11D2-8D9A-0020182848C8} (also the
// main program's album class) and {A1B72482-3DA5-4EA3-9F55-0C266BC51E99} (the viewer's).
extern const unsigned char kFirstMarker[16];
extern const unsigned char kSecondMarker[16];
// How far the reader looks for the markers: this many 32-byte steps back from the end.
constexpr int kMarkerSearchSteps = 200;
// Bit 0 of an entry's flags: extract the file when the package is opened.
constexpr std::uint32_t kExtractOnOpen = 0x1;
// The longest 8-bit name an older package holds (its reader's buffer of 260 bytes), and the longest
// UTF-16 name this reader takes.
constexpr std::uint32_t kMaxAnsiName = 259;
constexpr std::uint32_t kMaxName = 4096;
// Copy buffers: the builder streams files through one buffer, extraction copies in blocks.
constexpr std::size_t kBuildBuffer = 524288;
constexpr std::size_t kExtractBlock = 300000;
}  // namespace PackageFormat

struct PackageEntry {
  std::uint64_t size = 0;        // the file's length in bytes (32 bits in the package)
  std::uint32_t reserved = 0;
  std::uint64_t dataOffset = 0;  // absolute offset of the file's first byte in the package
  std::uint32_t flags = 0;
  QString name;                  // the stored name: a bare file name
  QString sourcePath;            // builder: the file packed
  QString extractedPath;         // reader: where the entry was extracted, empty until then
};

// The trailer record: the seven words the reader reads.
struct PackageTrailer {
  std::uint32_t count = 0;
  std::uint32_t reserved1 = 0;
  std::uint32_t reserved2 = 0;
  std::uint32_t directoryOffset = 0;
  std::uint32_t dataStart = 0;
  std::uint32_t version = PackageFormat::kVersion;
  char magic[4] = {'Q', 'V', 'K', 'X'};
};

// The stored name of a path: the part after its last separator ("/" or "\", since a path may have
// been written on another system); the whole path when it has none.
QString PackageNameOf(const QString &path);
// Whether a stored name is a bare file name: not empty, not "." or "..", no separator, no NUL.
bool IsBarePackageName(const QString &name);

class CAlbumPackage {
 public:
  // Called after each file's data was copied, with that file's entry and the caller's value.
  using ProgressCallback = std::function<void(const PackageEntry &entry, void *user)>;

  CAlbumPackage();
  // Deletes every file extracted from the package, and the private folder they lie in.
  ~CAlbumPackage();
  CAlbumPackage(const CAlbumPackage &) = delete;
  CAlbumPackage &operator=(const CAlbumPackage &) = delete;

  // --- building (packagebuilder.cpp) ---
  // Adds a file to pack under its name part: false, and nothing added, when it cannot be opened
  // as a regular file (or has no bare name). Its length is taken now.
  bool AddFile(const QString &path, std::uint32_t flags);
  // Writes viewer, files, directory, padding and trailer into a temporary file beside the target,
  // which replaces the target only once every byte was written and synced: a build that fails
  // leaves an older target as it was. Returns a PackageResult code. A file whose length changed
  // since AddFile is packed as it is now, and its entry gives the bytes written.
  int Build(const QString &viewerPath, const QString &targetPath, const ProgressCallback &progress = {},
            void *user = nullptr);

  // --- reading (packagereader.cpp) ---
  // Opens the package at the path (empty: the running program's own executable) and reads its
  // directory: Success, CannotOpen, NoTrailer or NoEntries. Anything but Success leaves the
  // package empty. The path is kept as the package path either way.
  int Open(const QString &path = QString());
  // The same from a device already open (its bytes from 0 to its size); the path names it.
  int Open(QIODevice &device, const QString &path);
  // The first entry whose stored name equals the name part of the argument, without regard to
  // case; -1 when there is none.
  int FindEntry(const QString &nameOrPath) const;
  // Writes the entry's bytes to the folder under its stored name: Success, CannotWrite or
  // CannotRead (the package gone, or ending before the entry does).
  int ExtractEntry(int index, const QString &folder);
  // Extracts the entry into the package's private temporary folder (made on first use, readable by
  // the user alone) and records where; another entry of the same name gets a folder of its own.
  int ExtractToTemp(int index);
  // Deletes the extracted files and forgets every entry; the package path stays.
  void Clear();

  int Count() const { return int(m_entries.size()); }
  const PackageEntry &Entry(int index) const { return m_entries[std::size_t(index)]; }
  const std::vector<PackageEntry> &Entries() const { return m_entries; }
  const PackageTrailer &Trailer() const { return m_trailer; }
  const QString &PackagePath() const { return m_path; }
  // The private folder extracted files go to; empty until the first extraction.
  QString TemporaryFolder() const;

 private:
  int WriteFilesAndDirectory(class ReplaceFileWriter &target, const ProgressCallback &progress, void *user);
  int ReadDirectory(QIODevice &device, std::uint64_t directoryEnd);
  void DeleteExtracted();

  QString m_path;
  std::vector<PackageEntry> m_entries;
  PackageTrailer m_trailer;
  std::unique_ptr<QTemporaryDir> m_tempDir;
};
