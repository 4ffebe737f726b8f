// Camera JPEGs for the benchmarks that add folders of them: photograph-like pictures, each seed
// another one, with an Exif block as cameras write it; and what those benchmarks share about the
// folder (its files, the size asked for) and their runs (the median).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <vector>

#include "imaging/jpeg.h"
#include "imaging/pictureextras.h"
#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"

namespace bench {

// Smooth gradients with fine detail, as a camera's JPEG compresses, so that no two files of a
// folder are alike (a file read once is not read again from the same cached bytes, nor decoded to
// the same rows). The Exif block holds an empty little-endian TIFF header.
inline QByteArray CameraJpeg(const QString &folder, QSize size, int seed) {
  const int w = size.width(), h = size.height();
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor::fromHsv((200 + seed * 7) % 360, 150, 220));
  sky.setColorAt(1, QColor::fromHsv((30 + seed * 11) % 360, 90, 230));
  painter.fillRect(image.rect(), sky);
  // As much detail for each part of the picture at every size.
  const int shapes = int(400 * (qint64(w) * h) / (1600 * 1200));
  for (int i = 0; i < shapes; ++i)
    painter.fillRect((i * 97 + seed * 31) % w, h / 2 + (i * 53 + seed * 17) % (h / 2), std::max(1, w / 40),
                     std::max(1, h / 150), QColor::fromHsv((i * 13 + seed * 5) % 360, 120, 160));
  painter.end();
  HDIB dib = QImageToDIB(image, 24);
  std::vector<JpegMarker> markers(1);
  markers[0].code = 0xE1;
  markers[0].data = QByteArray("Exif\0\0II*\0\x08\0\0\0", 14) + QByteArray(200, '\0');
  const QString path = folder + QStringLiteral("/model.jpg");
  WriteJpegFile(dib, path, &markers);
  GlobalFree(dib);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  file.remove();
  return bytes;
}

// Writes `files` of them into the folder as IMG_0001.JPG, IMG_0002.JPG, ...; their bytes in all.
inline qint64 WriteCameraJpegs(const QString &folder, int files, QSize size) {
  qint64 bytes = 0;
  for (int i = 0; i < files; ++i) {
    const QByteArray jpeg = CameraJpeg(folder, size, i);
    bytes += jpeg.size();
    QFile out(folder + QStringLiteral("/IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
    out.open(QIODevice::WriteOnly);
    out.write(jpeg);
  }
  return bytes;
}

// The files of the folder in name order.
inline QStringList FolderFiles(const QString &folder) {
  QStringList paths;
  for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) paths << folder + QLatin1Char('/') + name;
  return paths;
}

// The value of an option ("--runs 5") taken out of the arguments, else the fallback.
inline QString TakeOption(QStringList &args, const char *name, const QString &fallback) {
  const qsizetype at = args.indexOf(QLatin1String(name));
  if (at < 0) return fallback;
  const QString value = args.value(at + 1);
  args.remove(at, std::min<qsizetype>(2, args.size() - at));
  return value;
}

// The picture size a "WIDTHxHEIGHT" argument asks for, else the fallback.
inline QSize PictureSizeArgument(const QString &text, QSize fallback) {
  const QStringList sides = text.split(QLatin1Char('x'));
  if (sides.size() != 2) return fallback;
  return QSize(std::clamp(sides[0].toInt(), 64, 8000), std::clamp(sides[1].toInt(), 64, 8000));
}

inline qint64 Median(std::vector<qint64> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
