// Text and picture stamps.
#include "core/stamp.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "core/picture.h"
#include "core/pictureload.h"
#include "core/thumbnail.h"
#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"

// Draws a text or a picture onto a rendered bitmap and returns the result as a new one. A
// constructor sets the kind and position; a picture is read at once and its bitmap held until the
// next load, clear() or destruction. For a text stamp the caller must fill expandedText before
// apply(), which never reads the template itself.
StampInfo::StampInfo(const QString &stampText, const LOGFONT &stampFont, COLORREF stampColour, POINT position)
    : kind(Text), text(stampText), font(stampFont), colour(stampColour), x(position.x), y(position.y) {}

StampInfo::StampInfo(const QString &stampFile, POINT position) : kind(Picture), x(position.x), y(position.y) {
  loadPicture(stampFile);
}

StampInfo::~StampInfo() {
  clear();
}

void StampInfo::clear() {
  kind = None;
  if (hStamp) GlobalFree(hStamp);
  hStamp = nullptr;
  stampWidth = stampHeight = 0;
}

// Leaves kind alone, so after clear() a reload by itself draws nothing until kind is set again.
bool StampInfo::loadPicture(const QString &stampFile) {
  file = stampFile;
  if (hStamp) GlobalFree(hStamp);
  hStamp = nullptr;
  stampWidth = stampHeight = 0;
  MyPicture temp;
  temp.setFilePath(stampFile);
  temp.SetKind(GetPictureTypeFromExtension(stampFile));
  if (!temp.loadBits(false, false, false)) return false;
  if (temp.lStatus & PictureStatus::Metafile) {
    hStamp = RenderLoadedMetafile(temp.hDIB, temp.w, temp.h, CLR_NONE);
  } else {
    hStamp = temp.hDIB;
    // The stamp now owns the bitmap, so temp must let go of the handle.
    temp.hDIB = nullptr;
  }
  LockedDIB d(hStamp);
  if (!d.valid()) return false;
  stampWidth = d.width();
  stampHeight = d.height();
  return true;
}

HDIB StampInfo::apply(HDIB dib) const {
  QImage canvas = DIBToQImage(dib);
  if (canvas.isNull()) return nullptr;
  // QPainter cannot paint on palette images, hence the 32-bit canvas.
  canvas = canvas.convertToFormat(QImage::Format_RGB32);
  if (canvas.isNull()) return nullptr;
  const int width = canvas.width(), height = canvas.height();
  {
    // The inner block ends the painter before the canvas is converted.
    QPainter painter(&canvas);
    if (kind == Text) {
      const QFont qfont = LogFontToQFont(font);
      painter.setFont(qfont);
      const QFontMetrics metrics(qfont, &canvas);
      const QSize size = metrics.size(0, expandedText);
      // -1 means flush right: with width 800 and text 100 wide, -1 + 800 - 100 + 1 = 700.
      const int px = x < 0 ? x + width - size.width() + 1 : x;
      const int py = y < 0 ? y + height - size.height() + 1 : y;
      painter.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
      painter.drawText(QRect(px, py, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop, expandedText);
      // With width 800, px 10 and stereoOffset 5, the second copy starts at 415.
      if (stereoCopy)
        painter.drawText(QRect(px + stereoOffset + width / 2, py, size.width(), size.height()),
                         Qt::AlignLeft | Qt::AlignTop, expandedText);
    } else if (kind == Picture && hStamp) {
      const int px = x < 0 ? x + width - stampWidth + 1 : x;
      const int py = y < 0 ? y + height - stampHeight + 1 : y;
      RenderDIB(&painter, RECT{px, py, px + stampWidth, py + stampHeight}, hStamp, RECT{0, 0, stampWidth, stampHeight},
                {}, COLORONCOLOR);
    }
  }
  return BitmapToDIB(canvas, BI_RGB, kScreenBitCount, {});
}
