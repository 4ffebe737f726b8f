// Recent-file lists kept in the profile (recent albums, recent sheet layouts, favourite albums).
#include <QtCore/QFileInfo>

#include "core/app.h"
#include "platform/profilestore.h"

RecentFileList::RecentFileList(QString section, QString entryFormat, int size, int displayLength)
    : m_section(std::move(section)), m_entryFormat(std::move(entryFormat)), m_nSize(std::max(1, size)),
      m_nDisplayLength(displayLength) {}

QString RecentFileList::EntryName(int index) const {
  // The formats are the program's own ("File%d", "SheetLayout%d", "FA_%02d"): entries number from 1.
  const QByteArray format = m_entryFormat.toLatin1();
  return QString::asprintf(format.constData(), index + 1);
}

void RecentFileList::ReadList() {
  m_files.clear();
  for (int i = 0; i < m_nSize; ++i) {
    const QString path = ProfileStore::instance().readString(m_section, EntryName(i));
    if (!path.isEmpty() && !m_files.contains(path)) m_files << path;
  }
}

bool RecentFileList::WriteList() const {
  // The section is replaced as a whole, in one change of the file.
  QList<ProfileStore::Change> changes;
  changes.append({m_section, QString(), std::nullopt});
  for (int i = 0; i < m_files.size() && i < m_nSize; ++i)
    if (!m_files[i].isEmpty()) changes.append({m_section, EntryName(i), m_files[i]});
  return ProfileStore::instance().apply(changes);
}

void RecentFileList::Add(const QString &path) {
  if (path.isEmpty()) return;
  m_files.removeAll(path);
  m_files.prepend(path);
  while (m_files.size() > m_nSize) m_files.removeLast();
}

void RecentFileList::Remove(int index) {
  if (index >= 0 && index < m_files.size()) m_files.removeAt(index);
}

QString RecentFileList::DisplayName(int index) const {
  const QString path = m_files.value(index);
  if (path.size() <= m_nDisplayLength) return path;
  const QString name = QFileInfo(path).fileName();
  // Keep the first folder and the file name: "/home/.../album.alb".
  const qsizetype firstEnd = path.indexOf(QLatin1Char('/'), 1);
  if (firstEnd > 0) {
    const QString shortened = path.left(firstEnd + 1) + QStringLiteral(".../") + name;
    if (shortened.size() <= m_nDisplayLength) return shortened;
  }
  return name;
}
