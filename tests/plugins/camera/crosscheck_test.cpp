// The camera data read here against Debian's exiftool on JPEGs made by the test, whose tags
// exiftool wrote: every entry of IFD0, the Exif, GPS, interoperability and thumbnail directories
// as the shared directory reader finds it, in both byte orders; the plug-in's fields; the maker
// notes of each make the plug-in knows, edited by exiftool where it can write that make's note;
// and the APP12 block of older cameras.
#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <cmath>

#include "imaging/tiffdirectory.h"
#include "platform/profilestore.h"
#include "plugins/camera/darevirapp.h"
#include "tests/plugins/camera/cameratestkit.h"
#include "tests/support/testsupport.h"

namespace {

using namespace camera_test;
using testing_support::Exiftool;
using testing_support::TempDir;

// exiftool's tags of a file by "group:name": the tag's id and value (numbers as numbers).
QJsonObject ExiftoolTags(const QString &path) {
  // -j with -D makes each tag an object of "id" and "val", -G1 puts the group before the name, -n
  // leaves out the conversion to readable text, and -a keeps duplicate tags.
  const QByteArray out = Exiftool({QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-n"), QStringLiteral("-D"),
                                   QStringLiteral("-a"), path});
  // The JSON is an array with one object per file. Output that does not parse gives an empty
  // object, in which lookups find nothing.
  return QJsonDocument::fromJson(out).array().at(0).toObject();
}
QJsonValue Val(const QJsonObject &tags, const char *name) { return tags.value(QLatin1String(name)).toObject().value("val"); }

// Runs exiftool to write tags into the file; its messages when it fails.
std::string ExiftoolWrite(const QString &path, QStringList args) {
  // -overwrite_original keeps no backup copy beside the file, and -m lets minor errors pass.
  args << QStringLiteral("-overwrite_original") << QStringLiteral("-m") << path;
  const QByteArray out = Exiftool(args);
  // Success is told by exiftool's message. The empty string it gives lets a caller compare with ""
  // and see exiftool's words in the failure.
  return out.contains("1 image files updated") ? std::string() : "exiftool did not write: " + out.toStdString();
}

// The data of the first Exif APP1 segment of a JPEG file.
QByteArray ExifDataOf(const QByteArray &jpeg) {
  // The segments begin after the two bytes of the JPEG's start marker.
  qsizetype at = 2;
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
    const int length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
    // The length counts its own two bytes and the six of "Exif\0\0", so the TIFF structure takes
    // length - 8 bytes from at + 10.
    if (uchar(jpeg[at + 1]) == 0xE1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6)) return jpeg.mid(at + 10, length - 8);
    // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by one
    // at 20.
    at += 2 + length;
  }
  return {};
}

// --- the directories, entry by entry ---

// A directory's entries as the shared reader reads them, by their group in exiftool's names.
struct ReadDirectories {
  TiffBytes tiff;
  QMap<QString, std::vector<TiffEntry>> groups;
};

// Follows the directories from IFD0 through a queue, in which each offset waits with the name of
// its group. A header that is refused gives no groups at all, which the test then reports as
// missing directories.
ReadDirectories ReadAll(const QByteArray &tiffBytes) {
  ReadDirectories read;
  std::uint32_t ifd0 = 0;
  if (!ReadTiffHeader(reinterpret_cast<const unsigned char *>(tiffBytes.constData()), std::size_t(tiffBytes.size()),
                      TiffHeaderCheck::Strict, &read.tiff, &ifd0))
    return read;
  TiffDirectoryWalk walk(read.tiff);
  QList<QPair<QString, std::uint32_t>> pending{{QStringLiteral("IFD0"), ifd0}};
  while (!pending.isEmpty()) {
    const auto [group, offset] = pending.takeFirst();
    TiffDirectory dir;
    // A directory that cannot be read leaves its group out of the map instead of putting an empty
    // one there, so the caller can tell the two apart.
    if (!walk.read(offset, &dir)) continue;
    read.groups[group] = dir.entries;
    for (const TiffEntry &e : dir.entries) {
      // The value field is read as an offset for every entry, but used just for the three tags
      // that point to a directory.
      const std::uint32_t to = read.tiff.u32(e.field());
      if (e.tag == 0x8769) pending << qMakePair(QStringLiteral("ExifIFD"), to);
      if (e.tag == 0x8825) pending << qMakePair(QStringLiteral("GPS"), to);
      if (e.tag == 0xA005) pending << qMakePair(QStringLiteral("InteropIFD"), to);
    }
    // The chain is followed from IFD0 alone, and a next offset of zero ends it. IFD1 has no
    // pointer tag, so this is the one way to reach it.
    if (group == QLatin1String("IFD0") && dir.next) pending << qMakePair(QStringLiteral("IFD1"), dir.next);
  }
  return read;
}

// The entry's value as exiftool's -n shows it: a text, a number, or numbers joined by blanks.
QJsonValue ValueOf(const TiffBytes &t, const TiffEntry &e) {
  std::size_t at = 0, bytes = 0;
  // A value whose span cannot be found gives a JSON null.
  if (!TiffValueSpan(t, e, &at, &bytes)) return QJsonValue();
  const auto *p = t.data() + at;
  // Gives the i-th element of the value, stepping by the size of the type. Types not listed here
  // count as 0.
  auto number = [&](std::uint32_t i) -> double {
    switch (e.type) {
      case kTiffByte: case kTiffUndefined: return p[i];
      case kTiffShort: return t.u16(at + 2 * i);
      // The cast brings back the sign that the unsigned read drops: 0xFFFF becomes -1.
      case kTiffSShort: return std::int16_t(t.u16(at + 2 * i));
      case kTiffLong: return t.u32(at + 4 * i);
      case kTiffSLong: return std::int32_t(t.u32(at + 4 * i));
      // The numerator is made a double first, so that the division is not one of whole numbers:
      // 1/320 gives 0.003125.
      case kTiffRational: return double(t.u32(at + 8 * i)) / t.u32(at + 8 * i + 4);
      // Both halves are signed: a stored numerator of 0xFFFFFFF9 over 10 is -7/10, or -0.7.
      case kTiffSRational: return double(std::int32_t(t.u32(at + 8 * i))) / std::int32_t(t.u32(at + 8 * i + 4));
      default: return 0;
    }
  };
  // The text ends at its first zero byte or at the end of the span, so a text without a closing
  // zero is not read past its bytes.
  if (e.type == kTiffAscii) return QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(qstrnlen(reinterpret_cast<const char *>(p), bytes)));
  // A single number stays a JSON number, which lets SameValue compare it with a tolerance; several
  // become one text.
  if (e.count == 1) return number(0);
  QStringList parts;
  for (std::uint32_t i = 0; i < e.count; ++i) parts << QString::number(number(i), 'g', 10);
  return parts.join(QLatin1Char(' '));
}

// exiftool's tags that combine or convert what is stored: compared as the value they come from.
bool SameValue(const QString &name, const QJsonValue &ours, const QJsonValue &theirs, const QByteArray &raw) {
  // ValueOf gives these entries as a row of byte values, so the text is made from the raw bytes:
  // two bytes a character, up to the first zero character.
  if (name.startsWith(QLatin1String("XP")))  // UTF-16LE text
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2).section(QChar(0), 0, 0) ==
           theirs.toString();
  // In Exif the first eight bytes of this value name the character set and are not part of the
  // text.
  if (name == QLatin1String("UserComment")) return QString::fromLatin1(raw.mid(8)).section(QChar(0), 0, 0) == theirs.toString();
  if (name == QLatin1String("GPSLatitude") || name == QLatin1String("GPSLongitude")) {
    const QStringList dms = ours.toString().split(QLatin1Char(' '));
    // The file holds degrees, minutes and seconds where exiftool shows one number: 48 51 30.24 is
    // 48 + 0.85 + 0.0084 = 48.8584.
    const double degrees = dms.value(0).toDouble() + dms.value(1).toDouble() / 60 + dms.value(2).toDouble() / 3600;
    return std::fabs(degrees - theirs.toDouble()) < 1e-6;
  }
  // These versions are stored as digit characters in bytes without a type of text, so ValueOf
  // would show the character 0 as 48.
  if (name == QLatin1String("ExifVersion") || name == QLatin1String("FlashpixVersion") ||
      name == QLatin1String("InteropVersion"))
    return QString::fromLatin1(raw) == theirs.toString();
  // The tolerance is relative for values above 1 and absolute below: 320 may differ by 0.00032,
  // 0.003125 by 0.000001. Rounded digits in exiftool's output thus do not count as a difference.
  if (ours.isDouble() && theirs.isDouble())
    return std::fabs(ours.toDouble() - theirs.toDouble()) <= 1e-6 * std::max(1.0, std::fabs(theirs.toDouble()));
  // Compared as texts, so that a number on one side can match the same digits held as a string on
  // the other.
  return ours.toVariant().toString() == theirs.toVariant().toString();
}

// The parameter is the byte order that exiftool is told to write: true for big endian ("MM"),
// false for little endian ("II").
class CameraCrossCheck : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { QUIRVEL_REQUIRE_TOOL(testing_support::ExiftoolAvailable(), "exiftool"); }
  TempDir dir;
  testing_support::ScopedProfile profile;
};

// exiftool writes the tags and lists them again; that list is then held first against the raw
// directories and after that against the fields the plug-in writes, so a failure shows at which of
// the two levels the readings part.
TEST_P(CameraCrossCheck, EveryEntryOfEveryDirectoryAndEveryFieldAgreeWithExiftool) {
  const QString path = dir.file(QStringLiteral("shot.jpg"));
  ASSERT_TRUE(dir.write(QStringLiteral("shot.jpg"), PictureJpeg(64, 48, 1)));
  // Another size and seed than the picture's, so that the two JPEGs cannot be taken for each
  // other.
  ASSERT_TRUE(dir.write(QStringLiteral("thumb.jpg"), PictureJpeg(16, 12, 2)));
  // A "#" after a tag's name writes the number as it stands: Flash 25 has its lowest bit set,
  // which the fields below expect as "Y". The two dates differ by twenty years, so a date taken
  // from the wrong tag shows up.
  ASSERT_EQ(ExiftoolWrite(path, {QStringLiteral("-ExifByteOrder=") + (GetParam() ? "MM" : "II"),
                                 "-Make=Corvantis", "-Model=Model Seven", "-ImageDescription=Harbour at dawn",
                                 "-ModifyDate=2001:02:03 04:05:06", "-DateTimeOriginal=2021:07:14 10:11:12",
                                 "-ExposureTime=1/320", "-FNumber=4", "-EXIF:Flash#=25", "-FocalLength=18.4",
                                 "-UserComment=Hello camera", QStringLiteral("-XPTitle=Été au port"), "-XPSubject=Boats",
                                 "-XPAuthor=Ann", "-XPComment=Calm", "-XPKeywords=sea;boat", "-ISO=400",
                                 "-ExposureProgram#=3", "-MeteringMode#=5", "-WhiteBalance#=1",
                                 "-ExposureCompensation=-0.7", "-LensModel=Zoom 18-55", "-GPSLatitude=48.8584",
                                 "-GPSLatitudeRef=N", "-GPSLongitude=2.2945", "-GPSAltitude=35", "-InteropIndex=R98",
                                 "-ThumbnailImage<=" + dir.file(QStringLiteral("thumb.jpg"))}),
            "");
  const QJsonObject tags = ExiftoolTags(path);
  // Makes sure the file really has the order asked for; otherwise both runs could test the same
  // one.
  ASSERT_EQ(Val(tags, "File:ExifByteOrder").toString(), GetParam() ? "MM" : "II");

  // The directories: every entry exiftool lists is found with the value it shows.
  const QByteArray jpeg = dir.read(QStringLiteral("shot.jpg"));
  const QByteArray tiffBytes = ExifDataOf(jpeg);
  const ReadDirectories read = ReadAll(tiffBytes);
  int compared = 0;
  for (auto it = tags.begin(); it != tags.end(); ++it) {
    // A key such as "IFD0:Make" gives the group "IFD0" and the name "Make".
    const QString group = it.key().section(QLatin1Char(':'), 0, 0), name = it.key().section(QLatin1Char(':'), 1);
    const QJsonValue id = it.value().toObject().value("id");
    // Without this a directory that was not found would be passed over by the next check, and its
    // tags would never be compared.
    if (!read.groups.contains(group) && QStringList{"IFD0", "ExifIFD", "GPS", "IFD1", "InteropIFD"}.contains(group))
      ADD_FAILURE() << "no " << group.toStdString() << " directory";
    // Leaves out what exiftool lists from elsewhere, such as the file's own properties, and tags
    // whose id is not a number.
    if (!read.groups.contains(group) || !id.isDouble()) continue;
    const std::vector<TiffEntry> &entries = read.groups[group];
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const TiffEntry &e) { return e.tag == unsigned(id.toInt()); });
    ASSERT_NE(found, entries.end()) << it.key().toStdString();
    // Offsets of directories and of the thumbnail are compared by what they lead to.
    if (QList<unsigned>{0x8769, 0x8825, 0xA005, 0x0201}.contains(found->tag)) continue;
    std::size_t at = 0, bytes = 0;
    ASSERT_TRUE(TiffValueSpan(read.tiff, *found, &at, &bytes)) << it.key().toStdString();
    // The bytes as stored, for the tags that SameValue cannot judge from the converted value.
    const QByteArray raw(reinterpret_cast<const char *>(read.tiff.data() + at), qsizetype(bytes));
    const QJsonValue ours = ValueOf(read.tiff, *found), theirs = it.value().toObject().value("val");
    EXPECT_TRUE(SameValue(name, ours, theirs, raw))
        << it.key().toStdString() << ": ours " << ours.toVariant().toString().toStdString() << ", exiftool's "
        << theirs.toVariant().toString().toStdString();
    ++compared;
  }
  // The loop passes over much of the list, so this sees to it that it did not pass over nearly all
  // of it.
  EXPECT_GE(compared, 35);
  // The thumbnail the thumbnail directory leads to.
  const QByteArray thumbnail = Exiftool({QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), path});
  // Also needed for the comparison below: with no IFD1 both numbers stay 0 and the slice is empty,
  // which must not equal exiftool's answer.
  ASSERT_FALSE(thumbnail.isEmpty());
  std::uint32_t thumbAt = 0, thumbLength = 0;
  for (const TiffEntry &e : read.groups.value(QStringLiteral("IFD1"))) {
    if (e.tag == 0x0201) thumbAt = read.tiff.u32(e.field());
    if (e.tag == 0x0202) thumbLength = read.tiff.u32(e.field());
  }
  // The offset counts from the TIFF header, so the slice is taken from tiffBytes and not from the
  // whole JPEG.
  EXPECT_EQ(tiffBytes.mid(thumbAt, thumbLength), thumbnail);

  // The fields: the plug-in's reading with the map that ships with it, against exiftool's values.
  darevir::CDareVirApp::Instance().Init([](const char *) -> void * { return nullptr; }, QStringLiteral("QPX_DareVir.so"));
  const darevir::CameraTables &tables = darevir::CDareVirApp::Instance().Tables();
  RecordingSink sink;
  darevir::ReadCameraFile(path, EnglishSettings(&tables), sink);
  const QDateTime taken = QDateTime::fromString(Val(tags, "ExifIFD:DateTimeOriginal").toString(), "yyyy:MM:dd HH:mm:ss");
  // The test writes program 3, which the map turns into a text; the expected value is worked out
  // from what exiftool reads back.
  const QString program = [&] {
    const int value = Val(tags, "ExifIFD:ExposureProgram").toInt();
    return value == 3 ? QStringLiteral("Aperture priority") : QString::number(value);
  }();
  // The expected fields come from exiftool's values in the form the plug-in writes. For 2021:07:14
  // 10:11:12 the date is the day's midnight, #1626220800, and the time is the seconds since
  // midnight, #36672. An exposure of 0.003125 becomes "1/320", and a focal length of 18.4 is
  // rounded to "18".
  const QMap<QString, QString> expected{
      {"Date", QLatin1Char('#') + QString::number(DayAt(taken.date().year(), taken.date().month(), taken.date().day()))},
      {"Time", QLatin1Char('#') + QString::number(taken.time().msecsSinceStartOfDay() / 1000)},
      {"Shutter", QStringLiteral("1/%1").arg(std::lround(1 / Val(tags, "ExifIFD:ExposureTime").toDouble()))},
      {"Aperture", QString::number(Val(tags, "ExifIFD:FNumber").toDouble())},
      {"Flash", (Val(tags, "ExifIFD:Flash").toInt() & 1) ? "Y" : "N"},
      {"Zoom", QString::number(std::lround(Val(tags, "ExifIFD:FocalLength").toDouble()))},
      {"ImageDescription", Val(tags, "IFD0:ImageDescription").toString()},
      {"UserComment", Val(tags, "ExifIFD:UserComment").toString()},
      {"Title", Val(tags, "IFD0:XPTitle").toString()},
      {"Comment", Val(tags, "IFD0:XPComment").toString()},
      {"Author", Val(tags, "IFD0:XPAuthor").toString()},
      {"Keywords", Val(tags, "IFD0:XPKeywords").toString()},
      {"Subject", Val(tags, "IFD0:XPSubject").toString()},
      {"Make", Val(tags, "IFD0:Make").toString()},
      {"ISO", QString::number(Val(tags, "ExifIFD:ISO").toInt())},
      {"Exposure program", program},
      {"Metering", Val(tags, "ExifIFD:MeteringMode").toInt() == 5 ? "Pattern" : "?"},
      {"White balance", Val(tags, "ExifIFD:WhiteBalance").toInt() == 1 ? "Manual" : "?"},
      {"ExpBias", darevir::TwoDigitText(Val(tags, "ExifIFD:ExposureCompensation").toDouble())},
      {"Lens", Val(tags, "ExifIFD:LensModel").toString()},
  };
  // The whole maps are compared, so a field the plug-in writes beyond this list fails the test
  // just as a missing one does.
  EXPECT_EQ(sink.last, expected);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CameraCrossCheck, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "BigEndian" : "LittleEndian"; });

// --- maker notes ---

struct MakerCrossCase {
  // The text from which NameFromWhat makes the name of the test.
  const char *what;
  Maker maker;
  bool fileBigEndian;
  // Used for Nikon notes alone; the other makes pass it on without effect.
  bool nikonBigEndian;
  const char *make;
  unsigned tag;         // a text entry of the note
  const char *exiftoolTag;  // how exiftool names it; null when exiftool cannot write this make's note
  const char *value;    // what exiftool writes
};

class CameraMakerCrossCheck : public ::testing::TestWithParam<MakerCrossCase> {
 protected:
  void SetUp() override { QUIRVEL_REQUIRE_TOOL(testing_support::ExiftoolAvailable(), "exiftool"); }
  TempDir dir;
};

// Builds a file with a note from the test kit, lets exiftool change the note's text or, where it
// cannot, read its number, and then checks that the plug-in finds the same values in the resulting
// file.
TEST_P(CameraMakerCrossCheck, ANoteExiftoolEditedOrReadGivesItsValue) {
  const MakerCrossCase &c = GetParam();
  ExifSpec spec;
  spec.bigEndian = c.fileBigEndian;
  spec.ifd0 = {ExifWriter::ascii(0x010F, c.make), ExifWriter::ascii(0x0110, "Model Seven")};
  // An entry outside the note, to show at the end that the rest of the Exif data still reads with
  // the note present.
  spec.exif = {ExifWriter(c.fileBigEndian).rational(0x829A, 1, 100)};
  spec.withMakerNote = true;
  spec.makerNote.maker = c.maker;
  spec.makerNote.nikonBigEndian = c.nikonBigEndian;
  // A copy of its own, so that the function below holds the number and not a reference to the
  // case.
  const unsigned tag = c.tag;
  // BuildExifData calls this twice, to measure the note and to write it, so it must give entries
  // of the same size both times. The number fits in the directory entry itself, while the text is
  // longer than four bytes and lies at an offset. Read in the wrong byte order, 4242 (0x1092)
  // would come out as 37392 (0x9210).
  spec.makerNote.entries = [tag](const ExifWriter &w) {
    return std::vector<ExifEntry>{w.shortEntry(0x0001, 4242), ExifWriter::ascii(tag, "ORIGINAL TEXT")};
  };
  const QByteArray picture = PictureJpeg(48, 32, 3);
  const QString path = dir.file(QStringLiteral("note.jpg"));
  // The Exif segment goes between the JPEG's two-byte start marker and the rest of the picture. It
  // has to be a real picture here, as exiftool rewrites the file.
  ASSERT_TRUE(dir.write(QStringLiteral("note.jpg"), picture.left(2) + Segment(0xE1, BuildExifData(spec)) + picture.mid(2)));
  const QString exiftoolTag = QString::fromLatin1(c.exiftoolTag ? c.exiftoolTag : "");
  // Replaced below by the value exiftool wrote, or emptied when the text is not compared.
  QString expected = QStringLiteral("ORIGINAL TEXT");
  if (c.exiftoolTag) {
    // exiftool rewrites the note with the new value (as it stands: "#="): the plug-in reads what
    // exiftool wrote.
    ASSERT_EQ(ExiftoolWrite(path, {QLatin1Char('-') + exiftoolTag + QStringLiteral("#=") + QLatin1String(c.value)}), "");
    expected = QString::fromLatin1(c.value);
    // exiftool reads its own edit back first, so a difference further down lies in the plug-in's
    // reading.
    EXPECT_EQ(testing_support::ExiftoolTag(path, exiftoolTag), expected);
  } else {
    // exiftool reads this make's note without writing it, and takes the offsets of its values from
    // elsewhere: both read the same number held in the directory itself.
    const QByteArray out = Exiftool({QStringLiteral("-u"), QStringLiteral("-U"), QStringLiteral("-s3"), QStringLiteral("-n"),
                                     QStringLiteral("-MakerUnknown:Unknown_0x0001"), path});
    EXPECT_EQ(out.trimmed(), "4242");
    // An empty text switches off the comparison of the note's text below; the number is still
    // compared.
    expected.clear();
  }
  darevir::CameraTables tables;
  // The map holds just the two entries of the note, under field names that no slot uses, so a
  // value in these fields can come from the map alone.
  tables.tagMap = {MapEntry(c.tag, 2, QStringLiteral("Note text")), MapEntry(0x0001, 3, QStringLiteral("Note number"))};
  RecordingSink sink;
  darevir::ReadCameraFile(path, EnglishSettings(&tables), sink);
  // Blanks at either end are left out of the comparison, as a note's text may be padded to a fixed
  // width.
  if (!expected.isEmpty()) EXPECT_EQ(sink.last.value(QStringLiteral("Note text")).trimmed(), expected);
  EXPECT_EQ(sink.last.value(QStringLiteral("Note number")), QStringLiteral("4242"));
  EXPECT_EQ(sink.last.value(QStringLiteral("Shutter")), QStringLiteral("1/100"));
}

// In both Nikon cases the note's byte order is the opposite of the file's, and the Fujifilm note
// is little endian in a big endian file, so reading a note in the file's order would fail. Epson's
// note is edited through exiftool's Olympus tags. The Kyocera case has no tag to write and takes
// the branch that just reads.
const MakerCrossCase kMakerCrossCases[] = {
    {"nikon in a big endian file", Maker::Nikon, true, false, "NIKON CORPORATION", 0x0004, "Nikon:Quality", "NORMAL"},
    {"nikon big endian in a little endian file", Maker::Nikon, false, true, "NIKON CORPORATION", 0x0004, "Nikon:Quality",
     "FINE"},
    {"olympus little endian", Maker::Olympus, false, false, "OLYMPUS OPTICAL CO.,LTD", 0x0207, "Olympus:CameraType",
     "D4321"},
    {"olympus big endian", Maker::Olympus, true, false, "OLYMPUS OPTICAL CO.,LTD", 0x0207, "Olympus:CameraType", "E-10"},
    {"fujifilm in a big endian file", Maker::Fujifilm, true, false, "FUJIFILM", 0x1000, "FujiFilm:Quality", "FINE"},
    {"epson", Maker::Epson, false, false, "SEIKO EPSON CORP.", 0x0207, "Olympus:CameraType", "PC3000Z"},
    {"canon with its directory at once", Maker::Other, false, false, "Canon", 0x0009, "Canon:OwnerName", "Ann Example"},
    {"kyocera", Maker::Kyocera, true, false, "KYOCERA", 0x0002, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Makes, CameraMakerCrossCheck, ::testing::ValuesIn(kMakerCrossCases),
                         testing_support::NameFromWhat());

// --- APP12 ---

TEST(CameraApp12CrossCheck, TheBlockReadsAsExiftoolReadsIt) {
  QUIRVEL_REQUIRE_TOOL(testing_support::ExiftoolAvailable(), "exiftool");
  TempDir dir;
  const QByteArray picture = PictureJpeg();
  // The values are written with the marks such blocks carry, as in "F5.6" and "x3", so the
  // comparison also covers how these are taken off.
  const QByteArray block = App12Data("[picture info]", {"TimeDate=1234567890", "Shutter=250", "FNumber=F5.6", "Zoom=x3",
                                                        "Flash=0", "Macro=1", "Resolution=1", "ExpBias=0.7"});
  const QString path = dir.file(QStringLiteral("old.jpg"));
  // 0xEC is the APP12 marker. The block comes first, and the file has no Exif data from which the
  // fields could be filled instead.
  ASSERT_TRUE(dir.write(QStringLiteral("old.jpg"), picture.left(2) + Segment(0xEC, block) + picture.mid(2)));
  const QJsonObject tags = ExiftoolTags(path);
  RecordingSink sink;
  // Read without tables, so no tag map takes part. ExpBias is not among the slot names, yet is
  // expected as a field under the block's own key.
  darevir::ReadCameraFile(path, EnglishSettings(), sink);
  // exiftool shows the moment in the machine's time zone.
  const QDateTime taken = QDateTime::fromString(Val(tags, "PictureInfo:DateTimeOriginal").toString(), "yyyy:MM:dd HH:mm:ss");
  // Stops here when exiftool shows no such tag, since the numbers below would mean nothing.
  ASSERT_TRUE(taken.isValid());
  // The text is parsed as local time and turned back into seconds since 1970, so the zone exiftool
  // applied cancels out and 1234567890 results.
  const qint64 seconds = taken.toSecsSinceEpoch();
  // Here the field holds the full moment, unlike the date from Exif data, which is the day's
  // midnight.
  EXPECT_EQ(sink.last.value("Date"), QLatin1Char('#') + QString::number(seconds));
  // The seconds within the UTC day: 1234567890 % 86400 is 84690, or 23:31:30.
  EXPECT_EQ(sink.last.value("Time"), QLatin1Char('#') + QString::number(seconds % 86400));
  EXPECT_EQ(sink.last.value("Shutter"), QStringLiteral("1/%1").arg(std::lround(1 / Val(tags, "PictureInfo:ExposureTime").toDouble())));
  // Compared as numbers, so the way either side writes its digits does not matter.
  EXPECT_EQ(sink.last.value("Aperture").toDouble(), Val(tags, "PictureInfo:FNumber").toDouble());
  // exiftool keeps the "x" of the block's value and the plug-in drops it, so it is put back for
  // the comparison.
  EXPECT_EQ(QLatin1Char('x') + sink.last.value("Zoom"), Val(tags, "PictureInfo:Zoom").toString());
  EXPECT_EQ(sink.last.value("Flash").toInt(), Val(tags, "PictureInfo:Flash").toInt());
  EXPECT_EQ(sink.last.value("Macro").toInt(), Val(tags, "PictureInfo:Macro").toInt());
  EXPECT_EQ(sink.last.value("Resolution").toInt(), Val(tags, "PictureInfo:Resolution").toInt());
  EXPECT_EQ(sink.last.value("ExpBias").toDouble(), Val(tags, "PictureInfo:ExposureCompensation").toDouble());
}

}  // namespace
