// Colour management: settings in the profile, the colour-matching dialog's effects, and bitmap
// transforms against Little CMS reference transforms computed here. (The dialog itself is the
// window layer's: tests/windows/colormatchdialog_test.cpp.)
#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <lcms2.h>

#include "imaging/colormanagement.h"
#include "imaging/icminfo.h"
#include "imaging/jpeg.h"
#include "imaging/jpegmarkers.h"
#include "platform/profilestore.h"
#include "platform/scopedhook.h"
#include "tests/imaging/codectest.h"
#include "tests/imaging/jpegfixture.h"
#include "tests/support/testsupport.h"

using namespace codectest;

namespace {

// Points the colour-profile folders at a private folder holding two profiles.
class ProfileFolder : public testing_support::ScopedDataFolders {
 public:
  // The fixture must be alive before a profile is looked up by name. The same bytes can be made
  // again with IccProfileBytes(1.0) and IccProfileBytes(1.8), so a test computes its reference
  // from them without reading these files back.
  ProfileFolder() {
    dir().write("icc/linear.icc", IccProfileBytes(1.0));
    dir().write("icc/gamma18.icc", IccProfileBytes(1.8));
  }
};

// The caller owns the returned handle and must close it. Little CMS copies the memory block it
// opens, so the byte array need not outlive the call.
cmsHPROFILE open(const QByteArray &bytes) {
  return bytes.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

// Every colour of a picture through lcms2 directly (empty bytes mean sRGB).
QImage reference(const QImage &source, const QByteArray &from, const QByteArray &to, int intent = 0,
                 const QByteArray &proof = QByteArray(), int proofIntent = 3) {
  // The defaults give a plain perceptual conversion (intent 0). Proof intent 3 is absolute
  // colorimetric and matters only when proof bytes are passed.
  cmsHPROFILE in = open(from), out = open(to);
  cmsHTRANSFORM t;
  if (proof.isEmpty()) {
    // TYPE_RGB_8 means the bytes run red, green, blue, the reverse of a packed bitmap's blue,
    // green, red. The per-pixel array below is filled in that order, so a production transform
    // that mixes up its channels differs from this result.
    t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, cmsUInt32Number(intent), 0);
  } else {
    cmsHPROFILE p = open(proof);
    // Little CMS ignores the proof profile unless the soft-proofing flag is given; without it this
    // would equal the plain transform and a proofing test would compare against the wrong colours.
    t = cmsCreateProofingTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, p, cmsUInt32Number(intent),
                                   cmsUInt32Number(proofIntent), cmsFLAGS_SOFTPROOFING);
    // The transform keeps what it needs once it is created, so the proof profile can be closed at
    // once.
    cmsCloseProfile(p);
  }
  // A separate RGB32 image is read and overwritten in place. Each pixel is read before it is set
  // and depends on no other, so the order of the loop does not matter and the caller's picture
  // stays as it was.
  QImage image = source.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      unsigned char rgb[3] = {uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c))}, res[3];
      cmsDoTransform(t, rgb, res, 1);
      image.setPixel(x, y, qRgb(res[0], res[1], res[2]));
    }
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return image;
}

// A 124-byte header picture carrying a profile right behind its header.
HDIB v5WithProfile(const QImage &image, const QByteArray &profile, DWORD profileOffset) {
  // Rows are padded to a multiple of four bytes. An 11-pixel row takes 33 bytes of colour and is
  // stored in 36, so seven rows need 252 bytes after the header and the profile.
  const std::size_t rowBytes = DibRowBytes(image.width(), 24);
  const std::size_t size = 124 + profile.size() + rowBytes * image.height();
  // GHND zeroes the block. The header fields not written below, the compression among them,
  // therefore read as 0, which is BI_RGB. The caller owns the handle.
  HDIB dib = GlobalAlloc(GHND, size);
  auto *p = static_cast<unsigned char *>(GlobalLock(dib));
  // The height is stored positive, which makes the picture bottom-up; the row arithmetic below and
  // in v5Pixels relies on it.
  const DWORD header[] = {124, DWORD(image.width()), DWORD(image.height())};
  std::memcpy(p, header, 12);
  const WORD planes = 1, bits = 24;
  std::memcpy(p + 12, &planes, 2);
  std::memcpy(p + 14, &bits, 2);
  // The value at offset 56 is the header's colour space type, here 'MBED' for an embedded profile.
  // Offsets 112 and 116 hold the profile's position and length, the position counted from the
  // start of the header.
  const DWORD embedded = 0x4D424544, length = DWORD(profile.size());
  std::memcpy(p + 56, &embedded, 4);
  // The offset is written as the caller gives it, while the profile bytes go to 124 whatever it
  // says. Passing 124 makes a truthful header, and passing 60 makes one whose profile would
  // overlap the header's own fields.
  std::memcpy(p + 112, &profileOffset, 4);
  std::memcpy(p + 116, &length, 4);
  std::memcpy(p + 124, profile.constData(), std::size_t(profile.size()));
  unsigned char *bitsAt = p + 124 + profile.size();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      // Image row 0 is the top one but is stored last. With seven rows, y = 0 lands in stored row
      // 6 and y = 6 in stored row 0.
      unsigned char *q = bitsAt + rowBytes * std::size_t(image.height() - 1 - y) + 3 * std::size_t(x);
      q[0] = uchar(qBlue(c)); q[1] = uchar(qGreen(c)); q[2] = uchar(qRed(c));
    }
  GlobalUnlock(dib);
  return dib;
}

// The pixels of a 124-byte header picture built by v5WithProfile.
QImage v5Pixels(HDIB dib, int profileBytes) {
  // The caller must pass the length of the profile that sits between header and rows, because the
  // pixel position is worked out as 124 plus that length and not read from the header.
  auto *p = static_cast<unsigned char *>(GlobalLock(dib));
  int w, h;
  std::memcpy(&w, p + 4, 4);
  std::memcpy(&h, p + 8, 4);
  const std::size_t rowBytes = DibRowBytes(w, 24);
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char *q = p + 124 + profileBytes + rowBytes * std::size_t(h - 1 - y) + 3 * std::size_t(x);
      image.setPixel(x, y, qRgb(q[2], q[1], q[0]));
    }
  GlobalUnlock(dib);
  return image;
}

}  // namespace

TEST(ColorManagementSettings, SavedValuesComeBackAndDetectedOnesFillTheRest) {
  testing_support::ScopedProfile profile;
  // Replacing the source of the default printer's name keeps the result independent of the
  // printers installed on the machine running the test.
  ScopedHook printer(MyICMInfo::SetDefaultPrinterSource, [] { return QStringLiteral("Office printer"); });
  MyICMInfo fresh;
  // A new object starts with proofing intent 3, whereas loading from an empty profile gives 0, as
  // the end of this test checks. Both values are part of the behaviour.
  EXPECT_EQ(fresh.m_nProofingIntent, 3);
  EXPECT_EQ(fresh.m_dwFlags, 0u);

  MyICMInfo saved;
  saved.m_strMonitorName = QStringLiteral("Big screen");
  saved.m_strMonitorProfile = QStringLiteral("linear.icc");
  saved.m_strPrinterName = QStringLiteral("Stored printer");
  saved.m_strPrinterProfile = QStringLiteral("gamma18.icc");
  saved.m_strTargetProfile = QStringLiteral("gamma18.icc");
  saved.m_dwFlags = kIcmEnabled | kIcmProof;
  saved.m_nRenderIntent = 1;
  saved.m_nProofingIntent = 2;
  ASSERT_TRUE(saved.SaveSettings());
  // Reading the store directly pins the section and key names, which a save followed by a load
  // could not do: both sides might change together and still agree.
  EXPECT_EQ(ProfileStore::instance().readString("Settings", "ICM_MonitorProfile"), "linear.icc");
  // The stored 3 is the enabled and proofing flags combined. The fallback of -1 makes a missing
  // key fail visibly.
  EXPECT_EQ(ProfileStore::instance().readInt("Settings", "ICM_ICMFlags", -1), 3);

  // A second object is loaded so that no value can survive from the one that was saved.
  MyICMInfo loaded;
  ASSERT_TRUE(loaded.LoadSettings());
  EXPECT_EQ(loaded.m_strMonitorName, "Big screen");
  EXPECT_EQ(loaded.m_strMonitorProfile, "linear.icc");
  EXPECT_EQ(loaded.m_strPrinterName, "Office printer");  // always the current default printer
  EXPECT_EQ(loaded.m_strPrinterProfile, "gamma18.icc");
  EXPECT_EQ(loaded.m_strTargetProfile, "gamma18.icc");
  EXPECT_EQ(loaded.m_dwFlags, kIcmEnabled | kIcmProof);
  EXPECT_EQ(loaded.m_nRenderIntent, 1);
  EXPECT_EQ(loaded.m_nProofingIntent, 2);

  // Empty stored values leave the detected ones; intents default to 0.
  ProfileStore::instance().removeSection("Settings");
  MyICMInfo detected;
  ASSERT_TRUE(detected.LoadSettings());
  // With nothing stored, the monitor profile falls back to the sRGB name.
  EXPECT_EQ(detected.m_strMonitorProfile, kSrgbProfileName);
  EXPECT_EQ(detected.m_nProofingIntent, 0);
  EXPECT_EQ(detected.m_dwFlags, 0u);
}

TEST(ColorManagementSettings, ApplyingTheDialogSetsTheChangedMarkOnlyForWhatAltersTheDisplay) {
  struct Case {
    const char *name;
    std::uint32_t flagsBefore;
    // Each case edits a setup taken from the current settings, so what it changes is the only
    // difference the apply step can see.
    std::function<void(ColorMatchSetup &)> change;
    bool changedMark;
  };
  // The mark depends on how pictures are converted. With kIcmOutsideDC the pixels were converted
  // on loading, so switching matching or proofing invalidates them; without it, switching matching
  // off sets no mark. A new target profile sets the mark even while proofing is off, and a new
  // printer profile does not.
  const Case cases[] = {
      {"nothing changed", kIcmEnabled, [](ColorMatchSetup &) {}, false},
      {"another monitor profile", kIcmEnabled, [](ColorMatchSetup &s) { s.monitorProfile = "linear.icc"; }, true},
      {"only another printer profile", kIcmEnabled, [](ColorMatchSetup &s) { s.printerProfile = "gamma18.icc"; }, false},
      {"another target profile", kIcmEnabled, [](ColorMatchSetup &s) { s.targetProfile = "gamma18.icc"; }, true},
      {"another rendering intent", kIcmEnabled, [](ColorMatchSetup &s) { s.renderIntent = 2; }, true},
      {"matching off, converted when drawn", kIcmEnabled, [](ColorMatchSetup &s) { s.disableIcm = true; }, false},
      {"matching off, converted on loading", kIcmEnabled | kIcmOutsideDC, [](ColorMatchSetup &s) { s.disableIcm = true; }, true},
      {"proofing on, converted on loading", kIcmEnabled | kIcmOutsideDC, [](ColorMatchSetup &s) { s.enableProofing = true; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case keeps a mark set by one case from showing up in the next.
    MyICMInfo icm;
    icm.m_dwFlags = c.flagsBefore;
    icm.m_strMonitorProfile = kSrgbProfileName;
    icm.m_strPrinterProfile = "linear.icc";
    icm.m_strTargetProfile = "linear.icc";
    ColorMatchSetup setup = icm.CurrentSetup();
    c.change(setup);
    icm.ApplyColorMatchingSetup(setup);
    // The three flag checks reduce to booleans because the flags share one word. Note that
    // disableIcm has the opposite sense of kIcmEnabled, hence the negation in the second check.
    EXPECT_EQ((icm.m_dwFlags & kIcmChanged) != 0, c.changedMark);
    EXPECT_EQ((icm.m_dwFlags & kIcmEnabled) != 0, !setup.disableIcm);
    EXPECT_EQ((icm.m_dwFlags & kIcmProof) != 0, setup.enableProofing);
    EXPECT_EQ(icm.m_nRenderIntent, setup.renderIntent);
  }
}

TEST(ColorManagementSettings, TheDialogIsTheInstalledOneAndOnlyWhatItConfirmsIsApplied) {
  MyICMInfo icm;
  icm.m_dwFlags = kIcmEnabled;
  icm.m_nRenderIntent = 0;
  QWidget parent;
  QWidget *window = &parent;
  // Without an installed dialog the call returns false and leaves the settings to the caller.
  EXPECT_FALSE(icm.RunColorMatchingDialog(window)) << "no dialog installed";

  QList<QWidget *> repainted;
  // The hook records which window is asked to repaint. A null entry stands for all windows, so the
  // list tells the two situations apart.
  ScopedHook repainter(SetWindowRepainter, [&](QWidget *w) { repainted << w; });
  std::optional<ColorMatchSetup> answer;
  int runs = 0;
  ScopedHook dialog(SetColorMatchingDialog, [&](QWidget *owner, const ColorMatchSetup &setup,
                                                const std::function<void(const ColorMatchSetup &)> &apply) {
    ++runs;
    EXPECT_EQ(owner, window);
    // The dialog must open with the settings in force at that moment: intent 0 on the first run,
    // and 2 on the second because the first run's Apply is kept.
    EXPECT_EQ(setup.renderIntent, icm.m_nRenderIntent);
    ColorMatchSetup applied = setup;
    applied.renderIntent = 2;
    apply(applied);  // the Apply button
    return answer;
  });
  // A null owner is turned away before the dialog is started, which the run counter confirms.
  EXPECT_FALSE(icm.RunColorMatchingDialog(nullptr));
  EXPECT_EQ(runs, 0);
  // Cancel after Apply: what Apply set stays, nothing more changes.
  EXPECT_TRUE(icm.RunColorMatchingDialog(window));
  EXPECT_EQ(icm.m_nRenderIntent, 2);
  EXPECT_EQ(repainted, QList<QWidget *>{nullptr});  // no window of its own: every window
  // OK: the confirmed choices.
  answer = icm.CurrentSetup();
  answer->renderIntent = 3;
  answer->disableIcm = true;
  icm.m_pWnd = window;
  EXPECT_TRUE(icm.RunColorMatchingDialog(window));
  EXPECT_EQ(icm.m_nRenderIntent, 3);
  EXPECT_FALSE(icm.m_dwFlags & kIcmEnabled);
  EXPECT_EQ(repainted.last(), window);
}

TEST(ColorTransforms, BitmapFormatsAreReported) {
  struct Case {
    int bits;
    bool masks565;
    int format;
  };
  // Depths up to 8 bits and plain 16 bits share format 0, so the format alone cannot tell a
  // palette picture from a 16-bit one. Only the masks separate 5-6-5 (format 1) from the 16-bit
  // default.
  const Case cases[] = {{1, false, 0}, {4, false, 0}, {8, false, 0}, {16, false, 0}, {16, true, 1}, {24, false, 2}, {32, false, 8}};
  for (const Case &c : cases) {
    DibHolder dib(AllocateDIB(3, 2, c.bits));
    if (c.masks565) {
      // The block grows by 12 bytes because the three masks push the rows back from offset 40 to
      // 52. Reallocation may return another handle, so the holder takes the new one.
      dib.dib = GlobalReAlloc(dib.dib, GlobalSize(dib.dib) + 12, GMEM_MOVEABLE | GMEM_ZEROINIT);
      auto *p = static_cast<unsigned char *>(GlobalLock(dib.dib));
      reinterpret_cast<BITMAPINFOHEADER *>(p)->biCompression = BI_BITFIELDS;
      const DWORD masks[3] = {0xF800, 0x7E0, 0x1F};
      std::memcpy(p + 40, masks, 12);
      GlobalUnlock(dib.dib);
    }
    // The format starts at -2, a value no case expects, so a function that forgot to set it would
    // fail.
    int bits = 0, w = 0, h = 0, format = -2;
    ASSERT_TRUE(fReadDIBInfo(dib.dib, &bits, &w, &h, &format));
    EXPECT_EQ(format, c.format) << c.bits;
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
  }
}

TEST(ColorTransforms, EveryDepthIsTransformedInItsOwnByteOrder) {
  ProfileFolder folder;
  const QByteArray linear = IccProfileBytes(1.0);
  // The name is resolved through the folder set up by the fixture, so this must come after it.
  const ColorProfile destination = ColorProfile::byName("linear.icc");
  ASSERT_TRUE(destination.isValid());
  // A width of 23 leaves padding at 8, 16 and 24 bits: a 24-bit row has 69 bytes of colour stored
  // in 72. Code that ran through the pixels without skipping the padding would drift from the
  // second row on.
  const QImage photo = PhotoLike(23, 9);
  testing_support::MessageRecorder boxes;
  // 24 bits: sRGB to sRGB keeps the colours; to the linear profile it is lcms2's own result.
  DibHolder dib24(DibFromImage(photo, 24));
  DibHolder same(TransformDIBOutsideDC(dib24.dib, kBitmapFormatRgbTriplets, ColorProfile::srgb()));
  ASSERT_TRUE(same.dib);
  // Even an sRGB to sRGB transform may round, so one step of difference per channel is allowed
  // here, unlike in the exact comparisons with the reference.
  EXPECT_LE(MaxChannelDifference(DibToImage(same.dib), photo), 1);
  DibHolder out24(TransformDIBOutsideDC(dib24.dib, kBitmapFormatRgbTriplets, destination));
  ASSERT_TRUE(out24.dib);
  const QImage expected = reference(photo, QByteArray(), linear);
  EXPECT_EQ(MaxChannelDifference(DibToImage(out24.dib), expected), 0);
  // This guards the test itself. If the linear profile barely changed the picture, a function that
  // merely copied its input could pass the comparison above.
  EXPECT_GT(MaxChannelDifference(expected, photo), 20);

  // 32 bits: the fourth byte is carried along.
  DibHolder dib32(DibFromImage(photo, 32));
  {
    auto *p = static_cast<unsigned char *>(GlobalLock(dib32.dib));
    // Rows at 32 bits need no padding, so one running index covers all 207 pixels; byte 3 of each
    // is the one that carries no colour.
    for (int i = 0; i < 23 * 9; ++i) p[40 + 4 * i + 3] = 0x5A;
    GlobalUnlock(dib32.dib);
  }
  DibHolder out32(TransformDIBOutsideDC(dib32.dib, kBitmapFormatRgbQuads, destination));
  ASSERT_TRUE(out32.dib);
  EXPECT_EQ(MaxChannelDifference(DibToImage(out32.dib), expected), 0);
  // Byte 7 is the fourth byte of the second pixel (4 × 1 + 3).
  EXPECT_EQ(uchar(DibTopRow(out32.dib, 4).at(7)), 0x5A);

  // 8 bits: the colour table is transformed, the pixels stay.
  DibHolder dib8(DibFromImage(photo, 8));
  // The same format value is passed here and for the 16-bit picture below, so the function must
  // look at the depth to know whether to convert a colour table or pixels.
  DibHolder out8(TransformDIBOutsideDC(dib8.dib, kBitmapFormat555, destination));
  ASSERT_TRUE(out8.dib);
  EXPECT_EQ(DibTopRow(out8.dib, 3), DibTopRow(dib8.dib, 3));
  // Laying the 256 entries out as a picture one row high lets the pixel reference convert them
  // too.
  QImage table(256, 1, QImage::Format_RGB32);
  const QList<QRgb> before = InfoOf(dib8.dib).colorTable, after = InfoOf(out8.dib).colorTable;
  for (int i = 0; i < 256; ++i) table.setPixel(i, 0, before[i]);
  const QImage tableExpected = reference(table, QByteArray(), linear);
  // A pixel read from an RGB32 image has alpha 0xFF, so the entries are compared as opaque
  // colours.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(after[i], tableExpected.pixel(i, 0)) << i;

  // 16 bits: unpacked, transformed and packed again.
  DibHolder dib16(DibFromImage(photo, 16));
  DibHolder out16(TransformDIBOutsideDC(dib16.dib, kBitmapFormat555, destination));
  ASSERT_TRUE(out16.dib);
  // The reference starts from the decoded 16-bit picture and not from the photo, because the low
  // bits were already lost before the transform.
  const QImage expected16 = reference(DibToImage(dib16.dib), QByteArray(), linear);
  QImage truncated = expected16;
  for (int y = 0; y < truncated.height(); ++y)
    for (int x = 0; x < truncated.width(); ++x) {
      const QRgb c = truncated.pixel(x, y);
      // Packing keeps the top five bits and drops the rest without rounding: 0x87 becomes 0x80,
      // not 0x88.
      truncated.setPixel(x, y, qRgb(qRed(c) & 0xF8, qGreen(c) & 0xF8, qBlue(c) & 0xF8));
    }
  EXPECT_EQ(MaxChannelDifference(DibToImage(out16.dib), truncated), 0);
  EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(ColorTransforms, LongHeadersBringTheirOwnColourSpace) {
  ProfileFolder folder;
  testing_support::MessageRecorder boxes;
  const QByteArray linear = IccProfileBytes(1.0);
  const QImage photo = PhotoLike(11, 7);
  DibHolder embedded(v5WithProfile(photo, linear, 124));
  DibHolder out(TransformDIBOutsideDC(embedded.dib, kBitmapFormatRgbTriplets, ColorProfile::srgb()));
  ASSERT_TRUE(out.dib);
  // The output keeps the long header and the embedded profile in front of the rows, which is why
  // the input's profile length still locates the pixels.
  EXPECT_EQ(MaxChannelDifference(v5Pixels(out.dib, linear.size()), reference(photo, linear, QByteArray())), 0);
  EXPECT_TRUE(boxes.shown.isEmpty());

  // A profile said to lie inside the header is refused with the box.
  DibHolder inside(v5WithProfile(photo, linear, 60));
  EXPECT_EQ(TransformDIBOutsideDC(inside.dib, kBitmapFormatRgbTriplets, ColorProfile::srgb()), nullptr);
  ASSERT_EQ(boxes.shown.size(), 1);
  EXPECT_EQ(boxes.shown[0].text, "TransformDIBOutsideDC : Failed to get LOGCOLORSPACE");
  EXPECT_EQ(boxes.shown[0].caption, "Error");

  // A destination the picture's colours cannot go to gives the other box.
  const ColorProfile lab = ColorProfile::fromMemory(LabProfileBytes());
  // The Lab profile is valid in itself, so the failure below comes from creating the transform and
  // not from opening the profile.
  ASSERT_TRUE(lab.isValid());
  CodecSinks sinks;
  DibHolder dib(DibFromImage(photo, 24));
  EXPECT_EQ(TransformDIBOutsideDC(dib.dib, kBitmapFormatRgbTriplets, lab), nullptr);
  ASSERT_EQ(boxes.shown.size(), 2);
  EXPECT_EQ(boxes.shown[1].text, "TransformDIBOutsideDC : CreateColorTransform failed");

  // No destination: nothing, silently.
  EXPECT_EQ(TransformDIBOutsideDC(dib.dib, kBitmapFormatRgbTriplets, ColorProfile()), nullptr);
  EXPECT_EQ(boxes.shown.size(), 2);
}

TEST(ColorTransforms, ProfileNamesNeverLeaveTheProfileFolders) {
  ProfileFolder folder;
  EXPECT_FALSE(ResolveColorProfile("linear.icc").isEmpty());
  // This path leads back to a file that does exist, so the empty result shows that the path itself
  // is refused and not merely that nothing was found.
  EXPECT_TRUE(ResolveColorProfile("../icc/linear.icc").isEmpty());
  EXPECT_TRUE(ResolveColorProfile("missing.icc").isEmpty());
  EXPECT_TRUE(ColorProfile::byName("").isValid());
  EXPECT_TRUE(ColorProfile::byName(kSrgbProfileName).isValid());
  // An unknown name gives an invalid profile and no silent fallback to sRGB.
  EXPECT_FALSE(ColorProfile::byName("missing.icc").isValid());
  const QStringList names = ListColorProfiles();
  EXPECT_EQ(names.first(), kSrgbProfileName);
  EXPECT_TRUE(names.contains("linear.icc"));
  EXPECT_TRUE(names.contains("gamma18.icc"));
}

TEST(ColorTransforms, EmbeddedProfileOfAJpegIsConvertedTowardsTheDisplay) {
  ProfileFolder folder;
  testing_support::MessageRecorder boxes;
  const QByteArray linear = IccProfileBytes(1.0);
  JpegFixture f;
  // The profile is carried in the marker segments that IccProfileMarkers makes from it, and the
  // reader must hand back the same bytes, as the check on the extras confirms.
  for (const JpegMarker &m : IccProfileMarkers(linear)) f.markers << std::pair<int, QByteArray>{m.code, m.data};
  const QByteArray jpeg = EncodeJpeg(PhotoLike(32, 24), f);
  PictureExtras extras;
  DibHolder dib(ReadJpegMemory(reinterpret_cast<const unsigned char *>(jpeg.constData()), std::size_t(jpeg.size()), {}, &extras));
  ASSERT_TRUE(dib.dib);
  ASSERT_EQ(extras.iccProfile, linear);
  // JPEG is lossy, so the reference has to start from the decoded pixels and not from the picture
  // that was encoded.
  const QImage decoded = DibToImage(dib.dib);

  struct Case {
    const char *name;
    std::uint32_t flags;
    QByteArray display;  // what the pixels end in (empty: sRGB)
  };
  // The monitor profile is gamma18.icc in each case. The first two would therefore fail if the
  // monitor's profile were used where sRGB is due.
  const Case cases[] = {
      {"colour matching off: sRGB", 0, QByteArray()},
      {"matched when drawn: held in sRGB", kIcmEnabled, QByteArray()},
      {"matched on loading: the monitor's profile", kIcmEnabled | kIcmOutsideDC, IccProfileBytes(1.8)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MyICMInfo icm;
    icm.m_dwFlags = c.flags;
    icm.m_strMonitorProfile = "gamma18.icc";
    // The result is a separate bitmap owned by its holder. The decoded one is used again in the
    // next case and must not be altered.
    DibHolder out(icm.TransformFromEmbeddedProfile(dib.dib, extras.iccProfile));
    ASSERT_TRUE(out.dib);
    EXPECT_EQ(MaxChannelDifference(DibToImage(out.dib), reference(decoded, linear, c.display)), 0);
  }
  // A profile that does not describe RGB colours leaves the picture alone, without a box.
  MyICMInfo icm;
  // Null here means the caller goes on with the untouched picture. Unlike TransformDIBOutsideDC,
  // which shows a box on failure, this path stays silent.
  EXPECT_EQ(icm.TransformFromEmbeddedProfile(dib.dib, LabProfileBytes()), nullptr);
  EXPECT_EQ(icm.TransformFromEmbeddedProfile(dib.dib, QByteArray("not a profile")), nullptr);
  EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(ColorTransforms, DrawingTransformFollowsTheSettings) {
  ProfileFolder folder;
  const QImage photo = PhotoLike(16, 8);
  DibHolder dib(DibFromImage(photo, 24));
  const QByteArray linear = IccProfileBytes(1.0), gamma18 = IccProfileBytes(1.8);
  MyICMInfo icm;
  icm.m_strMonitorProfile = "linear.icc";
  // Target and printer share a profile that differs from the monitor's, so a mix-up between screen
  // and paper output changes the colours.
  icm.m_strTargetProfile = "gamma18.icc";
  icm.m_strPrinterProfile = "gamma18.icc";
  icm.m_nProofingIntent = kIntentRelativeColorimetric;

  // A null result means there is nothing to convert and the original is to be drawn. Converting
  // again after kIcmOutsideDC did so on loading would apply the profile twice.
  EXPECT_EQ(icm.PrepareDIB(dib.dib, MyICMInfo::Output::Display), nullptr);  // matching off
  icm.m_dwFlags = kIcmEnabled | kIcmOutsideDC;
  EXPECT_EQ(icm.PrepareDIB(dib.dib, MyICMInfo::Output::Display), nullptr);  // done on loading

  icm.m_dwFlags = kIcmEnabled;
  DibHolder shown(icm.PrepareDIB(dib.dib, MyICMInfo::Output::Display));
  ASSERT_TRUE(shown.dib);
  EXPECT_EQ(MaxChannelDifference(DibToImage(shown.dib), reference(photo, QByteArray(), linear)), 0);
  QImage image = photo;
  // PrepareImage changes the image it is given and returns whether it did so, whereas PrepareDIB
  // returns a new bitmap. Both must give the same colours.
  ASSERT_TRUE(icm.PrepareImage(image, MyICMInfo::Output::Display));
  EXPECT_EQ(MaxChannelDifference(image, reference(photo, QByteArray(), linear)), 0);

  DibHolder printed(icm.PrepareDIB(dib.dib, MyICMInfo::Output::Printer));
  ASSERT_TRUE(printed.dib);
  EXPECT_EQ(MaxChannelDifference(DibToImage(printed.dib), reference(photo, QByteArray(), gamma18)), 0);

  icm.m_dwFlags = kIcmEnabled | kIcmProof;
  DibHolder proofed(icm.PrepareDIB(dib.dib, MyICMInfo::Output::Display));
  ASSERT_TRUE(proofed.dib);
  // Proofing goes from sRGB to the monitor's linear profile while simulating the target, gamma18.
  // The intent is passed explicitly because the reference would otherwise use its own default of
  // 3.
  EXPECT_EQ(MaxChannelDifference(DibToImage(proofed.dib),
                                 reference(photo, QByteArray(), linear, 0, gamma18, kIntentRelativeColorimetric)),
            0);
}
