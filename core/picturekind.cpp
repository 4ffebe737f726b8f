// Classification of files into picture kinds, by extension and by their first bytes.
#include <QtCore/QFile>
#include <cstring>

#include "core/app.h"
#include "core/picture.h"
#include "imaging/openfile.h"

namespace {

// Finds a file's picture kind in two independent ways: by extension, through the picture format
// table and then the two lists below, or by its leading bytes, through the known picture formats
// and then a few video signatures. Both give 0 when nothing matches, and neither consults the
// other. SetExtensionForPictureType goes the opposite way and gives a path the extension that
// belongs to a kind.
struct ExtensionKind {
  const char *extension;
  int kind;
};

// The media an album refers to besides the picture formats of the table, compared without case.
constexpr ExtensionKind kMediaExtensions[] = {
    {".alb", PictureKind::Album},  {".lst", PictureKind::List},   {".mpg", PictureKind::Video},
    {".mpe", PictureKind::Video},  {".mpeg", PictureKind::Video}, {".mov", PictureKind::Video},
    {".qt", PictureKind::Video},   {".avi", PictureKind::Video},  {".asf", PictureKind::Video},
    {".wmv", PictureKind::Video},  {".ogm", PictureKind::Video},  {".avs", PictureKind::Video},
    {".flv", PictureKind::Video},  {".htm", PictureKind::Html},   {".html", PictureKind::Html},
    // The containers of today's cameras, telephones and the web, which the player's demuxers open.
    {".mp4", PictureKind::Video},  {".m4v", PictureKind::Video},  {".mkv", PictureKind::Video},
    {".webm", PictureKind::Video}, {".ogv", PictureKind::Video},  {".3gp", PictureKind::Video},
    {".mts", PictureKind::Video},  {".m2ts", PictureKind::Video},
};

// Reached only when the caller asks for allKinds: "x.mp3" then gives Audio, and 0 otherwise.
constexpr ExtensionKind kOtherExtensions[] = {
    {".wav", PictureKind::Wav},      {".mid", PictureKind::Midi},     {".rmi", PictureKind::Midi},
    {".midi", PictureKind::Midi},    {".vbs", PictureKind::VBScript}, {".js", PictureKind::JScript},
    {".mp3", PictureKind::Audio},    {".ogg", PictureKind::Audio},    {".wma", PictureKind::Audio},
};

// A miss is -1 rather than 0, so the callers test for >= 0. The entries carry their dot, and so
// must the extension passed in.
template <std::size_t N>
int lookup(const ExtensionKind (&table)[N], const QString &extension) {
  for (const ExtensionKind &e : table)
    if (extension.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0) return e.kind;
  return -1;
}

}  // namespace

// strict matters only for a path without an extension, which then gives -1 instead of 0; an
// extension found in no table gives 0 either way.
int GetPictureTypeFromExtension(const QString &path, bool allKinds, bool strict) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot inside a folder name is no extension.
  const qsizetype sep = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  if (dot < 0 || sep > dot) return strict ? -1 : 0;
  const QString extension = path.mid(dot);
  int kind = PictureKindForExtension(extension);
  if (kind > 0) return kind;
  kind = lookup(kMediaExtensions, extension);
  if (kind >= 0) return kind;
  if (!allKinds) return 0;
  kind = lookup(kOtherExtensions, extension);
  return kind >= 0 ? kind : 0;
}

// Bytes past the first 256 are ignored, so a longer buffer gets the same answer as
// GetPictureTypeFromContent, which reads no more than that.
int GetPictureTypeFromBytes(const unsigned char *b, std::size_t n) {
  if (n > 256) n = 256;
  if (const int kind = PictureKindForContent(b, n)) return kind;
  if (n > 8) {
    static const unsigned char asf[] = {0x30, 0x26, 0xB2, 0x75}, mpegPs[] = {0x00, 0x00, 0x01, 0xBA},
                               other[] = {0x0A, 0x89, 0xED, 0x7A};
    // RIFF also wraps other formats, such as WAV, so the form type in bytes 8 to 11 must match
    // too, which needs n >= 12 and not just the 9 bytes checked above.
    if (std::memcmp(b, asf, 4) == 0 || std::memcmp(b, mpegPs, 4) == 0 || std::memcmp(b, other, 4) == 0 ||
        (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "AVI ", 4) == 0))
      return PictureKind::Video;
  }
  return 0;
}

// A file that cannot be opened, is empty or fails to read gives 0, the same as unrecognised
// content.
int GetPictureTypeFromContent(const QString &path) {
  QFile file;
  if (!OpenPictureFile(file, path, nullptr)) return 0;
  unsigned char buffer[256];
  const qint64 n = file.read(reinterpret_cast<char *>(buffer), sizeof buffer);
  return n > 0 ? GetPictureTypeFromBytes(buffer, std::size_t(n)) : 0;
}

int SetExtensionForPictureType(QString &path, int kind) {
  QString extension;
  if (const char *named = PictureNamingExtension(kind)) {
    extension = QLatin1String(named);
  } else if (kind == PictureKind::Html) {
    // The setting is appended as it stands, so it has to bring its own dot.
    const QString &html = theApp.settings().strHTMLExtension;
    extension = html.isEmpty() ? QStringLiteral(".html") : html;
  } else if (kind == PictureKind::Audio) {
    extension = QStringLiteral(".mp3");
  } else if (kind == PictureKind::Album) {
    extension = QStringLiteral(".alb");
  } else {
    // A kind with no extension to give leaves path untouched, and the result is 1 here as well.
    return 1;
  }
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype sep = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  // Only a dot after the last separator is cut. With ".mp3", "a/b.png" becomes "a/b.mp3", while
  // "a.b/c" keeps its folder and becomes "a.b/c.mp3".
  if (dot >= 0 && dot > sep) path.truncate(dot);
  path += extension;
  return 1;
}
