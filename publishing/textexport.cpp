// The text and CSV lists.
#include "publishing/textexport.h"

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/encodedtextfile.h"
#include "core/helpers.h"
#include "core/strftime.h"
#include "publishing/exportpaths.h"
#include "publishing/exportsettings.h"
#include "publishing/htmltext.h"
#include "resources/ids.h"

namespace {

const QString kEol = QStringLiteral("\r\n");

QString timeText(std::int32_t time) {
  return FormatLocalTime(time, theApp.settings().strDateTimeFormat, 1024);
}

}  // namespace

// A missing output folder and a refused join both give the empty path, which Run reports as a file
// that could not be opened.
QString TextListExporter::OutputPath() const {
  QString path;
  if (m_settings.outputFolder.isEmpty() || !JoinInFolder(m_settings.outputFolder, m_settings.outputFile, &path))
    return QString();
  return path;
}

// The steps depend on their order: the folder must exist before the file is opened, and the
// encoding is set before the header, the first text written. Results of single writes are not
// looked at here, so success is decided by Close.
bool TextListExporter::Run() {
  const QString path = OutputPath();
  CEncodedTextFile file;
  if (path.isEmpty() || !CreateDirectoryPath(path, true) || !file.Open(path)) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    return false;
  }
  file.SetEncoding(m_settings.encoding);
  WriteHeader(file);
  int number = 0;
  // The number goes up only for pictures that are found, so the list has no gaps: with the second
  // of three gone, the others are numbered 1 and 2.
  for (PictureId id : m_pictures)
    if (MyPicture *p = Picture(id)) WritePicture(file, *p, ++number);
  QString error;
  if (!file.Close(&error)) {
    // Close may fail without giving a reason; the general message then stands in for it.
    m_reporter.Status(error.isEmpty() ? Text(ids::IDS_EXP_OPEN_ERROR) : error);
    return false;
  }
  m_reporter.Status(Text(ids::IDS_EXP_LIST_DONE));
  return true;
}

// Writes what precedes the pictures: column names for CSV, album details for Standard and Verbose,
// nothing for the other forms.
void TextListExporter::WriteHeader(CEncodedTextFile &file) {
  const int form = m_settings.simpleType;
  if (form == TextForm::Csv) {
    file.WriteText(QStringLiteral("Name;Width;Height;BPP;Comment"));
    // One column per custom field of the album, in list order. WritePicture walks the same list
    // for its rows, so both loops must keep the same order or values land under the wrong names.
    for (const FieldDef &field : m_album.listCustomFields) file.WriteText(QLatin1Char(';') + CsvField(field.sName));
    file.WriteText(kEol);
    return;
  }
  if (form != TextForm::Standard && form != TextForm::Verbose) return;
  file.WriteText(QStringLiteral("Album name = ") + m_album.sAlbumTitle + kEol);
  file.WriteText(QStringLiteral("Album comment = ") + m_album.sAlbumComment + kEol);
  file.WriteText(QStringLiteral("Created = ") + timeText(m_album.dateCreated) + kEol);
  file.WriteText(QStringLiteral("Last saved = ") + timeText(m_album.dateLastSaved) + kEol);
  file.WriteText(QStringLiteral("Slide size = ") + QString::number(m_album.nSlideSize) + kEol);
  file.WriteText(QStringLiteral("Thumbnail size = ") + QString::number(m_album.nThumbSize) + kEol);
  // Every picture of the album, whatever the scope.
  file.WriteText(QStringLiteral("Number of pictures = %1 (visible = %2)")
                     .arg(m_album.Order().pictures.size())
                     .arg(m_album.GetVisiblePictureCount()) +
                 kEol);
  if (form == TextForm::Verbose) {
    file.WriteText(QStringLiteral("Keywords = ") + kEol);
    for (const FieldDef &keyword : m_album.listKeywords)
      file.WriteText(QStringLiteral("\t[%1]\t").arg(keyword.nKeyID) + keyword.sName + kEol);
    file.WriteText(QStringLiteral("Custom fields = ") + kEol);
    for (const FieldDef &field : m_album.listCustomFields)
      file.WriteText(QStringLiteral("\t[%1]\t").arg(field.nKeyID) + field.sName + QStringLiteral("\t(") +
                     GetFieldTypeName(field.nType, false) + QLatin1Char(')') + kEol);
  }
  // An empty line parts the header from the first picture.
  file.WriteText(kEol);
}

// Writes one picture in the form chosen by the settings. The number is used by Standard and
// Verbose only, and an unknown form writes nothing.
void TextListExporter::WritePicture(CEncodedTextFile &file, MyPicture &picture, int number) {
  const QString &path = picture.getFilePath();
  switch (m_settings.simpleType) {
    case TextForm::Bare:
      file.WriteText(path + kEol);
      return;
    case TextForm::Standard:
      // The number is filled in before the path is appended, so a "%1" within a path is not taken
      // for a placeholder.
      file.WriteText(QStringLiteral("Image #%1 : ").arg(number) + path + kEol);
      file.WriteText(QStringLiteral("  ") + picture.getCommentFirstLine() + kEol);
      return;
    case TextForm::Verbose: {
      QString line = QStringLiteral("Image #%1 : ").arg(number) + path +
                     QStringLiteral("\tSize : %1x%2 %3").arg(picture.w).arg(picture.h).arg(picture.bpp);
      if (picture.lStatus & PictureStatus::MultiFrame) line += QStringLiteral(" [sub-pictures]");
      file.WriteText(line + kEol);
      // The whole comment goes out here, whereas Standard and CSV take its first line only.
      file.WriteText(QStringLiteral("  ") + picture.sComment + kEol);
      QString keywords;
      for (qsizetype i = 0; i < picture.keywords.size(); ++i) {
        keywords += i == 0 ? QStringLiteral("  ") : QStringLiteral("|");
        const QString name = m_album.GetKeywordName(picture.keywords[i]);
        keywords += name.isEmpty() ? QStringLiteral("??%1??").arg(picture.keywords[i]) : name;
      }
      file.WriteText(keywords + kEol);
      // Goes through the values the picture holds, not the album's fields, so a field without a
      // value gets no line, unlike in CSV.
      for (CustomFieldValue &value : picture.customFields) {
        // A value whose field is gone from the album is shown by its id, as a lost keyword is.
        QString name = m_album.GetCustomFieldName(value.nFieldID);
        if (name.isEmpty()) name = QStringLiteral("??%1??").arg(value.nFieldID);
        file.WriteText(QStringLiteral("  ") + name + QLatin1Char('=') + value.GetText(&m_album) + kEol);
      }
      return;
    }
    case TextForm::Csv: {
      QString row = CsvQuoted(path) + QStringLiteral(";%1;%2;%3;").arg(picture.w).arg(picture.h).arg(picture.bpp) +
                    CsvQuoted(picture.getCommentFirstLine());
      for (const FieldDef &field : m_album.listCustomFields) {
        // A picture without this field still adds its separator and an empty value, which keeps
        // the later columns in place.
        CustomFieldValue *value = picture.findCustomField(field.nKeyID);
        row += QLatin1Char(';') + CsvQuoted(value ? value->GetText(&m_album) : QString());
      }
      file.WriteText(row + kEol);
      return;
    }
    default:
      return;
  }
}
