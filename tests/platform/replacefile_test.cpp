// The temporary files of the safe writer: those that no live writer holds (their saver was killed)
// go at the next save of the same file; those of a save still running and every file of another
// naming stay. A large file, handed to the disk while it is written, ends as written or not at all.
// An export's new file goes straight under its name, and a failed one leaves nothing. A file written
// out ahead of its turn is in place only once committed.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <optional>
#include <sys/stat.h>

#include "platform/replacefile.h"
#include "platform/scopedhook.h"
#include "tests/support/testsupport.h"

TEST(ReplaceFile, TemporariesNoLiveWriterHoldsGoAtTheNextSave) {
  testing_support::TempDir dir;
  const QString target = dir.file(QStringLiteral("album.alb"));
  ASSERT_TRUE(dir.write(QStringLiteral("album.alb"), "old"));
  // A save still running (its lock is held as another process's would be: on its own open file).
  ReplaceFileWriter live(target);
  ASSERT_TRUE(live.open());
  ASSERT_TRUE(live.write("live", 4));
  const QString liveName = QFileInfo(live.temporaryPath()).fileName();

  // Left by savers that were killed: the writer's own naming, held by nobody.
  const QStringList stale = {QStringLiteral(".album.alb.0123abcd.tmp"), QStringLiteral(".album.alb.ffffffff.tmp")};
  // Anything else stays, however close its name.
  const QStringList others = {
      QStringLiteral(".album.alb.0123abcd.tmp.bak"), QStringLiteral(".album.alb.0123ABCD.tmp"),
      QStringLiteral(".album.alb.0123abc.tmp"),      QStringLiteral(".album.alb.0123abcde.tmp"),
      QStringLiteral(".album.alb.zzzzzzzz.tmp"),     QStringLiteral(".other.alb.0123abcd.tmp"),
      QStringLiteral("album.alb.0123abcd.tmp"),      QStringLiteral(".album.alb.0123abcd.tmpx"),
      QStringLiteral(".album.alb0123abcd.tmp"),      QStringLiteral("kept.txt"),
  };
  for (const QString &name : stale + others) ASSERT_TRUE(dir.write(name, "x")) << name.toStdString();
  // Of the right naming but no regular file: a folder, a link (to a file that must stay), a pipe.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".album.alb.11111111.tmp")));
  ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("kept.txt")), dir.file(QStringLiteral(".album.alb.22222222.tmp"))));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral(".album.alb.33333333.tmp"))).constData(), 0600), 0);

  ReplaceFileWriter next(target);
  ASSERT_TRUE(next.open());
  ASSERT_TRUE(next.write("next", 4));
  ASSERT_TRUE(next.commit()) << next.errorString().toStdString();

  const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &name : stale) EXPECT_FALSE(left.contains(name)) << name.toStdString();
  for (const QString &name : others + QStringList{liveName, QStringLiteral(".album.alb.11111111.tmp"),
                                                  QStringLiteral(".album.alb.22222222.tmp"),
                                                  QStringLiteral(".album.alb.33333333.tmp")})
    EXPECT_TRUE(left.contains(name)) << name.toStdString();
  EXPECT_EQ(dir.read(QStringLiteral("kept.txt")), QByteArray("x"));
  EXPECT_EQ(dir.read(QStringLiteral("album.alb")), QByteArray("next"));
  // The running save ends as if nothing had happened beside it.
  ASSERT_TRUE(live.commit()) << live.errorString().toStdString();
  EXPECT_EQ(dir.read(QStringLiteral("album.alb")), QByteArray("live"));
  EXPECT_FALSE(QFileInfo::exists(live.temporaryPath()));
}

TEST(ReplaceFile, ATemporaryFileIsHeldUntilItIsRenamed) {
  // The stream is closed before the rename; another save's clean-up that runs just then must still
  // see the file held.
  testing_support::TempDir dir;
  const QString target = dir.file(QStringLiteral("a.png"));
  int removedAtRename = -1;
  ReplaceFileWriter writer(target);
  const bool committed = [&] {
    ScopedHook hook(ReplaceFileWriter::SetFaultHook, [&](ReplaceFileWriter::Operation op) {
      if (op == ReplaceFileWriter::Operation::Rename) removedAtRename = ReplaceFileWriter::RemoveStaleTemporaries(target);
      return false;
    });
    return writer.open() && writer.write("x", 1) && writer.commit();
  }();
  ASSERT_TRUE(committed) << writer.errorString().toStdString();
  EXPECT_EQ(removedAtRename, 0);
  EXPECT_EQ(dir.read(QStringLiteral("a.png")), QByteArray("x"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.png")});
}

TEST(ReplaceFile, ALargeFileEndsAsWrittenOrLeavesTheOldOneWhateverStepFails) {
  // Forty different megabytes, the first bytes patched at the end (as formats with a directory do),
  // so that the file goes to the disk in several steps while it is written.
  constexpr int kChunks = 40;
  QByteArray expected;
  for (int i = 0; i < kChunks; ++i) expected += QByteArray(1 << 20, char('a' + i % 26));
  expected.replace(0, 4, "head");
  struct Case {
    const char *name;
    ReplaceFileWriter::Operation op;
    int nth;  // the nth step of that kind fails (0: none)
  };
  const Case cases[] = {
      {"no failure", ReplaceFileWriter::Operation::Write, 0},
      {"a write after steps went to the disk", ReplaceFileWriter::Operation::Write, 30},
      {"the last write, after the seek", ReplaceFileWriter::Operation::Write, kChunks + 1},
      {"the sync", ReplaceFileWriter::Operation::Sync, 1},
      {"the rename", ReplaceFileWriter::Operation::Rename, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("big.tif"), QByteArray("old")));
    const QString target = dir.file(QStringLiteral("big.tif"));
    int seen = 0;
    ScopedHook hook(ReplaceFileWriter::SetFaultHook,
                    [&](ReplaceFileWriter::Operation op) { return c.nth && op == c.op && ++seen == c.nth; });
    ReplaceFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    bool ok = true;
    for (int i = 0; i < kChunks && ok; ++i) ok = writer.write(expected.constData() + (qsizetype(i) << 20), 1 << 20);
    ok = ok && writer.seek(0) && writer.write("head", 4);
    ok = writer.commit() && ok;
    EXPECT_EQ(ok, c.nth == 0);
    EXPECT_TRUE(dir.read(QStringLiteral("big.tif")) == (ok ? expected : QByteArray("old")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.tif")});
  }
}

TEST(ReplaceFile, AnExportsNewFileIsWrittenUnderItsNameAndAnOldOneReplacedWhole) {
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write(QStringLiteral("old.jpg"), "old"));
  ASSERT_TRUE(dir.write(QStringLiteral("linked.jpg"), "linked"));
  ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("linked.jpg")), dir.file(QStringLiteral("link.jpg"))));
  struct Case {
    const char *name;
    bool fail;              // the write fails half-way
    QByteArray left;        // what the file holds afterwards (empty: none)
    const char *readBack;   // the file whose content is checked
  };
  const Case cases[] = {
      {"new.jpg", false, "written", "new.jpg"},
      {"new.jpg", true, "written", "new.jpg"},  // written before: replaced through a temporary
      {"fresh.jpg", true, "", "fresh.jpg"},     // a new file that fails leaves nothing
      {"old.jpg", true, "old", "old.jpg"},
      {"old.jpg", false, "written", "old.jpg"},
      {"link.jpg", false, "written", "linked.jpg"},  // through the link, which stays
  };
  ReplaceFileWriter::ScopedExportWrites exportWrites;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " fail " << c.fail);
    int writes = 0;
    ScopedHook hook(ReplaceFileWriter::SetFaultHook, [&](ReplaceFileWriter::Operation op) {
      return c.fail && op == ReplaceFileWriter::Operation::Write && ++writes == 2;
    });
    ReplaceFileWriter writer(dir.file(QLatin1String(c.name)));
    ASSERT_TRUE(writer.open());
    const bool ok = writer.write("writ", 4) && writer.write("ten", 3) && writer.commit();
    EXPECT_EQ(ok, !c.fail);
    if (!ok) writer.discard();
    EXPECT_EQ(QFileInfo::exists(dir.file(QLatin1String(c.readBack))), !c.left.isEmpty());
    if (!c.left.isEmpty()) EXPECT_EQ(dir.read(QLatin1String(c.readBack)), c.left);
    // No temporary stays beside them.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
      EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
  }
  EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("link.jpg"))).isSymLink());
}

TEST(ReplaceFile, AFileWrittenOutAheadOfItsTurnIsInPlaceOnlyOnceCommitted) {
  struct Case {
    bool exportWrite, exists, commit;
    const char *left;  // what the target holds in the end; null: nothing
    int created;       // new files the export scope counts
  };
  const Case cases[] = {
      {false, false, true, "new", 0}, {false, false, false, nullptr, 0}, {false, true, true, "new", 0},
      {false, true, false, "old", 0}, {true, false, true, "new", 1},     {true, false, false, nullptr, 0},
      {true, true, true, "new", 0},   {true, true, false, "old", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "export " << c.exportWrite << " exists " << c.exists << " commit " << c.commit);
    testing_support::TempDir dir;
    if (c.exists) ASSERT_TRUE(dir.write(QStringLiteral("page.html"), "old"));
    std::optional<ReplaceFileWriter::ScopedExportWrites> exportWrites;
    if (c.exportWrite) exportWrites.emplace();
    {
      ReplaceFileWriter writer(dir.file(QStringLiteral("page.html")));
      ASSERT_TRUE(writer.open());
      ASSERT_TRUE(writer.write("new", 3));
      ASSERT_TRUE(writer.writeOut());
      // Written out, an older file still stands.
      if (c.exists) EXPECT_EQ(dir.read(QStringLiteral("page.html")), QByteArray("old"));
      if (c.commit) EXPECT_TRUE(writer.commit());
      // Dropped otherwise.
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              c.left ? QStringList{QStringLiteral("page.html")} : QStringList());
    if (c.left) EXPECT_EQ(dir.read(QStringLiteral("page.html")), QByteArray(c.left));
    if (exportWrites) EXPECT_EQ(exportWrites->Created(), c.created);
  }
}
