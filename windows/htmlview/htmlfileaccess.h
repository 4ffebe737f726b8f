// What a page shown by the program may read from disk. Pages come with albums from other people:
// a page and everything it loads (pictures, style sheets, scripts, frames, the pages it links
// to) stay within the folders the view trusts (the album's folder and the shown page's own
// folder, with their subfolders) unless the user allows a file by name. Every file is opened
// through the program's file opener: regular files only, opened without blocking, and read no
// further than the size they had when opened, up to a limit.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

class QIODevice;

class HtmlFileAccess {
 public:
  // The most a page, or one file it loads, may be.
  static constexpr qint64 kMaxFileBytes = qint64(256) << 20;

  enum class Verdict { Allowed, Refused, Ask };

  // The folders trusted from now on (the answers given stay).
  void SetTrustedFolders(const QStringList &folders);
  void AddTrustedFolder(const QString &folder);
  QStringList TrustedFolders() const { return m_folders; }

  // Allowed within a trusted folder (after every link is followed) or when the user allowed the
  // file; Refused when it is no regular file (missing, a device, a pipe, a folder) or the user
  // refused it; Ask otherwise.
  Verdict Check(const QString &path) const;
  // Remembers the user's answer for the file the path leads to.
  void Remember(const QString &path, bool allowed);

  // The file, open for reading through the file opener and bounded to its size at opening, or
  // null with the reason in *error.
  static std::unique_ptr<QIODevice> Open(const QString &path, QString *error);
  // The MIME type a page's file is served as: by its name, else by its first bytes.
  static QByteArray MimeType(const QString &path, QIODevice *device);

 private:
  QStringList m_folders;          // canonical, each ending in "/"
  QHash<QString, bool> m_answers; // canonical path -> allowed
};
