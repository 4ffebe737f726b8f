// One cell of the thumbnail view, drawn into any painter: the box in its colour, the bevel, the
// thumbnail centred at the album's thumbnail size, the caption along the bottom and, for a flagged
// picture, a red cross in the top-right corner. The view draws its cells on screen with it and the
// printing of albums draws the same cells on paper with the paper's style (no bevel, no flag, no
// current-picture colour).
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>

class MyPicture;
class QPaintDevice;
class QPainter;

struct ThumbnailCellStyle {
  QColor background;       // the box's fill; invalid: the painter's own brush
  QColor text;             // the caption's colour
  QFont font;              // the caption's font
  int thumbSize = 80;      // the thumbnail's longest side
  bool screen = true;      // bevel, flag cross and a caption drawn over the box colour
  bool transparentCaption = false;
  // On paper: the picture drawn in place of the picture's own thumbnail, scaled to thumbSize
  // (printing draws colour-matched thumbnails or the full pictures); none draws the thumbnail.
  const QImage *image = nullptr;
};

// The lines a caption is drawn in, for a box of that width on that device: broken between words;
// a line that still does not fit (a long name without spaces) is cut and ends in an ellipsis, and
// so does the last line that fits in maxHeight when the caption goes on beyond it.
QStringList CaptionLines(const QString &caption, const QFont &font, QPaintDevice *device, int width, int maxHeight);

// Draws the cell of the picture into box (the cell's square, margins excluded).
void DrawThumbnailCell(QPainter &painter, const QRect &box, MyPicture &picture, const QString &caption,
                       const ThumbnailCellStyle &style);
