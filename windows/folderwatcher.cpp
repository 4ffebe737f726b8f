// The album-folder watcher on inotify.
#include "windows/folderwatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"

namespace {

std::atomic<int> g_settleMs{CAlbumFolderWatcher::kSettleMs};

constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// The watches of one thread: folder by watch descriptor.
struct WatchedTree {
  struct Folder {
    std::string path;
    int depth = 0;
  };
  int fd = -1;
  std::unordered_map<int, Folder> folders;
  bool limitReached = false;

  // Puts the folder and every folder below it under watch (links are not followed: the kernel
  // hands back the same descriptor for a folder reached twice, which ends loops too).
  void add(const std::string &root, int rootDepth) {
    std::vector<std::pair<std::string, int>> todo{{root, rootDepth}};
    while (!todo.empty()) {
      auto [path, depth] = std::move(todo.back());
      todo.pop_back();
      const int wd = inotify_add_watch(fd, path.c_str(), kFolderEvents);
      if (wd < 0) {
        if (errno == ENOSPC) limitReached = true;
        continue;
      }
      if (folders.count(wd)) continue;
      folders[wd] = Folder{path, depth};
      if (depth >= CAlbumFolderWatcher::kMaxDepth) continue;
      DIR *dir = opendir(path.c_str());
      if (!dir) continue;
      while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // ".", "..", and hidden folders the walk leaves out
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat info {};
          isFolder = fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder) todo.emplace_back(path + '/' + entry->d_name, depth + 1);
      }
      closedir(dir);
    }
  }
};

}  // namespace

int CAlbumFolderWatcher::SetSettleTime(int ms) { return g_settleMs.exchange(ms); }

CAlbumFolderWatcher::CAlbumFolderWatcher(CQuirvelDoc &album, const QString &folder) : m_album(&album) {
  m_settle.setSingleShot(true);
  connect(&m_settle, &QTimer::timeout, this, &CAlbumFolderWatcher::OnSettled);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_stopFd < 0) return;
  const QString albumFile = album.GetPathName().isEmpty() ? QString() : QFileInfo(album.GetPathName()).absoluteFilePath();
  m_running = true;
  m_thread = std::thread([this, root = m_folder, albumFile] { Run(root, albumFile); });
}

CAlbumFolderWatcher::~CAlbumFolderWatcher() { Stop(); }

void CAlbumFolderWatcher::Stop() {
  m_stopped = true;
  m_settle.stop();
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
    m_thread.join();
  }
  if (m_stopFd >= 0) {
    close(m_stopFd);
    m_stopFd = -1;
  }
  m_running = false;
}

CQuirvelDoc *CAlbumFolderWatcher::WatchedAlbum() const { return m_album; }

void CAlbumFolderWatcher::Run(const QString &folder, const QString &albumFile) {
  // Watching is background work: it never takes time from anything else.
  sched_param idle{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);

  WatchedTree tree;
  tree.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (tree.fd < 0) {
    m_running = false;
    return;
  }
  const std::string root = QFile::encodeName(folder).toStdString();
  const std::string ownFile = QFile::encodeName(albumFile).toStdString();
  tree.add(root, 0);
  m_watches = int(tree.folders.size());
  m_limitReached = tree.limitReached;
  if (tree.folders.empty()) {  // the folder cannot be watched: the album simply is not
    close(tree.fd);
    m_running = false;
    return;
  }
  QMetaObject::invokeMethod(this, [this] { emit ready(); }, Qt::QueuedConnection);

  alignas(inotify_event) char buffer[64 * 1024];
  pollfd waits[2] = {{tree.fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
  while (!tree.folders.empty()) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[1].revents) break;  // Stop
    int changes = 0;
    for (;;) {
      const ssize_t length = read(tree.fd, buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          ++changes;
          continue;
        }
        const auto folderIt = tree.folders.find(event->wd);
        if (folderIt == tree.folders.end()) continue;
        if (event->mask & IN_IGNORED) {
          tree.folders.erase(folderIt);
          continue;
        }
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
          ++changes;
          continue;
        }
        const char *name = event->len ? event->name : "";
        if (name[0] == '.' || name[0] == 0) continue;
        const std::string path = folderIt->second.path + '/' + name;
        if (path == ownFile) continue;
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) &&
            folderIt->second.depth < kMaxDepth)
          tree.add(path, folderIt->second.depth + 1);
        ++changes;
      }
    }
    m_watches = int(tree.folders.size());
    if (tree.limitReached) m_limitReached = true;
    // One call to the user-interface thread for a whole burst: only the first change since the
    // last call asks for one.
    if (changes > 0 && m_pending.fetch_add(changes) == 0)
      QMetaObject::invokeMethod(this, [this] { OnChanges(); }, Qt::QueuedConnection);
  }
  close(tree.fd);
  m_running = false;
}

void CAlbumFolderWatcher::OnChanges() {
  const int changes = m_pending.exchange(0);
  if (changes <= 0 || m_stopped) return;
  m_count += changes;
  if (m_posted) {
    // The rescan on its way may or may not see these; another one follows the reset.
    m_changedSincePost = true;
    return;
  }
  StartSettling();
}

void CAlbumFolderWatcher::StartSettling() {
  if (!m_sinceFirst.isValid()) m_sinceFirst.start();
  // Each change starts the quiet time again, but a folder that never stays quiet is rescanned
  // all the same once the longest hold has passed.
  const int settle = g_settleMs.load();
  const qint64 left = kLongestHoldMs - m_sinceFirst.elapsed();
  if (!m_settle.isActive() || left > settle) m_settle.start(int(std::max<qint64>(0, std::min<qint64>(settle, left))));
}

void CAlbumFolderWatcher::OnSettled() {
  if (m_stopped) return;
  // No rescan while an album file is being read or written: look again after another quiet time.
  if (theApp.busy().bAlbumBusy) {
    m_settle.start(g_settleMs.load());
    emit rescanHeld();
    return;
  }
  m_sinceFirst.invalidate();
  emit settled();
  if (!PostFolderChanged(this)) {
    m_count = 0;
    return;
  }
  m_posted = true;
  emit rescanPosted();
}

void CAlbumFolderWatcher::ResetChangeCount() {
  m_count = 0;
  m_posted = false;
  if (m_changedSincePost && !m_stopped) {
    m_changedSincePost = false;
    m_count = 1;
    StartSettling();
  }
}

void InstallAlbumFolderWatcher() {
  TheAlbumServices().createFolderWatcher = [](CQuirvelDoc &album) -> AlbumFolderWatcher * {
    return new CAlbumFolderWatcher(album, album.sLastFolder);
  };
}
