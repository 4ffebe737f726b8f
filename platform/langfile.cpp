// Reader of the language-file format.
#include "platform/langfile.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

namespace {

// Reads language data into a table and answers lookups by numeric id. loadFile checks the size and
// hands the bytes to load, which fills a separate table line by line and moves it into this one
// only after a header was accepted, so a refused load leaves the earlier contents untouched. The
// current section, with its dialog id where it has one, decides which map an id=text line enters.
// merge lays another table over this one, id by id, and single lookups give nullopt for a missing
// id.
enum class Kind { None, Strings, Dialog, Text };

constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Parsing in 64 bits lets 2147483648 fail the range check instead of wrapping in the cast to int.
// *id is written only on success.
bool parseId(const QString &text, int *id) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok, 10);
  if (!ok || v < 0 || v > 0x7FFFFFFF) return false;
  *id = int(v);
  return true;
}

}  // namespace

QString LanguageTable::unescape(const QString &value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // A backslash that ends the value has nothing to escape and is kept as it is. Before a
    // character other than n, r or t the backslash is dropped, which also turns a doubled one into
    // a single one.
    if (c == QLatin1Char('\\') && i + 1 < value.size()) {
      const QChar n = value[++i];
      switch (n.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        default: out += n; break;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Inverse of unescape: backslashes are doubled too, so a literal backslash followed by n does not
// come back as a line break. The result holds no line breaks and fits on one line of the file.
QString LanguageTable::escape(const QString &value) {
  QString out;
  for (QChar c : value) {
    switch (c.unicode()) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      default: out += c;
    }
  }
  return out;
}

void LanguageTable::clear() {
  m_strings.clear();
  m_dialogs.clear();
  m_texts.clear();
  m_damaged = 0;
  m_problems.clear();
}

bool LanguageTable::loadFile(const QString &path, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot open %1: %2").arg(path, f.errorString());
    return false;
  }
  // Checked before readAll, so an oversized file is never pulled into memory; exactly 16 MiB still
  // passes.
  if (f.size() > kMaxFileSize) {
    if (error) *error = QStringLiteral("%1 is too large for a language file").arg(path);
    return false;
  }
  return load(f.readAll(), error);
}

bool LanguageTable::load(const QByteArray &data, QString *error) {
  LanguageTable table;
  const QList<QByteArray> lines = data.split('\n');
  bool headerSeen = false;
  Kind kind = Kind::None;
  int dialogId = 0;
  // Counts each bad line but describes only the first 20, so the count can exceed the list.
  auto problem = [&](int lineNo, const QString &why) {
    ++table.m_damaged;
    if (table.m_problems.size() < 20) table.m_problems << QStringLiteral("line %1: %2").arg(lineNo).arg(why);
  };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int lineNo = int(i + 1);
    QByteArray raw = lines[i];
    // Values are not trimmed later, so the carriage return of a CRLF file would otherwise end up
    // in each text.
    if (raw.endsWith('\r')) raw.chop(1);
    if (i == 0 && raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
    // Each line is decoded on its own: a character cut at its end is an error, not a wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder.decode(raw);
    if (decoder.hasError() || raw.contains('\0')) {
      // Before the header an undecodable line refuses the data as a whole; after it only that line
      // is lost.
      if (!headerSeen) break;
      problem(lineNo, QStringLiteral("not UTF-8 text"));
      continue;
    }
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
    if (!headerSeen) {
      const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (parts.size() == 2 && parts[0] == QLatin1String(kHeader) && parts[1].toInt() == kVersion) {
        headerSeen = true;
        continue;
      }
      break;
    }
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      const QStringList parts = t.mid(1, t.size() - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      // Reset first, so that lines below an unknown section are reported as outside a section
      // instead of landing in the previous one.
      kind = Kind::None;
      if (parts.size() == 1 && parts[0].compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) kind = Kind::Strings;
      else if (parts.size() == 1 && parts[0].compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) kind = Kind::Text;
      else if (parts.size() == 2 && parts[0].compare(QLatin1String("Dialog"), Qt::CaseInsensitive) == 0 &&
               parseId(parts[1], &dialogId))
        kind = Kind::Dialog;
      if (kind == Kind::None) problem(lineNo, QStringLiteral("unknown section %1").arg(t));
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    int id = 0;
    // eq is -1 without an equals sign and 0 with an empty key. The first sign splits the line:
    // 5=a=b gives id 5 and the text a=b.
    if (eq <= 0 || !parseId(line.left(eq), &id)) {
      problem(lineNo, QStringLiteral("not an id=text line"));
      continue;
    }
    if (kind == Kind::None) {
      problem(lineNo, QStringLiteral("text outside a section"));
      continue;
    }
    // Measured before unescaping, so an escape such as \n counts as two characters.
    if (line.size() - eq - 1 > kMaxTextLength) {
      problem(lineNo, QStringLiteral("text too long"));
      continue;
    }
    const QString value = unescape(line.mid(eq + 1));
    // insert replaces, so the later of two equal ids wins. Empty values are kept for texts and
    // dialogs.
    switch (kind) {
      case Kind::Strings:
        // As in a string table, an empty string is no string: lookups fall back to the program's.
        if (!value.isEmpty()) table.m_strings.insert(id, value);
        break;
      case Kind::Text: table.m_texts.insert(id, value); break;
      case Kind::Dialog: table.m_dialogs[dialogId].insert(id, value); break;
      case Kind::None: break;
    }
  }
  if (!headerSeen) {
    if (error) *error = QStringLiteral("not a language file (the first line must be \"%1 %2\")").arg(QLatin1String(kHeader)).arg(kVersion);
    return false;
  }
  *this = std::move(table);
  // Skipped lines do not make the load fail; they show only in damagedLines and problems.
  if (error) error->clear();
  return true;
}

void LanguageTable::merge(const LanguageTable &other) {
  for (auto it = other.m_strings.begin(); it != other.m_strings.end(); ++it) m_strings.insert(it.key(), it.value());
  for (auto it = other.m_texts.begin(); it != other.m_texts.end(); ++it) m_texts.insert(it.key(), it.value());
  for (auto it = other.m_dialogs.begin(); it != other.m_dialogs.end(); ++it) {
    // Creates the dialog if this table lacks it. Merging control by control keeps texts the other
    // table does not mention.
    QMap<int, QString> &d = m_dialogs[it.key()];
    for (auto c = it.value().begin(); c != it.value().end(); ++c) d.insert(c.key(), c.value());
  }
  m_damaged += other.m_damaged;
  m_problems += other.m_problems;
}

std::optional<QString> LanguageTable::string(int id) const {
  auto it = m_strings.find(id);
  if (it == m_strings.end()) return std::nullopt;
  return *it;
}

std::optional<QString> LanguageTable::dialogText(int dialogId, int controlId) const {
  auto d = m_dialogs.find(dialogId);
  if (d == m_dialogs.end()) return std::nullopt;
  auto it = d->find(controlId);
  if (it == d->end()) return std::nullopt;
  return *it;
}

// An unknown dialog gives an empty map, and asking for it adds no entry.
QMap<int, QString> LanguageTable::dialogTexts(int dialogId) const { return m_dialogs.value(dialogId); }

std::optional<QString> LanguageTable::text(int id) const {
  auto it = m_texts.find(id);
  if (it == m_texts.end()) return std::nullopt;
  return *it;
}
