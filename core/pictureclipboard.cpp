// Clipboard and drag-and-drop forms of pictures, and the record's clipboard operations: copying
// its bits, a frame, its thumbnail or a rectangle, pasting a bitmap into the bits or as the thumbnail.
#include "core/pictureclipboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <cstring>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureedit.h"
#include "core/pictureload.h"
#include "core/picturexml.h"
#include "core/thumbnail.h"
#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"

namespace PictureClipboard {

namespace {

void putU32(QByteArray &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

QClipboard *clipboard() {
  return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

QByteArray blockBytes(HDIB dib) {
  GlobalLocker<const char> lock(dib);
  return lock ? QByteArray(lock.get(), qsizetype(lock.size())) : QByteArray();
}

HDIB blockFromBytes(const QByteArray &bytes) {
  HDIB block = GlobalAlloc(GHND, std::size_t(bytes.size()));
  if (!block) return nullptr;
  std::memcpy(GlobalLocker<char>(block).get(), bytes.constData(), std::size_t(bytes.size()));
  // The check lets go of the block before it may be freed.
  if (LockedDIB(block).valid()) return block;
  GlobalFree(block);
  return nullptr;
}

}  // namespace

QByteArray BuildBlock(const QList<QByteArray> &texts) {
  QByteArray out;
  putU32(out, kBlockHeaderSize);
  putU32(out, 0);  // the drop point, unused
  putU32(out, 0);
  putU32(out, 0);  // not in a client area
  putU32(out, 1);  // the wide flag the file-drop header carries
  for (const QByteArray &t : texts) {
    // A NUL inside a text would end it early: such a text is cut there.
    const qsizetype nul = t.indexOf('\0');
    out.append(nul < 0 ? t : t.left(nul));
    out.append('\0');
  }
  out.append('\0');
  out.append('\0');
  return out;
}

QList<QByteArray> ParseBlock(const QByteArray &block) {
  QList<QByteArray> texts;
  if (block.size() < 4) return texts;
  const auto *b = reinterpret_cast<const unsigned char *>(block.constData());
  const std::uint32_t offset = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
  if (offset < 4 || offset >= std::uint32_t(block.size())) return texts;
  qsizetype pos = qsizetype(offset);
  while (pos < block.size()) {
    const qsizetype end = block.indexOf('\0', pos);
    if (end < 0) break;  // a text without its end is no text
    if (end == pos) break;
    texts.append(block.mid(pos, end - pos));
    pos = end + 1;
  }
  return texts;
}

bool HasPictureData(const QMimeData *data) {
  return data && data->hasFormat(theApp.m_cfPicture);
}

QMimeData *MakePictureMimeData(const QList<MyPicture *> &pictures) {
  auto *data = new QMimeData;
  QList<QByteArray> texts;
  QList<QUrl> urls;
  for (MyPicture *p : pictures) {
    if (!p) continue;
    texts.append(p->xmlEncode(PictureXml::NoBinary | PictureXml::FullPath));
    const QString path = p->getResolvedPath();
    if (!path.isEmpty()) urls.append(QUrl::fromLocalFile(path));
  }
  data->setData(theApp.m_cfPicture, BuildBlock(texts));
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

QList<MyPicture *> DecodePictureMimeData(const QMimeData *data, CQuirvelDoc *album) {
  QList<MyPicture *> pictures;
  if (!HasPictureData(data)) return pictures;
  for (const QByteArray &text : ParseBlock(data->data(theApp.m_cfPicture))) {
    auto *p = new MyPicture(album, QString(), PictureKind::Untyped);
    if (p->xmlDecode(text, QString()))
      pictures.append(p);
    else
      delete p;
  }
  return pictures;
}

bool CopyPictures(const QList<MyPicture *> &pictures) {
  QClipboard *cb = clipboard();
  if (!cb) return false;
  cb->setMimeData(MakePictureMimeData(pictures));
  return true;
}

bool SetClipboardDIB(HDIB dib) {
  QClipboard *cb = clipboard();
  const QImage image = DIBToQImage(dib);
  if (!cb || image.isNull()) return false;
  auto *data = new QMimeData;
  data->setImageData(image);
  data->setData(QString::fromLatin1(kDibMimeType), blockBytes(dib));
  cb->setMimeData(data);
  return true;
}

bool ClipboardOffersDIB() {
  QClipboard *cb = clipboard();
  const QMimeData *data = cb ? cb->mimeData() : nullptr;
  return data && (data->hasFormat(QString::fromLatin1(kDibMimeType)) || data->hasImage());
}

HDIB GetClipboardDIB() {
  QClipboard *cb = clipboard();
  if (!cb) return nullptr;
  const QMimeData *data = cb->mimeData();
  if (!data) return nullptr;
  if (data->hasFormat(QString::fromLatin1(kDibMimeType)))
    if (HDIB exact = blockFromBytes(data->data(QString::fromLatin1(kDibMimeType)))) return exact;
  if (!data->hasImage()) return nullptr;
  return QImageToDIB(qvariant_cast<QImage>(data->imageData()), 0);
}

}  // namespace PictureClipboard

using namespace PictureClipboard;

bool MyPicture::copyToClipboard(int index) {
  const bool wasLoaded = hDIB != nullptr;
  if (index != -1 && !wasLoaded && !loadBits(true, true, false)) return false;
  HDIB source = nullptr;
  const ThumbnailRef pixels = index == -1 ? thumbnail() : ThumbnailRef();
  if (index == -2)
    source = getCurrentFrameBits();
  else if (index == -1)
    source = pixels.get();
  else if (index == 0)
    source = hDIB;
  else if (index >= 1 && index < frames.size())
    source = frames[index].hDIB;
  bool copied = false;
  if (source && source == hDIB && (lStatus & PictureStatus::Metafile)) {
    // A metafile goes to the clipboard as the picture it draws.
    GlobalBlockOwner rendered(RenderLoadedMetafile(hDIB, w, h, CLR_NONE));
    copied = rendered && SetClipboardDIB(rendered.get());
  } else if (source) {
    copied = SetClipboardDIB(source);
  }
  if (index != -1 && !wasLoaded) freeBits(false, true);
  return copied;
}

bool MyPicture::copyRectToClipboard(int left, int bottom, int right, int top) {
  GlobalBlockOwner part(extractRect(left, bottom, right, top));
  return part && SetClipboardDIB(part.get());
}

bool MyPicture::paste(int x, int y) {
  GlobalBlockOwner clip(GetClipboardDIB());
  if (!clip) return false;
  if (!loadBits(true, true, false) || (lStatus & PictureStatus::Metafile)) return false;
  {
    LockedDIB src(clip.get()), dst(hDIB);
    if (!src.valid() || !dst.valid()) return false;
    const int sb = src.bitCount(), db = dst.bitCount();
    const bool deep = (sb == 24 || sb == 32) && (db == 24 || db == 32);
    if (!src.compressed() && !dst.compressed() && sb >= 8 && db >= 8 && (sb == db || deep)) {
      // Copied pixel by pixel: the clipboard's top row lands on row y from the picture's top.
      // The place may come from a script: computed wide, only the overlap is copied.
      const int sBytes = sb / 8, dBytes = db / 8;
      const int i0 = int(std::clamp<std::int64_t>(-std::int64_t(x), 0, src.width()));
      const int i1 = int(std::clamp<std::int64_t>(std::int64_t(dst.width()) - x, 0, src.width()));
      for (int j = 0; j < src.height(); ++j) {
        const std::int64_t row = std::int64_t(y) + j;
        if (row < 0 || row >= dst.height() || i0 >= i1) continue;
        const unsigned char *s = src.row(src.height() - 1 - j);
        unsigned char *d = dst.row(dst.height() - 1 - int(row));
        if (sb == db) {
          std::memcpy(d + std::size_t(x + i0) * dBytes, s + std::size_t(i0) * sBytes, std::size_t(i1 - i0) * sBytes);
          continue;
        }
        for (int i = i0; i < i1; ++i) {
          const unsigned char *sp = s + std::size_t(i) * sBytes;
          unsigned char *dp = d + std::size_t(x + i) * dBytes;
          dp[0] = sp[0];
          dp[1] = sp[1];
          dp[2] = sp[2];
          if (dBytes == 4) dp[3] = 0;
        }
      }
      return true;
    }
  }
  // Other depths meet on a drawing surface; the picture comes back at the screen's depth.
  QImage canvas = DIBToQImage(hDIB).convertToFormat(QImage::Format_RGB32);
  const QImage pasted = DIBToQImage(clip.get());
  if (canvas.isNull() || pasted.isNull()) {
    theApp.WriteLog(QStringLiteral("MyPicture::paste: CreateCompatibleBitmap failed"), QStringLiteral("PIC"));
    return false;
  }
  {
    QPainter painter(&canvas);
    painter.drawImage(x, y, pasted);
  }
  HDIB result = BitmapToDIB(canvas, BI_RGB, kScreenBitCount, {});
  if (!result) return false;
  ReplacePictureBits(*this, result);
  bpp = kScreenBitCount;
  return true;
}

bool MyPicture::pasteToThumbnail(bool rescale) {
  HDIB copy = GetClipboardDIB();
  if (!copy) return false;
  if (!rescale) {
    setThumbnail(copy);
    return true;
  }
  // A record of its own holds the copy as its bits while the thumbnail is built from it; the
  // thumbnail it makes is this picture's, sized as this album sizes thumbnails.
  MyPicture scaler;
  scaler.pAlbum = pAlbum;
  scaler.hDIB = copy;
  scaler.buildThumbnail(-1, -1, true, ThumbnailFit::KeepAspect, CLR_NONE, false, 0, 0);
  HDIB made = scaler.takeThumbnail();
  if (!made) return false;
  ReduceToPaletteInPlace(made);
  setThumbnail(made);
  return true;
}
