// The INI-file settings profile.
#include "platform/profilestore.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>
#include <memory>
#include <sys/stat.h>

namespace {

// How long apply waits for another program's lock before it gives up. The wait happens with
// m_mutex held, so readers in other threads wait as well.
constexpr int kLockWaitMs = 10000;
constexpr int kStaleLockMs = 30000;

// Keys and section names compare without case, as registry names do, and without surrounding
// blanks, which the file cannot keep (names are stored trimmed).
bool sameName(const QString &stored, const QString &name) {
  return stored.compare(QStringView(name).trimmed(), Qt::CaseInsensitive) == 0;
}

// Writes text so that unescape gives it back and it stays on one line. Names also escape '=' and
// ']', which would end them early: the key a=b is stored as a\=b. A value may keep its '=' because
// the parser splits at the first unescaped one.
QString escape(const QString &text, bool isName) {
  QString out;
  out.reserve(text.size() + 1);
  // A key that begins like a comment or a section header would not read back as a key.
  if (isName && !text.isEmpty() && QStringLiteral("#;[").contains(text[0])) out += QLatin1Char('\\');
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '=':
        out += isName ? QLatin1String("\\=") : QLatin1String("=");
        break;
      case ']':
        out += isName ? QLatin1String("\\]") : QLatin1String("]");
        break;
      default: out += c;
    }
  }
  return out;
}

// Undoes escape. A backslash before any character other than n or r yields that character, and a
// lone backslash at the end is kept as it is.
QString unescape(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\\') && i + 1 < text.size()) {
      const QChar n = text[++i];
      if (n == QLatin1Char('n')) out += QLatin1Char('\n');
      else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
      else out += n;
    } else {
      out += c;
    }
  }
  return out;
}

// Index of the first '=' or ']' that is not escaped, or -1.
qsizetype findUnescaped(const QString &text, QChar what, qsizetype from = 0) {
  for (qsizetype i = from; i < text.size(); ++i) {
    // Steps over the backslash and the character after it, so an escaped backslash does not hide
    // what follows. In a\=b=c the search for '=' passes index 2 and returns 4.
    if (text[i] == QLatin1Char('\\')) { ++i; continue; }
    if (text[i] == what) return i;
  }
  return -1;
}

// Empty until instance or resetInstance fills it; both hold sharedStoreLock while they touch it.
std::unique_ptr<ProfileStore> &sharedStore() {
  static std::unique_ptr<ProfileStore> store;
  return store;
}

QMutex &sharedStoreLock() {
  static QMutex lock;
  return lock;
}

}  // namespace

// Only stores the path; the file is first read when a value is asked for or a change applied. Each
// reader takes m_mutex and calls refreshLocked, which parses the file again if its stamp has
// changed. Writers go through apply, which rereads, changes the sections in memory and replaces
// the whole file.
ProfileStore::ProfileStore(QString filePath) : m_path(std::move(filePath)) {}
ProfileStore::~ProfileStore() = default;

QString ProfileStore::defaultPath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative path would depend on the current folder, so it is ignored just like an unset
  // variable.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QLatin1String("/.config");
  return base + QLatin1String("/Corvantis/Quirvel.ini");
}

std::unique_ptr<ProfileStore> ProfileStore::fromText(const QByteArray &text) {
  auto store = std::make_unique<ProfileStore>(QString());
  QMutexLocker lock(&store->m_mutex);
  store->parse(text);
  // Without a file the stamp never changes, so the text is never read again.
  store->m_stamp = store->stampOf();
  store->m_loaded = true;
  return store;
}

ProfileStore &ProfileStore::instance() {
  QMutexLocker lock(&sharedStoreLock());
  auto &store = sharedStore();
  if (!store) store = std::make_unique<ProfileStore>(defaultPath());
  return *store;
}

void ProfileStore::resetInstance(const QString &filePath) {
  // The shared lock is taken before the store's own mutex; taking them in the other order
  // elsewhere could deadlock.
  QMutexLocker lock(&sharedStoreLock());
  auto &store = sharedStore();
  const QString path = filePath.isEmpty() ? defaultPath() : filePath;
  if (!store) {
    store = std::make_unique<ProfileStore>(path);
    return;
  }
  // Keep the object (others hold references) and point it at the new file.
  QMutexLocker inner(&store->m_mutex);
  store->m_path = path;
  store->m_sections.clear();
  // Clearing m_loaded forces the next access to read the new file, whatever its stamp.
  store->m_loaded = false;
  store->m_damaged = false;
  store->m_stamp = {};
  store->m_error.clear();
}

// A missing file gives the default stamp with exists false, so creating or deleting the file
// counts as a change. The inode matters because a save puts a new file in place: it can reveal a
// change that size and times do not.
ProfileStore::FileStamp ProfileStore::stampOf() const {
  FileStamp s;
  struct stat st;
  if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) return s;
  s.exists = true;
  s.inode = qint64(st.st_ino);
  s.size = qint64(st.st_size);
  s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

// The caller must hold m_mutex. A missing or unreadable file leaves no sections, so readers get
// their defaults.
void ProfileStore::refreshLocked() const {
  const FileStamp now = stampOf();
  if (m_loaded && now == m_stamp) return;
  m_sections.clear();
  m_damaged = false;
  if (now.exists) {
    QFile f(m_path);
    if (f.open(QIODevice::ReadOnly)) parse(f.readAll());
  }
  // This is the stamp taken before the read. If the file is written while it is being read, the
  // next stamp differs and the file is read again; a stamp taken afterwards could hide that write.
  m_stamp = now;
  m_loaded = true;
}

void ProfileStore::parse(const QByteArray &data) const {
  m_sections.append(Section{});  // lines before the first section header
  // This points into the list, and an append may move its elements, so it is taken again after
  // every append to m_sections.
  Section *current = &m_sections.last();
  const QList<QByteArray> lines = data.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray raw = lines[i];
    if (i == lines.size() - 1 && raw.isEmpty()) break;  // the final line break
    if (raw.endsWith('\r')) raw.chop(1);
    // Each line is decoded on its own: a character cut at its end is an error, not a wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder.decode(raw);
    const QString trimmed = line.trimmed();
    const bool badBytes = decoder.hasError() || raw.contains('\0');
    if (!badBytes && (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))) {
      // An entry with an empty key carries a raw line, written back byte for byte, so comments and
      // blank lines survive a save. The '\r' removed above does not come back: a file with CRLF
      // line ends is saved with LF.
      current->entries.append(Entry{QString(), QString(), raw});
      continue;
    }
    if (!badBytes && trimmed.startsWith(QLatin1Char('['))) {
      // The search starts after the '['. [a\]b] names the section a]b, whereas [x]y=1 has text
      // behind the bracket, is no header, and falls through to become the key [x]y with the value
      // 1.
      const qsizetype close = findUnescaped(trimmed, QLatin1Char(']'), 1);
      if (close > 1 && trimmed.mid(close + 1).trimmed().isEmpty()) {
        Section s;
        s.name = unescape(trimmed.mid(1, close - 1)).trimmed();
        s.rawHeader = raw;
        if (s.name.isEmpty()) {
          // A header without a name: its lines stay apart, under their own header as it was read,
          // out of reach of every name.
          m_damaged = true;
          m_sections.append(s);
          current = &m_sections.last();
        } else if (Section *existing = findSection(m_sections, s.name)) {
          // A section that appears twice is one section, as in the registry.
          current = existing;
        } else {
          m_sections.append(s);
          current = &m_sections.last();
        }
        continue;
      }
    }
    // A line with broken UTF-8 or a zero byte is never split, as decoding and encoding it again
    // would change its bytes; it is kept raw below.
    const qsizetype eq = badBytes ? -1 : findUnescaped(line, QLatin1Char('='));
    if (eq > 0) {
      const QString key = unescape(line.left(eq).trimmed()).trimmed();
      if (!key.isEmpty()) {
        // Unlike the key, the value is not trimmed: "a = b" gives the key a and the value b with a
        // blank before it.
        const QString value = unescape(line.mid(eq + 1));
        bool replaced = false;
        // A repeated key keeps the place and spelling of its first line and takes the value of its
        // last.
        for (Entry &e : current->entries) {
          if (!e.key.isEmpty() && sameName(e.key, key)) { e.value = value; replaced = true; break; }
        }
        if (!replaced) current->entries.append(Entry{key, value, {}});
        continue;
      }
    }
    // Whatever could not be understood, such as a line without '=' or with nothing before it, is
    // reported through hadDamagedLines but still kept for the next save.
    m_damaged = true;
    current->entries.append(Entry{QString(), QString(), raw});
  }
}

// Turns the sections back into file text. The lines before the first header belong to a section
// with neither name nor raw header, so they are written bare; that section must stay first in the
// list or its lines would end up under another header.
QByteArray ProfileStore::serialize() const {
  QByteArray out;
  for (const Section &s : m_sections) {
    if (s.name.isEmpty() && !s.rawHeader.isEmpty()) {
      out += s.rawHeader + '\n';
    } else if (!s.name.isEmpty()) {
      bool hasContent = false;
      for (const Entry &e : s.entries) hasContent = hasContent || !e.key.isEmpty() || !e.rawLine.trimmed().isEmpty();
      // A section holding nothing but blank lines goes together with those lines, while one with a
      // comment left in it stays.
      if (!hasContent) continue;  // an emptied section disappears
      out += '[' + escape(s.name, true).toUtf8() + "]\n";
    }
    for (const Entry &e : s.entries) {
      if (e.key.isEmpty()) out += e.rawLine + '\n';
      else out += escape(e.key, true).toUtf8() + '=' + escape(e.value, false).toUtf8() + '\n';
    }
  }
  return out;
}

ProfileStore::Section *ProfileStore::findSection(QList<Section> &sections, const QString &name) {
  for (Section &s : sections)
    if (!s.name.isEmpty() && sameName(s.name, name)) return &s;
  return nullptr;
}

const ProfileStore::Section *ProfileStore::findSection(const QList<Section> &sections, const QString &name) {
  for (const Section &s : sections)
    if (!s.name.isEmpty() && sameName(s.name, name)) return &s;
  return nullptr;
}

std::optional<QString> ProfileStore::value(const QString &section, const QString &key) const {
  QMutexLocker lock(&m_mutex);
  refreshLocked();
  if (const Section *s = findSection(m_sections, section)) {
    for (const Entry &e : s->entries)
      if (!e.key.isEmpty() && sameName(e.key, key)) return e.value;
  }
  return std::nullopt;
}

QString ProfileStore::readString(const QString &section, const QString &key, const QString &defaultValue) const {
  return value(section, key).value_or(defaultValue);
}

// Reads the leading number and ignores the rest: "12abc" gives 12, and text without a leading
// digit gives 0. Larger numbers wrap to 32 bits, so "4294967295" gives -1.
int ProfileStore::parseInt(const QString &text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  quint64 v = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    v = v * 10 + quint64(text[i].unicode() - '0');
    // The low 32 bits of v * 10 + digit depend only on the low 32 bits of v, so dropping the high
    // bits at each step cannot alter the result, however long the number.
    v &= 0xFFFFFFFFFFull;  // keep well inside 64 bits; only the low 32 bits matter
  }
  quint32 low = quint32(v);
  // Negating the unsigned value avoids signed overflow: for "-2147483648" low is 0x80000000 and
  // stays so, which is the smallest int.
  if (negative) low = quint32(0u - low);
  return qint32(low);
}

int ProfileStore::readInt(const QString &section, const QString &key, int defaultValue) const {
  const std::optional<QString> v = value(section, key);
  // The default is for a missing key only; a key whose text is no number gives 0.
  return v ? parseInt(*v) : defaultValue;
}

bool ProfileStore::contains(const QString &section, const QString &key) const { return value(section, key).has_value(); }

QStringList ProfileStore::sections() const {
  QMutexLocker lock(&m_mutex);
  refreshLocked();
  QStringList out;
  for (const Section &s : m_sections)
    if (!s.name.isEmpty()) out << s.name;
  return out;
}

QStringList ProfileStore::keys(const QString &section) const {
  QMutexLocker lock(&m_mutex);
  refreshLocked();
  QStringList out;
  if (const Section *s = findSection(m_sections, section))
    for (const Entry &e : s->entries)
      if (!e.key.isEmpty()) out << e.key;
  return out;
}

// Makes one change in memory only. An empty key removes the whole section, a missing value removes
// the key, and anything else sets it. Removing what is not there counts as success and creates no
// section.
bool ProfileStore::applyOne(QList<Section> &sections, const Change &change) {
  if (change.section.trimmed().isEmpty()) return false;
  Section *s = findSection(sections, change.section);
  if (change.key.isEmpty()) {
    sections.removeIf([&](const Section &x) { return !x.name.isEmpty() && sameName(x.name, change.section); });
    return true;
  }
  if (change.key.trimmed().isEmpty()) return false;  // blanks only: no name the file can keep
  if (!change.value) {
    if (s) s->entries.removeIf([&](const Entry &e) { return !e.key.isEmpty() && sameName(e.key, change.key); });
    return true;
  }
  if (!s) {
    Section ns;
    ns.name = change.section.trimmed();
    sections.append(ns);
    s = &sections.last();
  }
  for (Entry &e : s->entries) {
    // Changing the value in place keeps the key's position and the spelling it has in the file.
    if (!e.key.isEmpty() && sameName(e.key, change.key)) { e.value = *change.value; return true; }
  }
  // Insert after the section's last value, before trailing blank lines.
  qsizetype at = s->entries.size();
  while (at > 0 && s->entries[at - 1].key.isEmpty() && s->entries[at - 1].rawLine.trimmed().isEmpty()) --at;
  // With a=1, a comment and two blank lines, at goes from 4 down to 2: the new key follows the
  // comment, and the blank lines still separate it from the next section.
  s->entries.insert(at, Entry{change.key.trimmed(), *change.value, {}});
  return true;
}

// Applies the changes as one unit: unless all of them succeed, the file is left as it was. It is
// the one way to write, and each call sets m_error anew for lastError.
bool ProfileStore::apply(const QList<Change> &changes) {
  QMutexLocker lock(&m_mutex);
  m_error.clear();
  // A store made by fromText has no path and ends here.
  if (m_path.isEmpty()) {
    m_error = QStringLiteral("These settings are read only");
    return false;
  }
  const QFileInfo info(m_path);
  if (!QDir().mkpath(info.absolutePath())) {
    m_error = QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
    return false;
  }
  // The lock is a file of its own because a save replaces the settings file itself. It is released
  // when this object goes out of scope, on every return.
  QLockFile fileLock(m_path + QLatin1String(".lock"));
  fileLock.setStaleLockTime(kStaleLockMs);
  if (!fileLock.tryLock(kLockWaitMs)) {
    m_error = QStringLiteral("The settings file %1 is locked by another program").arg(m_path);
    return false;
  }
  // Re-read under the lock so that changes made by another process in the meantime are kept.
  m_loaded = false;
  refreshLocked();
  for (const Change &c : changes) {
    if (!applyOne(m_sections, c)) {
      m_error = QStringLiteral("Invalid section or key name");
      m_loaded = false;  // the changes applied so far are not in the file: read it again
      return false;
    }
  }
  // The data goes to a temporary file that takes the place of the real one only in commit(), so a
  // failed write leaves the old settings whole.
  QSaveFile out(m_path);
  if (!out.open(QIODevice::WriteOnly)) {
    m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, out.errorString());
    m_loaded = false;
    return false;
  }
  const QByteArray data = serialize();
  if (out.write(data) != data.size() || !out.commit()) {
    m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, out.errorString());
    m_loaded = false;
    return false;
  }
  // Memory already matches what was written; noting the new stamp keeps the next read from parsing
  // the file again.
  m_stamp = stampOf();
  return true;
}

bool ProfileStore::writeString(const QString &section, const QString &key, const QString &value) {
  // Without this test an empty key would reach applyOne as an order to remove the whole section.
  // removeKey has the same guard for the same reason.
  if (key.isEmpty()) return false;
  return apply({Change{section, key, value}});
}

bool ProfileStore::writeInt(const QString &section, const QString &key, int value) {
  return writeString(section, key, QString::number(value));
}

bool ProfileStore::removeKey(const QString &section, const QString &key) {
  if (key.isEmpty()) return false;
  return apply({Change{section, key, std::nullopt}});
}

bool ProfileStore::removeSection(const QString &section) { return apply({Change{section, QString(), std::nullopt}}); }

QString ProfileStore::lastError() const {
  QMutexLocker lock(&m_mutex);
  return m_error;
}

// Rereads a changed file first, so the answer is about the file as it is now and turns false once
// its bad lines are gone.
bool ProfileStore::hadDamagedLines() const {
  QMutexLocker lock(&m_mutex);
  refreshLocked();
  return m_damaged;
}
