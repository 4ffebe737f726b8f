// Loading a picture record's bits: the file read by its kind apart from the record (the record
// belongs to the user-interface thread, while the thumbnail builder reads many files at once on
// worker threads), then the steps on the record: rotation, the plug-ins, the colour transform,
// and what the readers bring besides the bits (frames, comment, transparent colour, colour
// profile, sound) taken into the record.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/codecreport.h"
#include "imaging/pictureframe.h"
#include "imaging/pictureread.h"

class AlbumLinkPicture;
class QIODevice;
class CQuirvelDoc;
class MyICMInfo;
class MyPicture;

// The size of what a read brought: the whole picture's (a reduced or metafile read), else the
// bits'; with all frames the canvas the frames span. False when the bits have no size.
bool ReadResultSize(const PictureReadResult &result, bool allFrames, int *width, int *height, int *bitCount);
// The canvas the frames span (the largest right and bottom edges of frames with a bitmap); false
// when there is none.
bool FramesCanvasSize(const PictureFrame *frames, std::size_t count, int *width, int *height);

// ReadPicture (imaging/pictureread.h) with reduced JPEG decoding fitted as thumbnails fit a box.
// Safe on any thread.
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

// Loading in two halves, so that the file can be read on a worker thread while the record stays
// with the window thread: the read takes a copy of what it needs from the record and the settings,
// and the record takes the result afterwards.
struct PictureLoadJob {
  QString path;
  std::int64_t offset = 0;  // where the picture starts in the file (a package's entry)
  int kind = 0;
  int rotation = 0;
  bool allFrames = true;
  int boxWidth = 0, boxHeight = 0;  // both above 0: only a copy covering this box is wanted
  bool averageRows = false;         // PNG pictures too (PictureReadRequest::averageRows)
  // The colour settings the embedded profile is applied with during the read; null leaves it to
  // FinishPictureLoad, which applies it after the plug-ins have processed the picture.
  const MyICMInfo *icm = nullptr;
  // The codec settings of the read (PictureReadRequest::codec): MakePictureLoadJob takes them on
  // the user-interface thread, for a read that may run on a worker.
  CodecSettings codec;
};
// Whether the record's bits are read from its picture file (a picture format that gives a bitmap,
// not a video's frame, an album's symbol or a copy of the thumbnail): only those go to a worker.
bool LoadsFromPictureFile(const MyPicture &picture);
PictureLoadJob MakePictureLoadJob(MyPicture &picture, bool allFrames, bool useResolvedPath, int boxWidth = 0,
                                  int boxHeight = 0);
// Whether a loaded plug-in processes pictures after they are read (on the window thread).
bool PicturesProcessedByPlugins();
// The read, its turn and (with an icm) the embedded profile. The reports stay in the result.
// Safe on any thread.
bool ReadPictureForLoad(const PictureLoadJob &job, PictureReadResult &result);
// The record's half: the reports replayed, the plug-ins, the embedded profile unless the read
// applied it, and the result taken into the record. False when the record has no bits afterwards.
bool FinishPictureLoad(MyPicture &picture, PictureReadResult &result, bool allFrames, bool runPlugins,
                       bool profileApplied);
// Moves what a read brought into the record: bits, frames, comment, transparent colour, data
// blocks and the picture's size (steps 12 and 14 of loading); false when the bits have no size.
bool TakeReadResult(MyPicture &picture, PictureReadResult &result, bool allFrames);

// Reads another album's summary into an album-link entry; the album symbol's bitmap, or null when
// the file is no album.
HGLOBAL AlbumLinkSummary(AlbumLinkPicture &entry, const QString &path);


