// The folders a page may read, the user's answers for files outside them, and the opening of a
// page's files through the file opener.
#include "windows/htmlview/htmlfileaccess.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <unistd.h>

#include "imaging/openfile.h"

namespace {

// A file read no further than a given length: a file that grows while a page reads it (or that
// the system reports smaller than what it yields) ends where it ended when it was opened.
class BoundedFile : public QFile {
 public:
  explicit BoundedFile(qint64 limit) : m_limit(limit) {}
  qint64 size() const override { return std::min(QFile::size(), m_limit); }
  bool atEnd() const override { return pos() >= m_limit || QFile::atEnd(); }

 protected:
  qint64 readData(char *data, qint64 maxSize) override {
    const qint64 left = m_limit - m_read;
    if (left <= 0) return 0;
    const qint64 got = QFile::readData(data, std::min(maxSize, left));
    if (got > 0) m_read += got;
    return got;
  }

 private:
  const qint64 m_limit;
  qint64 m_read = 0;
};

QString Canonical(const QString &path) { return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath(); }

}  // namespace

void HtmlFileAccess::SetTrustedFolders(const QStringList &folders) {
  m_folders.clear();
  for (const QString &folder : folders) AddTrustedFolder(folder);
}

void HtmlFileAccess::AddTrustedFolder(const QString &folder) {
  QString canonical = Canonical(folder);
  if (canonical.isEmpty() || !QFileInfo(canonical).isDir()) return;
  if (!canonical.endsWith(QLatin1Char('/'))) canonical += QLatin1Char('/');
  if (!m_folders.contains(canonical)) m_folders << canonical;
}

HtmlFileAccess::Verdict HtmlFileAccess::Check(const QString &path) const {
  // The file itself, after every link: a link inside the album's folder may lead anywhere.
  const QString canonical = Canonical(path);
  // Nothing to ask about what could not be read anyway: a missing file, a device, a pipe.
  if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) return Verdict::Refused;
  if (const auto answer = m_answers.constFind(canonical); answer != m_answers.constEnd())
    return *answer ? Verdict::Allowed : Verdict::Refused;
  for (const QString &folder : m_folders)
    if (canonical.startsWith(folder)) return Verdict::Allowed;
  return Verdict::Ask;
}

void HtmlFileAccess::Remember(const QString &path, bool allowed) {
  const QString canonical = Canonical(path);
  if (!canonical.isEmpty()) m_answers.insert(canonical, allowed);
}

std::unique_ptr<QIODevice> HtmlFileAccess::Open(const QString &path, QString *error) {
  const int fd = OpenPictureFile(path, error);
  if (fd < 0) return nullptr;
  QFile probe;
  if (!probe.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
    ::close(fd);
    if (error) *error = QStringLiteral("Cannot open the file '%1'.").arg(path);
    return nullptr;
  }
  const qint64 size = probe.size();
  probe.close();
  if (size > kMaxFileBytes) {
    ::close(fd);
    if (error) *error = QStringLiteral("'%1' is larger than %2 MB.").arg(path).arg(kMaxFileBytes >> 20);
    return nullptr;
  }
  auto file = std::make_unique<BoundedFile>(size);
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (error) *error = QStringLiteral("Cannot open the file '%1'.").arg(path);
    return nullptr;
  }
  return file;
}

QByteArray HtmlFileAccess::MimeType(const QString &path, QIODevice *device) {
  static const QMimeDatabase mimes;
  const QMimeType byName = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (!byName.isDefault()) return byName.name().toLatin1();
  return (device ? mimes.mimeTypeForFileNameAndData(path, device) : byName).name().toLatin1();
}
