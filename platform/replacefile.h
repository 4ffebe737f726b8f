// Writing a file so that the old one is never lost: the bytes go into a temporary file beside the
// target, which is synced and then renamed over the target. Until commit() succeeds the target is
// untouched; a writer that fails or is dropped removes its temporary file. Every save of the
// program (pictures, albums) goes through this class. A writer holds a lock on its temporary file
// while it lives, so that the temporary files of savers that were killed (power loss, SIGKILL) can
// be told from those of saves still running, here or in another process, and removed. A large
// file goes to the disk while it is being written, so that the sync of commit() has little left.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>

class ReplaceFileWriter {
 public:
  // The steps a save goes through; a test hook may make any of them fail as a full disk would.
  enum class Operation { Open, Write, Seek, Flush, Sync, Close, Rename };
  using FaultHook = std::function<bool(Operation)>;

  explicit ReplaceFileWriter(const QString &target);
  ~ReplaceFileWriter();
  ReplaceFileWriter(const ReplaceFileWriter &) = delete;
  ReplaceFileWriter &operator=(const ReplaceFileWriter &) = delete;

  // Creates the temporary file. False (with errorString()) when the folder cannot take it.
  bool open();
  bool write(const void *data, std::size_t size);
  // Random access for formats that patch earlier bytes (TIFF directories).
  bool seek(std::uint64_t offset);
  std::uint64_t position();
  std::uint64_t size();
  // Reads back written bytes (libtiff does so while it writes); returns the bytes read.
  std::size_t read(void *data, std::size_t size);
  // Flushes, syncs and renames the temporary file over the target. False when any step failed
  // before or now; the target then still holds its old content.
  bool commit();
  // All of commit() but the rename, for a file written ahead of its turn: the bytes are flushed
  // (and synced) and the file closed; commit() then only puts it in place, and a writer discarded
  // or dropped instead removes what it wrote (a new export file written under its own name too).
  // False when a step failed.
  bool writeOut();
  // Drops the temporary file; the target stays as it was.
  void discard();

  bool isOpen() const { return m_file != nullptr; }
  bool failed() const { return m_failed; }
  const QString &target() const { return m_target; }
  const QString &temporaryPath() const { return m_tempPath; }
  // The reason of the first failure, a sentence naming the file.
  const QString &errorString() const { return m_error; }
  // The step that failed first, and the system's text for its error.
  Operation failedOperation() const { return m_failedOperation; }
  const QString &systemErrorText() const { return m_systemError; }

  // Removes the temporary files of this writer's naming beside target that no live writer holds,
  // and returns how many. Every open() does it for its own target first.
  static int RemoveStaleTemporaries(const QString &target);

  // The many files of an export (thumbnails, converted pictures), written on the threads that
  // hold one of these: a file that does not exist yet is created directly under its name, one that
  // does is replaced through a temporary beside it as always; neither is synced on its own, nor
  // looks for stale temporaries first. A save that fails still leaves nothing of itself and the old
  // file whole; only a power failure soon after may cost files just written, which the export can
  // write again. Nests.
  class ScopedExportWrites {
   public:
    ScopedExportWrites();
    ~ScopedExportWrites();
    ScopedExportWrites(const ScopedExportWrites &) = delete;
    ScopedExportWrites &operator=(const ScopedExportWrites &) = delete;

    // The files committed meanwhile that did not exist before (written under their own names):
    // what an export that stops removes of the pictures whose turn did not come.
    int Created() const;

   private:
    bool m_previous;
    int m_createdBefore;
  };

  // Tests: the hook is asked before every step and makes it fail when it answers true; an empty
  // hook switches faults off. Returns the previous hook.
  static FaultHook SetFaultHook(FaultHook hook);
  // Tests: the n-th step from now on (of any kind) fails; 0 switches the fault off.
  static void SetFaultForTests(int failAtOperation);
  // The hook that makes the n-th step after it is installed fail (none for 0), for a scoped install:
  //   ScopedHook fault(ReplaceFileWriter::SetFaultHook, ReplaceFileWriter::NthStepFails(n));
  static FaultHook NthStepFails(int failAtOperation);

 private:
  bool fail(Operation op, const QString &what, int error);
  void resolveLink();
  static bool faultInjected(Operation op);
  // Hands the bytes written since the last call to the disk without waiting for them.
  bool startWriteback();
  void waitForWriteback();

  QString m_target;
  QString m_tempPath;
  std::FILE *m_file = nullptr;
  int m_lockFd = -1;  // holds the temporary file's lock until it is renamed or removed
  std::uint64_t m_notWrittenBack = 0;  // bytes written since the disk was last given the file's bytes
  std::uint64_t m_writtenBackTo = 0;   // the file's bytes before this offset went to the disk
  std::future<void> m_writeback;       // the system taking the last bytes handed over
  bool m_failed = false;
  bool m_committed = false;
  bool m_writtenOut = false;  // flushed and closed: only the rename is left
  bool m_relaxed = false;  // an export's write: not synced on its own
  bool m_direct = false;   // a new file written under its own name, no temporary
  Operation m_failedOperation = Operation::Open;
  QString m_error;
  QString m_systemError;
};
