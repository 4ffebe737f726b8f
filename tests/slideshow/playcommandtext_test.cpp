// The text of play commands as the player reads it: line numbers and item numbers, "*" lines and
// the last label as option letters, fields split as the C library's token splitter does, item
// kinds, line ends, which fields the album resolves as paths, and the lines made for dropped files.
#include <QtCore/QDir>

#include "core/playcommandtext.h"
#include "tests/slideshow/playcommandfixture.h"

namespace playcommand_fakes {
namespace {

// One expected item. The number is compared with both the item number and the notify id, which are
// equal in a freshly built player. In these cases a script counts as a file item just when its
// fourth field is 1, so a bare s.js is expected false, although the bare run.vbs further down does
// get its path resolved.
struct Item {
  const char *type, *file, *label, *options;
  int number, kind;
  bool fileItem;
};

// A star line with text gives the option letters, otherwise the label of the last item does, even
// when it is empty: in the script case the V of the second line is passed over because the third
// line has no label.
struct TextCase {
  const char *name;
  QString text;
  int picture;  // 0: the album's play command, n: the n-th picture's
  const char *options;
  std::vector<Item> items;
};

using PlayCommandText = PlayCommandTest;

TEST_F(PlayCommandText, LinesItemsAndOptionLetters) {
  // Files are not resolved here (the album has no file): the fields stand as written.
  const TextCase cases[] = {
      {"last label gives the letters", QStringLiteral("wav|c:\\a.wav|R"), 0, "R",
       {{"wav", "c:\\a.wav", "R", "", 1, 1, true}}},
      {"an empty field vanishes and the next moves up", QStringLiteral("media|a.mp3||v=-10"), 0, "v=-10",
       {{"media", "a.mp3", "v=-10", "", 1, 5, true}}},
      {"a dash keeps the label empty", QStringLiteral("media|a.mp3|-|v=-10"), 0, "",
       {{"media", "a.mp3", "-", "v=-10", 1, 5, true}}},
      {"the second star line wins", QStringLiteral("*R\nwav|a.wav|X\n*CW"), 0, "CW",
       {{"wav", "a.wav", "X", "", 2, 1, true}}},
      {"an empty star line leaves the letters to the label", QStringLiteral("*\nwav|a.wav|X"), 0, "X",
       {{"wav", "a.wav", "X", "", 2, 1, true}}},
      {"every line counts, the third picture numbers from 300",
       QStringLiteral("\n*I\nwav|a.wav\n\nmid|b.mid|-"), 3, "I",
       {{"wav", "a.wav", "", "", 303, 1, true}, {"mid", "b.mid", "-", "", 305, 2, true}}},
      {"CR before LF goes", QStringLiteral("wav|a.wav|-\r\nmid|b.mid\r\n"), 1, "",
       {{"wav", "a.wav", "-", "", 101, 1, true}, {"mid", "b.mid", "", "", 102, 2, true}}},
      {"types without case, unknown types kept", QStringLiteral("WAV|a.wav|-\nMp3|x.mp3|-\nNOP|P|-\nSync\nfpxr\ncda||-|from 2"),
       0, "from 2",
       {{"WAV", "a.wav", "-", "", 1, 1, true},
        {"Mp3", "x.mp3", "-", "", 2, 0, false},
        {"NOP", "P", "-", "", 3, 8, false},
        {"Sync", "", "", "", 4, 7, false},
        {"fpxr", "", "", "", 5, 6, false},
        {"cda", "-", "from 2", "", 6, 3, false}}},
      {"a fourth bar ends the line", QStringLiteral("nop|_|-|a=-10,500|more|still"), 0, "",
       {{"nop", "_", "-", "a=-10,500", 1, 8, false}}},
      {"scripts: a file only with language 1", QStringLiteral("script|s.vbs|-|1\nscript|MsgBox 1|V|2\nscript|s.js"), 0, "",
       {{"script", "s.vbs", "-", "1", 1, 4, true},
        {"script", "MsgBox 1", "V", "2", 2, 4, false},
        {"script", "s.js", "", "", 3, 4, false}}},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    MyPicture *picture = nullptr;
    // The n-th picture is reached by adding n of them with empty commands and keeping the last;
    // for 0 the pointer stays null.
    for (int i = 1; i <= c.picture; ++i) picture = AddPicture(QString());
    // The player is built but not started, so the checks see the result of parsing alone: states
    // are still Ready and aliases empty. The picture number passed is one-based, with 0 for the
    // album.
    CPlayCommand player(sink.get(), album.get(), c.text, picture ? album->GetPictureIndex(picture) + 1 : 0, picture);
    EXPECT_EQ(player.Options(), QString::fromUtf8(c.options));
    // The sizes must agree before the loop indexes the player's items. A mismatch leaves the whole
    // test, so the cases after it do not run.
    ASSERT_EQ(player.Items().size(), qsizetype(c.items.size()));
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const CPlayCommandItem *item = player.Items()[qsizetype(i)];
      const Item &e = c.items[i];
      EXPECT_EQ(item->sType, QString::fromUtf8(e.type)) << i;
      EXPECT_EQ(item->sFile, QString::fromUtf8(e.file)) << i;
      EXPECT_EQ(item->sLabel, QString::fromUtf8(e.label)) << i;
      EXPECT_EQ(item->sOptions, QString::fromUtf8(e.options)) << i;
      EXPECT_EQ(item->nItemNumber, e.number) << i;
      EXPECT_EQ(item->nNotifyId, e.number) << i;
      EXPECT_EQ(item->nKind, e.kind) << i;
      EXPECT_EQ(item->bFileItem, e.fileItem) << i;
      EXPECT_EQ(item->nState, PlayItemState::Ready) << i;
      EXPECT_EQ(item->sAlias, QString()) << i;
    }
    // Pictures left over would shift the numbering of the next case: the CR case expects 101 right
    // after a case that added three pictures.
    album->DeleteAllPictures();
  }
}

TEST_F(PlayCommandText, RunningNumbersGrowAcrossPlayers) {
  CPlayCommand first(nullptr, album.get(), QStringLiteral("wav|a.wav\nwav|b.wav"), 0, nullptr);
  CPlayCommand second(nullptr, album.get(), QStringLiteral("wav|c.wav"), 0, nullptr);
  // The counter is shared by all players in the process, so its value here depends on what ran
  // before. The first number is read and the others are checked against it: two items take a and a
  // + 1, and the second player goes on with a + 2.
  const int a = first.Items()[0]->nRunningNumber;
  EXPECT_GT(a, 0);
  EXPECT_EQ(first.Items()[1]->nRunningNumber, a + 1);
  EXPECT_EQ(second.Items()[0]->nRunningNumber, a + 2);
}

TEST_F(PlayCommandText, FilesResolveBesideTheAlbumAndTextStaysText) {
  // With a path set, relative names get the album's folder in front. The test writes none of the
  // named files, since only the resulting text is compared.
  album->SetPathName(dir.file(QStringLiteral("show.alb")), false);
  CPlayCommand player(nullptr, album.get(),
                      QStringLiteral("wav|a.wav\nmedia|music/b.mp3|-|v=-3\nscript|run.vbs\nscript|tool.js|-|1\n"
                                     "script|x = 1|-|2\nscript|y.z = 2|-|3\nnop|P\nsync|S\ncda|R|-|from 1\nbogus|name"),
                      0, nullptr);
  const QString folder = dir.path() + QLatin1Char('/');
  // Expected files in line order. A script's field is a path when the language is absent or 1;
  // with 2 or 3 it is script text and stays as written, even y.z = 2 with its dot.
  const QStringList files = {folder + QStringLiteral("a.wav"), folder + QStringLiteral("music/b.mp3"),
                             folder + QStringLiteral("run.vbs"), folder + QStringLiteral("tool.js"),
                             QStringLiteral("x = 1"), QStringLiteral("y.z = 2"), QStringLiteral("P"),
                             QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("name")};
  ASSERT_EQ(player.Items().size(), files.size());
  for (qsizetype i = 0; i < files.size(); ++i) EXPECT_EQ(player.Items()[i]->sFile, files[i]) << i;
  // Format writes the item back with its resolved file.
  EXPECT_EQ(player.Items()[1]->Format(), QStringLiteral("media|%1music/b.mp3|-|v=-3").arg(folder));
  // Empty fields at the end leave no bars behind, so this item reads back exactly as it was
  // written.
  EXPECT_EQ(player.Items()[6]->Format(), QStringLiteral("nop|P"));
}

TEST_F(PlayCommandText, LinesForDroppedFiles) {
  const QString folder = dir.path() + QLatin1Char('/');
  // The files have to exist, because a missing path is refused whatever its suffix. Their content
  // plays no part here: each holds the same single letter.
  for (const char *name : {"a.wav", "b c.wav", "m.MID", "x y.mid", "s.vbs", "t.js", "u.mp3", "v.ogg", "p.jpg", "w"})
    ASSERT_TRUE(dir.write(QString::fromUtf8(name), "x"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));
  // The suffix picks the type without regard to case. A wav or mid file with a space in its name
  // is given the type media instead.
  const struct {
    QString path;
    bool made;
    QString line;
  } cases[] = {
      {folder + QStringLiteral("a.wav"), true, QStringLiteral("wav|") + folder + QStringLiteral("a.wav")},
      {folder + QStringLiteral("b c.wav"), true, QStringLiteral("media|") + folder + QStringLiteral("b c.wav")},
      {folder + QStringLiteral("m.MID"), true, QStringLiteral("mid|") + folder + QStringLiteral("m.MID")},
      {folder + QStringLiteral("x y.mid"), true, QStringLiteral("media|") + folder + QStringLiteral("x y.mid")},
      {folder + QStringLiteral("s.vbs"), true, QStringLiteral("script|") + folder + QStringLiteral("s.vbs")},
      {folder + QStringLiteral("t.js"), true, QStringLiteral("script|") + folder + QStringLiteral("t.js")},
      {folder + QStringLiteral("u.mp3"), true, QStringLiteral("media|") + folder + QStringLiteral("u.mp3")},
      {folder + QStringLiteral("v.ogg"), true, QStringLiteral("media|") + folder + QStringLiteral("v.ogg")},
      {folder + QStringLiteral("p.jpg"), false, QString()},
      {folder + QStringLiteral("w"), false, QString()},
      {folder + QStringLiteral("folder.wav"), false, QString()},
      {folder + QStringLiteral("missing.wav"), false, QString()},
      {QString(), false, QString()},
  };
  for (const auto &c : cases) {
    // Starts with some text so that a refusal is seen to empty the line, not just to leave it
    // alone.
    QString line = QStringLiteral("old");
    EXPECT_EQ(BuildPlayCommandForFile(c.path, line), c.made) << c.path.toStdString();
    EXPECT_EQ(line, c.line) << c.path.toStdString();
  }
}

// Leading blanks and a sign are accepted and reading stops at the first other character, so "
// -30,1000" gives -30. Values too large are held at 2 to the 40th in either direction. The 1 is
// widened before the shift because an int could not hold the result.
TEST(PlayCommandNumber, ReadsLikeTheCLibrary) {
  const struct {
    const char *text;
    std::int64_t value;
  } cases[] = {{"12", 12}, {" -30,1000", -30}, {"+7x", 7}, {"", 0}, {"x1", 0}, {"-", 0},
               {"99999999999999999999", std::int64_t(1) << 40}, {"-99999999999999999999", -(std::int64_t(1) << 40)}};
  for (const auto &c : cases) EXPECT_EQ(PlayCommandNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

}  // namespace
}  // namespace playcommand_fakes
