// Output names of the exports and the guard that keeps them below the output folder.
#include "publishing/exportpaths.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringList>
#include <cstdio>

#include "core/helpers.h"
#include "core/picture.h"
#include "core/render.h"
#include "publishing/exportsettings.h"

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

qsizetype lastSeparator(const QString &path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (isSeparator(path[i])) return i;
  return -1;
}

}  // namespace

bool JoinInFolder(const QString &folder, const QString &relative, QString *out) {
  if (relative.isEmpty() || isSeparator(relative[0])) return false;
  if (relative.size() >= 2 && relative[1] == QLatin1Char(':')) return false;  // "C:..." from another system
  QString base = folder;
  while (base.size() > 1 && isSeparator(base.back())) base.chop(1);
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // One pass, part by part: an export names thousands of files.
  QString joined;
  joined.reserve(base.size() + 1 + relative.size());
  joined += base;
  if (!base.isEmpty() && base != QLatin1String("/")) joined += QLatin1Char('/');
  const qsizetype prefix = joined.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && !isSeparator(relative[i])) continue;
    const QStringView part = QStringView(relative).mid(start, i - start);
    start = i + 1;
    if (part.isEmpty() || part == u".") continue;
    if (part == u".." || part.contains(QChar(0))) return false;
    if (joined.size() > prefix) joined += QLatin1Char('/');
    joined += part;
  }
  if (joined.size() == prefix) return false;
  *out = joined;
  return true;
}

int ThumbnailSaveType(int saveType, const MyPicture &picture) {
  if (saveType != SaveType::JpegThumbnail && saveType != SaveType::JpegLarge) return saveType;
  BITMAPINFOHEADER header{};
  // A colour table of at most 256 entries: what GetPreferredSaveType asks of the pixels, read from
  // the header alone.
  const bool fewColours = picture.thumbnailHeader(&header) && header.biBitCount >= 1 && header.biBitCount <= 8;
  if (!fewColours) return SaveType::Jpeg;
  return saveType == SaveType::JpegThumbnail ? SaveType::Gif : SaveType::Png;
}

QString AffixedName(const QString &name, const QString &affix, bool prepend) {
  const qsizetype sep = lastSeparator(name);
  QString out = name;
  if (prepend) return out.insert(sep + 1, affix);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return out.insert(dot <= sep ? name.size() : dot, affix);
}

QString ThumbnailRelativeName(const ExportSettings &settings, const MyPicture &picture) {
  return ThumbnailRelativeName(settings, picture, ThumbnailSaveType(settings.saveType, picture));
}

QString ThumbnailRelativeName(const ExportSettings &settings, const MyPicture &picture, int type) {
  QString name = picture.getFileName(std::max(0, settings.subFolderLevel));
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const bool prepend = settings.affixMode == 1;
  if (!prepend) SetExtensionForPictureType(name, type);
  name = AffixedName(name, settings.affix, prepend);
  if (prepend) SetExtensionForPictureType(name, type);
  if (!settings.thumbFolder.isEmpty()) {
    QString folder = settings.thumbFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = folder + QLatin1Char('/') + name;
  }
  return name;
}

QString StagingPath(const QString &target) {
  const qsizetype cut = lastSeparator(target) + 1;
  // The target's own extension last: the writers are given the format, but a reader of the folder
  // meanwhile sees what kind of file it is.
  return target.left(cut) + QStringLiteral(".quirvel-%1-").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
         target.mid(cut);
}

bool CommitStaged(const QString &staged, const QString &target) {
  if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0) return true;
  QFile::remove(staged);
  return false;
}

bool FolderMaker::MakeFor(const QString &filePath) {
  const QStringView folder = QStringView(filePath).left(std::max<qsizetype>(0, lastSeparator(filePath)));
  // Files of one folder mostly follow one another.
  if (!m_last.isEmpty() && folder == m_last) return true;
  if (!m_made.contains(folder.toString())) {
    if (!CreateDirectoryPath(filePath, true)) return false;
    m_made.insert(folder.toString());
  }
  m_last = folder.toString();
  return true;
}
