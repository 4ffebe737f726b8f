// Printer colours: pictures printed on paper go through the printer's profile when colour matching
// is on for drawing (and not when colours are converted as pictures load, or matching is off); the
// printed PDF, rasterised by pdftoppm, shows the converted colour where the thumbnail lies.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/icminfo.h"
#include "resources/ids.h"
#include "tests/support/testsupport.h"
#include "tests/windows/printing/pdftext.h"
#include "tests/windows/viewtest.h"
#include "windows/printing/albumpages.h"
#include "windows/printing/printjob.h"
#include "windows/quirvelview.h"

namespace {

// A printer profile with the sRGB primaries and linear tone curves: mid-grey prints much darker.
QString WriteLinearProfile(const QString &path) {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve *curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  EXPECT_TRUE(cmsSaveProfileToFile(profile, path.toLocal8Bit().constData()));
  cmsCloseProfile(profile);
  return path;
}

// What lcms itself makes of an sRGB grey in that profile.
int ExpectedGrey(const QString &profilePath, int grey) {
  cmsHPROFILE in = cmsCreate_sRGBProfile();
  cmsHPROFILE out = cmsOpenProfileFromFile(profilePath.toLocal8Bit().constData(), "r");
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  unsigned char pixel[3] = {static_cast<unsigned char>(grey), static_cast<unsigned char>(grey),
                            static_cast<unsigned char>(grey)};
  cmsDoTransform(t, pixel, pixel, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return pixel[1];
}

class PrinterColour : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    profile = WriteLinearProfile(pictures.file(QStringLiteral("linear.icc")));
    saved = theApp.m_icm.m_dwFlags;
    savedProfile = theApp.m_icm.m_strPrinterProfile;
  }
  void TearDown() override {
    theApp.m_icm.m_dwFlags = saved;
    theApp.m_icm.m_strPrinterProfile = savedProfile;
    ViewFixture::TearDown();
  }
  QString profile, savedProfile;
  std::uint32_t saved = 0;
};

TEST_F(PrinterColour, PicturesTakeThePrinterProfileOnlyWhenMatchingIsOnForDrawing) {
  const int expected = ExpectedGrey(profile, 128);
  ASSERT_LT(expected, 100);  // the profile really changes mid-grey
  struct Case {
    std::uint32_t flags;
    bool withProfile;
    int grey;
  } cases[] = {
      {kIcmEnabled, true, expected},
      {kIcmEnabled | kIcmOutsideDC, true, 128},  // converted when the picture loaded
      {0, true, 128},                            // matching off
      {kIcmEnabled, false, 128},                 // no printer profile chosen
  };
  for (const Case &c : cases) {
    theApp.m_icm.m_dwFlags = c.flags;
    theApp.m_icm.m_strPrinterProfile = c.withProfile ? profile : QString();
    QImage image(4, 4, QImage::Format_RGB888);  // not 32-bit: converted first
    image.fill(QColor(128, 128, 128));
    PrepareForPrinter(image);
    EXPECT_NEAR(qGreen(image.pixel(1, 1)), c.grey, 1) << c.flags << c.withProfile;
  }
}

TEST_F(PrinterColour, APrintedThumbnailCarriesThePrinterColours) {
  QUIRVEL_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(),
                       "pdftoppm (poppler-utils)");
  const QString pdf = pictures.file(QStringLiteral("colour.pdf"));
  QPrinter &printer = pdf_text::PrintInto(pdf, 100);
  theApp.settings().rcMargins = RECT{10, 10, 10, 10};
  theApp.settings().nSlideSizePrt = 60;
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {WriteJpeg(QStringLiteral("grey.jpg"), 64, 64, QColor(128, 128, 128))});
  const AlbumPageLayout layout = CAlbumPrintPages(*view).Layout(printer);
  // The middle of the thumbnail, drawn from two pixels below the cell's top.
  const QPoint middle(layout.leftX + layout.slide / 2, layout.topY + 2 + layout.thumb / 2);
  auto printedGrey = [&](std::uint32_t flags) {
    theApp.m_icm.m_dwFlags = flags;
    theApp.m_icm.m_strPrinterProfile = profile;
    EXPECT_TRUE(view->PrintAlbumPages(1, 1));
    const QString stem = pictures.file(QStringLiteral("page"));
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, stem});
    EXPECT_TRUE(raster.waitForFinished(60000));
    const QImage page(stem + QStringLiteral(".png"));
    EXPECT_FALSE(page.isNull());
    return page.isNull() ? -1 : qGreen(page.pixel(middle));
  };
  const int plain = printedGrey(0);
  ASSERT_NEAR(plain, 128, 6);
  EXPECT_NEAR(printedGrey(kIcmEnabled), ExpectedGrey(profile, plain), 4);
}

}  // namespace
