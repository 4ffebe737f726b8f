// The pictures the exported pages carry with them when the user chose none of their own: the
// bullet of the one-page list (155, 13 x 13) and the film of the film strip's left frame (156,
// 120 x 16, tiled down the frame). Drawn by the program, handed out as PNG files.
#pragma once

#include <QtCore/QByteArray>

// The PNG bytes of a built-in picture, empty for another id.
QByteArray BuiltinExportImage(int resourceId);
