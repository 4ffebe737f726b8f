// What the display-string fuzz target does with one input, shared with the ordinary tests that
// replay past finds. The input, as UTF-8, is expanded as a template for a small album, picture and
// view; read as arguments at every "["; used as a date format; and, split at its first line break
// into a code and a value, written back (test-only for odd first bytes). Expansions stay within
// the output limit, readers stay inside the text and write-backs answer 0 or 1. Returns an empty
// text, or what went wrong.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "core/albumdoc.h"
#include "core/displaystring.h"
#include "core/strftime.h"

namespace displaystring_fuzz {

inline QString run(const std::uint8_t *data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  CQuirvelDoc album;
  album.sAlbumTitle = QStringLiteral("Album");
  album.listKeywords.append(FieldDef(QStringLiteral("Sea"), 1));
  album.listCustomFields.append(FieldDef(QStringLiteral("Date"), 1, kFieldDate));
  album.listCustomFields.append(FieldDef(QStringLiteral("Text"), 2, kFieldText));
  auto *picture = new MyPicture(&album, QString(), PictureKind::Jpeg);
  picture->setFilePath(QStringLiteral("/photos/a.b/photo.jpg"));
  picture->sComment = QStringLiteral(" comment\r\n");
  picture->keywords = {1, 7};
  picture->setCustomFieldTime(1, 1577934245, false);
  album.AppendPicture(picture);

  QString result;
  ExpandDisplayString(nullptr, &album, picture, text, result);
  if (result.size() >= kDisplayStringLimit) return QStringLiteral("expansion beyond the limit");
  ExpandDisplayString(nullptr, nullptr, nullptr, text, result);
  if (result.size() >= kDisplayStringLimit) return QStringLiteral("expansion without context beyond the limit");

  for (qsizetype start = text.indexOf(QLatin1Char('[')); start >= 0; start = text.indexOf(QLatin1Char('['), start + 1)) {
    qsizetype pos = start;
    QString first, second;
    const bool ok = ParseDisplayStringArgs(text, pos, first, second);
    if (ok ? (pos <= start || pos > text.size()) : pos != start) return QStringLiteral("argument reader left the text");
    if (first.size() > text.size() || second.size() > text.size()) return QStringLiteral("argument longer than its text");
  }

  if (FormatLocalTime(1577934245, text, 100).size() > 100) return QStringLiteral("date format beyond its length");

  const qsizetype cut = text.indexOf(QLatin1Char('\n'));
  const QString code = cut < 0 ? text : text.left(cut);
  // The current folder belongs to the process running the tests: never changed from here.
  if (!code.startsWith(QStringLiteral("%TF"))) {
    FieldDef *field = nullptr;
    const int written = Apply2DisplayString(nullptr, &album, picture, code, cut < 0 ? QString() : text.mid(cut + 1),
                                            size > 0 && (data[0] & 1), &field);
    if (written != 0 && written != 1) return QStringLiteral("write-back answered neither 0 nor 1");
    if (field && !album.listCustomFields.contains(field)) return QStringLiteral("field definition not of the album");
    ExpandDisplayString(nullptr, &album, picture, QStringLiteral("%FP%RC%C1%C2%AN"), result);
  }
  return QString();
}

}  // namespace displaystring_fuzz
