// The freedesktop.org trash: the home trash, the trashes at the top of other mounts, the
// .trashinfo files and the choice of a free name. Every step that could harm the file is a rename
// that never replaces anything; the information file is written (exclusively) before the file
// moves, as the specification asks, and removed again when the move fails.
#include "core/trash.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app.h"
#include "core/fileops_p.h"
#include "resources/ids/viewops_ids.h"

namespace {

// Names tried in one trash before giving up: far more than any trash holds of one name.
constexpr int kMaxTrashNames = 10000;
// The longest file name most Linux file systems take, in bytes.
constexpr int kMaxNameBytes = 255;
const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");

TrashHooks &hooks() {
  static TrashHooks h;
  return h;
}

bool deviceOf(const QString &path, std::uint64_t *device) {
  if (hooks().deviceOf) return hooks().deviceOf(path, device);
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  *device = std::uint64_t(st.st_dev);
  return true;
}

QString parentOf(const QString &path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString join(const QString &folder, const QString &name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Makes a folder of a trash when it is missing. One that exists must be a folder of this user;
// in a trash on a shared mount it must also be no symbolic link, which could lead elsewhere.
bool ensureOwnFolder(const QString &path, bool followLinks, int *error) {
  const QByteArray bytes = QFile::encodeName(path);
  if (fileio::makeFolder(bytes, 0700)) return true;
  if (errno != EEXIST) {
    *error = errno;
    return false;
  }
  struct stat st {};
  if ((followLinks ? ::stat(bytes.constData(), &st) : ::lstat(bytes.constData(), &st)) != 0) {
    *error = errno;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = ENOTDIR;
    return false;
  }
  if (st.st_uid != ::getuid()) {
    *error = EPERM;
    return false;
  }
  return true;
}

bool ensureTrash(const QString &trash, bool followLinks, int *error) {
  return ensureOwnFolder(trash, followLinks, error) &&
         ensureOwnFolder(join(trash, QStringLiteral("files")), false, error) &&
         ensureOwnFolder(join(trash, QStringLiteral("info")), false, error);
}

// The trash at the top of a mount: the administrator's $topdir/.Trash/$uid when $topdir/.Trash is
// a real folder with the sticky bit, else $topdir/.Trash-$uid. Empty (and *error) when neither can
// be used.
QString topDirectoryTrash(const QString &top, int *error) {
  const QString uid = QString::number(::getuid());
  const QString shared = join(top, QStringLiteral(".Trash"));
  struct stat st {};
  if (::lstat(QFile::encodeName(shared).constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
      const QString mine = join(shared, uid);
      if (ensureTrash(mine, false, error)) return mine;
    } else {
      // A .Trash that fails the checks may be a trap laid by another user: it is never used.
      theApp.WriteLog(QStringLiteral("Ignoring %1: not a folder with the sticky bit").arg(shared),
                      QStringLiteral("TRASH"));
    }
  }
  const QString own = join(top, QStringLiteral(".Trash-") + uid);
  if (ensureTrash(own, false, error)) return own;
  return {};
}

// The n-th name tried for a file in the trash: the name itself, then "name.2.ext", "name.3.ext"
// and so on, shortened so that its information file's name still fits the file system.
QString trashName(const QString &name, int n) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  QString stem = dot > 0 ? name.left(dot) : name;
  const QString extension = dot > 0 ? name.mid(dot) : QString();
  const QString number = n > 1 ? QStringLiteral(".") + QString::number(n) : QString();
  auto bytes = [&] { return QFile::encodeName(stem + number + extension).size() + kInfoSuffix.size(); };
  while (bytes() > kMaxNameBytes && stem.size() > 1) {
    stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
  }
  return stem + number + extension;
}

QString failure(const QString &path, const QString &reason) {
  return theApp.LoadString(ids::IDS_TRASH_FAILED).arg(path, reason);
}

FileOpResult::Kind kindOf(int error) {
  switch (error) {
    case ENOENT: return FileOpResult::NotFound;
    case ENOSPC:
    case EDQUOT: return FileOpResult::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS: return FileOpResult::Refused;
    default: return FileOpResult::IO;
  }
}

// A failure whose reason is a sentence naming a place and the system's error.
FileOpResult refusal(const QString &path, int reasonId, const QString &place, int error) {
  const QString reason = theApp.LoadString(reasonId).arg(place, fileio::errorText(error));
  return FileOpResult::make(kindOf(error), failure(path, reason), error);
}

// Moves the file into one trash, its information file first. *renameError is the error of the
// final rename when that is what failed (EXDEV lets the caller try another trash).
FileOpResult trashInto(const QString &trash, const QString &file, const QString &pathValue, TrashedFile *where,
                       int *renameError) {
  *renameError = 0;
  const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
  const QDateTime now = hooks().now ? hooks().now() : QDateTime::currentDateTime();
  const QByteArray info = QByteArrayLiteral("[Trash Info]\nPath=") + TrashInfoPathValue(pathValue) +
                          QByteArrayLiteral("\nDeletionDate=") +
                          now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
  for (int n = 1; n <= kMaxTrashNames; ++n) {
    const QString candidate = trashName(name, n);
    const QString infoPath =
        join(join(trash, QStringLiteral("info")), candidate) + QString::fromLatin1(kInfoSuffix);
    const QString filePath = join(join(trash, QStringLiteral("files")), candidate);
    const QByteArray infoBytes = QFile::encodeName(infoPath);
    // Creating the information file exclusively is what claims the name in this trash.
    const int fd = fileio::openFile(infoBytes, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return refusal(file, ids::IDS_TRASH_INFO_FAILED, infoPath, errno);
    }
    const bool written = fileio::writeAll(fd, infoBytes, info.constData(), std::size_t(info.size()));
    int error = written ? 0 : errno;
    if (!fileio::closeFile(fd, infoBytes) && written) error = errno;
    if (error != 0) {
      fileio::unlinkFile(infoBytes);
      return refusal(file, ids::IDS_TRASH_INFO_FAILED, infoPath, error);
    }
    if (RenameNoReplace(file, filePath, &error)) {
      if (where) *where = TrashedFile{trash, filePath, infoPath};
      return {};
    }
    fileio::unlinkFile(infoBytes);
    if (error == EEXIST) continue;  // a file without information took the name: try the next one
    *renameError = error;
    return refusal(file, ids::IDS_TRASH_MOVE_FAILED, trash, error);
  }
  return FileOpResult::make(FileOpResult::IO, failure(file, theApp.LoadString(ids::IDS_TRASH_NO_NAME).arg(trash)),
                            EEXIST);
}

}  // namespace

TrashHooks SetTrashHooks(TrashHooks h) {
  TrashHooks previous = std::move(hooks());
  hooks() = std::move(h);
  return previous;
}

QString HomeTrashDirectory() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || !data.startsWith(QLatin1Char('/'))) data = QDir::homePath() + QStringLiteral("/.local/share");
  return join(QDir::cleanPath(data), QStringLiteral("Trash"));
}

QString TopDirectoryOf(const QString &path) {
  QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  std::uint64_t device = 0;
  if (!deviceOf(current, &device)) return {};
  while (current != QStringLiteral("/")) {
    const QString parent = parentOf(current);
    std::uint64_t parentDevice = 0;
    if (!deviceOf(parent, &parentDevice) || parentDevice != device) break;
    current = parent;
  }
  return current;
}

QByteArray TrashInfoPathValue(const QString &path) {
  return QFile::encodeName(path).toPercentEncoding(QByteArrayLiteral("/"));
}

FileOpResult MoveToTrash(const QString &path, TrashedFile *where) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  if (path.isEmpty() || name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
    return FileOpResult::make(FileOpResult::NotFound, theApp.LoadString(ids::IDS_FILEOP_NOT_FOUND).arg(path), ENOENT);
  // The folder as the file system knows it (links in it resolved), so that the walk to the top of
  // the mount and the stored original place follow real folders; the file itself stays unresolved
  // (a link is trashed as a link).
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  const QString file = folder.isEmpty() ? QString() : join(folder, name);
  struct stat st {};
  if (file.isEmpty() || ::lstat(QFile::encodeName(file).constData(), &st) != 0)
    return FileOpResult::make(FileOpResult::NotFound, theApp.LoadString(ids::IDS_FILEOP_NOT_FOUND).arg(path), ENOENT);
  std::uint64_t fileDevice = 0;
  if (!deviceOf(file, &fileDevice))
    return FileOpResult::make(FileOpResult::NotFound, theApp.LoadString(ids::IDS_FILEOP_NOT_FOUND).arg(path), ENOENT);

  const QString home = HomeTrashDirectory();
  int homeError = 0;
  QDir().mkpath(parentOf(home));
  const bool homeReady = ensureTrash(home, true, &homeError);
  const QString homeReal = homeReady ? QFileInfo(home).canonicalFilePath() : home;
  // The device the home trash lies on, or would lie on: that of its nearest folder that exists.
  std::uint64_t homeDevice = 0;
  for (QString probe = homeReal; !deviceOf(probe, &homeDevice) && probe != QStringLiteral("/");)
    probe = parentOf(probe);
  if (homeDevice == fileDevice) {
    // A file of the home trash's file system belongs in the home trash and nowhere else.
    if (!homeReady) return refusal(path, ids::IDS_TRASH_NO_HOME_TRASH, home, homeError);
    int renameError = 0;
    FileOpResult result = trashInto(homeReal, file, file, where, &renameError);
    // The same device number can still hide two mounts (a bind mount): the rename tells.
    if (result.ok() || renameError != EXDEV) return result;
  }

  // Another file system: its own trash at the top of its mount, never a copy into the home trash.
  const QString top = TopDirectoryOf(file);
  int topError = 0;
  const QString trash = top.isEmpty() ? QString() : topDirectoryTrash(top, &topError);
  if (trash.isEmpty()) {
    FileOpResult result = refusal(path, ids::IDS_TRASH_NO_TOPDIR_TRASH, top.isEmpty() ? folder : top,
                                  topError != 0 ? topError : ENOENT);
    result.kind = FileOpResult::Refused;
    return result;
  }
  // Inside a mount's own trash the original place is kept relative to the top of the mount, so that
  // it still holds when the medium is mounted elsewhere.
  const QString relative = top == QStringLiteral("/") ? file.mid(1) : file.mid(top.size() + 1);
  int renameError = 0;
  return trashInto(trash, file, relative, where, &renameError);
}
