// Copying, moving and renaming files: never over an existing file, times and permission bits
// kept, moves across file systems (an EXDEV rename injected) read back before the original goes,
// every step failed in turn leaving neither a partial file nor a harmed source, and the batch of
// the Copy pictures and Move pictures commands with its questions.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "core/app.h"
#include "core/fileops.h"
#include "tests/core/filetestkit.h"

namespace {

using filetest::Sandbox;
using filetest::ScopedFaults;
using filetest::statOf;
using testing_support::MessageRecorder;

// What is left of temporary copies in a folder.
QStringList leftovers(const Sandbox &box, const QString &folder) {
  // Sandbox::list includes hidden names, so temporary files whose names begin with a dot are found
  // too.
  return box.list(folder).filter(QStringLiteral(".quirvel-"));
}

// Each kind of target is tried with both functions. The two differ where a file or link already
// has the name; a folder there stops both, though with different kinds of failure.
TEST(FileOps, ACopyNeverReplacesWhatIsThere) {
  enum Target { Absent, File, DanglingLink, Folder, TheSourceItself };
  struct Case {
    const char *what;
    Target target;
    FileOpResult::Kind noReplace;  // CopyFileNoReplace
    FileOpResult::Kind replacing;  // CopyFileReplacing
  } cases[] = {
      {"no file of that name", Absent, FileOpResult::Done, FileOpResult::Done},
      {"a file of that name", File, FileOpResult::Exists, FileOpResult::Done},
      {"a link to nowhere of that name", DanglingLink, FileOpResult::Exists, FileOpResult::Done},
      {"a folder of that name", Folder, FileOpResult::Exists, FileOpResult::IO},
      {"the source itself", TheSourceItself, FileOpResult::Exists, FileOpResult::Done},
  };
  for (const Case &c : cases) {
    for (bool replacing : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (replacing ? ", replacing" : ", not replacing"));
      // A new sandbox for each run, because a replacing copy changes the target that the next run
      // would start from.
      Sandbox box;
      ASSERT_TRUE(box.write("src/a.jpg", "new picture"));
      QString target = box.path("dst/a.jpg");
      box.mkdir("dst");
      if (c.target == File) box.write("dst/a.jpg", "old picture");
      // A check that follows links would find nothing here and take the name for free, although
      // the link itself occupies it.
      if (c.target == DanglingLink) box.symlink(box.path("dst/nowhere"), "dst/a.jpg");
      if (c.target == Folder) box.mkdir("dst/a.jpg");
      if (c.target == TheSourceItself) target = box.path("src/a.jpg");
      const QString source = box.path("src/a.jpg");
      const FileOpResult result = replacing ? CopyFileReplacing(source, target) : CopyFileNoReplace(source, target);
      EXPECT_EQ(result.kind, replacing ? c.replacing : c.noReplace) << result.text.toStdString();
      // The message is empty exactly when the operation succeeded, so callers may show it for any
      // failure.
      EXPECT_EQ(result.ok(), result.text.isEmpty());
      EXPECT_EQ(box.read("src/a.jpg"), QByteArray("new picture"));
      if (result.ok()) {
        // Sandbox::read wants a path relative to the root, so the root and the slash after it are
        // cut off.
        EXPECT_EQ(box.read(target.mid(box.root().size() + 1)), QByteArray("new picture"));
      } else if (c.target == File) {
        EXPECT_EQ(box.read("dst/a.jpg"), QByteArray("old picture"));
      } else if (c.target == DanglingLink) {
        EXPECT_TRUE(QFileInfo(box.path("dst/a.jpg")).isSymLink());
        EXPECT_FALSE(box.exists("dst/nowhere"));  // nothing was written through the link
      }
      EXPECT_TRUE(leftovers(box, "dst").isEmpty());
      // The source folder is checked as well, since it is also the target's folder when the source
      // is copied onto itself.
      EXPECT_TRUE(leftovers(box, "src").isEmpty());
    }
  }
}

TEST(FileOps, CopiesAndMovesKeepTimesAndPermissionBits) {
  // Way 0 is a copy, way 1 a move by plain rename, and way 2 a move that has to copy the bytes and
  // then remove the original.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    Sandbox box;
    const QByteArray data = filetest::patternBytes(700000);
    ASSERT_TRUE(box.write("src/a.jpg", data));
    ::chmod(QFile::encodeName(box.path("src/a.jpg")).constData(), 0640);
    // setTimes puts the access time 1000 seconds before the modification time, so mixing up the
    // two would show in the checks below.
    ASSERT_TRUE(filetest::setTimes(box.path("src/a.jpg"), 1000000000, 123456789));
    box.mkdir("dst");
    const QString source = box.path("src/a.jpg"), target = box.path("dst/a.jpg");
    FileOpResult result;
    if (way == 0) {
      result = CopyFileNoReplace(source, target);
    } else {
      // Way 2 crosses file systems: the rename of the original says EXDEV.
      ScopedFaults faults([&](FileOperation op, const QString &path) {
        // Renames of other paths are let through; the injected error concerns the original alone.
        return way == 2 && op == FileOperation::Rename && path == source ? EXDEV : 0;
      });
      result = MoveFileNoReplace(source, target);
    }
    ASSERT_TRUE(result.ok()) << result.text.toStdString();
    // Taken before the target is read below, because reading a file may move its access time.
    const struct stat st = statOf(target);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000 - 1000);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(box.read("dst/a.jpg"), data);
    EXPECT_EQ(box.exists("src/a.jpg"), way == 0);
    EXPECT_TRUE(leftovers(box, "dst").isEmpty());
  }
}

TEST(FileOps, AMoveOnOneFileSystemIsARenameAndNeverReplaces) {
  Sandbox box;
  ASSERT_TRUE(box.write("src/a.jpg", "a"));
  // Writing this file also makes the dst folder, which the first move needs.
  ASSERT_TRUE(box.write("dst/b.jpg", "old b"));
  ASSERT_TRUE(box.write("src/b.jpg", "new b"));
  // The inode number tells a rename from a copy: a rename keeps it, while a copy made beside the
  // original would have another one.
  const ino_t inode = statOf(box.path("src/a.jpg")).st_ino;
  ASSERT_TRUE(MoveFileNoReplace(box.path("src/a.jpg"), box.path("dst/a.jpg")).ok());
  EXPECT_EQ(statOf(box.path("dst/a.jpg")).st_ino, inode);
  // A clash is reported with the target's path in the message, and both files keep their contents.
  const FileOpResult clash = MoveFileNoReplace(box.path("src/b.jpg"), box.path("dst/b.jpg"));
  EXPECT_EQ(clash.kind, FileOpResult::Exists);
  EXPECT_TRUE(clash.text.contains(box.path("dst/b.jpg")));
  EXPECT_EQ(box.read("src/b.jpg"), QByteArray("new b"));
  EXPECT_EQ(box.read("dst/b.jpg"), QByteArray("old b"));
  EXPECT_EQ(MoveFileNoReplace(box.path("src/none.jpg"), box.path("dst/none.jpg")).kind, FileOpResult::NotFound);
}

// Fails the n-th file operation (1-based) of whatever kind; a write fails as a full disk would.
struct NthFault {
  // Counted from 1: the call that brings seen up to n is the one that fails, and later calls go
  // through again.
  int n;
  int seen = 0;
  FileOperation failed{};
  QString source;  // with a source, its rename always says EXDEV (a move across file systems)
  int operator()(FileOperation op, const QString &path) {
    // Tested before the counting, so the forced EXDEV uses up no number and n = 1 still fails the
    // first other operation.
    if (!source.isEmpty() && op == FileOperation::Rename && path == source) return EXDEV;
    // The count goes on after the fault. A final value of seen below n therefore means that the
    // fault was never reached.
    if (++seen != n) return 0;
    failed = op;
    return op == FileOperation::Write ? ENOSPC : EIO;
  }
};

// Runs the same operation again and again with the fault one step later each time, until a run has
// fewer steps than n and succeeds. That covers each step without the test having to know how many
// there are.
TEST(FileOps, EveryStepOfACopyFailingLeavesNoPartialFileAndTheSourceIntact) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "move across file systems" : "copy");
    // Large enough to need more than one write, so that a fault can also hit when part of the data
    // is already in the temporary copy.
    const QByteArray data = filetest::patternBytes(1 << 20);  // several writes
    bool completed = false;
    // The limit of 200 only keeps the loop from running on; reaching it without a complete run
    // fails the check after the loop.
    for (int n = 1; n < 200 && !completed; ++n) {
      SCOPED_TRACE(n);
      Sandbox box;
      ASSERT_TRUE(box.write("src/a.jpg", data));
      box.mkdir("dst");
      const QString source = box.path("src/a.jpg"), target = box.path("dst/a.jpg");
      // Shared, because the injector is stored as a copy of the lambda. The test reads seen and
      // failed from the same object after the injector is gone.
      auto fault = std::make_shared<NthFault>(NthFault{n, 0, {}, move ? source : QString()});
      FileOpResult result;
      {
        // The inner block takes the injector away before the results are checked.
        ScopedFaults faults([fault](FileOperation op, const QString &path) { return (*fault)(op, path); });
        result = move ? MoveFileNoReplace(source, target) : CopyFileNoReplace(source, target);
      }
      if (result.ok()) {
        // The fault fell after the last step that matters (a clean-up that was not needed).
        completed = fault->seen < n;
        // Suppose the operation has 10 counted steps: n = 11 ends with seen at 10, which is a
        // complete run. A success with seen at n or more means that an error was swallowed, and
        // the test fails.
        EXPECT_TRUE(completed) << "a failed step went unnoticed: " << int(fault->failed);
        EXPECT_EQ(box.read("dst/a.jpg"), data);
        EXPECT_EQ(box.exists("src/a.jpg"), !move);
      } else {
        EXPECT_FALSE(result.text.isEmpty());
        // The write fault is ENOSPC and must come out as a full disk; for the other steps the kind
        // is left open and only a message is required.
        if (fault->failed == FileOperation::Write) {
          EXPECT_EQ(result.kind, FileOpResult::NoSpace);
        }
        EXPECT_EQ(box.read("src/a.jpg"), data);
        EXPECT_FALSE(box.exists("dst/a.jpg"));
      }
      // Holds for successful and failed runs alike: the temporary copy has either become the
      // target or been removed.
      EXPECT_TRUE(leftovers(box, "dst").isEmpty());
    }
    EXPECT_TRUE(completed);
  }
}

TEST(FileOps, AMoveAcrossFileSystemsLeavesTheFileWhenItChangesOrCannotBeRemoved) {
  Sandbox box;
  box.mkdir("dst");
  const QString source = box.path("src/a.jpg");
  ASSERT_TRUE(box.write("src/a.jpg", filetest::patternBytes(600000)));
  // Someone writes to the file while it is being copied.
  bool appended = false;
  {
    ScopedFaults faults([&](FileOperation op, const QString &path) {
      if (op == FileOperation::Rename && path == source) return EXDEV;
      // The flag lets the file grow once, at the first read. Without it each read would add bytes,
      // and the copy might never reach the end.
      if (op == FileOperation::Read && path == source && !appended) {
        appended = true;
        // The file object closes at the end of this block, which flushes the added bytes before
        // the injector returns.
        QFile f(source);
        f.open(QIODevice::Append);
        f.write("more");
      }
      return 0;
    });
    const FileOpResult result = MoveFileNoReplace(source, box.path("dst/a.jpg"));
    EXPECT_EQ(result.kind, FileOpResult::Changed);
  }
  // The original survives with the added bytes; removing it after the copy could have lost them.
  EXPECT_TRUE(box.read("src/a.jpg").endsWith("more"));
  EXPECT_FALSE(box.exists("dst/a.jpg"));
  EXPECT_TRUE(leftovers(box, "dst").isEmpty());

  // The original cannot be removed after the copy: the copy goes again.
  {
    ScopedFaults faults([&](FileOperation op, const QString &path) {
      if (op == FileOperation::Rename && path == source) return EXDEV;
      // Only unlinking the original is denied, so the finished copy can still be taken away.
      return op == FileOperation::Unlink && path == source ? EACCES : 0;
    });
    const FileOpResult result = MoveFileNoReplace(source, box.path("dst/a.jpg"));
    EXPECT_EQ(result.kind, FileOpResult::Refused);
    // The message names the target although the copy there is gone again, so the user can see
    // which move was refused.
    EXPECT_TRUE(result.text.contains(box.path("dst/a.jpg")));
  }
  EXPECT_TRUE(box.exists("src/a.jpg"));
  EXPECT_FALSE(box.exists("dst/a.jpg"));

  // A link crosses as a link with the same text.
  ASSERT_TRUE(box.symlink("../src/a.jpg", "src/link.jpg"));
  {
    ScopedFaults faults([&](FileOperation op, const QString &path) {
      // The fault is limited to the link's own path, as this part is about moving the link and not
      // the picture it points to.
      return op == FileOperation::Rename && path == box.path("src/link.jpg") ? EXDEV : 0;
    });
    ASSERT_TRUE(MoveFileNoReplace(box.path("src/link.jpg"), box.path("dst/link.jpg")).ok());
  }
  // The relative text "../src/a.jpg" leads to the same picture from dst as from src, because the
  // two folders lie side by side. Had the link been followed, dst/link.jpg would be a regular file
  // with no link target.
  EXPECT_EQ(QFileInfo(box.path("dst/link.jpg")).symLinkTarget(), box.path("src/a.jpg"));
  EXPECT_FALSE(box.exists("src/link.jpg"));
}

TEST(FileOps, TheNoReplaceRenameHoldsOnFileSystemsWithoutIt) {
  // The kernel's no-replace rename unsupported (EINVAL); then hard links unsupported too (EPERM).
  for (bool withoutLinks : {false, true}) {
    // The first round leaves hard links working: making a link fails by itself when the name is
    // taken. The second round takes links away too, so a third way must keep the same promise.
    SCOPED_TRACE(withoutLinks ? "reservation" : "link and unlink");
    Sandbox box;
    ASSERT_TRUE(box.write("a.jpg", "a"));
    ASSERT_TRUE(box.write("b.jpg", "b"));
    ScopedFaults faults([&](FileOperation op, const QString &) {
      // Fails renames of all paths, so both the clash and the successful move below have to go
      // through the fallback.
      if (op == FileOperation::Rename) return EINVAL;
      return op == FileOperation::Link && withoutLinks ? EPERM : 0;
    });
    int error = 0;
    EXPECT_FALSE(RenameNoReplace(box.path("a.jpg"), box.path("b.jpg"), &error));
    // The caller sees EEXIST for the clash, not the EINVAL or EPERM met on the way to the
    // fallback.
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(box.read("a.jpg"), QByteArray("a"));
    EXPECT_EQ(box.read("b.jpg"), QByteArray("b"));
    EXPECT_TRUE(RenameNoReplace(box.path("a.jpg"), box.path("c.jpg"), &error));
    // The variable still held EEXIST from the call before, so this proves that a success resets it
    // to 0.
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(box.exists("a.jpg"));
    EXPECT_EQ(box.read("c.jpg"), QByteArray("a"));
  }
}

TEST(FileOps, NonRegularSourcesAreRefused) {
  Sandbox box;
  box.mkdir("dst");
  // The names end in .jpg to show that the kind of the file decides, not its name.
  box.mkdir("folder.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(box.path("pipe.jpg")).constData(), 0600), 0);
  EXPECT_EQ(CopyFileNoReplace(box.path("folder.jpg"), box.path("dst/folder.jpg")).kind, FileOpResult::NotRegular);
  // A pipe would block a reader forever.
  EXPECT_EQ(CopyFileNoReplace(box.path("pipe.jpg"), box.path("dst/pipe.jpg")).kind, FileOpResult::NotRegular);
  // The listing includes hidden names, so this also rules out a temporary file begun before the
  // refusal.
  EXPECT_TRUE(box.list("dst").isEmpty());
}

// --- the batch ---

struct BatchBox {
  // Three pictures in src, and a dst that already holds a different two.jpg. Index 1 is therefore
  // the one clash, with a file before it and a file after it.
  Sandbox box;
  QStringList sources;
  // The index and target path of each call of the done callback, in order, to compare with the
  // report.
  QList<std::pair<int, QString>> done;
  BatchBox() {
    for (const char *name : {"one.jpg", "two.jpg", "three.jpg"}) {
      box.write(QStringLiteral("src/") + name, QByteArray("new ") + name);
      sources << box.path(QStringLiteral("src/") + name);
    }
    box.write("dst/two.jpg", "old two.jpg");
  }
  TransferOptions options(TransferMode mode, ClashPolicy clash) {
    TransferOptions o;
    o.mode = mode;
    o.clash = clash;
    // The callback keeps a pointer to this object, so the options must not be used after the box
    // is gone.
    o.done = [this](int i, const QString &target) { done.append({i, target}); };
    return o;
  }
};

TEST(FileOpsBatch, ACopyClashIsAskedAboutAndAnsweredAsTheUserSays) {
  // Yes replaces the file and goes on, No skips it and goes on, Cancel ends the batch. After
  // Cancel, index 1 is in neither list, and the file copied before it stays.
  struct Case {
    int answer;
    QList<int> done, skipped;
    bool cancelled;
    QByteArray two;
  } cases[] = {
      {mb::IDYES, {0, 1, 2}, {}, false, "new two.jpg"},
      {mb::IDNO, {0, 2}, {1}, false, "old two.jpg"},
      {mb::IDCANCEL, {0}, {}, true, "old two.jpg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    BatchBox b;
    MessageRecorder messages;
    messages.answers << c.answer;
    // The folder has a trailing slash here and none in the other tests; the target paths come out
    // the same, with a single slash.
    const TransferReport report =
        TransferFiles(b.sources, b.box.path("dst") + "/", b.options(TransferMode::Copy, ClashPolicy::Ask));
    EXPECT_EQ(report.done, c.done);
    EXPECT_EQ(report.skipped, c.skipped);
    EXPECT_EQ(report.cancelled, c.cancelled);
    // Cancelling is not a failure, so no index is reported as failed.
    EXPECT_EQ(report.failedIndex, -1);
    // Only two.jpg exists in the target folder, so there is one question and not one per file.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              "Target file already exists.\n" + b.box.path("dst/two.jpg") + "\n\nOverwrite it ?");
    EXPECT_EQ(messages.shown[0].type, mb::MB_YESNOCANCEL | mb::MB_ICONWARNING);
    EXPECT_EQ(b.box.read("dst/two.jpg"), c.two);
    EXPECT_EQ(b.box.exists("dst/three.jpg"), !c.cancelled);
    // The callback runs for finished files only, not for a skipped one or for the one that was
    // cancelled.
    EXPECT_EQ(b.done.size(), c.done.size());
    EXPECT_EQ(b.done.front(), std::make_pair(0, b.box.path("dst/one.jpg")));
    // A copy leaves every original where it was.
    for (const QString &source : b.sources) EXPECT_TRUE(QFileInfo::exists(source));
  }
}

TEST(FileOpsBatch, SkipLeavesAndReplaceTrashesTheOldFileWithoutAsking) {
  for (ClashPolicy policy : {ClashPolicy::Skip, ClashPolicy::Replace}) {
    SCOPED_TRACE(int(policy));
    // The sandbox points XDG_DATA_HOME into itself, so the replaced file lands in its own
    // data/Trash and not in the trash of whoever runs the test.
    BatchBox b;
    MessageRecorder messages;
    const TransferReport report = TransferFiles(b.sources, b.box.path("dst"), b.options(TransferMode::Copy, policy));
    EXPECT_TRUE(messages.shown.isEmpty());
    if (policy == ClashPolicy::Skip) {
      EXPECT_EQ(report.done, (QList<int>{0, 2}));
      EXPECT_EQ(b.box.read("dst/two.jpg"), QByteArray("old two.jpg"));
    } else {
      EXPECT_EQ(report.done, (QList<int>{0, 1, 2}));
      EXPECT_EQ(b.box.read("dst/two.jpg"), QByteArray("new two.jpg"));
      // The replaced file can be had back.
      EXPECT_EQ(b.box.read("data/Trash/files/two.jpg"), QByteArray("old two.jpg"));
    }
  }
}

TEST(FileOpsBatch, AReplaceThatCannotTrashTheOldFileAsksInstead) {
  BatchBox b;
  MessageRecorder messages;
  // Replace normally asks nothing; this answer is for the question that appears once the old file
  // cannot be put in the trash.
  messages.answers << mb::IDNO;
  // The home trash cannot be made (its place is taken by a file), nor a trash at the top of the
  // seeming mount.
  filetest::ScopedTrashHooks hooks(TrashHooks{[&](const QString &path, std::uint64_t *device) {
                                                *device = path.startsWith(b.box.root()) ? 2 : 1;
                                                return true;
                                              },
                                              {}});
  // This is the place of the home trash, since XDG_DATA_HOME is the sandbox's data folder. A file
  // there keeps the folder from being made.
  ASSERT_TRUE(b.box.write("data/Trash", "not a folder"));
  // Paths in the sandbox report device 2 and others device 1, so its root passes for the top of a
  // mount. The trash there would carry the user's id in its name, and a file blocks that name too.
  ASSERT_TRUE(b.box.write(".Trash-" + QString::number(::getuid()), "not a folder"));
  const TransferReport report =
      TransferFiles(b.sources, b.box.path("dst"), b.options(TransferMode::Copy, ClashPolicy::Replace));
  EXPECT_EQ(messages.shown.size(), 1);
  // The answer No is honoured as under Ask: the file counts as skipped, and the batch does not
  // fail.
  EXPECT_EQ(report.skipped, QList<int>{1});
  EXPECT_EQ(b.box.read("dst/two.jpg"), QByteArray("old two.jpg"));
}

TEST(FileOpsBatch, CopyingIntoTheFilesOwnFolderNeverLosesThem) {
  for (ClashPolicy policy : {ClashPolicy::Replace, ClashPolicy::Ask}) {
    SCOPED_TRACE(int(policy));
    BatchBox b;
    MessageRecorder messages;
    // One answer for each file, as under Ask all three names clash with themselves.
    messages.answers << mb::IDYES << mb::IDYES << mb::IDYES;
    const TransferReport report = TransferFiles(b.sources, b.box.path("src"), b.options(TransferMode::Copy, policy));
    EXPECT_EQ(report.done, (QList<int>{0, 1, 2}));
    EXPECT_EQ(b.box.read("src/two.jpg"), QByteArray("new two.jpg"));
    // The exact listing shows that no second copy under another name and no temporary file was
    // added.
    EXPECT_EQ(b.box.list("src"), (QStringList{"one.jpg", "three.jpg", "two.jpg"}));
    // Here the old file is the source itself. Moving it to the trash first would leave nothing to
    // copy.
    EXPECT_FALSE(b.box.exists("data/Trash/files/two.jpg"));
  }
}

// A move treats a taken name as a failure, even under Ask. The batch ends at index 1: file 0 stays
// moved, and file 2 is not tried.
TEST(FileOpsBatch, AMoveStopsAtTheFirstFailureAndKeepsWhatWasMoved) {
  BatchBox b;
  MessageRecorder messages;
  const TransferReport report =
      TransferFiles(b.sources, b.box.path("dst"), b.options(TransferMode::Move, ClashPolicy::Ask));
  EXPECT_EQ(report.done, QList<int>{0});
  EXPECT_EQ(report.failedIndex, 1);
  EXPECT_EQ(report.failure.kind, FileOpResult::Exists);
  // The one message is the error, not a question about overwriting, so no answer is queued for it.
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith("Error moving file: '" + b.sources[1] + "'.\nAborting.\n\n"));
  EXPECT_TRUE(messages.shown[0].text.contains(b.box.path("dst/two.jpg")));
  EXPECT_EQ(messages.shown[0].caption, theApp.messages().strCaptionError);
  // The callback has run for the file that was really moved, so a caller that updates its records
  // there stays right when the batch breaks off.
  EXPECT_EQ(b.done, (QList<std::pair<int, QString>>{{0, b.box.path("dst/one.jpg")}}));
  EXPECT_FALSE(QFileInfo::exists(b.sources[0]));
  EXPECT_EQ(b.box.read("src/two.jpg"), QByteArray("new two.jpg"));
  EXPECT_EQ(b.box.read("dst/two.jpg"), QByteArray("old two.jpg"));
  EXPECT_TRUE(QFileInfo::exists(b.sources[2]));
}

TEST(FileOpsBatch, ACopyFailureIsShownAndEndsTheBatch) {
  BatchBox b;
  MessageRecorder messages;
  // Each write fails as on a full disk, so the first file already stops the batch and the clash at
  // two.jpg is never reached.
  ScopedFaults faults([](FileOperation op, const QString &) { return op == FileOperation::Write ? ENOSPC : 0; });
  const TransferReport report =
      TransferFiles(b.sources, b.box.path("dst"), b.options(TransferMode::Copy, ClashPolicy::Ask));
  EXPECT_TRUE(report.done.isEmpty());
  EXPECT_EQ(report.failedIndex, 0);
  EXPECT_EQ(report.failure.kind, FileOpResult::NoSpace);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith("Error copying file: '" + b.sources[0] + "'.\nAborting.\n\n"));
  // The old two.jpg is all that dst holds, so the failed copy left neither one.jpg nor a temporary
  // file.
  EXPECT_EQ(b.box.list("dst"), QStringList{"two.jpg"});
}

TEST(FileOpsBatch, StoppingBeforeAFileAndNamesThatLeaveTheFolder) {
  BatchBox b;
  MessageRecorder messages;
  TransferOptions options = b.options(TransferMode::Copy, ClashPolicy::Ask);
  // Asked with the index before each file: 0 goes ahead and 1 stops, which counts as cancelled.
  options.proceed = [](int i) { return i < 1; };
  TransferReport report = TransferFiles(b.sources, b.box.path("dst"), options);
  EXPECT_EQ(report.done, QList<int>{0});
  EXPECT_TRUE(report.cancelled);
  // The stop comes before the clash check of two.jpg; otherwise the overwrite question would have
  // appeared.
  EXPECT_TRUE(messages.shown.isEmpty());

  // A stored path whose name part is ".." or empty would name the folder's parent or the folder.
  for (const QString &bad : {b.box.path("src/.."), b.box.path("src/")}) {
    // Done as a move, where accepting such a name could take a whole folder away from its place.
    report = TransferFiles({bad}, b.box.path("dst"), b.options(TransferMode::Move, ClashPolicy::Ask));
    EXPECT_EQ(report.failedIndex, 0);
    EXPECT_EQ(report.failure.kind, FileOpResult::Refused);
  }
  // The source folder and its files are still in place after the two refused moves.
  EXPECT_TRUE(b.box.exists("src/two.jpg"));
  // No folder at all is no folder, not the root of the file system.
  report = TransferFiles(b.sources, QString(), b.options(TransferMode::Copy, ClashPolicy::Ask));
  // The batch fails at its first file, before anything is copied.
  EXPECT_EQ(report.failedIndex, 0);
  EXPECT_EQ(report.failure.kind, FileOpResult::NotFound);
}

}  // namespace
