// The folder walk of Add folder and Search folder: name order, hidden names, link loops, links to
// files, pipes, kinds by extension and by contents filtered by the accepted kinds, the depth bound,
// unreadable folders and names, and a walk that reads each folder only when it gets there.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/folderscan.h"
#include "core/picture.h"
#include "tests/core/filetestkit.h"

namespace {

using filetest::Sandbox;

constexpr std::uint32_t kAllKinds = 0xFFFFFFFFu;
const QByteArray kJpegBytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
const QByteArray kPngBytes("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);

// Walks to the end; the paths relative to the folder, each with its kind.
QList<std::pair<QString, int>> walk(FolderScanner &scanner, const QString &folder) {
  QList<std::pair<QString, int>> found;
  FolderScanEntry entry;
  while (scanner.next(&entry)) found.append({entry.path.mid(folder.size() + 1), entry.kind});
  return found;
}

QStringList paths(const QList<std::pair<QString, int>> &found) {
  QStringList list;
  for (const auto &item : found) list << item.first;
  return list;
}

// A tree with everything a walk meets: hidden names, a link back to a parent, two folders linking
// to each other, two links to each other, a link to a file, a pipe, and names differing in case.
void makeTree(const Sandbox &box) {
  for (const char *name : {"tree/A.png", "tree/b.jpg", "tree/c.txt", "tree/.hidden.jpg", "tree/.hiddendir/x.jpg",
                           "tree/dirA/a1.jpg", "tree/dirB/b1.jpg", "tree/sub/d.gif", "tree/sub/deeper/e.bmp",
                           "tree/Sub2/f.jpg"})
    box.write(name, "x");
  box.symlink("../dirB", "tree/dirA/toB");
  box.symlink("../dirA", "tree/dirB/toA");
  box.symlink("..", "tree/sub/up");
  box.symlink("l2", "tree/l1");
  box.symlink("l1", "tree/l2");
  box.symlink("b.jpg", "tree/filelink.jpg");
  ::mkfifo(QFile::encodeName(box.path("tree/fifo.jpg")).constData(), 0600);
}

TEST(FolderScan, WalksInNameOrderOnceThroughEveryFolderWhateverLinksLeadThere) {
  Sandbox box;
  makeTree(box);
  FolderScanner scanner(box.path("tree"), {false, kAllKinds});
  const auto found = walk(scanner, box.path("tree"));
  const QList<std::pair<QString, int>> expected = {
      {"A.png", PictureKind::Png},         {"b.jpg", PictureKind::Jpeg},      {"dirA/a1.jpg", PictureKind::Jpeg},
      {"dirA/toB/b1.jpg", PictureKind::Jpeg}, {"filelink.jpg", PictureKind::Jpeg}, {"sub/d.gif", PictureKind::Gif},
      {"sub/deeper/e.bmp", PictureKind::Bmp}, {"Sub2/f.jpg", PictureKind::Jpeg},
  };
  EXPECT_EQ(found, expected) << paths(found).join(", ").toStdString();
  EXPECT_EQ(scanner.filesFound(), expected.size());
  EXPECT_EQ(scanner.foldersWalked(), 6);   // tree, dirA, dirB (through toB), sub, deeper, Sub2
  EXPECT_EQ(scanner.foldersSeenTwice(), 3);  // dirB, dirA again through toA, tree through up
  // Links that loop between themselves, pipes and links met again are nothing to tell.
  EXPECT_TRUE(scanner.problemsText().isEmpty()) << scanner.problemsText().toStdString();
  EXPECT_TRUE(scanner.unreadableFolders().isEmpty());
}

TEST(FolderScan, KindsComeFromTheExtensionOrTheContentsAndAreFiltered) {
  Sandbox box;
  box.write("f/jpeg-named.bmp", kJpegBytes + QByteArray(300, 'j'));
  box.write("f/png-without-extension", kPngBytes + QByteArray(300, 'p'));
  box.write("f/unknown-contents.gif", QByteArray(300, 'g'));
  box.write("f/sound.wav", QByteArray(100, 's'));
  box.write("f/list.lst", "a.jpg\n");
  box.write("f/empty.png", QByteArray());
  struct Case {
    const char *what;
    bool detect;
    std::uint32_t accepted;
    QList<std::pair<QString, int>> expected;
  } cases[] = {
      {"by extension, everything accepted", false, kAllKinds,
       {{"empty.png", 4}, {"jpeg-named.bmp", 1}, {"sound.wav", 14}, {"unknown-contents.gif", 3}}},
      {"by contents, everything accepted", true, kAllKinds,
       {{"empty.png", 4},
        {"jpeg-named.bmp", 2},
        {"png-without-extension", 4},
        {"sound.wav", 14},
        {"unknown-contents.gif", 3}}},
      {"by extension, JPEG and GIF only", false, (1u << 2) | (1u << 3), {{"unknown-contents.gif", 3}}},
      {"by contents, JPEG only", true, 1u << 2, {{"jpeg-named.bmp", 2}}},
      {"list files never, even when their bit is set", false, 1u << PictureKind::List, {}},
      {"nothing accepted", true, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FolderScanner scanner(box.path("f"), {c.detect, c.accepted});
    EXPECT_EQ(walk(scanner, box.path("f")), c.expected);
  }
}

TEST(FolderScan, FoldersDeeperThanTheBoundAreSkippedAndTold) {
  Sandbox box;
  QString folder = "deep";
  for (int level = 0; level <= 4; ++level) {
    box.write(folder + "/p" + QString::number(level) + ".jpg", "x");
    folder += "/d";
  }
  FolderScanner::Options options{false, kAllKinds, 2};
  FolderScanner scanner(box.path("deep"), options);
  EXPECT_EQ(paths(walk(scanner, box.path("deep"))), (QStringList{"d/d/p2.jpg", "d/p1.jpg", "p0.jpg"}));
  EXPECT_EQ(scanner.foldersTooDeep(), 1);
  EXPECT_TRUE(scanner.problemsText().contains("deeper than 2 levels"));
}

TEST(FolderScan, UnreadableFoldersAreSkippedCountedAndToldAtTheEnd) {
  Sandbox box;
  makeTree(box);
  const QString sub = box.path("tree/sub");
  {
    // A folder that cannot be opened (made so whatever the user's rights).
    filetest::ScopedFaults faults([&](FileOperation op, const QString &path) {
      return op == FileOperation::Open && path == sub ? EACCES : 0;
    });
    FolderScanner scanner(box.path("tree"), {false, kAllKinds});
    const QStringList found = paths(walk(scanner, box.path("tree")));
    EXPECT_FALSE(found.contains("sub/d.gif"));
    EXPECT_TRUE(found.contains("Sub2/f.jpg"));  // the walk goes on past it
    ASSERT_EQ(scanner.unreadableFolders().size(), 1);
    EXPECT_EQ(scanner.unreadableFolders()[0].first, sub);
    EXPECT_TRUE(scanner.problemsText().startsWith("1 folder(s) could not be read and were skipped: " + sub + " ("));
  }
  if (::geteuid() != 0) {
    ::chmod(QFile::encodeName(sub).constData(), 0);
    FolderScanner scanner(box.path("tree"), {false, kAllKinds});
    walk(scanner, box.path("tree"));
    ::chmod(QFile::encodeName(sub).constData(), 0755);
    ASSERT_EQ(scanner.unreadableFolders().size(), 1);
    EXPECT_EQ(scanner.unreadableFolders()[0].first, sub);
  }
  // A folder replaced by a file, and one that is gone.
  for (const QString &start : {box.path("tree/b.jpg"), box.path("gone"), QString()}) {
    FolderScanner scanner(start, {false, kAllKinds});
    FolderScanEntry entry;
    EXPECT_FALSE(scanner.next(&entry));
    EXPECT_EQ(scanner.unreadableFolders().size(), 1);
    EXPECT_FALSE(scanner.problemsText().isEmpty());
  }
}

TEST(FolderScan, NamesTheProgramCannotCarryAreSkippedAndTold) {
  Sandbox box;
  box.write("n/good.jpg", "x");
  const QByteArray bad = QFile::encodeName(box.path("n")) + "/bad-\xFF\xFE.jpg";
  const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  FolderScanner scanner(box.path("n"), {false, kAllKinds});
  EXPECT_EQ(paths(walk(scanner, box.path("n"))), QStringList{"good.jpg"});
  EXPECT_EQ(scanner.unreadableNames(), 1);
  EXPECT_TRUE(scanner.problemsText().contains("1 name(s)"));
  ::unlink(bad.constData());  // the sandbox's removal cannot name it either
}

TEST(FolderScan, EachFolderIsReadOnlyWhenTheWalkGetsThereSoItCanStopAnywhere) {
  Sandbox box;
  makeTree(box);
  FolderScanner scanner(box.path("tree"), {false, kAllKinds});
  FolderScanEntry entry;
  ASSERT_TRUE(scanner.next(&entry));
  ASSERT_TRUE(scanner.next(&entry));
  EXPECT_EQ(entry.path, box.path("tree/b.jpg"));
  // A file added to a folder not yet reached is found; one added to the folder being read is not.
  box.write("tree/Sub2/added-later.jpg", "x");
  box.write("tree/added-later.jpg", "x");
  QStringList rest;
  while (scanner.next(&entry)) rest << entry.path.mid(box.path("tree").size() + 1);
  EXPECT_TRUE(rest.contains("Sub2/added-later.jpg"));
  EXPECT_FALSE(rest.contains("added-later.jpg"));

  // Stopping half-way: what was yielded is the start of the whole walk.
  FolderScanner whole(box.path("tree"), {false, kAllKinds});
  const QStringList all = paths(walk(whole, box.path("tree")));
  FolderScanner part(box.path("tree"), {false, kAllKinds});
  QStringList first;
  for (int i = 0; i < 3 && part.next(&entry); ++i) first << entry.path.mid(box.path("tree").size() + 1);
  EXPECT_EQ(first, all.mid(0, 3));
  EXPECT_EQ(part.filesFound(), 3);
}

}  // namespace
