// The installation, at start-up, of the slideshow's media: pages and videos in the full-screen
// window, the video reader of the picture loader, and the synchronisation dialog of the album
// windows.
#pragma once

#include <QtCore/QString>

#include "imaging/dib.h"

class MyPicture;

void InstallSlideshowMedia();

// The picture loader's video reader: sets the video bit of the picture; when the file plays,
// stores its frame size into width and height and its length in whole seconds into the depth
// field and returns its first frame as a packed bitmap; otherwise the stock video symbol, leaving
// those fields as they were. The caller owns the returned block.
HDIB LoadVideoInfo(MyPicture *picture, const QString &file, int mode);
