// The files a play command names, the pictures of an HTML page and the files of a folder.
#include "publishing/publishfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFragment>
#include <QtGui/QTextImageFormat>

#include "core/playcommandtext.h"
#include "imaging/openfile.h"

namespace {

// Pages larger than this are not pages a slideshow shows; they are not read.
constexpr qint64 kMaxPageBytes = 16 << 20;

// The path of an image reference of a page in a folder; empty for a reference that names no file
// of the page (one with a scheme, a bare fragment).
QString imagePath(const QString &folder, QString reference) {
  reference = reference.trimmed();
  // A query or a fragment is for a server, not part of the file's name.
  const qsizetype cut = reference.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (cut >= 0) reference.truncate(cut);
  if (reference.isEmpty()) return QString();
  // "http:", "data:", "file:", also a drive letter of a page written elsewhere: no file here.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  if (scheme.match(reference).hasMatch()) return QString();
  // Pages made on another system may separate folders with "\".
  reference = QUrl::fromPercentEncoding(reference.toUtf8()).replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (reference.startsWith(QLatin1Char('/'))) return QDir::cleanPath(reference);
  return QDir::cleanPath(folder + QLatin1Char('/') + reference);
}

void addFolder(const QString &folder, bool subFolders, QStringList &out) {
  const QDir dir(folder);
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo &f : files)
    if (!f.fileName().startsWith(QLatin1Char('.'))) out << f.absoluteFilePath();
  if (!subFolders) return;
  const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
  for (const QFileInfo &f : folders)
    if (!f.fileName().startsWith(QLatin1Char('.'))) addFolder(f.absoluteFilePath(), true, out);
}

}  // namespace

QStringList PlayCommandFiles(const QString &playCommand, const CQuirvelDoc *album) {
  QStringList files;
  for (const PlayCommandLine &item : ParsePlayCommandText(playCommand, album).items)
    if (item.IsFileItem() && !item.file.isEmpty()) files << item.file;
  return files;
}

QStringList HtmlPageImages(const QString &pagePath) {
  QFile file;
  if (!OpenPictureFile(file, pagePath, nullptr) || file.size() > kMaxPageBytes) return {};
  const QByteArray bytes = file.read(kMaxPageBytes);
  // The page's own encoding when it names one, else UTF-8.
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  const QString text = decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromUtf8(bytes);
  QTextDocument document;
  document.setHtml(text);
  const QString folder = QFileInfo(pagePath).absolutePath();
  QStringList images;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QString path = imagePath(folder, format.toImageFormat().name());
      if (!path.isEmpty()) images << path;
    }
  }
  return images;
}

QStringList FolderFiles(const QString &folder, bool subFolders) {
  QStringList files;
  if (!folder.isEmpty()) addFolder(folder, subFolders, files);
  return files;
}
