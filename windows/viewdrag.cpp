// Dragging pictures out of an album window.
#include "windows/viewdrag.h"

#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <algorithm>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/picturexml.h"
#include "core/pictureclipboard.h"

namespace {

// Carries pictures through a Qt drag as ids rather than pointers. RunPictureDrag settles the order
// and wraps the list in PictureDragData; while the drag loop runs, Qt calls retrieveData, which
// turns the ids back into pictures and caches what it builds. The loop can be replaced through the
// function held in Runner().
const QString kUriList = QStringLiteral("text/uri-list");

// Bit of the navigation setting: selections are taken from the last picture to the first.
constexpr int kReverseSelection = 0x40;

DragRunner &Runner() {
  static DragRunner runner;
  return runner;
}

}  // namespace

// The first picture with an album decides: of A1, B1, A2 the ids of A1 and A2 stay, in that order.
// Null pictures and those without an album are skipped.
PictureDragData::PictureDragData(const QList<MyPicture *> &pictures) {
  for (MyPicture *p : pictures) {
    if (!p || !p->pAlbum) continue;
    if (!m_album) m_album = p->pAlbum.data();
    if (p->pAlbum.data() == m_album) m_ids << p->Id();
  }
}

QStringList PictureDragData::formats() const { return {theApp.m_cfPicture, kUriList}; }

bool PictureDragData::hasFormat(const QString &mimeType) const { return formats().contains(mimeType); }

QList<MyPicture *> PictureDragData::LivePictures() const {
  QList<MyPicture *> pictures;
  if (CQuirvelDoc *album = m_album.data(); album && !album->IsClosed())
    for (PictureId id : m_ids)
      if (MyPicture *p = album->PictureById(id)) pictures << p;
  return pictures;
}

QVariant PictureDragData::retrieveData(const QString &mimeType, QMetaType type) const {
  if (mimeType == theApp.m_cfPicture) {
    // A flag, not a test for an empty block, so that an empty result is also built just once.
    if (!m_blockBuilt) {
      QList<QByteArray> texts;
      for (MyPicture *p : LivePictures()) texts << p->xmlEncode(PictureXml::NoBinary | PictureXml::FullPath);
      m_block = PictureClipboard::BuildBlock(texts);
      m_blockBuilt = true;
      ++m_built;
    }
    return m_block;
  }
  if (mimeType == kUriList) {
    if (!m_urlsBuilt) {
      for (MyPicture *p : LivePictures())
        if (const QString path = p->getResolvedPath(); !path.isEmpty()) m_urls << QUrl::fromLocalFile(path);
      m_urlsBuilt = true;
      ++m_built;
    }
    // QMimeData::urls() asks for a variant list; other requests get encoded text with CRLF after
    // each link.
    if (type.id() == QMetaType::QVariantList) {
      QVariantList list;
      for (const QUrl &url : std::as_const(m_urls)) list << url;
      return list;
    }
    QByteArray text;
    for (const QUrl &url : std::as_const(m_urls)) text += url.toEncoded() + "\r\n";
    return text;
  }
  return QVariant();
}

DragRunner SetDragRunner(DragRunner runner) {
  // After the swap the parameter holds the previous runner.
  std::swap(Runner(), runner);
  return runner;
}

Qt::DropAction RunPictureDrag(QWidget *source, const QList<MyPicture *> &pictures) {
  QList<MyPicture *> order = pictures;
  if (theApp.settings().nUseNavigation & kReverseSelection) std::reverse(order.begin(), order.end());
  auto *drag = new QDrag(source);
  drag->setMimeData(new PictureDragData(order));
  const Qt::DropAction action =
      Runner() ? Runner()(*drag) : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  // The drag owns its data, so this deferred deletion frees both.
  drag->deleteLater();
  return action;
}
