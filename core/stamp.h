// Stamps drawn into rendered copies of pictures (convert and export): a text stamp, whose display
// string is expanded for each picture, or a picture stamp drawn at 1:1. Negative positions count
// from the right and bottom edges.
#pragma once

#include <QtCore/QString>

#include "imaging/dib.h"
#include "platform/logfont.h"

struct StampInfo {
  enum : int { None = -1, Picture = 0, Text = 1 };

  StampInfo() = default;
  StampInfo(const QString &text, const LOGFONT &font, COLORREF colour, POINT position);
  StampInfo(const QString &file, POINT position);
  ~StampInfo();
  StampInfo(const StampInfo &) = delete;
  StampInfo &operator=(const StampInfo &) = delete;

  // Kind -1 and the stamp bitmap freed.
  void clear();
  // Keeps the file name and reads the picture (kind from the extension, no plug-ins); false when
  // it cannot be read.
  bool loadPicture(const QString &file);
  // A new bitmap with the stamp drawn on a copy of dib (the expanded text for a text stamp);
  // null when the drawing surface cannot be made.
  HDIB apply(HDIB dib) const;

  int kind = None;
  QString text;          // display-string template of a text stamp
  QString expandedText;  // the template expanded for the picture being rendered
  LOGFONT font;
  COLORREF colour = 0;
  int x = 0, y = 0;
  QString file;
  HDIB hStamp = nullptr;  // owned
  int stampWidth = 0, stampHeight = 0;
  int stereoCopy = 0;  // draw the text again in the right half of a side-by-side stereo picture
  int stereoOffset = 0;
};
