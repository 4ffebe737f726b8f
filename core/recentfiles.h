// A recent-file list kept in one profile section: the recent albums, the recent sheet layouts and
// the favourite albums.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// A recent-file list kept in one profile section: entry names from a format ("File%d" numbered
// from 1, "SheetLayout%d", "FA_%02d"), newest first, no duplicates, at most its size.
class RecentFileList {
 public:
  RecentFileList(QString section, QString entryFormat, int size, int displayLength);
  void ReadList();
  // Replaces the section with the list's entries (empty entries are not written).
  bool WriteList() const;
  void Add(const QString &path);
  void Remove(int index);
  int GetSize() const { return m_nSize; }
  const QStringList &Files() const { return m_files; }
  QString operator[](int index) const { return m_files.value(index); }
  // The entry shortened for a menu: the whole path when it fits the display length, otherwise
  // its first folder, "..." and the file name, or the file name alone.
  QString DisplayName(int index) const;
  const QString &Section() const { return m_section; }
  QString EntryName(int index) const;

 private:
  QString m_section;
  QString m_entryFormat;
  int m_nSize;
  int m_nDisplayLength;
  QStringList m_files;
};
