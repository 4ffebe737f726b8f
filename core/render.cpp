// Rendering a picture record to a new bitmap or a file (resized, turned, cropped, stamped), saving
// a bitmap in a save type's format, and numbered file names.
#include "core/render.h"

#include <QtCore/QFileInfo>
#include <QtCore/QVariant>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/helpers.h"
#include "core/pictureedit.h"
#include "core/pictureload.h"
#include "core/stamp.h"
#include "core/thumbnail.h"
#include "core/waitcursor.h"
#include "imaging/dibgeometry.h"
#include "resources/ids.h"

namespace {

// Shows a progress text in the status window a caller passed (a label, an edit, any widget with a
// text; otherwise its title), and paints it at once: the work goes on without the event loop.
void showStatus(QObject *window, const QString &text) {
  if (!window) return;
  const QMetaObject *type = window->metaObject();
  window->setProperty(type->indexOfProperty("text") >= 0 ? "text" : "windowTitle", text);
  if (type->indexOfMethod("repaint()") >= 0) QMetaObject::invokeMethod(window, "repaint");
}

}  // namespace

int GetPreferredSaveType(HDIB dib) {
  LockedDIB d(dib);
  if (!d.valid()) return SaveType::Jpeg;
  return d.colorCount() >= 1 && d.colorCount() <= 256 ? SaveType::Gif : SaveType::Jpeg;
}

bool SaveDIBToFile(HDIB dib, int saveType, QString &path, bool fixExtension, const QString &comment) {
  if (fixExtension) SetExtensionForPictureType(path, saveType);
  PictureWriteOptions options;
  options.comment = comment;
  return WritePicture(dib, saveType, path, options);
}

void ReplaceFileExtension(QString &path, const QString &extension) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0 && dot >= FileNameOffset(path)) path.truncate(dot);
  path += extension;
}

void MakeNumberedFileName(QString &out, const QString &base, int number, int saveType, bool force) {
  out = base;
  if (number <= 1 && !force) return;
  ReplaceFileExtension(out, QString());
  out += QStringLiteral("%1.x").arg(number, 2, 10, QLatin1Char('0'));
  SetExtensionForPictureType(out, saveType);
}

HDIB MyPicture::renderToDIB(int width, int height, QObject *statusWindow, int fitMode, COLORREF brush, int rotation,
                            bool useCrop, int marginX, int marginY) {
  const bool wasLoaded = hDIB != nullptr;
  if (!loadBits(false, true, false)) return nullptr;
  HDIB work = nullptr;
  if (lStatus & PictureStatus::Metafile) {
    // A metafile becomes a bitmap first, in its own proportions: at the size it is drawn at when
    // only a resized copy is wanted, else at its own size, in whose pixels the crop rectangle is.
    int playWidth = w, playHeight = h;
    if (!(useCrop && hasCropRect()) && width > 0 && height > 0 && w > 0 && h > 0) {
      if (fitMode == ThumbnailFit::Stretch) {
        playWidth = width;
        playHeight = height;
      } else {
        FitPictureInBox(w, h, width, height, &playWidth, &playHeight);
      }
    }
    work = RenderLoadedMetafile(hDIB, playWidth, playHeight, brush);
    if (!wasLoaded) freeBits();
  } else if (wasLoaded) {
    work = DuplicateGlobal(hDIB);
  } else {
    // The record gives up the block it loaded for this call and ends unloaded.
    work = hDIB;
    hDIB = nullptr;
  }
  if (hAux) GlobalFree(hAux);
  hAux = nullptr;
  hPalette = nullptr;
  freePicData();
  if (!work) return nullptr;

  int bitsWidth = 0, bitsHeight = 0;
  {
    LockedDIB d(work);
    bitsWidth = d.valid() ? d.width() : 0;
    bitsHeight = d.valid() ? d.height() : 0;
  }
  // The crop rectangle is in pixels of the loaded picture; a very large metafile is played
  // smaller than its own size, and the rectangle follows.
  const RECT cropRect = useCrop ? CropRectInBits(*this, bitsWidth, bitsHeight) : RECT{};
  const bool crop = !cropRect.isEmpty();
  rotation = ((rotation % 360) + 360) % 360;
  if (rotation != 0) {
    for (int i = 0; i < (360 - rotation) / 90; ++i) {
      HDIB turned = RotateDIB(work, 270);
      if (!turned) break;
      GlobalFree(work);
      work = turned;
    }
  }
  if ((width > 0 && height > 0) || crop) {
    showStatus(statusWindow, theApp.LoadString(ids::IDS_PROCESSING_FILE).arg(getShortFileName()));
    MyPicture temp;
    temp.hDIB = work;
    {
      LockedDIB d(work);
      if (d.valid()) {
        temp.w = d.width();
        temp.h = d.height();
        temp.bpp = d.bitCount();
      }
    }
    if (crop) {
      temp.rcCrop = rotation ? RotateRect(cropRect, RECT{0, 0, bitsWidth, bitsHeight}, rotation) : cropRect;
      if (width <= 0) width = temp.rcCrop.width();
      if (height <= 0) height = temp.rcCrop.height();
    }
    temp.buildThumbnail(width, height, true, fitMode, brush, crop, marginX, marginY);
    work = temp.takeThumbnail();
    ReduceToPaletteInPlace(work);
  }
  return work;
}

bool MyPicture::renderToFile(const QString &path, int saveType, int width, int height, QObject *statusWindow,
                             StampInfo *stamp, int fitMode, COLORREF brush, int rotation, bool useCrop) {
  GlobalBlockOwner dib(renderToDIB(width, height, statusWindow, fitMode, brush, rotation, useCrop, 0, 0));
  if (!dib) return false;
  showStatus(statusWindow, theApp.LoadString(ids::IDS_SAVING_FILE).arg(path));
  WaitCursor wait;
  if (!CreateDirectoryPath(path, true)) return false;
  if (stamp && stamp->kind != -1) {
    if (stamp->kind != StampInfo::Picture) {
      CView *view = pAlbum ? pAlbum->GetAlbumView() : nullptr;
      ExpandDisplayString(view, pAlbum.data(), this, stamp->text, stamp->expandedText);
    }
    if (HDIB stamped = stamp->apply(dib.get())) dib.reset(stamped);
  }
  QString target = path;
  return SaveDIBToFile(dib.get(), saveType, target, true, sComment);
}

bool MyPicture::saveThumbnail(const QString &path, int saveType) {
  const ThumbnailRef pixels = thumbnail();
  if (!pixels) return false;
  QString target = path;
  return SaveDIBToFile(pixels.get(), saveType, target, true);
}
