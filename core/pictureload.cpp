// Loading a picture's bits: the reader chosen by kind, rotation, the plug-ins' picture processing,
// the picture's size, the frames of animated and multi-page pictures and the colour transform of
// an embedded profile; releasing them again.
#include "core/pictureload.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtGui/QCursor>
#include <cstring>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/stockbitmaps.h"
#include "core/waitcursor.h"
#include "imaging/dibgeometry.h"
#include "imaging/exif.h"
#include "imaging/openfile.h"
#include "imaging/orientation.h"
#include "core/thumbnail.h"

namespace {

// The full-screen window hides the mouse pointer while a show runs; no wait cursor appears then.
bool pointerHidden() {
  const QObject *w = theApp.slideshow().pFullScreenWnd.data();
  return w && w->property("cursor").value<QCursor>().shape() == Qt::BlankCursor;
}

}  // namespace

// --- reading by kind ---

bool ReadPictureFile(const PictureReadRequest &request, PictureReadResult &result) {
  PictureReadRequest fitted = request;
  if (!fitted.fitInBox) fitted.fitInBox = FitPictureInBox;
  return ReadPicture(fitted, result);
}

void RotateReadBits(PictureReadResult &result, int rotation) {
  if (rotation == 0 || !result.bits || result.metafile) return;
  int bitCount = 0;
  {
    LockedDIB probe(result.bits);
    if (!probe.valid()) return;
    bitCount = probe.bitCount();
  }
  bool turned = false;
  if (bitCount < 8) {
    // Pictures of fewer than 8 bits per pixel turn by quarter turns the other way round.
    for (int i = 0; i < (360 - rotation) / 90; ++i) {
      HDIB next = RotateDIB(result.bits, 270);
      if (!next) break;
      result.replaceBits(next);
      turned = true;
    }
  } else if (HDIB next = RotateDIB(result.bits, rotation)) {
    result.replaceBits(next);
    turned = true;
  }
  // The whole picture's size, when the bits are a reduced copy, turns with them.
  if (turned && (rotation == 90 || rotation == 270)) std::swap(result.width, result.height);
}

bool ApplyEmbeddedProfile(PictureReadResult &result, const MyICMInfo &icm) {
  if (!result.bits || result.metafile || result.iccProfile.isEmpty()) return false;
  // Away from the user-interface thread a failure goes to the codec sinks, never to a box.
  const bool quiet =
      !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread();
  HDIB converted = icm.TransformFromEmbeddedProfile(result.bits, result.iccProfile, quiet);
  if (!converted) return false;
  result.replaceBits(converted);
  return true;
}

bool ReadJpegFrameSize(const QString &path, int *width, int *height, int *orientation) {
  QFile file;
  return OpenPictureFile(file, path, nullptr) && ReadJpegFrameSize(file, width, height, orientation);
}

bool ReadJpegFrameSize(QIODevice &file, int *width, int *height, int *orientation) {
  if (orientation) *orientation = kOrientNormal;
  bool exifSeen = false;
  unsigned char b[8];
  if (file.read(reinterpret_cast<char *>(b), 2) != 2 || b[0] != 0xFF || b[1] != 0xD8) return false;
  // Segments are walked by their lengths up to the frame header; a bounded number of them, so that
  // a damaged file cannot keep the walk going.
  for (int segments = 0; segments < 4096; ++segments) {
    int marker = 0;
    do {
      if (file.read(reinterpret_cast<char *>(b), 1) != 1) return false;
    } while (b[0] != 0xFF);
    do {
      if (file.read(reinterpret_cast<char *>(b), 1) != 1) return false;
    } while (b[0] == 0xFF);
    marker = b[0];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a length
    if (marker == 0xD9 || marker == 0xDA) return false;                  // the picture data begins: no frame
    if (file.read(reinterpret_cast<char *>(b), 2) != 2) return false;
    const int length = (b[0] << 8) | b[1];
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || file.read(reinterpret_cast<char *>(b), 5) != 5) return false;
      *height = (b[1] << 8) | b[2];
      *width = (b[3] << 8) | b[4];
      return *width > 0 && *height > 0;
    }
    if (marker == 0xE1 && orientation && !exifSeen) {
      // The first Exif segment says how the stored rows are shown.
      const QByteArray data = file.read(length - 2);
      if (data.size() != length - 2) return false;
      const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
      exifSeen = IsExifSegment(bytes, std::size_t(data.size()));
      if (exifSeen) *orientation = ExifOrientation(bytes, std::size_t(data.size()));
      continue;
    }
    if (!file.seek(file.pos() + length - 2)) return false;
  }
  return false;
}

// --- the record ---

PictureLoadServices &ThePictureLoadServices() {
  static PictureLoadServices services;
  return services;
}

bool TakeReadResult(MyPicture &p, PictureReadResult &result, bool allFrames) {
  if (!result.bits) return false;
  int width = 0, height = 0, bitCount = 0;
  const bool sized = ReadResultSize(result, allFrames, &width, &height, &bitCount);
  if (result.framesRead) {
    p.freeFrames();
    p.nCurrentFrame = 0;
    for (const PictureFrame &f : result.frames) p.frames.append(f);
    result.frames.clear();
    p.bAnimated = result.animated;
  }
  if (p.sComment.isEmpty() && !result.comment.isEmpty()) p.sComment = result.comment;
  if (result.transparentIndex != -1) p.nTransparentIndex = result.transparentIndex;
  // The blocks are found again at every read: the previous ones go first.
  p.freePicData();
  auto addBlock = [&p](int type, const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    void *data = std::malloc(std::size_t(bytes.size()));
    if (!data) return;
    std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
    auto *block = new PicDataBlock(type, data);
    block->nSize = int(bytes.size());
    p.addPicData(block);
  };
  addBlock(PicDataBlock::IccProfile, result.iccProfile);
  addBlock(PicDataBlock::Sound, result.sound);
  result.iccProfile.clear();
  result.sound.clear();

  p.hDIB = result.bits;
  const bool metafile = result.metafile;
  result.bits = nullptr;
  result.metafile = false;
  if (metafile) {
    p.lStatus |= PictureStatus::Metafile;
    if (p.w == 0 && p.h == 0) {
      p.w = result.width;
      p.h = result.height;
    }
    return true;
  }
  p.lStatus &= ~PictureStatus::Metafile;
  if (!sized) {
    p.freeBits(false, true);
    return false;
  }
  p.w = width;
  p.h = height;
  p.bpp = bitCount;
  return true;
}

bool ReadResultSize(const PictureReadResult &result, bool allFrames, int *width, int *height, int *bitCount) {
  int w = 0, h = 0, bits = 0;
  {
    LockedDIB d(result.metafile ? nullptr : result.bits);
    if (d.valid()) {
      w = d.width();
      h = d.height();
      bits = d.bitCount();
    }
  }
  if (!result.metafile && (w == 0 || h == 0)) return false;
  // A reduced read keeps the whole picture's size and depth.
  if (result.width > 0 && result.height > 0) {
    w = result.width;
    h = result.height;
  }
  if (result.bitCount > 0) bits = result.bitCount;
  if (allFrames) FramesCanvasSize(result.frames.data(), result.frames.size(), &w, &h);
  *width = w;
  *height = h;
  *bitCount = bits;
  return true;
}

bool FramesCanvasSize(const PictureFrame *frames, std::size_t count, int *width, int *height) {
  int w = 0, h = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const PictureFrame &f = frames[i];
    if (!f.hDIB) continue;
    w = std::max(w, f.left + f.width);
    h = std::max(h, f.top + f.height);
  }
  if (w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

bool LoadsFromPictureFile(const MyPicture &p) {
  if (!IsBitmapPictureKind(p.Kind()) || (p.lStatus & PictureStatus::VideoStock)) return false;
  return !((p.lStatus & PictureStatus::BitsFromThumbnail) && p.hasThumbnail());
}

PictureLoadJob MakePictureLoadJob(MyPicture &p, bool allFrames, bool useResolvedPath, int boxWidth,
                                  int boxHeight) {
  PictureLoadJob job;
  // In a package the picture may lie inside it, at an offset.
  job.offset = GetPictureOpenPath(p.pAlbum.data(), &p, job.path, p.getFilePath(), useResolvedPath);
  job.kind = p.Kind();
  job.rotation = p.nRotation;
  job.allFrames = allFrames;
  job.codec = codecSettings();
  // A turned picture covers the turned size.
  const bool sideways = p.nRotation == 90 || p.nRotation == 270;
  job.boxWidth = sideways ? boxHeight : boxWidth;
  job.boxHeight = sideways ? boxWidth : boxHeight;
  return job;
}

bool PicturesProcessedByPlugins() {
  for (const QuirvelXtension *plugin : theApp.m_plugins)
    if (plugin && (plugin->m_nFlags & QuirvelXtension::kProcessPicture)) return true;
  return false;
}

bool ReadPictureForLoad(const PictureLoadJob &job, PictureReadResult &result) {
  PictureReadRequest request;
  request.path = job.path;
  request.offset = job.offset;
  request.kind = job.kind;
  request.allFrames = job.allFrames;
  request.boxWidth = job.boxWidth;
  request.boxHeight = job.boxHeight;
  request.averageRows = job.averageRows;
  request.codec = job.codec;
  if (!ReadPictureFile(request, result)) return false;
  if (result.metafile) return true;
  RotateReadBits(result, job.rotation);
  if (job.icm) ApplyEmbeddedProfile(result, *job.icm);
  return true;
}

bool FinishPictureLoad(MyPicture &p, PictureReadResult &result, bool allFrames, bool runPlugins, bool profileApplied) {
  // The reader's reports reach the user as they always did: in the last error and the log.
  ReplayReadReports(result);
  if (!result.bits) return false;
  if (result.metafile) return TakeReadResult(p, result, allFrames);
  if (runPlugins) {
    for (QuirvelXtension *plugin : theApp.m_plugins) {
      if (!plugin || !(plugin->m_nFlags & QuirvelXtension::kProcessPicture)) continue;
      HDIB processed = plugin->ProcessPicture(p.pAlbum.data(), &p, p.getFilePath(), result.bits);
      if (!processed) continue;
      // A plug-in that returns another block has disposed of the one it was given; the picture's
      // size is now that of what it returned.
      result.replaceBits(processed, true);
      result.width = result.height = result.bitCount = 0;
      break;
    }
  }
  if (!profileApplied && theApp.m_bICMAvailable) ApplyEmbeddedProfile(result, theApp.m_icm);
  return TakeReadResult(p, result, allFrames);
}

bool LoadPictureBits(MyPicture &p, bool allFrames, bool useResolvedPath, bool runPlugins, int boxWidth, int boxHeight) {
  if (p.hDIB) return true;
  WaitCursor wait(!pointerHidden());
  theApp.messages().strLastWarning.clear();
  theApp.messages().strLastError.clear();
  // Bits copied from the thumbnail or taken from a video are a packed bitmap, whatever the status
  // word from an album file says: the metafile bit would have them drawn and freed as a metafile.
  if (p.lStatus & PictureStatus::BitsFromThumbnail) {
    if (const ThumbnailRef thumbnail = p.thumbnail()) {
      p.hDIB = DuplicateGlobal(thumbnail.get());
      if (p.hDIB) p.lStatus &= ~PictureStatus::Metafile;
      return p.hDIB != nullptr;
    }
  }
  const int kind = p.Kind();
  const bool video = p.lStatus & PictureStatus::VideoStock;
  PictureReadResult result;
  QString path;
  GetPictureOpenPath(p.pAlbum.data(), &p, path, p.getFilePath(), useResolvedPath);
  if (PictureFormatForKind(kind)) {
    PictureLoadJob job = MakePictureLoadJob(p, allFrames, useResolvedPath, boxWidth, boxHeight);
    if (video) job.rotation = 0;  // a video's frame stands as it was read
    ReadPictureForLoad(job, result);
    if (!video || result.metafile) return FinishPictureLoad(p, result, allFrames, runPlugins, false);
    ReplayReadReports(result);
  } else if (kind == PictureKind::Album) {
    if (p.AsAlbumLink()) result.bits = AlbumLinkSummary(*p.AsAlbumLink(), path);
  } else if (kind == PictureKind::Video) {
    if (ThePictureLoadServices().loadVideoInfo) result.bits = ThePictureLoadServices().loadVideoInfo(p, path);
  } else {
    result.bits = StockBitmap(StockBitmapId::NoPicture);
  }
  if (!result.bits) return false;
  if (video) {
    p.hDIB = result.bits;
    result.bits = nullptr;
    p.lStatus &= ~PictureStatus::Metafile;
    return true;
  }
  return FinishPictureLoad(p, result, allFrames, runPlugins, false);
}

bool MyPicture::loadBits(bool allFrames, bool useResolvedPath, bool runPlugins) {
  return LoadPictureBits(*this, allFrames, useResolvedPath, runPlugins);
}

void MyPicture::freeBits(bool thumbnailToo, bool framesToo) {
  if (hDIB) {
    bool shared = false;
    for (const PictureFrame &f : frames) shared = shared || f.hDIB == hDIB;
    if (lStatus & PictureStatus::Metafile)
      DeleteLoadedMetafile(hDIB);
    else if (!shared || framesToo)
      GlobalFree(hDIB);
    // Otherwise the frame that shares the block keeps it.
    if (framesToo)
      for (PictureFrame &f : frames)
        if (f.hDIB == hDIB) f.hDIB = nullptr;
    hDIB = nullptr;
  }
  if (hAux) GlobalFree(hAux);
  hAux = nullptr;
  hPalette = nullptr;
  if (thumbnailToo) freeThumbnail();
  if (framesToo) freeFrames();
  freePicData();
}

void MyPicture::freeFrames() {
  for (PictureFrame &f : frames)
    if (f.hDIB != hDIB) f.freeBits();
  frames.clear();
  nCurrentFrame = 0;
}
