// Reading a picture file into memory by its kind, apart from any picture record: what a read
// asks for and everything it brings back (the bits, the frames of animated and multi-page
// pictures, comment, transparent colour, colour profile, sound), or why it failed, as an error
// kind and a sentence, together with every report the reader made. The reader of each kind is
// found in the picture-format table (imaging/pictureformats.h).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <vector>

#include "imaging/codecreport.h"
#include "imaging/codecsettings.h"
#include "imaging/fileerror.h"
#include "imaging/pictureframe.h"

struct PictureReadRequest {
  QString path;
  // Where the picture's bytes begin in the file: 0 for a file of its own, else the offset of a
  // picture stored inside another file (a self-running album), which the readers of BMP, JPEG,
  // GIF, PNG, PCX and Targa read in place.
  std::int64_t offset = 0;
  int kind = 0;
  bool allFrames = false;
  // With both above 0, only a copy that fills a box of this size (as the picture is shown before
  // the album's rotation, proportions kept) is wanted: JPEG pictures decode at the largest
  // reduction that still covers the picture scaled into the box, as fitInBox scales it.
  int boxWidth = 0;
  int boxHeight = 0;
  void (*fitInBox)(int width, int height, int boxWidth, int boxHeight, int *fittedWidth, int *fittedHeight) = nullptr;
  // The settings the reader follows: a copy that whoever asks for the read takes of the program's
  // (codecSettings()) on the user-interface thread, which writes them. A reader on a worker thread
  // never reads the program's record itself: the user may be changing it meanwhile.
  CodecSettings codec;
  // PNG pictures, which have no reduced decoding of their own, are reduced while their rows are
  // decoded (averaging squares of a whole factor) only when asked: a very large picture shown on
  // a screen then never stands whole in memory.
  bool averageRows = false;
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
  // The whole picture's bit count when the bits are a reduced copy of another depth; 0 otherwise.
  int bitCount = 0;
  std::vector<PictureFrame> frames;  // in file order; the first frame shares `bits`
  int animated = 0;                  // 1 after a GIF was read with all its frames
  bool framesRead = false;           // a multi-image reader ran with all frames
  int transparentIndex = -1;
  QString comment;        // a comment found in the file
  QByteArray iccProfile;  // data block type 2
  QByteArray sound;       // data block type 1
  // Why no bits came back (kind None when they did); the sentence is the reader's first error
  // report, empty when it made none.
  FileError error;
  // What the reader reported, errors and warnings in order. Nothing reached the report sinks:
  // the caller hands these on (ReplayReadReports) where the user should hear of them.
  std::vector<ScopedCodecReportCapture::Report> reports;

  // Frees the bits and frames.
  void clear();
  // Replaces the bits by a new block, freeing the old one unless keepOld; a first frame that
  // shared the old block shares the new one.
  void replaceBits(HGLOBAL newBits, bool keepOld = false);
};

// Reads a file of a kind that has a reader in the picture-format table; false for other kinds
// (error Unsupported) or when the reader fails (the error says why). JPEG and TIFF pictures come
// turned as their Orientation says they are shown, every page by its own. Safe on any thread.
bool ReadPicture(const PictureReadRequest &request, PictureReadResult &result);
// Hands a read's reports to the report sinks of the calling thread (or to its capture), in order.
void ReplayReadReports(const PictureReadResult &result);

// The metafile kind's bits: a metafile played into a packed bitmap of a size, or freed.
HDIB RenderLoadedMetafile(HGLOBAL metafile, int width, int height, COLORREF background);
void DeleteLoadedMetafile(HGLOBAL metafile);
