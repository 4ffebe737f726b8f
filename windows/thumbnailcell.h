// One cell of the thumbnail view, drawn into any painter: the box in its colour, the bevel, the
// thumbnail centred at the album's thumbnail size, the caption along the bottom and, for a flagged
// picture, a red cross in the top-right corner. The view draws its cells on screen with it and the
// printing of albums draws the same cells on paper with the paper's style (no bevel, no flag, no
// current-picture colour).
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtCore/QRect>
#include <QtCore/QString>

class MyPicture;
class QPainter;

struct ThumbnailCellStyle {
  QColor background;       // the box's fill; invalid: the painter's own brush
  QColor text;             // the caption's colour
  QFont font;              // the caption's font
  int thumbSize = 80;      // the thumbnail's longest side
  bool screen = true;      // bevel, flag cross and a caption drawn over the box colour
  bool transparentCaption = false;
};

// Draws the cell of the picture into box (the cell's square, margins excluded).
void DrawThumbnailCell(QPainter &painter, const QRect &box, MyPicture &picture, const QString &caption,
                       const ThumbnailCellStyle &style);
