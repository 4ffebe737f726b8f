// Off-screen drawing surfaces of the full-screen window: QImage back buffers that stand in for
// video-memory surfaces. The helpers create a surface, draw a packed bitmap into it (with colour
// management), find the surface's own pixel value for a colour, and set its transparent colour.
#pragma once

#include <QtGui/QImage>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/dib.h"

using SurfaceResult = std::int32_t;
constexpr SurfaceResult kSurfaceOk = 0;
constexpr SurfaceResult kSurfaceFail = std::int32_t(0x80004005u);
constexpr std::uint32_t kNoSurfacePixel = 0xFFFFFFFFu;

struct DrawSurface {
  QImage image;               // the surface's pixels, in the display's pixel format
  bool videoMemory = false;   // asked to live in video memory (kept for the caller's choices)
  bool hasColorKey = false;   // pixels equal to colorKey are transparent when the surface is drawn
  std::uint32_t colorKey = 0;
};

// Transforms a picture's colours before it is drawn (a colour space's transform, or the
// application's colour settings).
using SurfaceColorTransform = std::function<void(QImage &image)>;

// The program installs the transform of the application's colour-management settings; returns
// the one it replaces.
SurfaceColorTransform SetSurfaceColorSettings(SurfaceColorTransform transform);
// Where the helpers log (tag, text); the program installs its log. Returns the one it replaces.
std::function<void(const QString &, const QString &)> SetSurfaceLogSink(
    std::function<void(const QString &tag, const QString &text)> sink);

// A surface of width x height pixels in the given format (the display's); NULL, logged, when it
// cannot be made.
std::unique_ptr<DrawSurface> CreateOffscreenSurface(int width, int height, bool videoMemory,
                                                    QImage::Format format = QImage::Format_RGB32);

// Draws source (or the whole picture) of dib into dest (or 1:1 at the top-left corner) of the
// surface. With a colour transform the picture goes through it; otherwise, with useColorSettings,
// through the application's colour settings; otherwise unchanged.
SurfaceResult BlitDIBToSurface(DrawSurface *surface, HDIB dib, const SurfaceColorTransform &colorSpace,
                               bool useColorSettings, const RECT *source, const RECT *dest);

// The surface's own pixel value for colour (the low bits of its pixel format); for CLR_NONE the
// value of the pixel at (0, 0). kNoSurfacePixel when the surface is unusable.
std::uint32_t MatchSurfaceColor(DrawSurface *surface, COLORREF colour);

// Makes pixels of the given value (kNoSurfacePixel: the value of colour) transparent.
SurfaceResult SetSurfaceColorKey(DrawSurface *surface, COLORREF colour, std::uint32_t pixel);
