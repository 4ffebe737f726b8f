// The picture XML form: writing a record as XML with its binary parts in Base64, and reading it
// back, with the embedded files kept inside the folder they are written to.
#include "core/picturexml.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/base64.h"
#include "core/pictureexports.h"
#include "core/playcommandtext.h"
#include "core/valueforms.h"
#include "core/xmldocument.h"
#include "imaging/openfile.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

QString number(std::int64_t v) { return QString::number(v); }

// Decimal text to a number as the C library reads it: leading blanks, a sign, the digits that
// follow; an empty or malformed text is 0. The result keeps the low 32 bits.
std::int32_t parseNumber(const QString &text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
  std::uint64_t value = 0;
  for (int digits = 0; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9') && digits < 19; ++i, ++digits)
    value = value * 10 + std::uint64_t(text[i].unicode() - '0');
  return std::int32_t(std::uint32_t(negative ? (~value + 1) : value));
}

// The last component of a path written with either separator.
QString extractFileName(const QString &path) { return path.mid(FileNameOffset(path)); }

// A name taken from outside that may be created inside a folder: a bare file name, or empty.
QString safeFileName(const QString &name) {
  const QString base = extractFileName(name);
  if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral("..")) return QString();
  for (QChar c : base)
    if (c.unicode() < 0x20 || c == QLatin1Char(':')) return QString();
  return base;
}

// The whole file, when it opens and is not larger than an embedded part may be.
bool readWholeFile(const QString &path, QByteArray *out) {
  return !path.isEmpty() && ReadWholeFile(path, PictureXml::kMaxEmbeddedFileBytes, out, nullptr);
}

// Writes the bytes as a new file named after `name` inside the folder and returns its path. A file
// of that name with the same content is taken as it is; one with other content is never replaced:
// the new file gets "name (2).ext", "name (3).ext", ... Empty when nothing could be written.
QString writeNewFile(const QString &folder, const QString &name, const QByteArray &bytes) {
  const QString base = safeFileName(name);
  if (base.isEmpty()) return QString();
  const QDir dir(folder);
  const QFileInfo info(base);
  const QString stem = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  for (int n = 1; n < 1000; ++n) {
    const QString candidate = dir.filePath(n == 1 ? base : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    QFile file(candidate);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (file.write(bytes) == bytes.size() && file.flush()) return candidate;
      theApp.WriteLog(QStringLiteral("File could not be written: ") + candidate, QStringLiteral("B64"), std::uint32_t(errno));
      file.close();
      file.remove();
      return QString();
    }
    if (QFileInfo(candidate).isFile()) {
      QFile existing;
      if (OpenPictureFile(existing, candidate, nullptr) && existing.size() == bytes.size() && existing.readAll() == bytes)
        return candidate;
      continue;
    }
    if (QFileInfo::exists(candidate)) continue;
    theApp.WriteLog(QStringLiteral("File could not be opened: ") + candidate, QStringLiteral("B64"), std::uint32_t(errno));
    return QString();
  }
  return QString();
}

// Appends a child holding Base64 text as a CDATA section.
void appendBase64Child(CXmlDocument &doc, const QString &name, const QByteArray &bytes) {
  CBase64Codec codec;
  QString text;
  codec.EncodeByteArray(bytes, text);
  doc.AppendChild(name);
  doc.SetElementText(doc.GetCurrentChild(), text, true);
}

// The text of the next child of that name, or nothing.
std::optional<QString> nextChildText(CXmlDocument &doc, const QString &name) {
  if (!doc.FindNextChild(name)) return std::nullopt;
  return doc.GetChildText();
}

}  // namespace

QByteArray PictureXml::Encode(MyPicture &p, int flags) {
  const bool binary = !(flags & NoBinary);
  CQuirvelDoc *album = p.pAlbum;
  CXmlDocument doc;
  doc.AppendElement(QStringLiteral("Picture"));
  doc.AppendChild(QStringLiteral("File"));
  doc.EnterChild();
  doc.AppendChild(QStringLiteral("Name"), (flags & FullPath) ? p.getResolvedPath() : p.getFileName(0));
  doc.AppendChild(QStringLiteral("Size"), number(p.dwFileSize));
  doc.AppendChild(QStringLiteral("DateTime"), number(p.lFileTime));
  doc.LeaveElement();
  doc.AppendChild(QStringLiteral("Status"), number(std::int32_t(p.lStatus)));
  doc.AppendChild(QStringLiteral("w"), number(p.w));
  doc.AppendChild(QStringLiteral("h"), number(p.h));
  doc.AppendChild(QStringLiteral("bpp"), number(p.bpp));
  doc.AppendChild(QStringLiteral("DisplayMode"), number(p.lDisplayMode));
  doc.AppendChild(QStringLiteral("Transition"), number(std::int32_t(p.lTransition)));
  const GUID &id = p.transitionID;
  if (id.Data1 != 0 || id.Data2 != 0 || id.Data3 != 0 || id.Data4[0] != 0)
    doc.AppendChild(QStringLiteral("TransitionCLSID"), GuidToString(id));
  if (!p.sTransitionParameters.isEmpty()) doc.AppendChild(QStringLiteral("TransitionParams"), p.sTransitionParameters);
  doc.AppendChild(QStringLiteral("RcCrop"), QStringLiteral("%1,%2,%3,%4").arg(p.rcCrop.left).arg(p.rcCrop.top)
                                                .arg(p.rcCrop.right).arg(p.rcCrop.bottom));
  if (!p.sComment.isEmpty()) {
    doc.AppendChild(QStringLiteral("Comment"));
    doc.EnterChild();
    // Runs of line feeds separate lines: empty lines vanish, a line of a lone CR stays, empty.
    for (QString line : p.sComment.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      doc.AppendChild(QStringLiteral("Line"), line);
    }
    doc.LeaveElement();
  }
  if (!p.sURL.isEmpty()) doc.AppendChild(QStringLiteral("URL"), p.sURL);
  if (!p.sPlayCmd.isEmpty()) {
    const PlayCommandText command = ParsePlayCommandText(p.sPlayCmd, album);
    doc.AppendChild(QStringLiteral("PlayCmd"));
    doc.SetChildAttribute(QStringLiteral("GlobalFlags"), command.options);
    doc.EnterChild();
    for (const PlayCommandLine &item : command.items) {
      doc.AppendChild(QStringLiteral("Cmd"));
      doc.EnterChild();
      doc.AppendChild(QStringLiteral("CmdText"), item.Format());
      const QString name = extractFileName(item.file);
      if (binary && item.IsFileItem() && !name.isEmpty()) {
        doc.AppendChild(QStringLiteral("File"), name);
        QByteArray bytes;
        if (readWholeFile(album ? album->ResolveFilePath(item.file) : item.file, &bytes))
          appendBase64Child(doc, QStringLiteral("FileData"), bytes);
      }
      doc.LeaveElement();
    }
    doc.LeaveElement();
  }
  if (const ThumbnailRef pixels = p.thumbnail()) {
    GlobalLocker<const char> lock(pixels.get());
    appendBase64Child(doc, QStringLiteral("Thumbnail"), QByteArray(lock.get(), qsizetype(lock.size())));
  }
  if (!p.keywords.isEmpty()) {
    doc.AppendChild(QStringLiteral("Keywords"));
    doc.EnterChild();
    for (std::uint16_t k : p.keywords) doc.AppendChild(QStringLiteral("kw"), album ? album->GetKeywordName(k) : QString());
    doc.LeaveElement();
  }
  if (!p.customFields.isEmpty()) {
    doc.AppendChild(QStringLiteral("CustomFields"));
    doc.EnterChild();
    for (CustomFieldValue &v : p.customFields) {
      QString text;
      if (v.nType == kFieldText || v.nType == kFieldList)
        text = v.GetText();
      else if (v.nType == kFieldDate || v.nType == kFieldTime)
        text = number(v.lTime);
      doc.AppendChild(QStringLiteral("cf"), text);
      doc.SetChildAttribute(QStringLiteral("name"), album ? album->GetCustomFieldName(v.nFieldID) : QString());
      doc.SetChildAttributeInt(QStringLiteral("type"), v.nType);
    }
    doc.LeaveElement();
  }
  if (binary) {
    QByteArray bytes;
    if (readWholeFile(p.getResolvedPath(), &bytes)) appendBase64Child(doc, QStringLiteral("PictureFile"), bytes);
  }
  return QByteArray(kDeclaration) + doc.GetText().toUtf8();
}

bool PictureXml::Decode(MyPicture &p, const QByteArray &utf8, const QString &folder) {
  CXmlDocument doc;
  if (!doc.SetText(QString::fromUtf8(utf8)) || !doc.FindNextElement(QStringLiteral("Picture"))) return false;
  // The elements every text holds are read first: a text without them changes nothing.
  if (!doc.FindNextChild(QStringLiteral("File")) || !doc.EnterChild()) return false;
  const std::optional<QString> name = nextChildText(doc, QStringLiteral("Name"));
  const std::int32_t size = parseNumber(nextChildText(doc, QStringLiteral("Size")).value_or(QString()));
  const std::int32_t time = parseNumber(nextChildText(doc, QStringLiteral("DateTime")).value_or(QString()));
  doc.LeaveElement();
  std::int32_t numbers[6];
  const char *const required[] = {"Status", "w", "h", "bpp", "DisplayMode", "Transition"};
  for (int i = 0; i < 6; ++i) {
    const std::optional<QString> text = nextChildText(doc, QString::fromLatin1(required[i]));
    if (!text) return false;
    numbers[i] = parseNumber(*text);
  }
  const std::optional<QString> clsid = nextChildText(doc, QStringLiteral("TransitionCLSID"));
  const std::optional<QString> params = nextChildText(doc, QStringLiteral("TransitionParams"));
  const std::optional<QString> crop = nextChildText(doc, QStringLiteral("RcCrop"));
  // A path no file can have would only cost time wherever it is resolved.
  if (!name || !crop || name->size() > AlbumLimits::kMaxPathChars) return false;

  p.setFilePath(*name);
  p.dwFileSize = std::uint32_t(size);
  p.lFileTime = time;
  // A text may be read into an entry whose bits are loaded (a plug-in's call): they stay what they are.
  p.setStatusKeepingBitsKind(std::uint32_t(numbers[0]));
  p.w = numbers[1];
  p.h = numbers[2];
  p.bpp = numbers[3];
  p.lDisplayMode = numbers[4];
  p.lTransition = std::uint32_t(numbers[5]);
  if (!clsid)
    p.transitionID = GUID{};
  else
    GuidFromString(clsid->trimmed(), &p.transitionID);
  p.sTransitionParameters = params.value_or(QString());
  p.rcCrop = StringToRect(*crop);

  const bool toFolder = !folder.isEmpty();
  if (doc.FindNextChild(QStringLiteral("Comment"))) {
    QStringList lines;
    if (doc.EnterChild()) {
      while (doc.FindNextChild(QStringLiteral("Line"))) lines << doc.GetChildText();
      doc.LeaveElement();
    }
    p.sComment = lines.join(QStringLiteral("\r\n"));
  }
  if (const std::optional<QString> url = nextChildText(doc, QStringLiteral("URL"))) p.sURL = *url;
  if (doc.FindNextChild(QStringLiteral("PlayCmd"))) {
    const QString flags = doc.GetChildAttribute(QStringLiteral("GlobalFlags"));
    QString command;
    if (doc.EnterChild()) {
      while (doc.FindNextChild(QStringLiteral("Cmd"))) {
        if (!doc.EnterChild()) continue;
        QString line = nextChildText(doc, QStringLiteral("CmdText")).value_or(QString());
        const std::optional<QString> file = nextChildText(doc, QStringLiteral("File"));
        if (toFolder && file) {
          if (!QDir().mkpath(folder)) {
            doc.LeaveElement();
            doc.LeaveElement();
            p.sPlayCmd = command;
            return false;
          }
          CBase64Codec codec;
          QByteArray bytes;
          const std::optional<QString> data = nextChildText(doc, QStringLiteral("FileData"));
          if (data && codec.DecodeText(*data, bytes) == 1) {
            const QString target = writeNewFile(folder, *file, bytes);
            if (!target.isEmpty()) {
              PlayCommandLine item = ParsePlayCommandLine(line);
              item.file = target;
              line = item.Format();
            }
          }
        }
        if (!command.isEmpty()) command += QStringLiteral("\r\n");
        command += line;
        doc.LeaveElement();
      }
      doc.LeaveElement();
    }
    if (!flags.isEmpty()) command += QStringLiteral("\r\n*") + flags;
    p.sPlayCmd = command;
  }
  if (const std::optional<QString> thumbnail = nextChildText(doc, QStringLiteral("Thumbnail"))) {
    CBase64Codec codec;
    QByteArray bytes;
    if (codec.DecodeText(*thumbnail, bytes) == 1 && !bytes.isEmpty() && bytes.size() <= qsizetype(kMaxThumbnailBytes)) {
      GlobalBlockOwner block(GlobalAlloc(GMEM_MOVEABLE, std::size_t(bytes.size())));
      if (block) {
        std::memcpy(GlobalLocker<char>(block.get()).get(), bytes.constData(), std::size_t(bytes.size()));
        // A thumbnail whose header does not match its bytes would mislead every drawing of it.
        if (IsPlausibleThumbnail(block.get())) p.setThumbnail(block.release());
      }
    }
  }
  CQuirvelDoc *album = p.pAlbum;
  if (doc.FindNextChild(QStringLiteral("Keywords")) && album && doc.EnterChild()) {
    while (doc.FindNextChild(QStringLiteral("kw"))) {
      const QString keyword = doc.GetChildText();
      if (keyword.isEmpty()) continue;
      FieldDef *def = album->FindKeywordByName(keyword);
      // Past the last id the album file holds no keyword is added.
      if (!def) def = album->AppendKeyword(keyword);
      if (def) p.addKeyword(def->nKeyID);
    }
    doc.LeaveElement();
  }
  if (doc.FindNextChild(QStringLiteral("CustomFields")) && album && doc.EnterChild()) {
    while (doc.FindNextChild(QStringLiteral("cf"))) {
      const QString field = doc.GetChildAttribute(QStringLiteral("name"));
      const std::int32_t type = parseNumber(doc.GetChildAttribute(QStringLiteral("type")));
      if (field.isEmpty()) continue;
      FieldDef *def = album->FindCustomFieldByName(field);
      if (!def) def = album->AppendCustomField(field, std::uint16_t(type));
      if (!def) continue;
      const QString text = doc.GetChildText();
      switch (type) {
        case kFieldText:
        case kFieldList: p.setCustomFieldText(def->nKeyID, text); break;
        case kFieldDate: p.setCustomFieldTime(def->nKeyID, parseNumber(text), false); break;
        case kFieldTime: p.setCustomFieldTime(def->nKeyID, parseNumber(text), true); break;
        default: break;
      }
    }
    doc.LeaveElement();
  }
  if (toFolder) {
    if (const std::optional<QString> data = nextChildText(doc, QStringLiteral("PictureFile"))) {
      if (!QDir().mkpath(folder)) return false;
      CBase64Codec codec;
      QByteArray bytes;
      if (codec.DecodeText(*data, bytes) == 1) {
        // Only the file name of the stored path counts: the file lands in the folder, wherever the
        // text says it came from.
        const QString target = writeNewFile(folder, *name, bytes);
        if (!target.isEmpty()) p.setFilePath(target);
      }
    }
  }
  return true;
}

QByteArray MyPicture::xmlEncode(int flags) { return PictureXml::Encode(*this, flags); }

bool MyPicture::xmlDecode(const QByteArray &utf8, const QString &folder) { return PictureXml::Decode(*this, utf8, folder); }

extern "C" {

char *xmlEncodePicture(MyPicture *picture, int flags) {
  if (!LivePicture(picture)) return nullptr;
  const QByteArray text = picture->xmlEncode(flags);
  char *out = static_cast<char *>(std::malloc(std::size_t(text.size()) + 1));
  if (!out) return nullptr;
  std::memcpy(out, text.constData(), std::size_t(text.size()) + 1);
  return out;
}

int xmlDecodePicture(MyPicture *picture, const char *utf8, const char16_t *folder) {
  if (!LivePicture(picture) || !utf8) return 0;
  return picture->xmlDecode(QByteArray(utf8), folder ? QString::fromUtf16(folder) : QString()) ? 1 : 0;
}

}  // extern "C"
