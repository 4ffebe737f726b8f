// The settings profile: names without case, values kept byte for byte, damaged lines kept,
// changes by other processes seen, concurrent writers losing nothing.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "platform/profilestore.h"
#include "tests/fuzz/profile_fuzz_driver.h"
#include "tests/support/testsupport.h"

using testing_support::TempDir;

namespace {

TEST(ProfileStore, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  TempDir dir;
  ProfileStore p(dir.file(QStringLiteral("Corvantis/Quirvel.ini")));
  ASSERT_TRUE(p.writeString(QStringLiteral("Settings"), QStringLiteral("ThumbSize"), QStringLiteral("120")));
  EXPECT_EQ(p.readString(QStringLiteral("SETTINGS"), QStringLiteral("thumbsize")), QStringLiteral("120"));
  ASSERT_TRUE(p.writeString(QStringLiteral("settings"), QStringLiteral("THUMBSIZE"), QStringLiteral("64")));
  EXPECT_EQ(p.keys(QStringLiteral("Settings")), QStringList{QStringLiteral("ThumbSize")});
  EXPECT_EQ(p.readInt(QStringLiteral("Settings"), QStringLiteral("ThumbSize"), 0), 64);
  EXPECT_TRUE(dir.read(QStringLiteral("Corvantis/Quirvel.ini")).contains("[Settings]\nThumbSize=64\n"));
}

TEST(ProfileStore, ValuesRoundTripWhateverTheyHold) {
  const QStringList values = {
      QString(), QStringLiteral(" leading and trailing "), QStringLiteral("a=b=c"), QStringLiteral("line\nbreak\r\n"),
      QStringLiteral("back\\slash\\n"), QStringLiteral("[not a section]"), QStringLiteral("; not a comment"),
      QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"), QString(70000, QLatin1Char('x'))};
  TempDir dir;
  const QString path = dir.file(QStringLiteral("p.ini"));
  {
    ProfileStore p(path);
    for (int i = 0; i < values.size(); ++i)
      ASSERT_TRUE(p.writeString(QStringLiteral("S"), QStringLiteral("k%1").arg(i), values[i]));
  }
  ProfileStore fresh(path);
  for (int i = 0; i < values.size(); ++i) EXPECT_EQ(fresh.readString(QStringLiteral("S"), QStringLiteral("k%1").arg(i)), values[i]) << i;
  // Names with the characters the format uses survive too.
  ASSERT_TRUE(fresh.writeString(QStringLiteral("Odd]Sec"), QStringLiteral("a=b"), QStringLiteral("v")));
  EXPECT_EQ(ProfileStore(path).readString(QStringLiteral("odd]sec"), QStringLiteral("A=B")), QStringLiteral("v"));
  // Key names that begin like a comment or a section header are still keys when read back.
  const QStringList keys = {QStringLiteral("#hash"), QStringLiteral(";semicolon"), QStringLiteral("[open"),
                            QStringLiteral("[both]"), QStringLiteral("\\#escaped")};
  for (const QString &key : keys) ASSERT_TRUE(fresh.writeString(QStringLiteral("Names"), key, QStringLiteral("]")));
  ProfileStore reread(path);
  for (const QString &key : keys)
    EXPECT_EQ(reread.readString(QStringLiteral("Names"), key, QStringLiteral("lost")), QStringLiteral("]"))
        << key.toStdString();
  EXPECT_EQ(reread.keys(QStringLiteral("Names")), keys);
  EXPECT_FALSE(reread.hadDamagedLines());
}

TEST(ProfileStore, NumberFormReadsLeadingDigits) {
  struct Case { const char *text; int expected; } cases[] = {
      {"42", 42}, {"  -7", -7}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"+5", 5},
      {"2147484158", int(2147484158u)}, {"4294967295", -1}, {"-1", -1}};
  for (const Case &c : cases) EXPECT_EQ(ProfileStore::parseInt(QString::fromLatin1(c.text)), c.expected) << c.text;
  TempDir dir;
  ProfileStore p(dir.file(QStringLiteral("p.ini")));
  EXPECT_EQ(p.readInt(QStringLiteral("Settings"), QStringLiteral("Missing"), 17), 17);
}

TEST(ProfileStore, DamagedLinesAreKeptAndTheRestStillReads) {
  TempDir dir;
  const char raw[] = "; comment\n[Settings]\nThumbSize=99\ngarbage without equals\n\xff\xfe\x00" "binary\n[Broken\nDebug=1\n";
  const QByteArray damaged(raw, sizeof(raw) - 1);
  ASSERT_TRUE(dir.write(QStringLiteral("p.ini"), damaged));
  ProfileStore p(dir.file(QStringLiteral("p.ini")));
  EXPECT_TRUE(p.hadDamagedLines());
  EXPECT_EQ(p.readInt(QStringLiteral("Settings"), QStringLiteral("ThumbSize"), 0), 99);
  EXPECT_EQ(p.readInt(QStringLiteral("Settings"), QStringLiteral("Debug"), 0), 1);
  ASSERT_TRUE(p.writeString(QStringLiteral("Settings"), QStringLiteral("New"), QStringLiteral("1")));
  const QByteArray after = dir.read(QStringLiteral("p.ini"));
  EXPECT_TRUE(after.contains("garbage without equals\n"));
  EXPECT_TRUE(after.contains(QByteArray("\xff\xfe\x00" "binary\n", 10)));
  EXPECT_TRUE(after.contains("; comment\n"));
  EXPECT_EQ(ProfileStore(dir.file(QStringLiteral("p.ini"))).readInt(QStringLiteral("Settings"), QStringLiteral("New"), 0), 1);
}

TEST(ProfileStore, AHeaderWithoutANameKeepsItsLinesApartThroughWrites) {
  // The lines under "[ ]" belong to no section a name can reach; a write elsewhere must not move
  // them under the section before, where they would replace its values.
  TempDir dir;
  const QByteArray text = "[Settings]\nThumbSize=80\n[ ]\nThumbSize=200\n";
  ASSERT_TRUE(dir.write(QStringLiteral("p.ini"), text));
  ProfileStore p(dir.file(QStringLiteral("p.ini")));
  EXPECT_EQ(p.readInt(QStringLiteral("Settings"), QStringLiteral("ThumbSize"), 0), 80);
  EXPECT_TRUE(p.hadDamagedLines());
  ASSERT_TRUE(p.writeString(QStringLiteral("Other"), QStringLiteral("k"), QStringLiteral("v")));
  EXPECT_TRUE(dir.read(QStringLiteral("p.ini")).startsWith(text)) << dir.read(QStringLiteral("p.ini")).toStdString();
  ProfileStore fresh(dir.file(QStringLiteral("p.ini")));
  EXPECT_EQ(fresh.readInt(QStringLiteral("Settings"), QStringLiteral("ThumbSize"), 0), 80);
}

// Each fuzz input is written through the profile's synced write: on a real disk the fuzzer would
// crawl, so the driver works in a memory file system wherever the machine has one.
TEST(ProfileStore, FuzzDriverWritesToAMemoryFileSystem) {
  struct statfs shm {};
  if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no writable memory file system at /dev/shm";
  ASSERT_TRUE(profile_fuzz::workFolder().isValid());
  struct statfs used {};
  ASSERT_EQ(::statfs(QFile::encodeName(profile_fuzz::workFolder().path()).constData(), &used), 0);
  EXPECT_EQ(used.f_type, TMPFS_MAGIC) << profile_fuzz::workFolder().path().toStdString();
}

// The fuzz target's checks on its seeds and on inputs it once failed on (bytes inline), so that
// they hold in the ordinary run too.
TEST(ProfileStore, FuzzChecksHoldOnTheSeedsAndPastFinds) {
  QList<QByteArray> inputs{
      "[S]\n\\ padded=1\n",           // an escaped blank before a key
      "[S]\nk=v\xec\r\r\nx=1\n",          // a character cut at the end of a line
      "[S]\nk=\xec\n[T]\nk=2\n",
  };
  QDir seeds(::testing_support::sourceDir() + QStringLiteral("/tests/fuzz/seeds/profile"));
  for (const QString &name : seeds.entryList(QDir::Files)) {
    QFile f(seeds.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    inputs << f.readAll();
  }
  for (const QByteArray &in : inputs) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(in.constData());
    EXPECT_EQ(profile_fuzz::run(bytes, std::size_t(in.size())), QString()) << in.toStdString();
  }
  // A line whose last character is cut is damaged, not a value without that character.
  TempDir dir;
  ASSERT_TRUE(dir.write(QStringLiteral("p.ini"), "[S]\nk=v\xec\n"));
  ProfileStore p(dir.file(QStringLiteral("p.ini")));
  EXPECT_FALSE(p.contains(QStringLiteral("S"), QStringLiteral("k")));
  EXPECT_TRUE(p.hadDamagedLines());
}

TEST(ProfileStore, ChangesByAnotherWriterAreSeenByTheNextRead) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("p.ini"));
  ProfileStore reader(path);
  ProfileStore writer(path);
  EXPECT_FALSE(reader.contains(QStringLiteral("S"), QStringLiteral("k")));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(writer.writeInt(QStringLiteral("S"), QStringLiteral("k"), i));
    EXPECT_EQ(reader.readInt(QStringLiteral("S"), QStringLiteral("k"), -1), i);
  }
  ASSERT_TRUE(writer.removeKey(QStringLiteral("S"), QStringLiteral("k")));
  EXPECT_FALSE(reader.contains(QStringLiteral("S"), QStringLiteral("k")));
}

TEST(ProfileStore, RemovingSectionsAndKeys) {
  TempDir dir;
  ProfileStore p(dir.file(QStringLiteral("p.ini")));
  ASSERT_TRUE(p.apply({{QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")},
                       {QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2")},
                       {QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("3")}}));
  ASSERT_TRUE(p.removeKey(QStringLiteral("a"), QStringLiteral("X")));
  EXPECT_EQ(p.keys(QStringLiteral("A")), QStringList{QStringLiteral("y")});
  ASSERT_TRUE(p.removeSection(QStringLiteral("a")));
  EXPECT_EQ(p.sections(), QStringList{QStringLiteral("B")});
  EXPECT_FALSE(p.writeString(QString(), QStringLiteral("k"), QStringLiteral("v")));
  // A key of blanks only has no name the file can keep: refused, not reported as written and lost.
  EXPECT_FALSE(p.writeString(QStringLiteral("B"), QStringLiteral("  "), QStringLiteral("v")));
  EXPECT_FALSE(p.lastError().isEmpty());
  EXPECT_EQ(p.keys(QStringLiteral("B")), QStringList{QStringLiteral("z")});
  // A batch with a bad change writes none of its changes, and none of them is read back either.
  EXPECT_FALSE(p.apply({{QStringLiteral("B"), QStringLiteral("first"), QStringLiteral("1")},
                        {QStringLiteral("B"), QStringLiteral(" "), QStringLiteral("2")}}));
  EXPECT_FALSE(p.contains(QStringLiteral("B"), QStringLiteral("first")));
}

TEST(ProfileStore, UnwritableFolderFailsWithAReason) {
  TempDir dir;
  // A file where the folder should be: no write can succeed, whoever runs the test.
  ASSERT_TRUE(dir.write(QStringLiteral("sub"), "not a folder"));
  ProfileStore p(dir.file(QStringLiteral("sub/p.ini")));
  EXPECT_FALSE(p.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
  EXPECT_FALSE(p.lastError().isEmpty());
  EXPECT_EQ(p.readString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("default")), QStringLiteral("default"));
}

TEST(ProfileStore, TwoProcessesWritingAtOnceLoseNoKey) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("Corvantis/Quirvel.ini"));
  constexpr int kPerProcess = 150;
  // Two writer programs (tests/platform/programs/profile_writer.cpp) write at once.
  QProcess writers[2];
  for (int c = 0; c < 2; ++c)
    writers[c].start(::testing_support::binaryDir() + QStringLiteral("/bin/profile_writer"),
                     {path, QString::number(c), QString::number(kPerProcess)});
  for (QProcess &writer : writers) {
    ASSERT_TRUE(writer.waitForFinished(120000)) << writer.errorString().toStdString();
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0);
  }
  ProfileStore p(path);
  EXPECT_EQ(p.keys(QStringLiteral("Race")).size(), 2 * kPerProcess);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kPerProcess; ++i)
      EXPECT_EQ(p.readInt(QStringLiteral("Race"), QStringLiteral("p%1_%2").arg(c).arg(i), -1), i);
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
}

}  // namespace
