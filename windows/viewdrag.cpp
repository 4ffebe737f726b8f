// Dragging pictures out of an album window.
#include "windows/viewdrag.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>

#include "core/picture.h"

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

QMimeData *MakePictureDragData(const QList<MyPicture *> &pictures) {
  auto *data = new QMimeData;
  QList<QUrl> urls;
  for (MyPicture *p : pictures) {
    const QString path = p->getResolvedPath();
    if (!path.isEmpty()) urls << QUrl::fromLocalFile(path);
  }
  data->setUrls(urls);
  return data;
}

Qt::DropAction RunPictureDrag(QWidget *source, const QList<MyPicture *> &pictures) {
  auto *drag = new QDrag(source);
  drag->setMimeData(MakePictureDragData(pictures));
  const Qt::DropAction action =
      Runner() ? Runner()(*drag) : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  drag->deleteLater();
  return action;
}
