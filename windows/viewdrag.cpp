// Dragging pictures out of an album window.
#include "windows/viewdrag.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>

#include "core/pictureclipboard.h"

namespace {

DragRunner &Runner() {
  static DragRunner runner;
  return runner;
}

}  // namespace

DragRunner SetDragRunner(DragRunner runner) {
  std::swap(Runner(), runner);
  return runner;
}

Qt::DropAction RunPictureDrag(QWidget *source, const QList<MyPicture *> &pictures) {
  auto *drag = new QDrag(source);
  drag->setMimeData(PictureClipboard::MakePictureMimeData(pictures));
  const Qt::DropAction action =
      Runner() ? Runner()(*drag) : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  drag->deleteLater();
  return action;
}
