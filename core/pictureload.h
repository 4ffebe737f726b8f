// Reading a picture's file into memory by its kind, apart from the picture record: the record
// belongs to the user-interface thread, while the thumbnail builder reads many files at once on
// worker threads. MyPicture::loadBits runs the same steps on the record; what the readers bring
// besides the bits (frames, comment, transparent colour, colour profile, sound) is kept here until
// the record takes it.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/codecreport.h"
#include "imaging/pictureframe.h"

class AlbumLinkPicture;
class QIODevice;
class CQuirvelDoc;
class MyICMInfo;
class MyPicture;

struct PictureReadRequest {
  QString path;
  int kind = 0;
  bool allFrames = false;
  // With both above 0, only a copy that fills a box of this size (as the picture is shown before
  // the album's rotation, proportions kept) is wanted: JPEG pictures decode at the largest
  // reduction that still covers the picture scaled into the box.
  int boxWidth = 0;
  int boxHeight = 0;
};

struct PictureReadResult {
  PictureReadResult() = default;
  ~PictureReadResult() { clear(); }
  PictureReadResult(const PictureReadResult &) = delete;
  PictureReadResult &operator=(const PictureReadResult &) = delete;

  HGLOBAL bits = nullptr;  // a packed bitmap, or the metafile when `metafile` is set
  bool metafile = false;
  // The size of the whole picture when the bits are smaller (a reduced JPEG) or are a metafile;
  // 0 when the bits' own size is the picture's.
  int width = 0;
  int height = 0;
  std::vector<PictureFrame> frames;  // in file order; the first frame shares `bits`
  int animated = 0;                  // 1 after a GIF was read with all its frames
  bool framesRead = false;           // a multi-image reader ran with all frames
  int transparentIndex = -1;
  QString comment;        // a comment found in the file
  QByteArray iccProfile;  // data block type 2
  QByteArray sound;       // data block type 1

  // Frees the bits and frames.
  void clear();
  // Replaces the bits by a new block, freeing the old one unless keepOld; a first frame that
  // shared the old block shares the new one.
  void replaceBits(HGLOBAL newBits, bool keepOld = false);
};

// The size of what a read brought: the whole picture's (a reduced or metafile read), else the
// bits'; with all frames the canvas the frames span. False when the bits have no size.
bool ReadResultSize(const PictureReadResult &result, bool allFrames, int *width, int *height, int *bitCount);
// The canvas the frames span (the largest right and bottom edges of frames with a bitmap); false
// when there is none.
bool FramesCanvasSize(const PictureFrame *frames, std::size_t count, int *width, int *height);

// Reads a file of kind 1 to 8 (false for other kinds or when the reader fails; the reason went to
// the codec sinks). JPEG and TIFF pictures come turned as their Orientation says they are shown,
// every page by its own. Safe on any thread.
bool ReadPictureFile(const PictureReadRequest &request, PictureReadResult &result);
// Turns the bits by the rotation (90, 180 or 270 degrees): pictures below 8 bits per pixel by
// repeated quarter turns the other way, others at once; a failed step keeps what was reached.
void RotateReadBits(PictureReadResult &result, int rotation);
// Converts the bits from the embedded colour profile to the display's; false when nothing was
// done. Quiet: failures are reported through the codec sinks, never with a box, so that a worker
// thread may call it.
bool ApplyEmbeddedProfile(PictureReadResult &result, const MyICMInfo &icm);
// The width and height a JPEG file's frame header gives (as stored); false when none is found.
// With orientation, also the Exif Orientation found in front of the frame header (1 without one).
bool ReadJpegFrameSize(const QString &path, int *width, int *height, int *orientation = nullptr);
bool ReadJpegFrameSize(QIODevice &in, int *width, int *height, int *orientation = nullptr);

// What loading needs from the layers above the album core. The video player installs the reader
// of video information; without one a video keeps its stock symbol and no size.
struct PictureLoadServices {
  // Fills the record's size and length and returns a packed bitmap (a frame of the video), or null.
  std::function<HGLOBAL(MyPicture &picture, const QString &path)> loadVideoInfo;
};
PictureLoadServices &ThePictureLoadServices();

// MyPicture::loadBits with a box: a loader that only needs a thumbnail passes the thumbnail's box
// for reduced decoding (the record then keeps the whole picture's size).
bool LoadPictureBits(MyPicture &picture, bool allFrames, bool useResolvedPath, bool runPlugins, int boxWidth = 0,
                     int boxHeight = 0);
// Moves what a read brought into the record: bits, frames, comment, transparent colour, data
// blocks and the picture's size (steps 12 and 14 of loading); false when the bits have no size.
bool TakeReadResult(MyPicture &picture, PictureReadResult &result, bool allFrames);

// Reads another album's summary into an album-link entry; the album symbol's bitmap, or null when
// the file is no album.
HGLOBAL AlbumLinkSummary(AlbumLinkPicture &entry, const QString &path);

// The metafile kind: reading a metafile file as the bits (null when it is none), playing it into
// a packed bitmap of a size, freeing it. The metafile player lives in the imaging library.
bool ReadMetafileBits(const QString &path, PictureReadResult &result);
HDIB RenderLoadedMetafile(HGLOBAL metafile, int width, int height, COLORREF background);
void DeleteLoadedMetafile(HGLOBAL metafile);
