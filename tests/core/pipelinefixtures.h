// Fixtures of the picture pipeline tests: pictures made in memory, files of every picture kind
// written by tools and writers other than the readers under test, decoders independent of ours
// (Qt's readers, netpbm), the application settings a test changes, and a fake plug-in.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <functional>

#include "core/app.h"
#include "core/picture.h"
#include "core/services.h"
#include "imaging/dib.h"

namespace pipeline_test {

// A photo-like picture: smooth gradients with a few sharp shapes, the same for the same seed.
QImage PhotoImage(int width, int height, int seed = 1);
// A picture of at most `colours` distinct colours (bands and blocks).
QImage FewColourImage(int width, int height, int colours, int seed = 1);

// Writes a file of a picture kind (1 BMP, 2 JPEG, 3 GIF, 4 PNG, 5 PCX, 6 TIFF, 7 Targa) with a
// writer other than the reader under test reads (Qt's, netpbm's, libtiff's; BMP with ours).
bool WritePictureFile(const QString &path, int kind, const QImage &image);
// The file decoded by an independent decoder (Qt's readers; netpbm for PCX, TIFF and Targa).
QImage DecodeIndependently(const QString &path, int kind);
bool NetpbmAvailable();

// An animated GIF of the frames (each of at most 256 colours) with a delay in hundredths.
QByteArray AnimatedGif(const QList<QImage> &frames, int delay);
// A TIFF of several pages, each marked as a page, written with libtiff; with orientations, each
// page carries its Orientation tag.
bool WriteMultiPageTiff(const QString &path, const QList<QImage> &pages, const QList<int> &orientations = {});
// A JPEG written by Qt's writer (as stored, quality 95) with an Exif segment giving the orientation.
bool WriteCameraJpeg(const QString &path, const QImage &stored, int orientation);
// A placeable Windows metafile width x height units (96 per inch) of filled rectangles.
struct MetafileRect {
  QRect rect;
  QRgb colour;
};
QByteArray PlaceableMetafile(int width, int height, const QList<MetafileRect> &rects);
// A JPEG of the picture carrying the colour profile in its APP2 segments (and a sound when given).
bool WriteJpegWithProfile(const QString &path, const QImage &image, const QByteArray &profile,
                          const QByteArray &sound = QByteArray());
// An RGB matrix-shaper profile with wide primaries (not sRGB), from lcms2.
QByteArray WideGamutProfile();
// The picture's pixels through lcms2 from the profile to sRGB (perceptual).
QImage LcmsToSrgb(const QImage &image, const QByteArray &profile);

// Largest and mean difference of a channel between two pictures of the same size; false when
// their sizes differ.
bool CompareImages(const QImage &a, const QImage &b, int *maxDiff, double *meanDiff);
QImage ImageOf(HDIB dib);

// Puts back the settings a test changes.
class AppSettingsScope {
 public:
  AppSettingsScope();
  ~AppSettingsScope();

 private:
  int m_stretch, m_optimize, m_thumbSize, m_slideSize;
  bool m_icmAvailable;
  MyICMInfo m_icm;
  QList<QuirvelXtension *> m_plugins;
};

// A plug-in whose picture processing is a function of the test's.
class FakeProcessor : public QuirvelXtension {
 public:
  explicit FakeProcessor(std::function<HDIB(HDIB)> process, std::uint32_t flags = kProcessPicture)
      : m_process(std::move(process)) {
    m_nFlags = flags;
  }
  bool IsLoaded() const override { return true; }
  HDIB ProcessPicture(CQuirvelDoc *, MyPicture *, const QString &path, HDIB bits) override {
    ++calls;
    lastPath = path;
    return m_process(bits);
  }
  int calls = 0;
  QString lastPath;

 private:
  std::function<HDIB(HDIB)> m_process;
};

// A record of a picture file of the given kind, without an album.
std::unique_ptr<MyPicture> PictureRecord(const QString &path, int kind);
// A record of a picture held in memory (kind 11, as pasted pictures are) at the given depth.
std::unique_ptr<MyPicture> MemoryPicture(const QImage &image, int bits = 24);

}  // namespace pipeline_test
