// The settings profile: one UTF-8 INI file shared by every program and plug-in of the system.
// Section and key names match without regard to case or surrounding blanks; values are text.
// Every write takes a lock file, re-reads the file, applies the change and replaces the file
// atomically, so two processes writing at once lose nothing; every read first checks whether
// another process replaced the file and re-reads it when it did. Lines the reader does not
// understand are kept as they are and written back unchanged.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <optional>

class ProfileStore {
 public:
  // One change of a batch: a value to set, or (when value is empty optional) a key to remove; an
  // empty key removes the whole section.
  struct Change {
    QString section;
    QString key;
    std::optional<QString> value;
  };

  explicit ProfileStore(QString filePath);
  ~ProfileStore();

  // $XDG_CONFIG_HOME/Corvantis/Quirvel.ini, with ~/.config when XDG_CONFIG_HOME is not set.
  static QString defaultPath();

  // The profile shared by the whole program. It opens defaultPath() on first use.
  static ProfileStore &instance();
  // Points the shared profile at another file (tests, and the start-up after the environment is
  // known). Existing references stay valid.
  static void resetInstance(const QString &filePath = QString());

  // A store that reads the given text instead of a file (a default that a module carries with
  // it); writes to it fail.
  static std::unique_ptr<ProfileStore> fromText(const QByteArray &text);

  const QString &filePath() const { return m_path; }

  std::optional<QString> value(const QString &section, const QString &key) const;
  QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
  // The number form: leading blanks, an optional sign and the leading digits; anything else reads
  // as 0. A missing key gives the default. Values beyond 32 bits keep their low 32 bits.
  int readInt(const QString &section, const QString &key, int defaultValue) const;
  bool contains(const QString &section, const QString &key) const;
  QStringList sections() const;
  QStringList keys(const QString &section) const;

  bool writeString(const QString &section, const QString &key, const QString &value);
  bool writeInt(const QString &section, const QString &key, int value);
  bool removeKey(const QString &section, const QString &key);
  bool removeSection(const QString &section);
  // Applies several changes under one lock and one replacement of the file.
  bool apply(const QList<Change> &changes);

  // The reason of the last failed write, empty after a success.
  QString lastError() const;
  // True when the file held lines that are neither sections, values nor comments.
  bool hadDamagedLines() const;

  // Parses the number form used by readInt.
  static int parseInt(const QString &text);

 private:
  struct Entry {
    QString key;        // empty for a raw line kept as it was read
    QString value;
    QByteArray rawLine; // a comment, a blank or a line that could not be read
  };
  struct Section {
    QString name;       // empty for the lines before the first section
    QByteArray rawHeader;
    QList<Entry> entries;
  };
  struct FileStamp {
    bool exists = false;
    qint64 inode = 0, size = 0, mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp &) const = default;
  };

  void refreshLocked() const;
  void parse(const QByteArray &data) const;
  QByteArray serialize() const;
  FileStamp stampOf() const;
  static Section *findSection(QList<Section> &sections, const QString &name);
  static const Section *findSection(const QList<Section> &sections, const QString &name);
  static bool applyOne(QList<Section> &sections, const Change &change);

  QString m_path;
  mutable QMutex m_mutex;
  mutable QList<Section> m_sections;
  mutable FileStamp m_stamp;
  mutable bool m_loaded = false;
  mutable bool m_damaged = false;
  mutable QString m_error;
};
