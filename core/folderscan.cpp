// The folder walk of Add folder and Search folder.
#include "core/folderscan.h"

#include <QtCore/QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app.h"
#include "core/fileops_p.h"
#include "core/picture.h"
#include "resources/ids/viewops_ids.h"

namespace {

// Unreadable folders named in the closing report; the rest are only counted.
constexpr int kMaxFoldersNamed = 10;
// Bytes looked at to tell a file's kind from its contents.
constexpr std::size_t kSniffBytes = 256;

QString join(const QString &folder, const QString &name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The kind told by a file's first bytes. Opened without blocking, so that a pipe that took a
// file's place since the walk looked at it cannot stall the walk.
int kindFromContents(const QString &path) {
  const QByteArray bytes = QFile::encodeName(path);
  fileio::FileHandle file(fileio::openFile(bytes, O_RDONLY | O_NONBLOCK));
  struct stat st {};
  if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  unsigned char buffer[kSniffBytes];
  std::size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = fileio::readSome(file.get(), bytes, reinterpret_cast<char *>(buffer) + got, sizeof buffer - got);
    if (n <= 0) break;
    got += std::size_t(n);
  }
  return got > 0 ? GetPictureTypeFromBytes(buffer, got) : 0;
}

// Name order without case, then with case, so that names differing only in case keep one order.
bool nameLess(const QString &a, const QString &b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

struct FolderScanner::Level {
  QString path;
  int depth = 0;
  QStringList names;
  qsizetype next = 0;
};

FolderScanner::FolderScanner(const QString &folder, const Options &options) : m_options(options) {
  QString root = folder;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  if (root.isEmpty()) {
    m_unreadable.append({folder, fileio::errorText(ENOENT)});
    return;
  }
  enterFolder(root, 0);
}

FolderScanner::~FolderScanner() = default;

bool FolderScanner::enterFolder(const QString &path, int depth) {
  const QByteArray bytes = QFile::encodeName(path);
  struct stat st {};
  if (::stat(bytes.constData(), &st) != 0) {
    m_unreadable.append({path, fileio::errorText(errno)});
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    m_unreadable.append({path, fileio::errorText(ENOTDIR)});
    return false;
  }
  if (depth > m_options.maxDepth) {
    ++m_tooDeep;
    return false;
  }
  const std::pair<std::uint64_t, std::uint64_t> key{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
  if (m_visited.contains(key)) {
    ++m_seenTwice;
    return false;
  }
  DIR *dir = fileio::injectedFault(FileOperation::Open, bytes) ? nullptr : ::opendir(bytes.constData());
  if (!dir) {
    m_unreadable.append({path, fileio::errorText(errno)});
    return false;
  }
  m_visited.insert(key);
  auto level = std::make_unique<Level>();
  level->path = path;
  level->depth = depth;
  for (;;) {
    errno = 0;
    const dirent *entry = ::readdir(dir);
    if (!entry) {
      // A folder that fails half-way gives what it gave: those names are still walked.
      if (errno != 0) m_unreadable.append({path, fileio::errorText(errno)});
      break;
    }
    // Hidden names, "." and ".." among them, are never walked or added.
    if (entry->d_name[0] == '.') continue;
    const QByteArray raw(entry->d_name);
    const QString name = QFile::decodeName(raw);
    // A name that the program's paths cannot carry could never be opened again.
    if (QFile::encodeName(name) != raw) {
      ++m_badNames;
      continue;
    }
    level->names.append(name);
  }
  ::closedir(dir);
  std::sort(level->names.begin(), level->names.end(), nameLess);
  m_stack.push_back(std::move(level));
  ++m_foldersWalked;
  return true;
}

bool FolderScanner::next(FolderScanEntry *entry) {
  while (!m_stack.empty()) {
    Level &level = *m_stack.back();
    if (level.next >= level.names.size()) {
      m_stack.pop_back();
      continue;
    }
    const QString path = join(level.path, level.names.at(level.next++));
    const int depth = level.depth;
    struct stat st {};
    // A link that leads nowhere, or a file gone since the folder was read: nothing to add.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      enterFolder(path, depth + 1);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;  // pipes, sockets and devices hold no pictures
    const int kind = ClassifyFile(path, m_options);
    if (kind == 0) continue;
    ++m_filesFound;
    if (entry) *entry = FolderScanEntry{path, kind};
    return true;
  }
  return false;
}

int FolderScanner::ClassifyFile(const QString &path, const Options &options) {
  int kind = options.detectFromContents ? kindFromContents(path) : 0;
  // Contents that tell nothing leave the extension to decide, as for a file added by name.
  if (kind == 0) kind = GetPictureTypeFromExtension(path, true);
  if (kind <= 0 || kind == PictureKind::List || kind > PictureKind::Highest) return 0;
  return (options.acceptedKinds >> kind) & 1u ? kind : 0;
}

QString FolderScanner::problemsText() const {
  QStringList lines;
  if (!m_unreadable.isEmpty()) {
    QStringList named;
    for (const auto &[path, reason] : m_unreadable) {
      if (named.size() == kMaxFoldersNamed) {
        named << QStringLiteral("...");
        break;
      }
      named << QStringLiteral("%1 (%2)").arg(path, reason);
    }
    lines << theApp.LoadString(ids::IDS_SCAN_UNREADABLE).arg(m_unreadable.size()).arg(named.join(QStringLiteral(", ")));
  }
  if (m_tooDeep > 0) lines << theApp.LoadString(ids::IDS_SCAN_TOO_DEEP).arg(m_tooDeep).arg(m_options.maxDepth);
  if (m_badNames > 0) lines << theApp.LoadString(ids::IDS_SCAN_BAD_NAMES).arg(m_badNames);
  return lines.join(QLatin1Char('\n'));
}
