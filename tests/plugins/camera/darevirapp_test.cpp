// The camera plug-in with the program's functions answered by the test: what QPX_Init binds and
// reads (the field slots' names, the zoom factor, the configuration file or the map that ships
// with the plug-in), what a picture added afterwards receives, and the set-up dialog.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <sys/stat.h>

#include "core/moduleversion.h"
#include "platform/profilestore.h"
#include "plugins/camera/darevirapp.h"
#include "plugins/camera/setupdlg.h"
#include "tests/plugins/camera/cameratestkit.h"
#include "tests/support/testsupport.h"

namespace {

using namespace camera_test;
using darevir::CDareVirApp;

// The program as the plug-in sees it: a profile, texts, and the custom fields of one picture.
struct FakeProgram {
  QMap<QString, QString> profile;  // "section/key" (section and key in small letters)
  QMap<unsigned, QString> texts;
  QStringList fieldWrites;         // "field=text" or "field=#value"
  QStringList localised;           // "dialog id" of every InitDlgBoxText
  QStringList missing;             // functions the program lacks
} g_program;

// Both the section and the key are lowered, so a lookup ignores case as long as it comes through
// here. Tests that write into g_program.profile directly bypass this and must spell the key in
// small letters, as in "qpx_darevir/zoomfactor".
QString profileKey(const char16_t *section, const char16_t *key) {
  return QString::fromUtf16(section).toLower() + QLatin1Char('/') + QString::fromUtf16(key).toLower();
}

// Returns the full length of the text, not the number of units copied, so a result of size or more
// tells the caller that the text was cut. "Shutter" with a size of 4 leaves "Shu" and a terminator
// in the buffer and returns 7. With a null buffer or a size of 0 nothing is written and only the
// length comes back.
int copyOut(const QString &text, char16_t *buffer, int size) {
  if (buffer && size > 0) {
    const int n = int(std::min<qsizetype>(text.size(), size - 1));
    std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), n, buffer);
    buffer[n] = 0;
  }
  return int(text.size());
}

extern "C" {
void FakeSetPictureComment(MyPicture *, const char16_t *) {}
// The number counts only when text is null, and the '#' keeps it apart from a text made of digits:
// a null text with 86398 is logged as "Time=#86398", while the text "800" is logged as "ISO=800".
// The order of the log is the order of the calls, which the tests compare too.
int FakeSetPictureCField(MyPicture *, const char16_t *field, const char16_t *text, int value) {
  g_program.fieldWrites << QString::fromUtf16(field) + QLatin1Char('=') +
                               (text ? QString::fromUtf16(text) : QLatin1Char('#') + QString::number(value));
  return 1;
}
// The fallback is used only when the key is absent; a key stored with an empty text yields that
// empty text.
int FakeGetMyProfileString(const char16_t *section, const char16_t *key, const char16_t *fallback, char16_t *buffer,
                           int size) {
  return copyOut(g_program.profile.value(profileKey(section, key), QString::fromUtf16(fallback)), buffer, size);
}
int FakeWriteMyProfileString(const char16_t *section, const char16_t *key, const char16_t *value) {
  g_program.profile[profileKey(section, key)] = QString::fromUtf16(value);
  return 1;
}
// An id without a text gives an empty string and length 0, which is how the tests stand for a
// program that has no translation of a name.
int FakeMyLoadString(unsigned id, char16_t *buffer, int size) { return copyOut(g_program.texts.value(id), buffer, size); }
void FakeInitDlgBoxText(void *, int id) { g_program.localised << QString::number(id); }
}

// The missing list is consulted at every lookup, so a test can take a function away between two
// calls. A name that is not in the table also gives null, since QMap::value returns a default-made
// pointer.
void *Resolve(const char *name) {
  if (g_program.missing.contains(QString::fromLatin1(name))) return nullptr;
  const QMap<QString, void *> functions = {
      {"SetPictureComment", reinterpret_cast<void *>(&FakeSetPictureComment)},
      {"SetPictureCField", reinterpret_cast<void *>(&FakeSetPictureCField)},
      {"GetMyProfileString", reinterpret_cast<void *>(&FakeGetMyProfileString)},
      {"WriteMyProfileString", reinterpret_cast<void *>(&FakeWriteMyProfileString)},
      {"MyLoadString", reinterpret_cast<void *>(&FakeMyLoadString)},
      {"InitDlgBoxText", reinterpret_cast<void *>(&FakeInitDlgBoxText)},
  };
  return functions.value(QString::fromLatin1(name));
}

class DareVir : public ::testing::Test {
 protected:
  // The fakes are plain functions without a context argument, so their state has to be global and
  // is replaced before each test. The plug-in object is a single instance that outlives a test;
  // each test therefore calls Init before it looks at anything.
  void SetUp() override { g_program = FakeProgram(); }
  // The handlers are set outside the fixture and the tests' lambdas capture locals by reference.
  // Left in place, they would refer to dead variables once the test body has returned.
  void TearDown() override {
    darevir::SetModalHandler({});
    darevir::SetConfigurationOpener({});
    darevir::SetModifierSource({});
  }
  // Init as the program calls it, for a library lying in `folder`.
  int Init(const QString &library = QStringLiteral("/usr/lib/quirvel/plugins/QPX_DareVir.so")) {
    return app().Init(&Resolve, library);
  }
  static CDareVirApp &app() { return CDareVirApp::Instance(); }
  static QStringList FieldNames() {
    QStringList names;
    for (const darevir::CameraField &f : app().Fields()) names << f.fieldName;
    return names;
  }

  // The folder in which the configuration file is looked for, not to be confused with
  // g_program.profile, which holds the section and key settings. As a fixture member it exists
  // before SetUp and is destroyed after TearDown.
  testing_support::ScopedProfile profile;
};

TEST_F(DareVir, InitNamesTheSlotsFieldsFromTheProfileTheProgramsTextsOrInEnglish) {
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(FieldNames(), (QStringList{"Date", "Time", "Shutter", "Aperture", "Flash", "Zoom", "Macro", "Resolution",
                                      "ImageDescription", "UserComment", "Title", "Comment", "Author", "Keywords",
                                      "Subject"}));
  EXPECT_EQ(app().Section(), QStringLiteral("Qpx_DareVir"));
  EXPECT_EQ(app().ZoomFactor(), 1);

  // The program's language names the fields by default; the profile names them whatever the language.
  g_program.texts[201 + 17921] = QStringLiteral("Datum");
  // Slot 2 has a program text as well as a profile entry, and "Belichtung" from the profile must
  // win. Slot 1 has neither and keeps the English "Time".
  g_program.texts[203 + 17921] = QStringLiteral("Verschluss");
  g_program.profile[QStringLiteral("qpx_darevir/shutter")] = QStringLiteral("Belichtung");
  // The blank in front and the letter behind are deliberate: the number is taken from the start of
  // the text and the rest is ignored, giving 1.6.
  g_program.profile[QStringLiteral("qpx_darevir/zoomfactor")] = QStringLiteral(" 1.6x");
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(FieldNames().mid(0, 3), (QStringList{"Datum", "Time", "Belichtung"}));
  EXPECT_DOUBLE_EQ(app().ZoomFactor(), 1.6);

  // Without the program's texts no slot has a field; without SetPictureComment Init says 0.
  g_program.missing = QStringList{"MyLoadString", "SetPictureComment"};
  EXPECT_EQ(Init(), 0);
  // All 15 names are empty even though the profile still holds "Belichtung" for the shutter, so a
  // missing MyLoadString also keeps the profile's names from being used.
  EXPECT_EQ(FieldNames(), QStringList(15, QString()));
}

TEST_F(DareVir, ConfigurationFileGivesTheMapAndTheZoomFactorsAndTheBuiltInMapServesWithoutOne) {
  // The map that ships with the plug-in while the user has no file.
  EXPECT_EQ(Init(QStringLiteral("/opt/q/QPX_DareVir.so")), 1);
  EXPECT_EQ(app().ConfigPath(), profile.dir().file(QStringLiteral("Corvantis/QPX_DareVir.ini")));
  ASSERT_FALSE(app().Tables().tagMap.empty());
  EXPECT_EQ(app().Tables().tagMap.front().field, QStringLiteral("Make"));

  // Value texts are looked up under the tag written as 0x and four small hex digits, whatever the
  // spelling of the section that defines it. So [0x3] takes 8=eight from [0x0003] and its own
  // 7=seven is ignored. Within [0x8822], 2 and 02 are the same number and the first one stays, the
  // empty 3 is dropped, and 4x counts as 4.
  QByteArray text = "; A map\n"
                    "[0x920A]\nType=5\nField=Focal\n"          // capital digits: its texts under [0x920a]
                    "[0x920a]\n1=one\n"
                    "[0x3]\nType=3\nField=Short name\n7=seven\n"  // texts only under [0x0003], another section
                    "[0x0003]\n8=eight\n"
                    "[Other]\nField=not a tag\n"
                    "[0x8822]\nField=Program\nOffset=2\n2=Normal\n02=Second two\n3=\n4x=Four\n"
                    "[ZoomFactor]\nModel Seven=6\nOther Model=x\nThird= 1.5e1 \n";
  // Adds 210 tags, 0x1000 to 0x10d1, to run past the limit of 200 rows. F0 lands at index 4, so
  // F195 takes the last place, index 199, and F196 to F209 are left out.
  for (int i = 0; i < 210; ++i) text += QStringLiteral("[0x%1]\nField=F%2\n").arg(0x1000 + i, 0, 16).arg(i).toLatin1();
  ASSERT_TRUE(profile.dir().write(QStringLiteral("Corvantis/QPX_DareVir.ini"), text));
  EXPECT_EQ(Init(QStringLiteral("/opt/q/QPX_DareVir.so")), 1);
  const auto &map = app().Tables().tagMap;
  ASSERT_EQ(map.size(), 200u);
  EXPECT_EQ(map[0].tag, 0x920Au);
  EXPECT_EQ(map[0].type, 5);
  EXPECT_EQ(map[0].valueTexts, (std::map<std::int32_t, QString>{{1, "one"}}));
  EXPECT_EQ(map[1].tag, 3u);
  EXPECT_EQ(map[1].field, QStringLiteral("Short name"));
  EXPECT_EQ(map[1].valueTexts, (std::map<std::int32_t, QString>{{8, "eight"}}));
  EXPECT_EQ(map[3].tag, 0x8822u);
  EXPECT_EQ(map[3].offset, 2);
  // The section has no Type line, so 3 is the default.
  EXPECT_EQ(map[3].type, 3);
  EXPECT_EQ(map[3].valueTexts, (std::map<std::int32_t, QString>{{2, "Normal"}, {4, "Four"}}));
  EXPECT_EQ(map[199].field, QStringLiteral("F195"));  // four of the tags came first
  EXPECT_EQ(app().Tables().zoomFactors.value(QStringLiteral("Model Seven")), 6);
  // The default of -1 shows that the model is present with a factor of 0: a text that is no number
  // is kept as 0 rather than skipped.
  EXPECT_EQ(app().Tables().zoomFactors.value(QStringLiteral("Other Model"), -1), 0);
  EXPECT_EQ(app().Tables().zoomFactors.value(QStringLiteral("Third")), 15);
}

TEST_F(DareVir, PicturesAddedAfterInitGetTheirCameraDataThroughTheProgram) {
  testing_support::TempDir dir;
  ExifSpec spec;
  const ExifWriter w(true);
  spec.bigEndian = true;
  spec.ifd0 = {ExifWriter::ascii(0x010F, "Corvantis"), ExifWriter::ascii(0x0110, "Model Seven")};
  spec.exif = {w.rational(0x829A, 1, 500), ExifWriter::ascii(0x9003, "2020:02:29 23:59:58"), w.shortEntry(0x8827, 800)};
  const QByteArray picture = PictureJpeg();
  // The first two bytes are the JPEG start marker, which has to stay in front; the Exif segment
  // (APP1, 0xE1) goes right behind it and the rest of the picture follows unchanged.
  const QByteArray withExif = picture.left(2) + Segment(0xE1, BuildExifData(spec)) + picture.mid(2);
  ASSERT_TRUE(dir.write(QStringLiteral("shot.JPG"), withExif));
  // The same bytes under another extension, so that a difference in outcome can come only from the
  // file name.
  ASSERT_TRUE(dir.write(QStringLiteral("shot.png"), withExif));
  EXPECT_EQ(Init(), 1);
  // The fakes ignore the picture they are handed, so any address other than null will do; it must
  // not be dereferenced.
  auto *picture1 = reinterpret_cast<MyPicture *>(0x1000);
  EXPECT_EQ(app().PostLoadFile(picture1, dir.file(QStringLiteral("shot.JPG"))), 1);
  // One date text fills two fields: the day goes to Date and the seconds since midnight to Time,
  // 23 * 3600 + 59 * 60 + 58 = 86398.
  EXPECT_EQ(g_program.fieldWrites, (QStringList{"Make=Corvantis", "Shutter=1/500",
                                                QStringLiteral("Date=#%1").arg(DayAt(2020, 2, 29)), "Time=#86398",
                                                "ISO=800"}));
  // Other file types, missing files and folders are left alone; without a picture or without
  // SetPictureCField nothing is done at all.
  g_program.fieldWrites.clear();
  EXPECT_EQ(app().PostLoadFile(picture1, dir.file(QStringLiteral("shot.png"))), 1);
  EXPECT_EQ(app().PostLoadFile(picture1, dir.file(QStringLiteral("missing.jpg"))), 1);
  EXPECT_EQ(app().PostLoadFile(picture1, dir.path() + QStringLiteral("/.jpg")), 1);
  EXPECT_EQ(app().PostLoadFile(nullptr, dir.file(QStringLiteral("shot.JPG"))), 0);
  g_program.missing = QStringList{"SetPictureCField"};
  Init();
  EXPECT_EQ(app().PostLoadFile(picture1, dir.file(QStringLiteral("shot.JPG"))), 0);
  EXPECT_TRUE(g_program.fieldWrites.isEmpty());
}

TEST_F(DareVir, ExifDeepInTheFileIsReadAndAPipeNamedLikeAPictureDoesNotHoldTheReadUp) {
  testing_support::TempDir dir;
  ExifSpec spec;
  spec.ifd0 = {ExifWriter::ascii(0x010E, "far")};
  // Comments of 64 KiB each in front of the Exif segment: beyond the first block read.
  QList<QByteArray> segments;
  // A segment's length is a 16-bit number, so one comment can't hold more than about 64 KiB. Three
  // of 65000 bytes put the Exif segment some 195000 bytes into the file.
  for (int i = 0; i < 3; ++i) segments << Segment(0xFE, QByteArray(65000, 'c'));
  segments << Segment(0xE1, BuildExifData(spec));
  ASSERT_TRUE(dir.write(QStringLiteral("far.jpg"), JpegOf(segments)));
  EXPECT_EQ(Init(), 1);
  app().PostLoadFile(reinterpret_cast<MyPicture *>(0x1000), dir.file(QStringLiteral("far.jpg")));
  EXPECT_EQ(g_program.fieldWrites, QStringList{"ImageDescription=far"});
  const QString fifo = dir.file(QStringLiteral("pipe.jpg"));
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here. A plain open would hang the program while it adds a folder.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_TRUE(testing_support::ReturnsAtOnce(
      [&] { app().PostLoadFile(reinterpret_cast<MyPicture *>(0x1000), fifo); }, fifo));
}

// --- the set-up dialog ---

TEST_F(DareVir, SetupShowsTheSettingsAndTheMapAndOkSavesTheFieldsAndTheZoomFactor) {
  g_program.profile[QStringLiteral("qpx_darevir/flash")] = QStringLiteral("Blitz");
  g_program.profile[QStringLiteral("qpx_darevir/zoomfactor")] = QStringLiteral("1.5");
  Init();
  QStringList seen;
  // The handler stands in for the modal loop: it plays the user and returns the result, so the
  // test needs no event loop.
  darevir::SetModalHandler([&](QDialog &dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("DareVir QPX Setup"));
    // The ids are consecutive: eight field names followed by the zoom factor, nine texts in all.
    // The other seven of the 15 slots are not shown among these edits.
    for (int id = darevir::kIdFirstFieldEdit; id <= darevir::kIdZoomFactor; ++id)
      seen << static_cast<QLineEdit *>(darevir::FindById(&dialog, id))->text();
    auto *tags = static_cast<QListWidget *>(darevir::FindById(&dialog, darevir::kIdTagList));
    EXPECT_EQ(tags->item(0)->text(), QStringLiteral("Exif 010f --> Make"));
    EXPECT_EQ(tags->count(), int(app().Tables().tagMap.size()));
    EXPECT_EQ(static_cast<QLabel *>(darevir::FindById(&dialog, darevir::kIdVersion))->text(),
              QStringLiteral("Version %1 [U]").arg(GetModuleVersionString()));
    static_cast<QLineEdit *>(darevir::FindById(&dialog, darevir::kIdFirstFieldEdit + 2))->setText(QStringLiteral("Exposure"));
    static_cast<QLineEdit *>(darevir::FindById(&dialog, darevir::kIdZoomFactor))->setText(QStringLiteral("2"));
    static_cast<QPushButton *>(darevir::FindById(&dialog, darevir::kIdOk))->click();
    return dialog.result();
  });
  // Setup returns 0 although the dialog was accepted, so its result doesn't tell whether anything
  // was saved.
  EXPECT_EQ(app().Setup(nullptr), 0);
  EXPECT_EQ(seen, (QStringList{"Date", "Time", "Shutter", "Aperture", "Blitz", "Zoom", "Macro", "Resolution", "1.5"}));
  EXPECT_EQ(g_program.localised, QStringList{"181"});
  EXPECT_EQ(FieldNames()[2], QStringLiteral("Exposure"));
  EXPECT_EQ(g_program.profile.value(QStringLiteral("qpx_darevir/shutter")), QStringLiteral("Exposure"));
  // Date was neither edited nor in the profile before; OK writes the unchanged names as well.
  EXPECT_EQ(g_program.profile.value(QStringLiteral("qpx_darevir/date")), QStringLiteral("Date"));
  EXPECT_EQ(g_program.profile.value(QStringLiteral("qpx_darevir/zoomfactor")), QStringLiteral("2"));
  EXPECT_DOUBLE_EQ(app().ZoomFactor(), 1.5) << "the factor in use changes at the next start";

  // Without WriteMyProfileString OK closes without saving; Cancel never saves.
  g_program.missing = QStringList{"WriteMyProfileString"};
  // Init is not called again after the function was taken away, so this holds only if Setup
  // notices its absence by itself.
  for (int button : {darevir::kIdOk, darevir::kIdCancel}) {
    // Neither Accepted (1) nor Rejected (0), so a handler that never ran makes the check below
    // fail.
    int result = -1;
    darevir::SetModalHandler([&](QDialog &dialog) {
      static_cast<QLineEdit *>(darevir::FindById(&dialog, darevir::kIdFirstFieldEdit))->setText(QStringLiteral("Day"));
      static_cast<QPushButton *>(darevir::FindById(&dialog, button))->click();
      result = dialog.result();
      return result;
    });
    app().Setup(nullptr);
    EXPECT_EQ(result, button == darevir::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(FieldNames()[0], QStringLiteral("Date"));
  }
}

TEST_F(DareVir, OkWithShiftAndCtrlOpensTheConfigurationFileMadeFromTheBuiltInMap) {
  Init();
  QStringList opened;
  darevir::SetConfigurationOpener([&](const QString &path) {
    opened << path;
    return true;
  });
  darevir::SetModifierSource([] { return Qt::ShiftModifier | Qt::ControlModifier; });
  bool stayedOpen = false;
  darevir::SetModalHandler([&](QDialog &dialog) {
    // The handler replaces the modal run that would show the dialog. Without this call isVisible
    // would be false whatever OK did.
    dialog.show();
    // The second click shows that the first left the dialog usable, and that opening again gives
    // the same path and leaves the file's content as it was.
    for (int i = 0; i < 2; ++i) static_cast<QPushButton *>(darevir::FindById(&dialog, darevir::kIdOk))->click();
    stayedOpen = dialog.isVisible();
    dialog.hide();
    return 0;
  });
  app().Setup(nullptr);
  EXPECT_TRUE(stayedOpen);
  const QString path = profile.dir().file(QStringLiteral("Corvantis/QPX_DareVir.ini"));
  EXPECT_EQ(opened, (QStringList{path, path}));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), darevir::DefaultConfiguration());
  EXPECT_TRUE(g_program.profile.isEmpty()) << "nothing was saved";
}

}  // namespace
