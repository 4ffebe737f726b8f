// Movable memory blocks, run-time libraries, the language-file reader and the message service.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <cstring>
#include <dlfcn.h>

#include "platform/dynlib.h"
#include "platform/globalmem.h"
#include "platform/langfile.h"
#include "platform/messageservice.h"
#include "tests/fuzz/langfile_fuzz_driver.h"
#include "tests/support/testsupport.h"

namespace {

// Writing 0xAB over the ten zeroed bytes lets the later growth to 20 be read at its seam: index 9
// is the last old byte and must keep 0xAB, index 10 is the first added one and must be 0.
TEST(GlobalMemory, ZeroInitGrowAndFree) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);
  {
    // The inner scope drops this pointer before the block is resized, since resizing may move the
    // bytes. Afterwards the address is taken afresh from the new handle.
    GlobalLocker<unsigned char> p(h);
    ASSERT_TRUE(p);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.get()[i], 0);
    std::memset(p.get(), 0xAB, 10);
  }
  // With this flag only the bytes past the old size are zeroed. After success the returned handle
  // is the one to use and free, not h.
  HGLOBAL g = GlobalReAlloc(h, 20, GMEM_ZEROINIT);
  ASSERT_NE(g, nullptr);
  {
    GlobalLocker<unsigned char> p(g);
    EXPECT_EQ(p.get()[9], 0xAB);
    EXPECT_EQ(p.get()[10], 0);
  }
  EXPECT_EQ(GlobalFree(g), nullptr);
}

// Blocks the size of large pictures are mapped apart and reused after they are freed: a block
// asked zeroed is zero however it was used before, and growing or shrinking one keeps its bytes.
TEST(GlobalMemory, LargeBlocksAreReusedAndStillZeroedWhenAsked) {
  constexpr std::size_t kLarge = std::size_t(40) << 20;
  // Round 0 dirties a zeroed block and frees it, round 1 asks for no zeroing, so its contents are
  // not checked, and round 2 must again read zero after two dirty uses.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HGLOBAL h = GlobalAlloc(round == 1 ? GMEM_MOVEABLE : GHND, kLarge);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), kLarge);
    auto *p = static_cast<unsigned char *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    if (round != 1) {
      bool zero = true;
      // A stride below 4096 lands in each 4 KiB stretch while reading about ten thousand bytes
      // instead of 42 million. The last step stops short of the end, so the final byte is checked
      // on its own.
      for (std::size_t i = 0; i < kLarge; i += 4093) zero = zero && p[i] == 0;
      EXPECT_TRUE(zero && p[kLarge - 1] == 0);
    }
    std::memset(p, 0x5A, kLarge);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
  // Growing inside the mapping, beyond it, and shrinking below the size of large blocks.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kLarge);
  ASSERT_NE(h, nullptr);
  std::memset(GlobalLock(h), 0x11, kLarge);
  GlobalUnlock(h);
  // Each pass resizes the result of the one before: 41,943,040 bytes grow to 41,944,040, then to
  // 83,886,080, then shrink to 1000.
  for (const std::size_t size : {kLarge + 1000, kLarge * 2, std::size_t(1000)}) {
    const std::size_t before = GlobalSize(h);
    h = GlobalReAlloc(h, size, GMEM_ZEROINIT);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalSize(h), size);
    const auto *p = static_cast<const unsigned char *>(GlobalLock(h));
    EXPECT_EQ(p[0], 0x11);
    // Only the first kLarge bytes ever held 0x11; what the first growth added is zero. So the last
    // byte to compare is 41,943,039 on both growths and 999 after the shrink.
    EXPECT_EQ(p[std::min(kLarge, size) - 1], 0x11);
    // Only growth adds bytes to check. After the shrink, before is 83,886,080, far outside the
    // 1000 bytes left, so indexing with it would read past the block.
    if (size > before) {
      EXPECT_EQ(p[before], 0);
      EXPECT_EQ(p[size - 1], 0);
    }
    GlobalUnlock(h);
  }
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, RefusesAbsurdSizesAndForeignHandles) {
  EXPECT_EQ(GlobalAlloc(GHND, kGlobalMaxBlock + 1), nullptr);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  // Readable memory that GlobalAlloc never handed out: the size query has to recognise that it is
  // no block and answer 0.
  int notABlock[16] = {};
  EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(notABlock)), 0u);
  // An empty block is still a real block with a handle to free. A size of 0 alone therefore does
  // not tell it from a bad handle.
  HGLOBAL zero = GlobalAlloc(GHND, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(GlobalSize(zero), 0u);
  GlobalFree(zero);
}

TEST(DynamicLibrary, OpensByAbsolutePathOnlyAndBindsByName) {
  // The toolkit library this test runs with stands in for a plug-in: found where it is loaded from.
  Dl_info info{};
  // dladdr returns nonzero on success and gives the file that holds qVersion. The path must be
  // absolute, because open takes no other kind.
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&qVersion), &info), 0);
  const QString qtCore = QString::fromLocal8Bit(info.dli_fname);
  ASSERT_TRUE(QDir::isAbsolutePath(qtCore)) << qtCore.toStdString();

  DynamicLibrary library;
  ASSERT_TRUE(library.open(qtCore)) << library.errorString().toStdString();
  EXPECT_EQ(library.path(), qtCore);
  // The loader knows nothing of types, so the pointer type given here must match the function's
  // real signature.
  auto version = library.resolve<const char *(*)()>("qVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), qVersion());
  EXPECT_EQ(library.symbol("NoSuchEntryPoint"), nullptr);
  EXPECT_EQ(DynamicLibrary::programSymbol("qVersion"), reinterpret_cast<void *>(&qVersion));
  // The test itself is linked to this library, so it stays loaded after the close. The null symbol
  // that follows comes from the closed object, not from the code being gone.
  library.close();
  EXPECT_FALSE(library.isOpen());
  EXPECT_EQ(library.symbol("qVersion"), nullptr);

  // Never from the current folder or the search path by a bare name; a file that is no library
  // fails with the loader's reason.
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write("QPX_Fake.so", "not a library"));
  // The first two are refused for their form, a bare name and a relative path, though a loader
  // might find them. The last two are absolute, but one names a text file and the other nothing.
  const QStringList refusedPaths{QStringLiteral("libQt6Core.so.6"), QStringLiteral("./QPX_Fake.so"),
                                 dir.file("QPX_Fake.so"), dir.file("QPX_Missing.so")};
  for (const QString &path : refusedPaths) {
    DynamicLibrary refused;
    EXPECT_FALSE(refused.open(path)) << path.toStdString();
    EXPECT_FALSE(refused.isOpen());
    EXPECT_FALSE(refused.errorString().isEmpty()) << path.toStdString();
  }
}

TEST(LanguageTable, ReadsSectionsAndEscapes) {
  LanguageTable t;
  QString error;
  ASSERT_TRUE(t.load("\xEF\xBB\xBFQuirvelLanguage 1\n# c\n[Strings]\n40151=Erreur !\n5=a\\nb\\t\\\\c\n"
                     "[Dialog 137]\n0=Caption\n1000=&Print\n[Text]\n7=text\n",
                     &error))
      << qPrintable(error);
  EXPECT_EQ(t.string(40151).value_or(QString()), QStringLiteral("Erreur !"));
  EXPECT_EQ(t.string(5).value_or(QString()), QStringLiteral("a\nb\t\\c"));
  EXPECT_EQ(t.dialogText(137, 1000).value_or(QString()), QStringLiteral("&Print"));
  EXPECT_EQ(t.dialogTexts(137).size(), 2);
  EXPECT_EQ(t.text(7).value_or(QString()), QStringLiteral("text"));
  EXPECT_FALSE(t.string(6).has_value());
  EXPECT_EQ(t.damagedLines(), 0);
}

TEST(LanguageTable, DamageIsContained) {
  // The binary case gives its length because its first byte is zero and would end a plain C string
  // at once. The four damaged lines of the mixed case are the one without an equals sign, the key
  // x, the unknown section header and the entry beneath it.
  struct Case { const char *name; QByteArray data; bool loads; int damaged; bool firstKept = false; } cases[] = {
      {"no header", "[Strings]\n1=a\n", false, 0},
      {"binary", QByteArray("\x00\x01\x02\xff", 4), false, 0},
      {"wrong version", "QuirvelLanguage 2\n[Strings]\n1=a\n", false, 0},
      {"bad lines skipped", "QuirvelLanguage 1\n[Strings]\n1=a\nnonsense\nx=1\n2=b\n[Bogus]\n3=c\n", true, 4, true},
      {"bad utf8 line", "QuirvelLanguage 1\n[Strings]\n1=\xff\xfe\n2=b\n", true, 1},
      {"utf8 cut at the line end", "QuirvelLanguage 1\n[Strings]\n1=a\xec\n2=b\n", true, 1},
  };
  for (const Case &c : cases) {
    LanguageTable t;
    // Entry 99 is loaded beforehand so that a refused second load can be seen to leave the table
    // as it was.
    t.load("QuirvelLanguage 1\n[Strings]\n99=kept\n");
    QString error;
    EXPECT_EQ(t.load(c.data, &error), c.loads) << c.name;
    if (!c.loads) {
      EXPECT_FALSE(error.isEmpty()) << c.name;
      EXPECT_EQ(t.string(99).value_or(QString()), QStringLiteral("kept")) << c.name << ": a refused file changes nothing";
    } else {
      EXPECT_EQ(t.damagedLines(), c.damaged) << c.name;
      // Entry 2 follows the damage in each file that loads, so it shows that reading resumes on
      // the next line. In the cut case, 0xEC announces more bytes, and the decoder must not
      // swallow the newline as one of them.
      EXPECT_EQ(t.string(2).value_or(QString()), QStringLiteral("b")) << c.name;
      EXPECT_EQ(t.string(1).has_value(), c.firstKept) << c.name << ": a damaged line gives no text";
    }
  }
}

// The fuzz target's checks on its seeds and on inputs it once failed on (bytes inline), so that
// they hold in the ordinary run too.
TEST(LanguageTable, FuzzChecksHoldOnTheSeedsAndPastFinds) {
  // The first value ends in a lone backslash with nothing to escape, and the third is empty.
  QList<QByteArray> inputs{"QuirvelLanguage 1\n[Strings]\n1=ends with \\\n2=a\\tb\\\\\n3=\n"};
  QDir seeds(::testing_support::sourceDir() + QStringLiteral("/tests/fuzz/seeds/langfile"));
  for (const QString &name : seeds.entryList(QDir::Files)) {
    QFile f(seeds.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    inputs << f.readAll();
  }
  // One input is inline, so more than one proves that the seed folder was found. A missing folder
  // lists no files and would otherwise pass unnoticed.
  ASSERT_GT(inputs.size(), 1);
  for (const QByteArray &in : inputs) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(in.constData());
    EXPECT_EQ(langfile_fuzz::run(bytes, std::size_t(in.size())), QString()) << in.toStdString();
  }
}

TEST(MessageService, HandlerAnswersAndHeadlessTakesTheDefault) {
  // The default button flag picks by position: the first without a flag, so Yes, and the third of
  // Yes, No and Cancel with MB_DEFBUTTON3, so Cancel.
  EXPECT_EQ(MessageService::defaultAnswer(mb::MB_YESNOCANCEL), mb::IDYES);
  EXPECT_EQ(MessageService::defaultAnswer(mb::MB_YESNOCANCEL | mb::MB_DEFBUTTON3), mb::IDCANCEL);
  EXPECT_EQ(MessageService::defaultAnswer(mb::MB_OKCANCEL | mb::MB_DEFBUTTON2), mb::IDCANCEL);
  // This must hold before show is called without a handler, or a real box would wait for a click.
  EXPECT_TRUE(MessageService::isHeadless());
  EXPECT_EQ(MessageService::show(QStringLiteral("t"), QStringLiteral("c"), mb::MB_YESNO | mb::MB_DEFBUTTON2), mb::IDNO);
  {
    // While the recorder lives it answers in place of the default. Retry is also the first button
    // here, so the recorded message is what shows that the recorder was asked.
    testing_support::MessageRecorder rec;
    rec.answers = {mb::IDRETRY};
    EXPECT_EQ(MessageService::show(QStringLiteral("disk full"), QStringLiteral("Error !"), mb::MB_RETRYCANCEL), mb::IDRETRY);
    ASSERT_EQ(rec.shown.size(), 1);
    EXPECT_EQ(rec.shown[0].text, QStringLiteral("disk full"));
  }
  // The box a request makes says its text as plain text, whatever markup the text holds.
  const MessageRequest request{QStringLiteral("Delete \"<b>x</b>.jpg\"?<br>It is safe."), QStringLiteral("Caution"),
                               mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2, nullptr};
  // The box is built but not shown, so its properties can be read without running it.
  const std::unique_ptr<QMessageBox> box = MessageService::createBox(request);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->text(), request.text);
  EXPECT_EQ(box->windowTitle(), request.caption);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::No));
  QDialog dialog;
  // With no handler set, a headless dialog returns at once as rejected. The handler below then
  // supplies the result until it leaves scope at the end of the test.
  EXPECT_EQ(MessageService::runModal(dialog), int(QDialog::Rejected));
  ScopedDialogHandler accept([](QDialog &) { return int(QDialog::Accepted); });
  EXPECT_EQ(MessageService::runModal(dialog), int(QDialog::Accepted));
}

}  // namespace
