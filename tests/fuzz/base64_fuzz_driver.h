// What the Base64 fuzz target does with one input, shared with the ordinary tests that replay past
// finds: the input decodes within its size bound (read as 16-bit and as 8-bit characters), and
// encodes and decodes back to itself with success in the wide and the 8-bit form. Returns an
// empty text, or what went wrong.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "core/base64.h"

namespace base64_fuzz {

inline QString run(const std::uint8_t *data, std::size_t size) {
  CBase64Codec codec;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

  QByteArray out;
  const qsizetype wide = qsizetype(size / 2);
  QString text(wide, Qt::Uninitialized);
  for (qsizetype i = 0; i < wide; ++i) text[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
  const int result = codec.DecodeText(text, out);
  if (out.size() > wide * 3 / 4 + 1) return QStringLiteral("wide text decoded beyond its bound");
  // Bytes kept without success only come from a text that ended at a group boundary with no "=".
  if (result == 0 && !out.isEmpty() && text.contains(u'=')) return QStringLiteral("kept bytes of a text with =");
  const QString narrow = QString::fromLatin1(bytes);
  QByteArray out8;
  codec.DecodeText(narrow, out8);
  if (out8.size() > narrow.size() * 3 / 4 + 1) return QStringLiteral("8-bit text decoded beyond its bound");

  QString encoded;
  codec.EncodeByteArray(bytes, encoded);
  QByteArray back;
  if (codec.DecodeText(encoded, back) != 1 || back != bytes) return QStringLiteral("wide round trip failed");
  QByteArray encoded8;
  codec.EncodeToBytes(bytes, encoded8);
  if (encoded8 != bytes.toBase64() + (size % 3 == 0 ? "=" : "")) return QStringLiteral("8-bit form is not standard");
  if (codec.DecodeText(QString::fromLatin1(encoded8), back) != 1 || back != bytes)
    return QStringLiteral("8-bit round trip failed");
  return QString();
}

}  // namespace base64_fuzz
