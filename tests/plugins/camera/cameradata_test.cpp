// The camera data a JPEG gives its custom fields: the field slots from the Exif directories in
// both byte orders, the tag map in the main directories and in the maker notes of each make, the
// APP12 block, which segment is read, and data that is damaged, cut short or loops.
#include <gtest/gtest.h>

#include "plugins/camera/cameradata.h"
#include "tests/plugins/camera/cameratestkit.h"
#include "tests/support/testsupport.h"

namespace {

using namespace camera_test;
using darevir::CameraTables;

// The marker 0xE1 is APP1, the segment in which a JPEG carries Exif. The byte order lies inside
// the data built from the spec, so this wrapper is the same for both orders.
QByteArray ExifJpeg(const ExifSpec &spec) { return JpegOf({Segment(0xE1, BuildExifData(spec))}); }

// UTF-16LE with its terminating zero, as the Windows tags hold it.
QByteArray Utf16(const QString &text) {
  // The low byte goes first whatever order the file has: the Windows text tags are byte arrays, so
  // a big endian file does not swap them. É (U+00C9) becomes C9 00.
  QByteArray bytes;
  // Appending QChar(0) before the loop sends the terminator through the same two pushes, so it
  // takes two bytes like any other unit.
  for (QChar c : text + QChar(0)) {
    bytes += char(c.unicode() & 0xFF);
    bytes += char(c.unicode() >> 8);
  }
  return bytes;
}

// The parameter is the byte order of the Exif data: true for big endian.
class CameraSlots : public ::testing::TestWithParam<bool> {};

// The same tags are encoded once in each byte order and must give identical fields. The writes are
// checked twice: their order at the start, where a later tag replaces an earlier one, and then the
// last value each field holds.
TEST_P(CameraSlots, ShotValuesAndTextsFillTheirFieldsInEitherByteOrder) {
  ExifSpec spec;
  spec.bigEndian = GetParam();
  const ExifWriter w(spec.bigEndian);
  // ascii() and bytes() are called without a writer object, since bytes have no order to follow;
  // the numeric entries below go through w, which does. The model 0x0110 has no field of its own
  // here and must not turn up in the result.
  spec.ifd0 = {ExifWriter::ascii(0x010E, "Harbour at dawn"), ExifWriter::ascii(0x0110, "Model Seven"),
               ExifWriter::ascii(0x0132, "2001:02:03 04:05:06"),
               ExifWriter::bytes(0x9C9B, ExifWriter::Byte, Utf16(QStringLiteral("Été"))),
               ExifWriter::bytes(0x9C9F, ExifWriter::Byte, Utf16(QStringLiteral("Boats")))};
  // Flash 0x19 has its lowest bit set, which means fired, hence Y. The focal length 63/10 is
  // written as a whole number, 6. The user comment starts with an eight-byte character code, here
  // ASCII, that is not part of the text; the three zero bytes after Hello are dropped.
  spec.exif = {w.rational(0x829A, 1, 125),
               w.rational(0x829D, 28, 10),
               ExifWriter::ascii(0x9003, "2021:07:14 10:11:12"),
               w.shortEntry(0x9209, 0x19),
               w.rational(0x920A, 63, 10),
               ExifWriter::bytes(0x9286, ExifWriter::Undefined, QByteArray("ASCII\0\0\0Hello\0\0\0", 16))};
  // Date is midnight of the day in seconds since 1970 and Time the seconds within the day:
  // 2001-02-03 is day 11356, times 86400 gives 981158400, and 04:05:06 gives 4*3600 + 5*60 + 6 =
  // 14706.
  const RecordingSink sink = Read(ExifJpeg(spec), EnglishSettings());
  // DateTime is written first, then DateTimeOriginal replaces it.
  EXPECT_EQ(sink.writes.mid(0, 3), (QStringList{"ImageDescription=Harbour at dawn", "Date=#981158400", "Time=#14706"}));
  // An exact comparison, so a field written beyond these ten fails too. The time 10:11:12 is 36000
  // + 660 + 12 = 36672.
  EXPECT_EQ(sink.last, (QMap<QString, QString>{{"ImageDescription", "Harbour at dawn"},
                                               {"Title", QStringLiteral("Été")},
                                               {"Subject", "Boats"},
                                               {"Date", QLatin1Char('#') + QString::number(DayAt(2021, 7, 14))},
                                               {"Time", "#36672"},
                                               {"Shutter", "1/125"},
                                               {"Aperture", "2.8"},
                                               {"Flash", "Y"},
                                               {"Zoom", "6"},
                                               {"UserComment", "Hello"}}));
}

// The generator turns the parameter into the end of the test's name, so a failure says which byte
// order broke.
INSTANTIATE_TEST_SUITE_P(ByteOrders, CameraSlots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "BigEndian" : "LittleEndian"; });

struct SlotCase {
  const char *what;
  bool bigEndian;
  // A function and not a ready list, because the entries must be encoded by a writer of the case's
  // own byte order, which exists only once the test runs.
  std::function<std::vector<ExifEntry>(const ExifWriter &)> exif;
  // A factor other than zero multiplies the focal length; zero leaves the choice to the factor
  // stored for the camera's model.
  double zoomFactor;
  QStringList expected;  // every write, in order
};

class CameraSlotCases : public ::testing::TestWithParam<SlotCase> {};

// Each case compares the whole list of writes, so a value written twice, or in another order,
// fails even when the last one is right.
TEST_P(CameraSlotCases, WriteWhatTheTagsSay) {
  const SlotCase &c = GetParam();
  ExifSpec spec;
  spec.bigEndian = c.bigEndian;
  // The model must be in every file: it is the key under which the zoom factor is looked up when
  // the settings give none. It adds no write, as no tag map entry asks for it.
  spec.ifd0 = {ExifWriter::ascii(0x0110, "Model Seven")};
  spec.exif = c.exif(ExifWriter(c.bigEndian));
  CameraTables tables;
  // The 6 differs from the factors the cases set, so the result shows which one was used: 6.3 * 6
  // = 37.8 gives 38, while 6.3 * 2 = 12.6 gives 13.
  tables.zoomFactors.insert(QStringLiteral("Model Seven"), 6);
  darevir::CameraReadSettings settings = EnglishSettings(&tables);
  settings.zoomFactor = c.zoomFactor;
  EXPECT_EQ(Read(ExifJpeg(spec), settings).writes, c.expected);
}

// Entries are taken in the order they are stored, which decides between two tags for one field: an
// exposure time replaces a shutter speed already written, but a shutter speed met afterwards is
// ignored, and likewise for the f number and the aperture value. APEX values are powers of two:
// shutter speed 7 is 1/2^7 = 1/128, and aperture 3 is the square root of 2^3, 2.82843. Flash 0x10
// has its lowest bit clear, so it gives N.
const SlotCase kSlotCases[] = {
    {"exposure time of two seconds", false, [](const ExifWriter &w) { return std::vector{w.rational(0x829A, 2, 1)}; }, 1,
     {"Shutter=2"}},
    {"shutter speed value alone in APEX", true,
     [](const ExifWriter &w) { return std::vector{w.rational(0x9201, 7, 1, ExifWriter::SRational)}; }, 1, {"Shutter=1/128"}},
    {"exposure time met after the shutter speed replaces it", false,
     [](const ExifWriter &w) { return std::vector{w.rational(0x9201, 7, 1), w.rational(0x829A, 1, 60)}; }, 1,
     {"Shutter=1/128", "Shutter=1/60"}},
    {"shutter speed after the exposure time is not read", false,
     [](const ExifWriter &w) { return std::vector{w.rational(0x829A, 1, 60), w.rational(0x9201, 7, 1)}; }, 1,
     {"Shutter=1/60"}},
    {"aperture value alone in APEX", true, [](const ExifWriter &w) { return std::vector{w.rational(0x9202, 3, 1)}; }, 1,
     {"Aperture=2.82843"}},
    {"aperture value after the f number is not read", false,
     [](const ExifWriter &w) { return std::vector{w.rational(0x829D, 56, 10), w.rational(0x9202, 3, 1)}; }, 1,
     {"Aperture=5.6"}},
    {"flash that did not fire little endian", false, [](const ExifWriter &w) { return std::vector{w.shortEntry(0x9209, 0x10)}; },
     1, {"Flash=N"}},
    {"flash that did not fire big endian", true, [](const ExifWriter &w) { return std::vector{w.shortEntry(0x9209, 0x10)}; }, 1,
     {"Flash=N"}},
    {"focal length with the zoom factor of the model", false,
     [](const ExifWriter &w) { return std::vector{w.rational(0x920A, 63, 10)}; }, 0, {"Zoom=38"}},
    {"focal length with the zoom factor of the settings", false,
     [](const ExifWriter &w) { return std::vector{w.rational(0x920A, 63, 10)}; }, 2, {"Zoom=13"}},
    {"user comment of eight blanks", false,
     [](const ExifWriter &) { return std::vector{ExifWriter::bytes(0x9286, ExifWriter::Undefined, QByteArray("ASCII\0\0\0        ", 16))}; },
     1, {"UserComment="}},
    {"user comment with zero bytes inside", false,
     [](const ExifWriter &) { return std::vector{ExifWriter::bytes(0x9286, ExifWriter::Undefined, QByteArray("ASCII\0\0\0Hi\0you ", 15))}; },
     1, {"UserComment=Hi you"}},
    {"user comment in unicode writes nothing", false,
     [](const ExifWriter &) { return std::vector{ExifWriter::bytes(0x9286, ExifWriter::Undefined, QByteArray("UNICODE\0H\0i\0", 12))}; },
     1, {}},
    {"zero in a fraction writes nothing", false,
     [](const ExifWriter &w) {
       // Each fraction has a zero above, below or in both places. A zero exposure time has no
       // reciprocal to write as 1/n, and a zero denominator has no value at all, so all four
       // fields stay unwritten.
       return std::vector{w.rational(0x829A, 0, 1), w.rational(0x829D, 28, 0), w.rational(0x920A, 0, 0), w.rational(0x9201, 7, 0)};
     },
     1, {}},
    {"date of a camera never set writes nothing", false,
     [](const ExifWriter &) { return std::vector{ExifWriter::ascii(0x9003, "0000:00:00 00:00:00")}; }, 1, {}},
    {"date beyond what 32 bits carry writes the time alone", false,
     [](const ExifWriter &) { return std::vector{ExifWriter::ascii(0x9003, "2040:01:01 12:00:00")}; }, 1, {"Time=#43200"}},
    {"date cut short writes nothing", true,
     [](const ExifWriter &) { return std::vector{ExifWriter::ascii(0x9003, "2021:07")}; }, 1, {}},
};

INSTANTIATE_TEST_SUITE_P(Tags, CameraSlotCases, ::testing::ValuesIn(kSlotCases), testing_support::NameFromWhat());

// Two settings that hold back a write are tested on one file: an empty field name, and dates
// switched off.
TEST(CameraSlotsEdges, FieldsThatAreNotNamedAndDatesTheProgramCannotTakeAreNotWritten) {
  ExifSpec spec;
  const ExifWriter w(false);
  spec.exif = {ExifWriter::ascii(0x9003, "2021:07:14 10:11:12"), w.rational(0x829A, 1, 125)};
  darevir::CameraReadSettings settings = EnglishSettings();
  // The slot array starts at kFirstSlot, so a slot's number must have that taken off before it
  // serves as an index. An empty name means the slot is dropped, not written under an empty field.
  settings.slotFields[std::size_t(darevir::kSlotShutter - darevir::kFirstSlot)].clear();
  EXPECT_EQ(Read(ExifJpeg(spec), settings).writes,
            (QStringList{QStringLiteral("Date=#%1").arg(DayAt(2021, 7, 14)), "Time=#36672"}));
  // A program without SetPictureComment is given no dates.
  settings.writeDates = false;
  // The shutter field is still without a name from above, so once the dates are off too nothing is
  // left to write.
  EXPECT_TRUE(Read(ExifJpeg(spec), settings).writes.isEmpty());
}

// --- the tag map in the main directories ---

TEST(CameraTagMap, MainDirectoryTagsAreReadByTheMapsTypeAndNumbersTakeTheirTexts) {
  // The whole map is tried in both orders, as a short or long read in the wrong order would give
  // another number and miss its text.
  for (bool big : {false, true}) {
    CameraTables tables;
    // The second argument is the TIFF type the value is read as: 2 text, 3 short, 4 long, 5 and 10
    // unsigned and signed fractions. The list in braces turns a number into a text; a number
    // without one is written as it is. Flash 0x9209 feeds both its slot and the map, unlike the
    // exposure time. Of the two entries for 0xA403 only the first is served here, whereas maker
    // notes serve every entry of a tag.
    tables.tagMap = {MapEntry(0x010F, 2, "Make"),
                     MapEntry(0x8827, 3, "ISO"),
                     MapEntry(0x8822, 3, "Program", 0, {{2, "Normal program"}}),
                     MapEntry(0xA002, 4, "Width"),
                     MapEntry(0x9204, 10, "ExpBias"),
                     MapEntry(0x829A, 5, "Exposure"),  // the slot's tag: the map is not asked
                     MapEntry(0x9209, 3, "Flash kind", 0, {{0x19, "Fired, auto"}}),
                     MapEntry(0x0110, 2, "Camera"),
                     MapEntry(0xA420, 2, "Unique"),
                     MapEntry(0xA403, 3, "White balance"),
                     MapEntry(0xA403, 3, "Second of one tag")};
    ExifSpec spec;
    spec.bigEndian = big;
    const ExifWriter w(big);
    spec.ifd0 = {ExifWriter::ascii(0x010F, "Corvantis"), ExifWriter::ascii(0x0110, "Model Seven")};
    // Values picked for their edges: 0xFFFFFFFE comes out as -2 because longs are written signed,
    // -7 is stored as its two's complement bits and gives -0.7, and the empty text of 0xA420 must
    // write nothing.
    spec.exif = {w.shortEntry(0x8827, 400),        w.shortEntry(0x8822, 2),
                 w.longEntry(0xA002, 0xFFFFFFFE),  w.rational(0x9204, std::uint32_t(-7), 10, ExifWriter::SRational),
                 w.rational(0x829A, 1, 250),       w.shortEntry(0x9209, 0x19),
                 ExifWriter::ascii(0xA420, ""),    w.shortEntry(0xA403, 1)};
    // The fields follow the directories, first the two from IFD0 and then those from the Exif
    // directory in stored order. They do not follow the order of the map.
    const RecordingSink sink = Read(ExifJpeg(spec), EnglishSettings(&tables));
    EXPECT_EQ(sink.writes, (QStringList{"Make=Corvantis", "Camera=Model Seven", "ISO=400", "Program=Normal program",
                                        "Width=-2", "ExpBias=-0.7", "Shutter=1/250", "Flash=Y", "Flash kind=Fired, auto",
                                        "White balance=1"}))
        << (big ? "big" : "little") << "-endian";
  }
}

// The map holds tag numbers that mean something else in these two directories, so a reader that
// applied it there would write a false field.
TEST(CameraTagMap, GpsAndThumbnailDirectoriesGiveNoFields) {
  // Their tags share numbers with maker-note tags of the map: they stay out of the fields.
  CameraTables tables;
  tables.tagMap = {MapEntry(0x0002, 5, "Maker value"), MapEntry(0x0103, 3, "Compression")};
  ExifSpec spec;
  const ExifWriter w(false);
  spec.ifd0 = {ExifWriter::ascii(0x0110, "Model Seven")};
  // In the GPS directory 0x0002 is the latitude, stored as fractions. That fits the map entry's
  // type 5, so only the directory it stands in can keep it out.
  spec.gps = {w.rational(0x0002, 48, 1)};
  spec.thumbnail = QByteArray("\xFF\xD8\xFF\xD9", 4);
  EXPECT_TRUE(Read(ExifJpeg(spec), EnglishSettings(&tables)).writes.isEmpty());
}

// Two significant digits are kept. From 0.1 to below 100 the number is plain, outside that it
// takes an exponent of at least three digits: 250 gives 2.5e+002. Trailing zeros go but the point
// after a single digit stays, so 2 gives "2." while 28 has no point. Zero takes the exponent form.
TEST(CameraTagMap, TwoDigitTextsAsCameraReadersWroteThem) {
  const struct {
    double value;
    const char *text;
  } cases[] = {{2.5, "2.5"},      {2, "2."},           {0.25, "0.25"},     {28, "28"},  {0.05, "5.e-002"},
               {250, "2.5e+002"}, {-0.7, "-0.7"},      {0.1, "0.1"},       {99.4, "99"}, {1000, "1.e+003"},
               {0, "0.e+000"},    {1.2345e-7, "1.2e-007"}, {-2500, "-2.5e+003"}};
  for (const auto &c : cases) EXPECT_EQ(darevir::TwoDigitText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// --- maker notes ---

struct MakerCase {
  const char *what;
  Maker maker;
  // The byte order of the Exif data around the note. Not every note follows it: the Fujifilm case
  // sets it to true and still expects little endian entries to be read.
  bool fileBigEndian;
  // A Nikon note has a TIFF header of its own, with its own byte order, so this may differ from
  // the file's. The cases of the other makes leave it false.
  bool nikonBigEndian;
};

class CameraMakerNotes : public ::testing::TestWithParam<MakerCase> {};

// One set of entries is wrapped in the note layout of each make and must give the same writes
// every time. What differs between makes is where the directory starts and which byte order it
// has.
TEST_P(CameraMakerNotes, EntriesReachTheFieldsOfEveryMapEntryOfTheirTag) {
  const MakerCase &c = GetParam();
  CameraTables tables;
  // The fourth argument is the index of the wanted number within the tag's value, counted in units
  // of the map's type. Tag 0x0002 holds the shorts 0 and 200: index 1 gives ISO=200, and index 0
  // gives 0, which becomes Auto. Both entries are served, in map order. Index 9 of tag 0x0093 lies
  // past its three shorts and must write nothing.
  tables.tagMap = {MapEntry(0x0004, 2, "Quality"),
                   MapEntry(0x0002, 3, "ISO", 1),
                   MapEntry(0x0002, 3, "ISO mode", 0, {{0, "Auto"}}),
                   MapEntry(0x0007, 4, "Counter"),
                   MapEntry(0x0085, 5, "Distance"),
                   MapEntry(0x0091, 3, "Lens kind", 2, {{3, "Zoom"}}),
                   MapEntry(0x0092, 4, "Shots", 1),
                   MapEntry(0x0093, 3, "Beyond", 9),
                   MapEntry(0x0008, 3, "Tone", 0),
                   MapEntry(0x0009, 3, "Short text")};
  ExifSpec spec;
  spec.bigEndian = c.fileBigEndian;
  spec.ifd0 = {ExifWriter::ascii(0x0110, "Model Seven")};
  spec.withMakerNote = true;
  spec.makerNote.maker = c.maker;
  spec.makerNote.nikonBigEndian = c.nikonBigEndian;
  // The writer is handed in because the note's byte order need not be the file's; a writer made
  // here from fileBigEndian would encode the mixed Nikon cases wrongly.
  spec.makerNote.entries = [](const ExifWriter &w) {
    QByteArray shorts = w.u16(7) + w.u16(9) + w.u16(3);
    // Undefined entries carry no number type, so the map's type alone splits them: 0x0091 as
    // shorts 7, 9, 3 gives 3 at index 2, and 0x0092 as longs gives 4242 at index 1. Two shorts fit
    // into the entry's four bytes while three shorts or two longs are reached by an offset, so
    // both ways of storing are read. A text stays a text even where the map says short, as 0x0009
    // shows.
    return std::vector<ExifEntry>{
        ExifWriter::ascii(0x0004, "FINE "),
        {0x0002, ExifWriter::Short, 2, w.u16(0) + w.u16(200)},
        w.longEntry(0x0007, 12345),
        w.rational(0x0085, 35, 10),
        ExifWriter::bytes(0x0091, ExifWriter::Undefined, shorts),
        ExifWriter::bytes(0x0092, ExifWriter::Undefined, w.u32(1) + w.u32(4242)),
        ExifWriter::bytes(0x0093, ExifWriter::Undefined, shorts),
        {0x0008, ExifWriter::Short, 3, w.u16(11) + w.u16(12) + w.u16(13)},
        ExifWriter::ascii(0x0009, "SQ"),
    };
  };
  // The blank at the end of "FINE " is kept, unlike the padding of a user comment.
  EXPECT_EQ(Read(ExifJpeg(spec), EnglishSettings(&tables)).writes,
            (QStringList{"Quality=FINE ", "ISO=200", "ISO mode=Auto", "Counter=12345", "Distance=3.5", "Lens kind=Zoom",
                         "Shots=4242", "Tone=11", "Short text=SQ"}));
}

// The two flags are the file's byte order and then the Nikon note's own. Two Nikon cases set them
// against each other, so neither order can stand in for the other.
const MakerCase kMakerCases[] = {
    {"nikon in its own little endian header", Maker::Nikon, false, false},
    {"nikon big endian in a little endian file", Maker::Nikon, false, true},
    {"nikon little endian in a big endian file", Maker::Nikon, true, false},
    {"olympus little endian", Maker::Olympus, false, false},
    {"olympus big endian", Maker::Olympus, true, false},
    {"kyocera", Maker::Kyocera, true, false},
    {"fujifilm always little endian", Maker::Fujifilm, true, false},
    {"epson", Maker::Epson, false, false},
    {"another make with its directory at once", Maker::Other, true, false},
};

INSTANTIATE_TEST_SUITE_P(Makes, CameraMakerNotes, ::testing::ValuesIn(kMakerCases), testing_support::NameFromWhat());

// The limit is tested from both sides: 49 entries are read, 50 make the whole note count as no
// directory, and an empty one gives nothing.
TEST(CameraMakerNotesEdges, ANoteOfFiftyEntriesOrNoneIsNotRead) {
  CameraTables tables;
  tables.tagMap = {MapEntry(0x0001, 3, "First")};
  for (int entries : {0, 49, 50}) {
    ExifSpec spec;
    spec.withMakerNote = true;
    spec.makerNote.maker = Maker::Olympus;
    spec.makerNote.entries = [entries](const ExifWriter &w) {
      std::vector<ExifEntry> all;
      // Tags run from 1 and each holds 5, but the map knows only tag 1. The note of 49 entries
      // therefore gives exactly one write.
      for (int i = 0; i < entries; ++i) all.push_back(w.shortEntry(unsigned(i + 1), 5));
      return all;
    };
    EXPECT_EQ(Read(ExifJpeg(spec), EnglishSettings(&tables)).writes,
              entries == 49 ? QStringList{"First=5"} : QStringList{}) << entries;
  }
}

// --- APP12 ---

TEST(CameraApp12, TheBlockOfOlderCamerasFillsTheSlotsAndTheExposureBias) {
  // Either of the two header lines opens the block, and the keys after it are read alike.
  for (const char *header : {"[picture info]", "Type=SI10"}) {
    const QByteArray jpeg = JpegOf({Segment(0xEC, App12Data(QString::fromLatin1(header),
                                                             {"TimeDate=1000000000", "Shutter=30", "FNumber=F2.8",
                                                              "Zoom=x2.5", "Flash=1", "Macro=0", "Resolution=2",
                                                              "ExpBias=-0.3"}))});
    // The shutter is given in microseconds: 1000000 / 30 gives 1/33333. TimeDate goes into Date
    // whole, not cut to midnight as with Exif, and Time is its remainder by 86400, 6400. The F and
    // the x before the numbers are dropped, and Flash stays the number 1 instead of Y.
    EXPECT_EQ(Read(jpeg, EnglishSettings()).writes,
              (QStringList{"Date=#1000000000", "Time=#6400", "Shutter=1/33333", "Aperture=2.8", "Zoom=2.5", "Flash=1",
                           "Macro=0", "Resolution=2", "ExpBias=-0.3"}))
        << header;
  }
  // Without its header line the block is not read; a key without a CR after it writes nothing.
  EXPECT_TRUE(Read(JpegOf({Segment(0xEC, App12Data("[other]", {"Shutter=30"}))}), EnglishSettings()).writes.isEmpty());
  // Shutter=0 is written as 1/0 here, while an Exif exposure time of zero writes nothing. Zoom=x3
  // ends the data without a CR and is left out.
  EXPECT_EQ(Read(JpegOf({Segment(0xEC, QByteArray("[picture info]\r\nShutter=0\rZoom=x3"))}), EnglishSettings()).writes,
            QStringList{"Shutter=1/0"});
}

// --- which segment ---

TEST(CameraSegments, OnlyTheFirstExifOrApp12AmongTheSegmentsCamerasWriteIsRead) {
  // The two descriptions differ only so that the result tells which of two Exif segments was read.
  ExifSpec first, second;
  first.ifd0 = {ExifWriter::ascii(0x010E, "first")};
  second.ifd0 = {ExifWriter::ascii(0x010E, "second")};
  const QByteArray exif1 = Segment(0xE1, BuildExifData(first)), exif2 = Segment(0xE1, BuildExifData(second));
  const QByteArray app12 = Segment(0xEC, App12Data("[picture info]", {"Macro=1"}));
  // The length is given because the literal holds zero bytes, at the first of which the array
  // would otherwise end. The same goes for the XMP, restart and ICC data below.
  const QByteArray jfif = Segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  // XMP uses the same marker 0xE1 as Exif, so a reader that stops at the first APP1 without
  // looking at its signature would miss the Exif segment behind it.
  const QByteArray xmp = Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33));
  const QByteArray comment = Segment(0xFE, "a comment");
  const QByteArray tables = Segment(0xDB, QByteArray(65, 1));
  const QByteArray restart = Segment(0xDD, QByteArray("\0\x10", 2));
  const QByteArray icc = Segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14));
  // The first case shows what the search steps over: JFIF, XMP, comments and quantisation tables.
  // The last two show what ends it: a restart interval or an APP2 segment, even with a good Exif
  // segment right behind.
  const struct {
    const char *what;
    QList<QByteArray> segments;
    QStringList writes;
  } cases[] = {
      {"after JFIF, XMP, a comment and tables", {jfif, xmp, comment, tables, exif1, exif2}, {"ImageDescription=first"}},
      {"APP12 before Exif", {jfif, app12, exif1}, {"Macro=1"}},
      {"Exif before APP12", {exif1, app12}, {"ImageDescription=first"}},
      {"behind a restart interval", {restart, exif1}, {}},
      {"behind an ICC profile", {icc, exif1}, {}},
  };
  for (const auto &c : cases) EXPECT_EQ(Read(JpegOf(c.segments), EnglishSettings()).writes, c.writes) << c.what;
  // The Exif segment is whole, but the data does not begin as a JPEG does, so it must not be
  // searched for.
  EXPECT_TRUE(Read(QByteArray("GIF89a") + exif1, EnglishSettings()).writes.isEmpty());
}

// --- damaged data ---

TEST(CameraDamagedData, DataCutShortAnywhereIsReadSafelyAndDirectoriesThatLoopAreReadOnce) {
  // The spec combines texts stored by offset, fractions, a maker note with its own header and a
  // thumbnail, so that a cut falls inside each kind of structure.
  CameraTables tables;
  tables.tagMap = {MapEntry(0x0001, 2, "Note"), MapEntry(0x8827, 3, "ISO")};
  ExifSpec spec;
  const ExifWriter w(true);
  spec.bigEndian = true;
  spec.ifd0 = {ExifWriter::ascii(0x010E, "A long description of the picture")};
  spec.exif = {w.shortEntry(0x8827, 100), w.rational(0x829A, 1, 30), ExifWriter::ascii(0x9003, "2021:07:14 10:11:12")};
  spec.withMakerNote = true;
  spec.makerNote.maker = Maker::Nikon;
  spec.makerNote.entries = [](const ExifWriter &) { return std::vector{ExifWriter::ascii(0x0001, "maker text")}; };
  spec.thumbnail = QByteArray(40, '\x55');
  const QByteArray data = BuildExifData(spec);
  // Every length of the segment's data, and every length of the file around a whole segment.
  for (qsizetype cut = 0; cut <= data.size(); ++cut) Read(JpegOf({Segment(0xE1, data.left(cut))}), EnglishSettings(&tables));
  const QByteArray whole = JpegOf({Segment(0xE1, data)});
  // The writes are not compared, as a cut file may still give some of its fields; what counts is
  // that each read returns. The bound includes the full size, so the uncut file is tried too.
  for (qsizetype cut = 0; cut <= whole.size(); ++cut) Read(whole.left(cut), EnglishSettings(&tables));
  // The six are the description, ISO, shutter, date, time and the maker note's text. Without this
  // check the cuts above might run over data that was never readable.
  EXPECT_EQ(Read(whole, EnglishSettings(&tables)).writes.size(), 6);

  // IFD0 whose Exif pointer names IFD0 itself, and an Exif directory that names itself.
  const ExifWriter le(false);
  // Offsets count from the TIFF header, after the six bytes of "Exif". IFD0 stands at 8 and names
  // 8 twice, as its Exif directory and as the next directory, so a reader that did not remember
  // visited offsets would go round for ever.
  QByteArray loop = le.header(8) + le.directory({le.longEntry(0x8769, 8), le.shortEntry(0x8827, 7)}, 8, 8);
  EXPECT_EQ(Read(JpegOf({Segment(0xE1, QByteArray("Exif\0\0", 6) + loop)}), EnglishSettings(&tables)).writes,
            QStringList{"ISO=7"});
  // The second directory stands at 26: the header takes 8 bytes, and a directory of one entry
  // takes 2 for the count, 12 for the entry and 4 for the next offset. Changing the number of
  // entries in the first directory moves this offset.
  QByteArray self = le.header(8) + le.directory({le.longEntry(0x8769, 26)}, 8, 0) +
                    le.directory({le.longEntry(0x8769, 26), le.shortEntry(0x8827, 9)}, 26, 0);
  EXPECT_EQ(Read(JpegOf({Segment(0xE1, QByteArray("Exif\0\0", 6) + self)}), EnglishSettings(&tables)).writes,
            QStringList{"ISO=9"});
  // Offsets and counts that reach beyond the data.
  QByteArray beyond = le.header(8) + le.directory({{0x010E, ExifWriter::Ascii, 0xFFFFFFF0u, le.u32(20)},
                                                   {0x829A, ExifWriter::Rational, 1, le.u32(0xFFFFFFF8u)},
                                                   {0x927C, ExifWriter::Undefined, 100, le.u32(0x7FFFFFFF)},
                                                   {0x9286, ExifWriter::Undefined, 0x40000000, le.u32(8)}},
                                                  8, 0);
  // The sizes are chosen to overflow: 0xFFFFFFF0 plus the offset 20 is 4 in 32 bits, and
  // 0xFFFFFFF8 plus the 8 bytes of a fraction is 0. A bounds check on a 32-bit sum would let both
  // through.
  EXPECT_TRUE(Read(JpegOf({Segment(0xE1, QByteArray("Exif\0\0", 6) + beyond)}), EnglishSettings(&tables)).writes.isEmpty());
  // A directory whose entry count runs past the data.
  QByteArray count = le.header(8) + le.u16(5000) + QByteArray(24, 0);
  // 5000 entries would need 60000 bytes, and only 24 follow.
  EXPECT_TRUE(Read(JpegOf({Segment(0xE1, QByteArray("Exif\0\0", 6) + count)}), EnglishSettings(&tables)).writes.isEmpty());
}

TEST(CameraFileNames, OnlyJpegFileTypesAreRead) {
  // Case is ignored, and a dot in a folder's name does not disturb the ending of the file's.
  for (const char *name : {"a.jpg", "A.JPEG", "b.Jpe", "s.jps", "m.mpo", "/x.y/p.jpg"})
    EXPECT_TRUE(darevir::IsCameraFileName(QString::fromLatin1(name))) << name;
  // The ending counts only after the last dot of the last path part: "jpg" has no dot, "/x.jpg/p"
  // has it in the folder, and "a.jpg.bak" ends in another type.
  for (const char *name : {"a.png", "jpg", "/x.jpg/p", "a.jpg.bak", ""})
    EXPECT_FALSE(darevir::IsCameraFileName(QString::fromLatin1(name))) << name;
}

}  // namespace
