// The freedesktop trash: the home trash with exact information files, free names on clashes,
// the trashes at the top of other mounts (other mounts made to seem so through the device hook),
// and the refusals that leave the file where it was.
#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <cerrno>

#include "core/trash.h"
#include "tests/core/filetestkit.h"

namespace {

using filetest::Sandbox;
using filetest::ScopedFaults;
using filetest::ScopedTrashHooks;

// The moment the faked clock returns. infoText() spells the same moment out as text, so the two
// must change together.
const QDateTime kDeletion(QDate(2024, 3, 5), QTime(7, 8, 9));
// Part of the names of the per-user trashes on a mount: .Trash-<uid>, or <uid> inside a shared
// .Trash.
const QString kUid = QString::number(::getuid());

// Gives the exact bytes of an information file, so that tests compare the whole file and notice an
// extra line or a missing final newline. The path must be passed in already percent-encoded.
QByteArray infoText(const QByteArray &pathValue) {
  return "[Trash Info]\nPath=" + pathValue + "\nDeletionDate=2024-03-05T07:08:09\n";
}

// Paths under `mount` lie on device 2, everything else on device 1.
TrashHooks fakeMount(const QString &mount) {
  TrashHooks hooks;
  // The mount path is captured by value because the hooks outlive this call. The added slash keeps
  // a neighbour that merely begins with the same letters, such as "mnt2" beside "mnt", off the
  // faked mount.
  hooks.deviceOf = [mount](const QString &path, std::uint64_t *device) {
    *device = (path == mount || path.startsWith(mount + QLatin1Char('/'))) ? 2 : 1;
    // It answers for paths that do not exist as well, since only the text of the path is looked
    // at.
    return true;
  };
  hooks.now = [] { return kDeletion; };
  return hooks;
}

// Everything inside the sandbox on one device and the rest of the machine on another, so that the
// top of the sandbox's "mount" is the sandbox itself and no test ever writes outside it.
TrashHooks sandboxMount(const Sandbox &box) {
  // The sandbox holds both the pictures and the home trash, so a move between them stays on one
  // device and the home trash is the one expected.
  TrashHooks hooks = fakeMount(box.root());
  return hooks;
}

TEST(Trash, HomeTrashKeepsThePathPercentEncodedAndTheDate) {
  // Letters, digits and the marks ~ - _ . stay as they are; the other characters tried here become
  // % and two upper-case hex digits, byte by byte of the UTF-8 name, so one u-umlaut gives %C3%BC.
  // The literal "\xC3\xBC" "ber.jpg" is split because b and e are hex digits and would otherwise
  // be read as part of the escape.
  struct Case {
    QString name;
    QByteArray encoded;
  } cases[] = {
      {"photo.jpg", "photo.jpg"},
      {"with space.jpg", "with%20space.jpg"},
      {"per%cent.jpg", "per%25cent.jpg"},
      {QString::fromUtf8("\xC3\xBC" "ber.jpg"), "%C3%BCber.jpg"},
      {"a#b?c&d=e+f.jpg", "a%23b%3Fc%26d%3De%2Bf.jpg"},
      {"semi;colon[1](2).jpg", "semi%3Bcolon%5B1%5D%282%29.jpg"},
      {"tilde~dash-under_dot.jpg", "tilde~dash-under_dot.jpg"},
      {"line\nbreak.jpg", "line%0Abreak.jpg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    Sandbox box;
    ScopedTrashHooks hooks(sandboxMount(box));
    ASSERT_TRUE(box.write("pics/" + c.name, "picture bytes"));
    TrashedFile where;
    const FileOpResult result = MoveToTrash(box.path("pics/" + c.name), &where);
    ASSERT_TRUE(result.ok()) << result.text.toStdString();
    EXPECT_FALSE(box.exists("pics/" + c.name));
    EXPECT_EQ(where.trashDirectory, box.homeTrash());
    // The file in the trash keeps its plain name; percent-encoding applies to the Path value
    // alone.
    EXPECT_EQ(where.filePath, box.homeTrash() + "/files/" + c.name);
    EXPECT_EQ(box.read("data/Trash/files/" + c.name), QByteArray("picture bytes"));
    // The sandbox's own path may hold characters that need encoding, so it is encoded too, with
    // the slashes left alone. In the home trash the Path value is absolute, hence the prefix.
    const QByteArray prefix = QUrl::toPercentEncoding(box.root(), "/");
    EXPECT_EQ(box.read("data/Trash/info/" + c.name + ".trashinfo"), infoText(prefix + "/pics/" + c.encoded));
  }
}

TEST(Trash, ClashesTakeTheNextFreeNameAndNeverTouchWhatIsThere) {
  Sandbox box;
  ScopedTrashHooks hooks(sandboxMount(box));
  // A file in files/ without information, and information without its file: both stay as they are.
  ASSERT_TRUE(box.write("data/Trash/files/orphan.jpg", "old orphan"));
  // With this entry stale.jpg is free in files/ but taken in info/, the reverse of orphan.jpg. A
  // name counts as free only when both places are free, so both cases start at number 2.
  ASSERT_TRUE(box.write("data/Trash/info/stale.jpg.trashinfo", "old info"));
  // The number starts at 2 and goes before the last extension: archive.tar.gz becomes
  // archive.tar.2.gz. A name without an extension gets it at the end, and so does .hidden, whose
  // leading dot starts no extension.
  struct Case {
    QString name;
    QStringList expected;  // trash names of three files of this name, in order
  } cases[] = {
      {"a.jpg", {"a.jpg", "a.2.jpg", "a.3.jpg"}},
      {"archive.tar.gz", {"archive.tar.gz", "archive.tar.2.gz", "archive.tar.3.gz"}},
      {"README", {"README", "README.2", "README.3"}},
      {".hidden", {".hidden", ".hidden.2", ".hidden.3"}},
      {"orphan.jpg", {"orphan.2.jpg", "orphan.3.jpg", "orphan.4.jpg"}},
      {"stale.jpg", {"stale.2.jpg", "stale.3.jpg", "stale.4.jpg"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    for (int i = 0; i < 3; ++i) {
      // Each round writes different bytes ("a.jpg0", "a.jpg1", "a.jpg2"), so the content check
      // below shows that a later file did not replace an earlier one.
      const QByteArray content = c.name.toUtf8() + QByteArray::number(i);
      ASSERT_TRUE(box.write("pics/" + c.name, content));
      TrashedFile where;
      ASSERT_TRUE(MoveToTrash(box.path("pics/" + c.name), &where).ok());
      EXPECT_EQ(where.filePath, box.homeTrash() + "/files/" + c.expected[i]);
      EXPECT_EQ(box.read("data/Trash/files/" + c.expected[i]), content);
      // A loose check is enough here, as the exact text of an information file is compared in the
      // test before this one.
      EXPECT_TRUE(box.read("data/Trash/info/" + c.expected[i] + ".trashinfo").contains("/pics/"));
    }
  }
  EXPECT_EQ(box.read("data/Trash/files/orphan.jpg"), QByteArray("old orphan"));
  // No information may be made up for the orphan, nor a file for the stale information: the search
  // for a free name must leave nothing behind at the names it passed over.
  EXPECT_FALSE(box.exists("data/Trash/info/orphan.jpg.trashinfo"));
  EXPECT_EQ(box.read("data/Trash/info/stale.jpg.trashinfo"), QByteArray("old info"));
  EXPECT_FALSE(box.exists("data/Trash/files/stale.jpg"));
}

TEST(Trash, ALongNameIsShortenedSoThatItsInformationFileFits) {
  Sandbox box;
  ScopedTrashHooks hooks(sandboxMount(box));
  // The information file's name adds ".trashinfo", 10 bytes, so 250 would become 260 and exceed
  // the 255 bytes a file name may have on common Linux file systems. At least 5 bytes must go, and
  // they must come from the part before the extension.
  const QString name = QString(245, QLatin1Char('x')) + ".jpeg";  // 250 bytes: the longest plain name
  ASSERT_TRUE(box.write("pics/" + name, "long"));
  TrashedFile where;
  const FileOpResult result = MoveToTrash(box.path("pics/" + name), &where);
  ASSERT_TRUE(result.ok()) << result.text.toStdString();
  const QString trashName = QFileInfo(where.filePath).fileName();
  EXPECT_TRUE(trashName.endsWith(".jpeg"));
  EXPECT_LE(QFile::encodeName(QFileInfo(where.infoPath).fileName()).size(), 255);
  // The information still names the file as it was.
  QFile info(where.infoPath);
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  // The closing newline makes this a check of the whole name: a shortened one would not match. The
  // name needs no encoding, so it can be searched for as it is.
  EXPECT_TRUE(info.readAll().contains("/pics/" + name.toUtf8() + "\n"));
}

TEST(Trash, TheTopOfAMountIsFoundWhereTheDeviceChanges) {
  Sandbox box;
  ScopedTrashHooks hooks(fakeMount(box.path("mnt")));
  ASSERT_TRUE(box.write("mnt/a/b/c.jpg", "x"));
  // Going up from c.jpg, the folders b, a and mnt are on device 2 and the sandbox root is on
  // device 1, so the last folder before the change is mnt.
  EXPECT_EQ(TopDirectoryOf(box.path("mnt/a/b/c.jpg")), box.path("mnt"));
  EXPECT_EQ(TopDirectoryOf(box.path("mnt")), box.path("mnt"));
  // Outside the mount everything is one device: the walk ends at the root of the file system.
  EXPECT_EQ(TopDirectoryOf(box.path("elsewhere.jpg")), QStringLiteral("/"));
}

TEST(Trash, AFileOnAnotherMountGoesToTheTrashAtTheTopOfThatMount) {
  // The states of the mount's .Trash folder. The freedesktop rules accept a shared trash only if
  // it is a real folder with the sticky bit set; otherwise the user's own .Trash-<uid> is used.
  enum Admin { None, Sticky, NotSticky, Link };
  struct Case {
    const char *what;
    Admin admin;
    QString trash;  // relative to the mount
  } cases[] = {
      {"no shared trash: the user's own", None, ".Trash-" + kUid},
      {"the administrator's shared trash", Sticky, ".Trash/" + kUid},
      {"a shared trash without the sticky bit is not used", NotSticky, ".Trash-" + kUid},
      {"a shared trash that is a link is not used", Link, ".Trash-" + kUid},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    ScopedTrashHooks hooks(fakeMount(box.path("mnt")));
    ASSERT_TRUE(box.write("mnt/pics/a b.jpg", "on the stick"));
    // The mode is set with chmod because, unlike the mode given when a folder is made, it is not
    // reduced by the umask. 01777 and 0777 differ in the sticky bit alone, so that bit decides the
    // case.
    if (c.admin == Sticky || c.admin == NotSticky) {
      ASSERT_TRUE(box.mkdir("mnt/.Trash"));
      ::chmod(QFile::encodeName(box.path("mnt/.Trash")).constData(), c.admin == Sticky ? 01777 : 0777);
    } else if (c.admin == Link) {
      // The link's target has the right mode, sticky bit included, which leaves being a link as
      // the one reason to pass it over.
      ASSERT_TRUE(box.mkdir("shared"));
      ::chmod(QFile::encodeName(box.path("shared")).constData(), 01777);
      ASSERT_TRUE(box.symlink(box.path("shared"), "mnt/.Trash"));
    }
    TrashedFile where;
    const FileOpResult result = MoveToTrash(box.path("mnt/pics/a b.jpg"), &where);
    ASSERT_TRUE(result.ok()) << result.text.toStdString();
    EXPECT_EQ(where.trashDirectory, box.path("mnt/" + c.trash));
    EXPECT_EQ(box.read("mnt/" + c.trash + "/files/a b.jpg"), QByteArray("on the stick"));
    // Inside a mount's trash the place is relative to the top of the mount.
    EXPECT_EQ(box.read("mnt/" + c.trash + "/info/a b.jpg.trashinfo"), infoText("pics/a%20b.jpg"));
    // The user's trash must be closed to other users even on a mount that others can write to.
    EXPECT_EQ(filetest::statOf(box.path("mnt/" + c.trash)).st_mode & 0777, 0700u);
    // Never the home trash: that would mean copying across file systems.
    EXPECT_FALSE(box.exists("data/Trash/files/a b.jpg"));
    // In the link case this shows that nothing was written through the link into its target.
    EXPECT_TRUE(box.list("shared").isEmpty());
  }
}

TEST(Trash, WithoutAUsableTrashTheFileStaysAndTheReasonIsGiven) {
  struct Case {
    const char *what;
    // Spoils the mount's trash after the picture has been written, so that the picture itself can
    // still be made in the case that takes the write permission away.
    std::function<void(const Sandbox &)> prepare;
  } cases[] = {
      {"the user's trash name is taken by a file",
       [](const Sandbox &box) { box.write("mnt/.Trash-" + kUid, "not a folder"); }},
      {"the user's trash is a link to a folder elsewhere",
       [](const Sandbox &box) {
         box.mkdir("elsewhere");
         box.symlink(box.path("elsewhere"), "mnt/.Trash-" + kUid);
       }},
      {"the trash folders cannot be made",
       [](const Sandbox &box) { ::chmod(QFile::encodeName(box.path("mnt")).constData(), 0555); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Permission bits do not stop root from writing, so under root the move would succeed and the
    // case would prove nothing.
    if (::geteuid() == 0 && std::string(c.what) == "the trash folders cannot be made") continue;  // root writes anyway
    Sandbox box;
    ScopedTrashHooks hooks(fakeMount(box.path("mnt")));
    ASSERT_TRUE(box.write("mnt/pics/keep.jpg", "precious"));
    c.prepare(box);
    // The mode goes back to 0755 straight after the move, ahead of the checks, because nothing
    // could be removed from mnt while it is 0555.
    const FileOpResult result = MoveToTrash(box.path("mnt/pics/keep.jpg"));
    ::chmod(QFile::encodeName(box.path("mnt")).constData(), 0755);
    EXPECT_EQ(result.kind, FileOpResult::Refused);
    // The message must name both the file and the mount that has no usable trash, and say that
    // nothing was deleted.
    EXPECT_TRUE(result.text.contains(box.path("mnt/pics/keep.jpg")));
    EXPECT_TRUE(result.text.contains(box.path("mnt")));
    EXPECT_TRUE(result.text.contains("not deleted"));
    EXPECT_EQ(box.read("mnt/pics/keep.jpg"), QByteArray("precious"));
    // A link in place of the user's trash must not be followed: the file may not land in the
    // folder it points to.
    EXPECT_TRUE(box.list("elsewhere").isEmpty());
    EXPECT_FALSE(box.exists("data/Trash/files/keep.jpg"));
  }
}

TEST(Trash, AFileBesideAnUnusableHomeTrashIsNeverPutElsewhere) {
  Sandbox box;
  ScopedTrashHooks hooks(sandboxMount(box));
  // A plain file where the trash folder should be makes creating files/ and info/ below it fail
  // with ENOTDIR.
  ASSERT_TRUE(box.write("data/Trash", "not a folder"));
  ASSERT_TRUE(box.write("pics/a.jpg", "keep"));
  const FileOpResult result = MoveToTrash(box.path("pics/a.jpg"));
  // The kind is IO and not Refused as for a spoilt mount trash. The picture is on the home trash's
  // own device, so no second trash is tried and the failure is reported as it is.
  EXPECT_EQ(result.kind, FileOpResult::IO);
  EXPECT_EQ(result.error, ENOTDIR);
  EXPECT_TRUE(result.text.contains(box.homeTrash()));
  EXPECT_TRUE(result.text.contains("not deleted"));
  EXPECT_EQ(box.read("pics/a.jpg"), QByteArray("keep"));
  // Not at the top of the home trash's file system either.
  EXPECT_FALSE(box.exists(".Trash-" + kUid));
}

TEST(Trash, ARenameThatCrossesFileSystemsTriesTheMountsTrashThenGivesUp) {
  // One device number for two mounts (a bind mount): the rename into the home trash says EXDEV.
  for (bool mountTrashAlsoCrosses : {false, true}) {
    SCOPED_TRACE(mountTrashAlsoCrosses ? "no trash can take it" : "the mount's trash takes it");
    Sandbox box;
    ScopedTrashHooks hooks(sandboxMount(box));
    ASSERT_TRUE(box.write("pics/bound.jpg", "bind mounted"));
    const QString source = box.path("pics/bound.jpg");
    // Counts the renames of the picture itself, so that the first try (home trash) can be told
    // from the second (the mount's trash).
    int renames = 0;
    // Returning 0 lets the real operation run. Other operations and paths are left alone, or the
    // information files could not be written. The lambda holds references to source and renames,
    // which are declared earlier and therefore outlive it.
    ScopedFaults faults([&](FileOperation op, const QString &path) {
      if (op != FileOperation::Rename || path != source) return 0;
      return (++renames == 1 || mountTrashAlsoCrosses) ? EXDEV : 0;
    });
    TrashedFile where;
    const FileOpResult result = MoveToTrash(source, &where);
    const QString mountTrash = ".Trash-" + kUid;
    if (!mountTrashAlsoCrosses) {
      ASSERT_TRUE(result.ok()) << result.text.toStdString();
      EXPECT_EQ(box.read(mountTrash + "/files/bound.jpg"), QByteArray("bind mounted"));
      // The fallback writes a new information file for its own place: the path is now relative to
      // the top of the mount, not absolute as in the home trash.
      EXPECT_EQ(box.read(mountTrash + "/info/bound.jpg.trashinfo"), infoText("pics/bound.jpg"));
    } else {
      EXPECT_FALSE(result.ok());
      EXPECT_EQ(result.error, EXDEV);
      EXPECT_TRUE(result.text.contains("not deleted"));
      EXPECT_EQ(box.read("pics/bound.jpg"), QByteArray("bind mounted"));
      // No information file is left for a file that is not in the trash.
      EXPECT_TRUE(box.list("data/Trash/info").isEmpty());
      // Each try writes its information before the rename, so a failed rename has to take it back
      // in both trashes.
      EXPECT_TRUE(box.list(mountTrash + "/info").isEmpty());
    }
  }
}

TEST(Trash, FailuresBeforeTheMoveLeaveTheFileAndNoInformation) {
  struct Case {
    FileOperation op;
    int error;
    FileOpResult::Kind kind;
  } cases[] = {
      {FileOperation::Write, ENOSPC, FileOpResult::NoSpace},
      {FileOperation::Open, EACCES, FileOpResult::Refused},
      {FileOperation::Close, EIO, FileOpResult::IO},
      {FileOperation::Rename, EIO, FileOpResult::IO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.op));
    Sandbox box;
    ScopedTrashHooks hooks(sandboxMount(box));
    ASSERT_TRUE(box.write("pics/a.jpg", "keep me"));
    // The folders exist beforehand and the faults start only after them, so the injected error
    // hits the work on the entry and not the setting up of the trash.
    ASSERT_TRUE(box.mkdir("data/Trash/info"));
    ASSERT_TRUE(box.mkdir("data/Trash/files"));
    // The error strikes every call of that operation, whatever the path, so a retry under another
    // name cannot succeed either.
    ScopedFaults faults([&](FileOperation op, const QString &) { return op == c.op ? c.error : 0; });
    const FileOpResult result = MoveToTrash(box.path("pics/a.jpg"));
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.text.isEmpty());
    EXPECT_EQ(box.read("pics/a.jpg"), QByteArray("keep me"));
    // Whatever was begun must be undone: a leftover information file would describe a file that
    // never reached the trash and would keep its name taken.
    EXPECT_TRUE(box.list("data/Trash/info").isEmpty());
    EXPECT_TRUE(box.list("data/Trash/files").isEmpty());
  }
}

TEST(Trash, ALinkGoesAsALinkAndAMissingFileIsNotFound) {
  Sandbox box;
  ScopedTrashHooks hooks(sandboxMount(box));
  ASSERT_TRUE(box.write("pics/target.jpg", "target"));
  ASSERT_TRUE(box.symlink(box.path("pics/target.jpg"), "pics/link.jpg"));
  ASSERT_TRUE(MoveToTrash(box.path("pics/link.jpg")).ok());
  // The link is moved by its own name; following it would have taken the target away.
  EXPECT_EQ(box.read("pics/target.jpg"), QByteArray("target"));
  EXPECT_TRUE(QFileInfo(box.path("data/Trash/files/link.jpg")).isSymLink());

  // A missing file, a missing folder, an empty path and a path ending in "..", which names no
  // entry of its own, are treated alike, although the pics folder exists.
  const QStringList missingPaths = {box.path("pics/none.jpg"), box.path("nowhere/none.jpg"), QString(),
                                    box.path("pics/..")};
  for (const QString &missing : missingPaths) {
    const FileOpResult result = MoveToTrash(missing);
    EXPECT_EQ(result.kind, FileOpResult::NotFound) << missing.toStdString();
  }
}

TEST(Trash, TheHomeTrashFollowsXdgDataHome) {
  // The environment belongs to the whole process, so the value is kept here and put back at the
  // end for the tests that run later.
  const QByteArray old = qgetenv("XDG_DATA_HOME");
  // The slash at the end must not be doubled in the result.
  qputenv("XDG_DATA_HOME", "/somewhere/data/");
  EXPECT_EQ(HomeTrashDirectory(), QStringLiteral("/somewhere/data/Trash"));
  qputenv("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  EXPECT_EQ(HomeTrashDirectory(), QDir::homePath() + "/.local/share/Trash");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(HomeTrashDirectory(), QDir::homePath() + "/.local/share/Trash");
  qputenv("XDG_DATA_HOME", old);
}

}  // namespace
