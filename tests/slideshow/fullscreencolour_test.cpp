// Colour matching in the full-screen window: with matching on and a monitor profile chosen, the
// pictures the window draws (a plain sRGB one and one that carries a profile of its own) are
// converted into the monitor's profile, in the frames of a transition too; Shift+I switches the
// window's matching off and on again, and with it off, matching off in the settings, colours
// converted as pictures load, or an sRGB monitor, the pixels stay as they are. An album with a
// display gamma has its pictures taken as encoded with that gamma and drawn on the display.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <cmath>
#include <QtGui/QImage>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "imaging/colormanagement.h"
#include "imaging/icminfo.h"
#include "imaging/jpeg.h"
#include "imaging/jpegmarkers.h"
#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"
#include "resources/ids.h"
#include "slideshow/fullscreenwnd.h"
#include "tests/slideshow/fullscreenshowfixture.h"
#include "tests/slideshow/transitiontestkit.h"
#include "tests/support/iccprofiles.h"

namespace {

using namespace fs_test;

constexpr int kGrey = 128;

// What drawing makes of a grey of a picture in a profile of its own (empty: sRGB) on a monitor:
// the picture is held in sRGB, and drawn from there.
int Shown(const QByteArray &picture, const QByteArray &monitor, int grey) {
  return ConvertedGrey(QByteArray(), monitor, picture.isEmpty() ? grey : ConvertedGrey(picture, QByteArray(), grey));
}

class FullScreenColour : public FullScreenShow {
 protected:
  void SetUp() override {
    FullScreenShow::SetUp();
    saved = theApp.m_icm;
    savedAvailable = theApp.m_bICMAvailable;
    savedDebug = theApp.settings().nDebug;
    theApp.m_bICMAvailable = true;
    theApp.settings().nDebug = 2;  // Shift+I is a developer's key
    monitor = IccProfileBytes(1.0);
    monitorPath = pictures.file(QStringLiteral("monitor.icc"));
    QFile file(monitorPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(monitor);
    file.close();
    theApp.m_icm.m_dwFlags = kIcmEnabled;
    theApp.m_icm.m_strMonitorProfile = monitorPath;
    theApp.m_icm.m_nRenderIntent = kIntentPerceptual;
  }
  void TearDown() override {
    theApp.m_icm = saved;
    theApp.m_bICMAvailable = savedAvailable;
    theApp.settings().nDebug = savedDebug;
    FullScreenShow::TearDown();
  }

  // A grey picture filling the client: a lossless one without a profile, or a JPEG that carries
  // the given profile.
  QString GreyPicture(const QString &name, const QByteArray &profile) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(kGrey, kGrey, kGrey));
    const QString path = pictures.file(name);
    if (profile.isEmpty()) {
      EXPECT_TRUE(image.save(path, "PNG"));
    } else {
      GlobalBlockOwner dib(QImageToDIB(image, 24));
      const std::vector<JpegMarker> markers = IccProfileMarkers(profile);
      EXPECT_TRUE(WriteJpegFile(dib.get(), path, &markers));
    }
    return path;
  }
  static int CentreGrey(CFullScreenWnd *w) { return Centre(w).green(); }

  MyICMInfo saved;
  bool savedAvailable = false;
  int savedDebug = 0;
  QByteArray monitor;
  QString monitorPath;
};

TEST_F(FullScreenColour, PicturesAreShownInTheMonitorProfileWhileMatchingIsOn) {
  const QByteArray gamma18 = IccProfileBytes(1.8);
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {GreyPicture(QStringLiteral("plain.png"), QByteArray()),
                          GreyPicture(QStringLiteral("profiled.jpg"), gamma18)});
  CQuirvelDoc *album = view->GetAlbum();
  album->llAlbumFlags = AlbumFlag::Default & ~AlbumFlag::DisplayModeMask;  // normal size, transitions on
  album->clrBackground = 0;
  album->sDSFullScreen.clear();
  MyPicture *second = album->GetPictureByIndex(1);
  second->lStatus |= PictureStatus::PlayTransition;
  second->transitionID = transition_test::IdOf("Fade");
  second->lTransition = 0xFFFF | (10 << 16);

  const int plain = Shown(QByteArray(), monitor, kGrey);
  ASSERT_LT(plain, kGrey - 40);  // the pair really moves mid-grey
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(CentreGrey(w), plain, 1);

  // Shift+I off and on again; and the settings that leave the pixels as they are. A plain I
  // (normal size) lays the picture out and draws it again.
  struct Case {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t flags;
    bool srgbMonitor;
    int grey;
  } cases[] = {
      {"Shift+I: the window's matching off", Qt::Key_I, Qt::ShiftModifier, kIcmEnabled, false, kGrey},
      {"Shift+I again: on", Qt::Key_I, Qt::ShiftModifier, kIcmEnabled, false, plain},
      {"matching off in the settings", Qt::Key_I, Qt::NoModifier, 0, false, kGrey},
      {"converted as pictures load", Qt::Key_I, Qt::NoModifier, kIcmEnabled | kIcmOutsideDC, false, kGrey},
      {"an sRGB monitor", Qt::Key_I, Qt::NoModifier, kIcmEnabled, true, kGrey},
      {"the monitor's profile again", Qt::Key_I, Qt::NoModifier, kIcmEnabled, false, plain},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    theApp.m_icm.m_dwFlags = c.flags;
    theApp.m_icm.m_strMonitorProfile = c.srgbMonitor ? kSrgbProfileName : monitorPath;
    Press(w, c.key, c.modifiers);
    EXPECT_EQ(CentreGrey(w), c.grey);
  }

  // A fade to the picture that carries its own profile: its frames mix the two converted
  // pictures, and the fade ends on the second one in the monitor's profile.
  const int profiled = Shown(gamma18, monitor, kGrey);
  ASSERT_GT(std::abs(profiled - plain), 10);
  QImage half;
  QObject::connect(w, &CFullScreenWnd::transitionFrame, w, [&](double p) {
    if (half.isNull() && p >= 0.5 && p < 1.0) half = w->BackBuffer().copy();
  });
  Press(w, Qt::Key_Space);
  EXPECT_EQ(w->ShownPicture(), second);
  EXPECT_NEAR(CentreGrey(w), profiled, 2);
  ASSERT_FALSE(half.isNull());
  const int mixed = half.pixelColor(kWidth / 2, kHeight / 2).green();
  EXPECT_GT(mixed, std::min(plain, profiled) + 2);
  EXPECT_LT(mixed, std::max(plain, profiled) - 2);
  Save(w, QStringLiteral("fullscreen-colour-matched.png"));
}

// What a grey encoded with a pure gamma comes to on a display, worked out from the formulas
// (not through the colour library): linear light, then sRGB's curve, or a linear monitor's.
int GammaGreyOnDisplay(int grey, double gamma, bool linearMonitor) {
  const double linear = std::pow(grey / 255.0, gamma);
  const double encoded =
      linearMonitor ? linear : linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return int(std::lround(encoded * 255));
}

TEST_F(FullScreenColour, TheAlbumsDisplayGammaDecidesHowPicturesAreDrawn) {
  constexpr int kDark = 32;
  ASSERT_EQ(GammaGreyOnDisplay(kDark, 1.0, false), 99);  // the worked example, by hand
  ASSERT_EQ(GammaGreyOnDisplay(kDark, 2.2, false), 26);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(QColor(kDark, kDark, kDark));
  const QString path = pictures.file(QStringLiteral("dark.png"));
  ASSERT_TRUE(image.save(path, "PNG"));
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {path});
  CQuirvelDoc *album = view->GetAlbum();
  album->llAlbumFlags = AlbumFlag::Default & ~AlbumFlag::DisplayModeMask;  // normal size
  album->sDSFullScreen.clear();

  // Colour matching is off in the settings: the album's gamma alone moves the pixels, towards
  // sRGB, or towards the monitor's profile (linear, sRGB primaries) when one is set.
  struct Case {
    const char *icmInfo;
    double gamma;
    bool monitor;
    bool built;  // what building the colour space returns
    int grey;
  } cases[] = {
      {"", 2.2, false, false, kDark},
      {"ICM", 2.2, false, true, kDark},
      {"G:0", 0, false, true, kDark},
      {"G:-1", -1, false, false, kDark},
      {"G:1", 1.0, false, true, GammaGreyOnDisplay(kDark, 1.0, false)},
      {"G:2.2", 2.2, false, true, GammaGreyOnDisplay(kDark, 2.2, false)},
      {"G:2.2", 2.2, true, true, GammaGreyOnDisplay(kDark, 2.2, true)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.icmInfo) + (c.monitor ? " on the monitor's profile" : ""));
    theApp.m_icm.m_dwFlags = 0;
    theApp.m_icm.m_strMonitorProfile = c.monitor ? monitorPath : QString();
    album->sICMInfo = QString::fromLatin1(c.icmInfo);
    album->dGamma = c.gamma;
    CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(CentreGrey(w), c.grey, 1);
    EXPECT_EQ(w->SetupColorSpace(), c.built);
    // Laid out and drawn again (a plain I): the same colours.
    Press(w, Qt::Key_I);
    EXPECT_NEAR(CentreGrey(w), c.grey, 1);
    if (c.gamma == 2.2 && !c.monitor && c.built) Save(w, QStringLiteral("fullscreen-gamma-2.2.png"));
    w->OnQuitSlideshow();
    Flush();
  }
}

}  // namespace
