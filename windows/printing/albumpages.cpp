// Album pages: layout, title, footer with the page codes, and the cells of the pictures.
#include "windows/printing/albumpages.h"

#include <QtCore/QFileInfo>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring.h"
#include "core/picture.h"
#include "imaging/icminfo.h"
#include "imaging/qimagebridge.h"
#include "platform/progress.h"
#include "resources/ids.h"
#include "windows/controls/colorbutton.h"
#include "windows/printing/printjob.h"
#include "windows/quirvelview.h"
#include "windows/thumbnailcell.h"

namespace {

// Sizes as the view clamps them for the screen.
constexpr int kMinSlide = 8, kMaxSlide = 4096, kMaxMargin = 1024;
// A print setting beyond this many millimetres is no page size: kept here so that the integer
// arithmetic never overflows.
constexpr int kMaxMm = 100000;

std::int64_t MmToPixels(std::int64_t mm, int dpi) { return mm * dpi * 10 / 254; }

// Rounded mm x 10 x dpi / 254, as the margin lines are placed.
int MarginLine(std::int64_t mm, int dpi) {
  const std::int64_t num = mm * 10 * dpi;
  return int(num >= 0 ? (num + 127) / 254 : -((-num + 127) / 254));
}

int Clamp32(std::int64_t v) { return int(std::clamp<std::int64_t>(v, -(1 << 28), 1 << 28)); }

}  // namespace

AlbumPageLayout LayoutAlbumPages(const AlbumPageInput &in) {
  AlbumPageLayout out;
  const int dpiX = in.dpiX > 0 ? in.dpiX : 72, dpiY = in.dpiY > 0 ? in.dpiY : 72;
  auto mm = [](long v) { return std::int64_t(std::clamp<long>(v, -kMaxMm, kMaxMm)); };
  const std::int64_t horz = mm(in.horzSizeMm), vert = mm(in.vertSizeMm);
  const std::int64_t left = mm(in.marginsMm.left), top = mm(in.marginsMm.top), right = mm(in.marginsMm.right),
                     bottom = mm(in.marginsMm.bottom);

  // 1. The slide in printer pixels; the thumbnail and the gap keep their share of the slide.
  const std::int64_t slide = std::max<std::int64_t>(1, MmToPixels(std::clamp(in.slideSizeMm, 0, kMaxMm), dpiX));
  const std::int64_t oldSlide = in.viewSlide > 0 ? in.viewSlide : slide;
  out.slide = Clamp32(slide);
  out.thumb = Clamp32(std::max<std::int64_t>(1, std::int64_t(std::max(0, in.viewThumb)) * slide / oldSlide));
  out.margin = Clamp32(std::int64_t(std::max(0, in.viewMargin)) * slide / oldSlide);
  // 2., 3. Columns across the printable width, rows down its height: at least one of each, so
  // that margins wider than the page still give pages, one cell on each.
  out.columns = Clamp32(std::max<std::int64_t>(1, MmToPixels(horz - right - left, dpiX) / slide));
  out.rowsPerPage = Clamp32(std::max<std::int64_t>(1, MmToPixels(vert - bottom - top, dpiY) / (out.margin + slide)));
  // 4. Pages for the pictures; an empty album still prints its title and footer on one page.
  const std::int64_t count = std::max(0, in.pictureCount);
  const std::int64_t rows = (count + out.columns - 1) / out.columns;
  out.pages = Clamp32(std::max<std::int64_t>(1, (rows + out.rowsPerPage - 1) / out.rowsPerPage));

  out.leftX = MarginLine(left, dpiX);
  out.rightX = MarginLine(horz - right, dpiX);
  out.topY = MarginLine(top, dpiY);
  out.bottomY = MarginLine(vert - bottom, dpiY);
  out.pageBottom = MarginLine(vert, dpiY);
  return out;
}

QFont CreatePrinterFont(const LOGFONT &font, const QPaintDevice &printer, int screenDpiX, int screenDpiY) {
  LOGFONT scaled = font;
  auto scale = [](LONG value, int printerDpi, int screenDpi) {
    if (screenDpi <= 0 || printerDpi <= 0) return value;
    // MulDiv(MulDiv(value, printer, 72), 72, screen), rounded as MulDiv rounds.
    const double v = std::round(std::round(double(value) * printerDpi / 72.0) * 72.0 / screenDpi);
    return LONG(std::clamp(v, -1e6, 1e6));
  };
  scaled.lfHeight = scale(font.lfHeight, printer.logicalDpiY(), screenDpiY);
  scaled.lfWidth = scale(font.lfWidth, printer.logicalDpiX(), screenDpiX);
  return LogFontToQFont(scaled);
}

CAlbumPrintPages::CAlbumPrintPages(CQuirvelView &view) : m_view(&view) {
  m_screenDpiX = view.logicalDpiX();
  m_screenDpiY = view.logicalDpiY();
}

AlbumPageLayout CAlbumPrintPages::Layout(QPrinter &printer) const {
  AlbumPageInput in;
  in.horzSizeMm = printer.widthMM();
  in.vertSizeMm = printer.heightMM();
  in.dpiX = printer.logicalDpiX();
  in.dpiY = printer.logicalDpiY();
  const AppSettings &settings = theApp.settings();
  in.slideSizeMm = settings.nSlideSizePrt;
  in.marginsMm = settings.rcMargins;
  if (m_view) {
    if (const CQuirvelDoc *album = m_view->GetAlbum()) {
      in.viewSlide = std::clamp(int(album->nSlideSize), kMinSlide, kMaxSlide);
      in.viewThumb = std::max(0, int(album->nThumbSize));
      in.viewMargin = std::clamp(int(album->nMarginSize), 0, kMaxMargin);
    }
    in.pictureCount = m_view->GetPictureCount();
  }
  return LayoutAlbumPages(in);
}

int CAlbumPrintPages::PageCount(QPrinter &printer) { return m_view ? Layout(printer).pages : 0; }

void CAlbumPrintPages::PaintPage(QPainter &painter, QPrinter &printer, int page) {
  if (!m_view || !m_view->GetAlbum()) return;
  CQuirvelView *view = m_view;
  CQuirvelDoc *album = view->GetAlbum();
  const AlbumPageLayout layout = Layout(printer);
  const AppSettings &settings = theApp.settings();
  const bool paper = IsPaperDevice(painter);
  const bool transparent = settings.nUseTranspBackgroundPrt != 0;
  painter.save();
  painter.setBackground(Qt::white);
  painter.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
  painter.setPen(Qt::black);
  const int width = std::max(0, layout.rightX - layout.leftX);

  // The title stands on the top margin line; its page codes read 0 (no page is published yet).
  QString text;
  ExpandDisplayString(view, album, nullptr, settings.strPrintTitleDS, text);
  if (!m_view || m_view->GetAlbum() != album) return painter.restore();
  painter.setFont(CreatePrinterFont(settings.lfFontPrtCmt, printer, m_screenDpiX, m_screenDpiY));
  const int flags = Qt::AlignHCenter | Qt::AlignBottom;
  const QRect measured = painter.boundingRect(QRect(layout.leftX, 0, width, std::max(0, layout.topY)), flags, text);
  painter.drawText(QRect(layout.leftX, layout.topY - measured.height(), width, measured.height()), flags, text);

  // The footer, with the page and the page count published for its page codes.
  PrintPageInfo info{page + 1, layout.pages};
  theApp.printing().pPrintInfo = &info;
  ExpandDisplayString(view, album, nullptr, settings.strPrintPageNumDS, text);
  theApp.printing().pPrintInfo = nullptr;
  if (!m_view || m_view->GetAlbum() != album) return painter.restore();
  painter.setFont(CreatePrinterFont(settings.lfFontPrtFooter, printer, m_screenDpiX, m_screenDpiY));
  text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
  painter.drawText(QRect(layout.leftX, layout.bottomY, width, std::max(0, layout.pageBottom - layout.bottomY)),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
  painter.restore();

  // The cells of the page.
  const std::int64_t first = std::int64_t(page) * layout.CellsPerPage();
  const int count = view->GetPictureCount();
  if (first < 0 || first >= count) return;
  const int last = int(std::min<std::int64_t>(count, first + layout.CellsPerPage()));
  std::vector<const MyPicture *> shown;
  for (int position = int(first); position < last; ++position) shown.push_back(view->GetPictureAt(position));
  const bool fullPictures = settings.nPrintUseTh == 0 && paper;
  if (!fullPictures) PrepareThumbnails(shown, {});

  ThumbnailCellStyle style;
  style.screen = false;
  style.font = CreatePrinterFont(settings.lfFontPrtTh, printer, m_screenDpiX, m_screenDpiY);
  style.thumbSize = layout.thumb;
  style.text = ColorFromRef(settings.clrColorThText);
  style.background = QColor(Qt::white);  // the paper's own brush
  style.transparentCaption = transparent;
  QString caption;
  for (int position = int(first); position < last; ++position) {
    MyPicture *picture = view->GetPictureAt(position);
    if (!picture) return;
    ExpandDisplayString(view, album, picture, settings.strPrintThDS, caption);
    // A caption's script may have changed the album: whatever is left is not this page.
    if (!m_view || m_view->GetAlbum() != album || view->GetPictureAt(position) != picture) return;
    QImage image;
    if (fullPictures) {
      SetStatusMessageText(theApp.LoadString(ids::IDS_PROCESSING_FILE).arg(picture->getFilePath()));
      const bool hadBits = picture->hDIB != nullptr;
      if (picture->loadBits(false, true, false) && picture->hDIB) image = DIBToQImage(picture->hDIB);
      if (!hadBits) picture->freeBits();
    } else if (const ThumbnailRef thumbnail = picture->thumbnail()) {
      image = DIBToQImage(thumbnail.get());
    }
    if (paper && !image.isNull()) PrepareForPrinter(image);
    const int index = position - int(first);
    const QRect box(layout.leftX + (index % layout.columns) * layout.Pitch(),
                    layout.topY + (index / layout.columns) * layout.Pitch(), layout.slide, layout.slide);
    style.image = image.isNull() ? nullptr : &image;
    DrawThumbnailCell(painter, box, *picture, caption, style);
    style.image = nullptr;
  }
}
