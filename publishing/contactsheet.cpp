// Contact sheets and their image maps.
#include "publishing/contactsheet.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/pictureedit.h"
#include "core/pictureload.h"
#include "core/render.h"
#include "core/resample.h"
#include "imaging/dibgeometry.h"
#include "imaging/pictureread.h"
#include "imaging/qimagebridge.h"
#include "publishing/exportpaths.h"
#include "publishing/exportsettings.h"
#include "publishing/htmltext.h"
#include "resources/ids.h"

namespace {

const QString kEol = QStringLiteral("\r\n");
// The largest sheet drawn: a size beyond it is a typing error, not a sheet.
constexpr qint64 kMaxSheetPixels = 100'000'000;

QColor colourOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// Finds the largest square that fits the grid both ways, then centres the block of cells below the
// title. For a sheet of 800 x 600 with a title of 50, two caption lines of 15, spacing 10, 4
// columns, 3 rows and shadow 4, a cell could be 790 / 4 - 10 = 187 wide but only 540 / 3 - 10 - 30
// - 4 = 136 high, so the side is 136. The block is then 574 x 518 and starts at left 113, top 66.
ContactSheetLayout ComputeContactSheetLayout(int width, int height, int titleHeight, int lineHeight, int captionLines,
                                             int spacing, int columns, int rows, int shadow) {
  ContactSheetLayout l;
  if (columns <= 0 || rows <= 0) return l;
  l.captionHeight = captionLines * lineHeight;
  const int cellWidth = (width - spacing) / columns - spacing;
  const int cellHeight = (height - titleHeight - spacing) / rows - spacing - l.captionHeight - shadow;
  l.thumbnail = std::min(cellWidth, cellHeight);
  // 64 bits, because a large spacing or many columns can carry these products past an int. The fit
  // is judged on the full values; the members get them clamped.
  const qint64 t = l.thumbnail;
  const qint64 usedWidth = (columns - 1) * (spacing + t) + t;
  const qint64 usedHeight = (rows - 1) * (spacing + t + l.captionHeight) + t + l.captionHeight;
  l.usedWidth = int(std::clamp<qint64>(usedWidth, INT_MIN, INT_MAX));
  l.usedHeight = int(std::clamp<qint64>(usedHeight, INT_MIN, INT_MAX));
  // A cell of no size draws nothing, however well it fits.
  l.fits = l.thumbnail > 0 && usedWidth <= width && usedHeight <= height - titleHeight;
  l.left = (width - l.usedWidth) / 2;
  l.top = titleHeight + (height - titleHeight - l.usedHeight) / 2;
  return l;
}

ContactSheetBuilder::~ContactSheetBuilder() = default;

int ContactSheetBuilder::SaveType() const {
  const int type = m_settings.saveType;
  return type == SaveType::JpegThumbnail || type == SaveType::JpegLarge ? SaveType::Jpeg : type;
}

QString ContactSheetBuilder::BasePath() const {
  QString title = m_album.GetTitle();
  // The title's last dot goes before the extension is set: "Trip.alb" enters the name as
  // "Trip_alb", so its ending is not mistaken for the sheet's extension.
  const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) title[dot] = QLatin1Char('_');
  QString name = m_settings.baseOutputName + title;
  SetExtensionForPictureType(name, SaveType());
  QString path;
  if (m_settings.outputFolder.isEmpty() || !JoinInFolder(m_settings.outputFolder, name, &path)) return QString();
  return path;
}

// Checks the settings, starts the first sheet, computes the layout from what that sheet measured
// and then puts the pictures into the cells one after another. Full sheets are finished and new
// ones started from inside the walk; the last is finished after it. A grid or size that cannot
// give a sheet ends with a status and true, other trouble with false.
bool ContactSheetBuilder::Build() {
  m_sheets.clear();
  m_maps.clear();
  m_layout = ContactSheetLayout{};
  m_number = 0;
  if (!FirstPicture()) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    return false;
  }
  if (m_settings.columns <= 0 || m_settings.rows <= 0) {
    m_reporter.Status(Text(ids::IDS_EXP_NO_GRID));
    return true;
  }
  // Multiplied in 64 bits, since 50000 x 50000 is already beyond a 32-bit int. A sheet of 10000 x
  // 10000 is exactly at the limit and passes.
  const qint64 pixels = qint64(m_settings.sheetWidth) * m_settings.sheetHeight;
  if (m_settings.sheetWidth <= 0 || m_settings.sheetHeight <= 0 || pixels > kMaxSheetPixels) {
    m_reporter.Status(Text(ids::IDS_EXP_WRONG_PARAMETERS));
    return true;
  }
  m_reporter.Status(Text(ids::IDS_CAPTION_WAIT));
  m_base = BasePath();
  if (m_base.isEmpty()) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    return false;
  }
  m_titleFont = LogFontToQFont(m_settings.titleFont);
  m_captionFont = LogFontToQFont(m_settings.captionFont);
  // Cleared first, so an earlier build's background does not stay when the file cannot be read or
  // is a metafile; the sheet then shows the plain back colour. The copy has pixels of its own and
  // outlives the read result.
  m_background = QImage();
  if (!m_settings.backFile.isEmpty()) {
    PictureReadRequest request;
    request.path = m_settings.backFile;
    request.kind = GetPictureTypeFromExtension(m_settings.backFile);
    request.codec = codecSettings();
    PictureReadResult read;
    if (ReadPicture(request, read) && !read.metafile) m_background = DIBToRGB32Image(read.bits).copy();
  }
  // This has to come before the layout: StartSheet sets m_titleHeight and m_lineHeight, which the
  // layout needs, and uses the fonts set above.
  if (!StartSheet(1)) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    return false;
  }
  const int lines = (m_settings.Shows(PageText::FileName) ? 1 : 0) + (m_settings.Shows(PageText::Info) ? 1 : 0);
  // The shadow size is unsigned; capping it before the cast keeps a huge value from turning
  // negative. DrawPicture applies the same cap, and the two must agree.
  const int spacing = m_settings.spacing, shadow = int(std::min<std::uint32_t>(m_settings.shadowSize, 10000));
  m_layout = ComputeContactSheetLayout(m_settings.sheetWidth, m_settings.sheetHeight, m_titleHeight, m_lineHeight,
                                       lines, spacing, m_settings.columns, m_settings.rows, shadow);
  // The first sheet is already begun by now, so its map writer and image are dropped and m_sheets
  // stays empty.
  if (!m_layout.fits) {
    m_reporter.Status(Text(ids::IDS_EXP_WRONG_PARAMETERS));
    m_map.reset();
    m_sheet = QImage();
    return true;
  }
  const int t = m_layout.thumbnail;
  int x = m_layout.left, y = m_layout.top, drawn = 0, rowsOnSheet = 0;
  bool failed = false;
  m_reporter.BeginProgress(int(m_pictures.size()));
  const bool walked = ForEachPicture([&](qsizetype i, MyPicture &p, int k) {
    drawn = k;
    {
      // The painter lives only for this block: it must be off m_sheet before FinishSheet and
      // StartSheet replace the image under it.
      QPainter painter(&m_sheet);
      DrawPicture(painter, p, x, y, y + t + spacing + m_layout.captionHeight);
    }
    x += t + spacing;
    // A row ends when k, counted from one, is a multiple of the columns. With 4 columns and 3
    // rows, picture 12 fills the sheet and a new one is started; if it is the last picture, the
    // walk returns here and no empty sheet is made.
    if (k % m_settings.columns != 0 || !MoreAfter(i)) return true;
    x = m_layout.left;
    y += t + spacing + m_layout.captionHeight;
    if (++rowsOnSheet < m_settings.rows) return true;
    rowsOnSheet = 0;
    y = m_layout.top;
    // The full sheet has to be saved first, because StartSheet overwrites the image, the path and
    // the map writer.
    failed = !FinishSheet() || !StartSheet(m_number + 1);
    return !failed;
  });
  m_reporter.EndProgress();
  // A sheet cut short by the user is still saved with what it holds.
  if (failed || !FinishSheet()) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    return false;
  }
  if (!walked) {
    m_reporter.Status(Text(ids::IDS_EXP_STOPPED).arg(drawn).arg(m_pictures.size()));
    return false;
  }
  const int sheets = int(m_sheets.size());
  m_reporter.Status(Text(ids::IDS_EXP_SHEETS_DONE).arg(sheets).arg(sheets > 1 ? QStringLiteral("s") : QString()));
  return true;
}

// Sets up what DrawPicture draws into: the numbered path, the map page and the image with its
// background and titles. Build computes the layout from the heights measured on sheet 1 and keeps
// it for later sheets.
bool ContactSheetBuilder::StartSheet(int number) {
  m_number = number;
  MakeNumberedFileName(m_sheetPath, m_base, number, SaveType(), true);
  m_map.reset();
  if (m_settings.sheetBuildMap) {
    QString mapPath = m_sheetPath;
    ReplaceFileExtension(mapPath, QStringLiteral("_map") + m_settings.htmlExtension);
    // The map page declares ISO-8859-1 and is written in it.
    m_map = std::make_unique<HtmlPageWriter>(0);
    if (!m_map->Open(mapPath)) {
      m_map.reset();
      return false;
    }
  }
  m_sheet = QImage(m_settings.sheetWidth, m_settings.sheetHeight, QImage::Format_RGB32);
  if (m_sheet.isNull()) return false;
  m_sheet.fill(colourOf(m_settings.backColor));
  QPainter painter(&m_sheet);
  if (!m_background.isNull()) {
    for (int ty = 0; ty < m_sheet.height(); ty += m_background.height())
      for (int tx = 0; tx < m_sheet.width(); tx += m_background.width()) painter.drawImage(tx, ty, m_background);
  }
  painter.setPen(colourOf(m_settings.textColor));
  const int spacing = m_settings.spacing;
  int d = 0;
  auto drawLine = [&](const QFont &font, const QString &text) {
    painter.setFont(font);
    const QFontMetrics metrics(font, &m_sheet);
    const int height = metrics.height();
    painter.drawText(QRect(0, d, m_sheet.width(), height), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    d += height;
  };
  if (m_settings.Shows(PageText::Title)) {
    d = spacing;
    drawLine(m_titleFont, ExpandText(PageText::Title, nullptr));
  }
  if (m_settings.Shows(PageText::SubTitle)) {
    if (d == 0) d = spacing;
    QFont half = m_titleFont;
    // A QFont has its size either in pixels or in points, and pixelSize() is -1 for the latter.
    // The floor of 1 keeps a tiny font from halving to no size.
    if (half.pixelSize() > 0) half.setPixelSize(std::max(1, half.pixelSize() / 2));
    else half.setPointSizeF(std::max(1.0, half.pointSizeF() / 2));
    if (half.stretch() > 0 && half.stretch() != QFont::AnyStretch) half.setStretch(std::max(1, half.stretch() / 2));
    drawLine(half, ExpandText(PageText::SubTitle, nullptr));
    d += spacing;
  }
  // With spacing 10, a title 40 high and a subtitle 20 high, d runs 10, 50, 70, 80 and the block
  // is 90 high; with neither it is just the spacing.
  m_titleHeight = d + spacing;
  const QFontMetrics caption(m_captionFont, &m_sheet);
  m_lineHeight = caption.size(Qt::TextSingleLine, QStringLiteral("MWj|lygf")).height();

  if (m_map) {
    const QString mapName = HtmlAttribute(m_album.GetTitle() + QStringLiteral("_%1").arg(number));
    HtmlPageWriter &map = *m_map;
    // Text between tags goes through HtmlText, text inside quotes through HtmlAttribute. Double
    // hyphens in the version are split, as they are not allowed inside an HTML comment.
    map << QStringLiteral("<html><HEAD>\r\n<title> ") << HtmlText(m_album.sAlbumTitle) << QStringLiteral(" - ")
        << HtmlText(m_album.sAlbumComment)
        << QStringLiteral("</title>\r\n   <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=")
        << map.Charset() << QStringLiteral("\">\r\n   <META NAME=\"Author\" CONTENT=\"")
        << HtmlAttribute(m_settings.author) << QStringLiteral("\">\r\n   <META NAME=\"Generator\" CONTENT=\"Quirvel ")
        << HtmlAttribute(theApp.m_strVersion) << QStringLiteral("\">\r\n<!-- This doc has been produced by Quirvel ")
        << HtmlText(theApp.m_strVersion).replace(QLatin1String("--"), QLatin1String("- -")) << QStringLiteral(" -->")
        << kEol;
    QString albumLink = m_album.sAlbumTitle;
    EscapeURL(albumLink, true, 0);
    QString sheetLink = m_sheetPath;
    MakeRelativeURL(sheetLink, m_settings.outputFolder, false);
    // The MAP element is left open here: DrawPicture adds the areas and FinishSheet closes it.
    map << QStringLiteral("</HEAD>\r\n<body>\r\n<center>\r\n<A HREF=\"") << HtmlAttribute(albumLink)
        << QStringLiteral("\"><IMG SRC=\"") << HtmlAttribute(sheetLink)
        << QStringLiteral("\" ALT=\"Click on the thumbnails\" BORDER=0 USEMAP=\"#") << mapName
        << QStringLiteral("\" ISMAP></A>\r\n</center>\r\n<P>\r\n") << QStringLiteral("<MAP NAME=\"") << mapName
        << QStringLiteral("\">") << kEol;
  }
  return true;
}

void ContactSheetBuilder::DrawPicture(QPainter &painter, MyPicture &picture, int x, int y, int nextRowTop) {
  const int t = m_layout.thumbnail;
  QImage source;
  RECT crop{};
  if (m_settings.sheetUseThumbnails) {
    if (const ThumbnailRef thumbnail = picture.thumbnail()) {
      source = DIBToRGB32Image(thumbnail.get()).copy();
      // The crop rectangle is in pixels of the whole picture.
      crop = CropRectInBits(picture, source.width(), source.height());
    }
  } else {
    m_reporter.Status(Text(ids::IDS_PROCESSING_FILE).arg(picture.getResolvedPath()));
    // Remembered so that only bits loaded for this cell are freed afterwards; bits that were there
    // before stay with the picture.
    const bool loaded = picture.hDIB != nullptr;
    // A cell needs no more than its own size: a JPEG is decoded at a reduced size.
    const int box = picture.hasCropRect() ? 0 : t;
    // With a crop the box is 0 instead of the cell size: reduced to a cell of 136 pixels, a
    // picture 4000 wide and cropped to 400 would have only about 14 left to fill it.
    if (LoadPictureBits(picture, false, true, false, box, box) && picture.hDIB &&
        !(picture.lStatus & PictureStatus::Metafile)) {
      source = DIBToRGB32Image(picture.hDIB).copy();
      crop = CropRectInBits(picture, source.width(), source.height());
    } else if (picture.hDIB) {
      // A metafile has no pixel grid to copy, so it is first played into a bitmap. That bitmap
      // belongs to this block and is freed once copied.
      if (HDIB played = RenderLoadedMetafile(picture.hDIB, picture.w, picture.h, CLR_NONE)) {
        source = DIBToRGB32Image(played).copy();
        GlobalFree(played);
        crop = CropRectInBits(picture, source.width(), source.height());
      }
    }
    if (!loaded) picture.freeBits();
  }
  // Without a picture the cell stays empty: no shadow, no map area, no captions.
  if (source.isNull()) return;
  if (!crop.isEmpty()) source = source.copy(QRect(crop.left, crop.top, crop.width(), crop.height()));
  int px = 0, py = 0, pw = 0, ph = 0;
  // If the fit gives px 0, py 17, pw 136 and ph 102 in a cell at 113, 66, the picture and its map
  // area run from 113, 83 to 249, 185.
  FitSizeInFrame(source.width(), source.height(), t, t, &px, &py, &pw, &ph, kFitWhole);
  const int shadow = int(std::min<std::uint32_t>(m_settings.shadowSize, 10000));
  if (shadow > 0) painter.fillRect(QRect(x + px + shadow, y + py + shadow, pw, ph), colourOf(m_settings.shadowColor));
  painter.drawImage(x + px, y + py, StretchImage(source, pw, ph, theApp.settings().nStretchMode));

  if (m_map) {
    QString link = picture.getResolvedPath();
    MakeRelativeURL(link, m_settings.outputFolder, false);
    // The status goes through JavaScriptString first and HtmlAttribute second, because a browser
    // undoes the attribute's escapes before it runs the script. Names are streamed rather than
    // passed to arg(), so a "%1" in one is left alone.
    const QString status = ExpandText(PageText::Info, &picture);
    *m_map << QStringLiteral("<area shape=\"rect\" coords=\"%1,%2,%3,%4\" href=\"")
                  .arg(x + px)
                  .arg(y + py)
                  .arg(x + px + pw)
                  .arg(y + py + ph)
           << HtmlAttribute(link) << QStringLiteral("\" alt=\"") << HtmlAttribute(ExpandText(PageText::FileName, &picture))
           << QStringLiteral("\"\r\n  onMouseOver=\"window.status='") << HtmlAttribute(JavaScriptString(status))
           << QStringLiteral("'; return true\">") << kEol;
  }

  painter.setFont(m_captionFont);
  painter.setPen(colourOf(m_settings.textColor));
  QRect band(x, y + py + ph + shadow, t, t);
  painter.save();
  if (m_settings.Shows(PageText::FileName)) {
    painter.setClipRect(QRect(band.left(), band.top(), t, m_lineHeight));
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, ExpandText(PageText::FileName, &picture));
    band.translate(0, m_lineHeight);
  }
  if (m_settings.Shows(PageText::Info)) {
    // Wrapped, down to the next row's cells at most.
    const QRect clip(band.left(), band.top(), t, std::max(0, nextRowTop - band.top()));
    // For the cell at 113, 66 with spacing 10, captions 30 and shadow 4, the next row begins at
    // 242. A name line of 15 puts the band at 204, so 38 pixels are left for the info.
    painter.setClipRect(clip);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, ExpandText(PageText::Info, &picture));
  }
  painter.restore();
}

bool ContactSheetBuilder::FinishSheet() {
  if (m_sheet.isNull()) return true;
  m_reporter.Status(Text(ids::IDS_EXP_SAVING_SHEET).arg(m_sheetPath));
  HDIB dib = QImageToDIB(m_sheet, 24);
  // Released as soon as the DIB holds the pixels: at the largest size allowed the image takes 400
  // MB and the 24-bit DIB another 300.
  m_sheet = QImage();
  bool saved = false;
  if (dib && CreateDirectoryPath(m_sheetPath, true)) {
    QString path = m_sheetPath;
    saved = SaveDIBToFile(dib, GetPictureTypeFromExtension(path), path, false);
  }
  if (dib) GlobalFree(dib);
  if (saved) m_sheets << m_sheetPath;
  if (m_map) {
    *m_map << QStringLiteral("<area shape=\"default\" nohref alt=\"\">\r\n</MAP>\r\n</body>\r\n</html>") << kEol;
    const QString path = m_map->Path();
    if (m_map->Close()) m_maps << path;
    m_map.reset();
  }
  return saved;
}
