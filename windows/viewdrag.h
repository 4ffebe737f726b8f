// Dragging pictures out of an album window into other programs or other album windows: the data
// offers the pictures in the program's own format and their files as a list of file links; the
// drag may copy or move.
#pragma once

#include <QtCore/QList>
#include <Qt>
#include <functional>

class MyPicture;
class QDrag;
class QMimeData;
class QWidget;

// Runs the system's drag loop with the pictures from the source window; returns what the drop did.
Qt::DropAction RunPictureDrag(QWidget *source, const QList<MyPicture *> &pictures);

// What runs the drag loop; tests install one that looks at the data instead of waiting for a
// drop. Returns the previous one; an empty function restores the system's loop.
using DragRunner = std::function<Qt::DropAction(QDrag &drag)>;
DragRunner SetDragRunner(DragRunner runner);
