// The walk of Add folder and Search folder: the files of a folder and of its subfolders, one at a
// time, each with the picture kind it is to be added as. Entries are taken in name order (compared
// without case, so that the order is the same on every file system and from run to run), and a
// subfolder is walked where it comes in that order. Names beginning with "." are left out. Every
// folder is walked at most once, however many symbolic links lead to it, so link loops end; the
// depth is bounded; folders that cannot be read are skipped, and what was skipped is told at the
// end. The walk reads a folder only when it gets there, so a caller can add each file, step its
// progress and stop at any file.
#pragma once

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// One file found.
struct FolderScanEntry {
  QString path;  // the folder's path joined with the names below it (links are not resolved)
  int kind = 0;  // the picture kind to add it as (never 0: unrecognised files are not yielded)
};

class FolderScanner {
 public:
  // Deeper subfolders than this are skipped: no picture collection nests further, and it bounds the
  // walk on a file system that loops in ways links do not show.
  static constexpr int kDefaultMaxDepth = 64;

  struct Options {
    // Search folder: the kind from the first bytes of each file (a file they do not tell falls back
    // to its extension). Add folder: the kind from the extension.
    bool detectFromContents = false;
    // Bit k admits kind k: the FileTypes setting.
    std::uint32_t acceptedKinds = 0;
    int maxDepth = kDefaultMaxDepth;
  };

  FolderScanner(const QString &folder, const Options &options);
  ~FolderScanner();
  FolderScanner(const FolderScanner &) = delete;
  FolderScanner &operator=(const FolderScanner &) = delete;

  // The next file to add; false when the walk is over.
  bool next(FolderScanEntry *entry);

  int filesFound() const { return m_filesFound; }
  int foldersWalked() const { return m_foldersWalked; }
  // Folders that could not be read, with the reason, in the order met.
  const QList<std::pair<QString, QString>> &unreadableFolders() const { return m_unreadable; }
  int foldersTooDeep() const { return m_tooDeep; }
  int unreadableNames() const { return m_badNames; }
  // Folders reached a second time (through a link) and not walked again.
  int foldersSeenTwice() const { return m_seenTwice; }
  // What was skipped, as sentences for the user; empty when the walk met nothing worth telling.
  QString problemsText() const;

  // The kind a file is to be added as under these options, 0 when it is not to be added.
  static int ClassifyFile(const QString &path, const Options &options);

 private:
  struct Level;
  bool enterFolder(const QString &path, int depth);

  Options m_options;
  std::vector<std::unique_ptr<Level>> m_stack;
  // Device and inode of every folder walked.
  QSet<std::pair<std::uint64_t, std::uint64_t>> m_visited;
  int m_filesFound = 0;
  int m_foldersWalked = 0;
  int m_tooDeep = 0;
  int m_badNames = 0;
  int m_seenTwice = 0;
  QList<std::pair<QString, QString>> m_unreadable;
};
