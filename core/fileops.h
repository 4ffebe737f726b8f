// Copying, moving and renaming files so that no file is ever replaced by surprise and no
// half-written file is ever left: a copy is written under a hidden temporary name in the
// destination folder and takes its final name in one step that fails when the name is taken; a
// move is a rename on one file system, and across file systems a copy that is read back and
// compared before the original goes. Also the batch that copies or moves pictures' files into a
// folder. Every failure is a value with a kind and a sentence for the user.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

class QWidget;

// The outcome of one file operation.
struct FileOpResult {
  enum Kind { Done, Skipped, NotFound, Exists, NotRegular, NoSpace, Changed, IO, Cancelled, Refused };
  Kind kind = Done;
  int error = 0;  // the system's error number behind the failure, 0 when there is none
  QString text;   // a sentence for the user; empty when the operation succeeded

  bool ok() const { return kind == Done; }
  static FileOpResult make(Kind kind, const QString &text, int error = 0) { return FileOpResult{kind, error, text}; }
};

// Renames `from` to `to` only when nothing is named `to`, in one step: the kernel's no-replace
// rename; on a file system without it, a hard link and an unlink; without hard links either, the
// name is first taken by creating it exclusively and the file renamed over that reservation. False
// with the system's error number in *error otherwise (EEXIST when the name is taken, EXDEV across
// file systems).
bool RenameNoReplace(const QString &from, const QString &to, int *error = nullptr);

// Copies a regular file to `target` without replacing anything: kind Exists when the name is taken.
// The copy keeps the source's modification and access times and its permission bits; it is synced
// to disk before it gets its name. On any failure nothing is left behind and the source is intact.
FileOpResult CopyFileNoReplace(const QString &source, const QString &target);
// The same, but a file already at `target` is replaced in one step once the copy is complete (the
// caller has the user's word for it); until then the old file stays whole. A target that is the
// source itself (the same file under another name or the same name) is left as it is: done.
FileOpResult CopyFileReplacing(const QString &source, const QString &target);
// Moves a file (or a symbolic link) to `target`, never replacing anything: a rename on one file
// system; across file systems a copy, read back and compared with the original, then the removal
// of the original. When the original cannot be removed the copy is removed again, so a failed move
// leaves the file where it was.
FileOpResult MoveFileNoReplace(const QString &source, const QString &target);

// --- copying or moving the files of several pictures into one folder ---

enum class TransferMode { Copy, Move };

// What a copy does when the destination already has a file of the same name (a move never
// replaces a file: the name clash is its failure).
enum class ClashPolicy {
  Ask,      // ask "Target file already exists ... Overwrite it ?": Yes replaces, No skips, Cancel ends
  Skip,     // leave the existing file and go on
  Replace,  // replace without asking; the replaced file goes to the trash first, so nothing is lost
            // (when it cannot go to the trash, the user is asked as with Ask)
};

struct TransferOptions {
  TransferMode mode = TransferMode::Copy;
  ClashPolicy clash = ClashPolicy::Ask;
  QWidget *parent = nullptr;  // the owner of the questions and messages
  // Before each file, with its index: false stops the batch there (the user pressed Esc).
  std::function<bool(int index)> proceed;
  // After each file copied or moved, with its index and its path in the folder.
  std::function<void(int index, const QString &target)> done;
};

struct TransferReport {
  QList<int> done;         // indexes of the files copied or moved, in order
  QList<int> skipped;      // indexes left out at a name clash
  bool cancelled = false;  // the user chose Cancel at a question or stopped the batch
  int failedIndex = -1;    // the file whose failure ended the batch, or -1
  FileOpResult failure;    // that failure (kind Done when nothing failed)
};

// Copies or moves the files into the folder, each under its own file name, in the given order. A
// name clash of a copy is handled as the policy says; any other failure shows "Error copying file"
// or "Error moving file" with its reason and ends the batch. What was done before stays done.
TransferReport TransferFiles(const QStringList &sources, const QString &folder, const TransferOptions &options);

// --- fault injection for tests ---

// The file operations of this file and of the trash, as tests see them.
enum class FileOperation { Open, Read, Write, Sync, Close, Rename, Link, Unlink, MakeFolder };
// Given an operation and the path it works on, the error number it is to fail with, or 0 to let it
// run. Tests install one (a full disk at the Nth write, EXDEV at a rename); an empty function
// restores normal behaviour. Returns the previous one.
using FileFaultInjector = std::function<int(FileOperation operation, const QString &path)>;
FileFaultInjector SetFileFaultInjector(FileFaultInjector injector);
