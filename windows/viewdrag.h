// Dragging pictures out of an album window into other programs or other album windows: the data
// offers the pictures in the program's own format and their files as a list of file links; the
// drag may copy or move. Nothing is built until a drop target asks for a format, and the pictures
// are looked up by id then, so a picture that left its album meanwhile is simply not in the data.
#pragma once

#include <QtCore/QList>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <Qt>
#include <functional>

#include "core/picturehandle.h"

class CQuirvelDoc;
class MyPicture;
class QDrag;
class QWidget;

// The data of a drag of pictures of one album: the program's picture block (XML texts, no binary
// parts, full paths) and "text/uri-list", each built at its first request and kept.
class PictureDragData : public QMimeData {
  Q_OBJECT
 public:
  // The pictures in drag order; pictures of another album than the first one's are left out.
  explicit PictureDragData(const QList<MyPicture *> &pictures);

  QStringList formats() const override;
  bool hasFormat(const QString &mimeType) const override;
  // How many formats were built so far (a drag that nobody takes builds none).
  int BuiltFormats() const { return m_built; }

 protected:
  QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

 private:
  QList<MyPicture *> LivePictures() const;

  QPointer<CQuirvelDoc> m_album;
  QList<PictureId> m_ids;
  mutable QByteArray m_block;
  mutable QList<QUrl> m_urls;
  mutable bool m_blockBuilt = false;
  mutable bool m_urlsBuilt = false;
  mutable int m_built = 0;
};

// Runs the system's drag loop with the pictures from the source window; returns what the drop did.
// The pictures go in the given order, reversed when the navigation setting says that selections
// run from the last picture to the first.
Qt::DropAction RunPictureDrag(QWidget *source, const QList<MyPicture *> &pictures);

// What runs the drag loop; tests install one that looks at the data instead of waiting for a
// drop. Returns the previous one; an empty function restores the system's loop.
using DragRunner = std::function<Qt::DropAction(QDrag &drag)>;
DragRunner SetDragRunner(DragRunner runner);
