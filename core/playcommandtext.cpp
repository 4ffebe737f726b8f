// Parsing and writing the text form of play commands.
#include "core/playcommandtext.h"

#include <QtCore/QFileInfo>

#include "core/albumdoc.h"
#include "core/picture.h"

namespace {

int kindOf(const QString &type) {
  static const char *const kTypes[] = {"wav", "mid", "cda", "script", "media", "fpxr", "sync", "nop"};
  // The order must follow the Kind enum, since the index plus one becomes the kind: "cda" at index
  // 2 gives 3, CdAudio.
  for (int i = 0; i < 8; ++i)
    if (type.compare(QLatin1String(kTypes[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return PlayCommandLine::Unknown;
}

}  // namespace

bool PlayCommandLine::IsFileItem() const {
  if (kind == Wav || kind == Midi || kind == Media) return true;
  return kind == Script && options.startsWith(QLatin1Char('1'));
}

bool PlayCommandLine::NamesFile() const { return IsFileItem() || (kind == Script && options.isEmpty()); }

QString PlayCommandLine::Format() const {
  QString out = type + QLatin1Char('|') + file;
  // An empty label before options is written as "-" because the parser drops empty fields:
  // "script|a.vbs||1" would read back with "1" as the label and no options.
  if (!label.isEmpty() || !options.isEmpty()) out += QLatin1Char('|') + (label.isEmpty() ? QStringLiteral("-") : label);
  if (!options.isEmpty()) out += QLatin1Char('|') + options;
  return out;
}

PlayCommandLine ParsePlayCommandLine(const QString &line, int lineNumber) {
  const QStringList fields = line.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  PlayCommandLine item;
  item.lineNumber = lineNumber;
  // value() gives an empty string past the end of the list, so a short line leaves its later
  // members empty; a fifth field is ignored.
  item.type = fields.value(0);
  item.file = fields.value(1);
  item.label = fields.value(2);
  item.options = fields.value(3);
  item.kind = kindOf(item.type);
  return item;
}

PlayCommandText ParsePlayCommandText(const QString &text, const CQuirvelDoc *album) {
  PlayCommandText parsed;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1Char('*'))) {
      // A later "*" line replaces the options of an earlier one.
      parsed.options = line.mid(1);
      continue;
    }
    PlayCommandLine item = ParsePlayCommandLine(line, int(i + 1));
    if (album && !item.file.isEmpty() && item.NamesFile()) item.file = album->ResolveFilePath(item.file);
    parsed.items.append(item);
  }
  // When no "*" line gave options, the last item's label serves as them: "wav|a.wav|L" gives "L".
  // A label of "-" is the mark Format writes for an empty one, so it does not count.
  if (parsed.options.isEmpty() && !parsed.items.isEmpty() && parsed.items.back().label != QStringLiteral("-"))
    parsed.options = parsed.items.back().label;
  return parsed;
}

std::int64_t PlayCommandNumber(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  // The cap of 2^40 is applied after each digit, so the next multiplication by ten stays well
  // inside 64 bits however many digits follow.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i].unicode() - u'0'), std::int64_t(1) << 40);
  return negative ? -value : value;
}

bool BuildPlayCommandForFile(const QString &path, QString &line) {
  line.clear();
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) return false;
  // A wave or MIDI file whose path holds a blank goes on a media line, as such lines always have.
  const bool blank = path.contains(QLatin1Char(' '));
  switch (GetPictureTypeFromExtension(path, true)) {
    case PictureKind::VBScript:
    // The script line carries no options, so once parsed NamesFile takes its file field as a path,
    // while IsFileItem stays false.
    case PictureKind::JScript: line = QStringLiteral("script|"); break;
    case PictureKind::Wav: line = blank ? QStringLiteral("media|") : QStringLiteral("wav|"); break;
    case PictureKind::Midi: line = blank ? QStringLiteral("media|") : QStringLiteral("mid|"); break;
    case PictureKind::Audio: line = QStringLiteral("media|"); break;
    default: return false;
  }
  line += path;
  return true;
}
