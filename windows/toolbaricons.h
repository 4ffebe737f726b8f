// The images of the main toolbar (toolbar resource 128: 26 images of 16 x 15 pixels, numbered in
// the order of its buttons), the image of computed keywords on the keyword tabs and the program's
// window icon. All are drawn here with QPainter, at 1x and 2x, so that they stay sharp on dense
// screens and need no image files.
#pragma once

class QIcon;
class QImage;

constexpr int kToolbarImageCount = 26;
constexpr int kToolbarImageWidth = 16;
constexpr int kToolbarImageHeight = 15;

// Image n of the toolbar (0 .. 25); an empty icon for any other number.
QIcon ToolbarIcon(int image);
// The same image as a picture of the given scale (1 = 16 x 15 pixels), transparent around it.
QImage ToolbarImage(int image, int scale);
// The small image that marks a computed keyword on its tab.
QIcon ComputedKeywordIcon();
// A cross that closes a window, drawn as the toolbar images are (a style's own close icon is looked
// up in the desktop's icon theme, which takes longer than the rest of a toolbar).
QIcon CloseIcon();
// The program's icon (the desktop entry's), for its windows.
QIcon ApplicationIcon();
// Starts drawing the toolbar images and reading the program's icon on a worker thread, so that the
// start-up, which needs them for its main window, finds them ready instead of making them in turn
// (the icons above wait for that work when it was started and is not finished yet).
void PrepareIconsInBackground();
