// Printing through a sheet layout: the pages, the picture flow and the page drawing.
#include "publishing/sheetlayoutpages.h"

#include <QtGui/QPainter>
#include <QtGui/QTransform>
#include <QtPrintSupport/QPrinter>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring.h"
#include "core/picture.h"
#include "core/pictureedit.h"
#include "imaging/dibrender.h"
#include "imaging/pictureread.h"
#include "imaging/qimagebridge.h"
#include "publishing/sheetlayoutdraw.h"
#include "windows/printing/printjob.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// The picture's bits as an image: a metafile is played at the picture's size first.
QImage ImageOfBits(const MyPicture &picture) {
  if (!(picture.lStatus & PictureStatus::Metafile)) return DIBToRGB32Image(picture.hDIB);
  HDIB played = RenderLoadedMetafile(picture.hDIB, picture.w, picture.h, kWhite);
  QImage image = DIBToRGB32Image(played);
  if (played) GlobalFree(played);
  return image;
}

// A quarter turn clockwise (90) or anticlockwise (270); the picture as it was when the turn fails.
QImage Turned(const QImage &image, int degrees) {
  QImage turned = image.transformed(QTransform().rotate(degrees));
  return turned.isNull() ? image : turned;
}

}  // namespace

QImage LoadStaticPicture(const QString &path) {
  if (path.isEmpty()) return QImage();
  int kind = GetPictureTypeFromExtension(path);
  if (kind <= 0) kind = GetPictureTypeFromContent(path);
  if (kind <= 0) return QImage();
  // A record of its own, outside any album, read by the program's loader like any picture.
  MyPicture picture(nullptr, path, std::uint32_t(kind), MyPicture::NoThumbnail{false});
  HDIB dib = picture.renderToDIB(0, 0, nullptr, 0, kWhite, 0, false);
  QImage image = DIBToRGB32Image(dib);
  if (dib) GlobalFree(dib);
  return image;
}

CSheetLayoutPrintPages::CSheetLayoutPrintPages(const SheetLayout &layout, CQuirvelDoc *album, const SheetJobOptions &options)
    : m_layout(layout.Copy()), m_album(album), m_options(options) {
  if (album)
    for (MyPicture *p = album->GetFirstSelectedPicture(); p; p = album->GetNextSelectedPicture(p)) m_selected.emplace_back(p);
  m_nPicturesPerPage = m_layout.PicturesPerPage();
}

CSheetLayoutPrintPages::~CSheetLayoutPrintPages() { ReleasePagePictures(); }

int CSheetLayoutPrintPages::Pages() const {
  // Without an area that takes the album's pictures the job's length is not known: one page.
  if (m_nPicturesPerPage == 0) return 1;
  return int((std::int64_t(m_selected.size()) + m_nPicturesPerPage - 1) / m_nPicturesPerPage);
}

int CSheetLayoutPrintPages::PageCount(QPrinter &) { return Pages(); }

void CSheetLayoutPrintPages::ReleasePagePictures() {
  m_layout.ReleasePagePictures();
  m_nLoadedPage = -1;
}

QImage CSheetLayoutPrintPages::PictureFor(MyPicture &picture, bool *thumbnail) {
  *thumbnail = false;
  QImage image;
  if (m_options.printing || m_options.qualityPreview) {
    // Bits that were loaded already stay; bits loaded for the page go again once the page has
    // its copy of them, so that one picture at a time is held whole.
    const bool hadBits = picture.hDIB != nullptr;
    if (picture.loadBits(false, true, m_options.usePreprocessor) && picture.hDIB) image = ImageOfBits(picture);
    if (!hadBits) picture.freeBits();
  }
  if (image.isNull()) {
    // A preview without quality, or a picture that could not be read: its thumbnail.
    if (const ThumbnailRef pixels = picture.thumbnail()) {
      image = DIBToRGB32Image(pixels.get());
      *thumbnail = true;
    }
  }
  return image;
}

void CSheetLayoutPrintPages::Prepare(SheetArea &area, MyPicture &picture, QImage image, bool thumbnail) {
  const std::uint32_t status = area.dwStatus;
  // The cropping rectangle is in the picture's pixels: a thumbnail, or a picture read smaller,
  // gets it scaled to its own size.
  if ((status & SheetPicture::UseCrop) && picture.hasCropRect() && !image.isNull()) {
    const RECT crop = CropRectInBits(picture, image.width(), image.height());
    if (!crop.isEmpty()) {
      const QImage cut = image.copy(QRect(crop.left, crop.top, crop.width(), crop.height()));
      if (!cut.isNull()) image = cut;
    }
  }
  if ((status & SheetPicture::Mirror) && !image.isNull()) image = image.mirrored(true, false);
  if ((status & SheetPicture::Flip) && !image.isNull()) image = image.mirrored(false, true);
  if ((status & SheetPicture::AutoRotate) && !image.isNull()) {
    const bool pictureWide = image.width() > image.height(), pictureTall = image.height() > image.width();
    const bool areaWide = area.rect.width() > area.rect.height(), areaTall = area.rect.height() > area.rect.width();
    if ((pictureWide && areaTall) || (pictureTall && areaWide))
      image = Turned(image, (status & SheetPicture::RotateRight) ? 90 : 270);
  }
  // Paper gets the printer's colours when colour matching asks for them.
  if (m_options.printing) PrepareForPrinter(image);
  area.pagePicture = image;
  area.bPagePictureIsThumbnail = thumbnail;
  area.pagePictureRecord = PictureHandle(&picture);
}

bool CSheetLayoutPrintPages::AssignPagePictures(int page) {
  ReleasePagePictures();
  m_nLoadedPage = page;
  // The page's first picture; a layout that takes no album picture fills its static areas alone.
  const std::int64_t first = std::int64_t(std::max(0, page - 1)) * m_nPicturesPerPage;
  if (m_nPicturesPerPage > 0 && first >= std::int64_t(m_selected.size())) return false;
  std::int64_t current = first;
  bool firstTaken = false;
  for (const auto &area : m_layout.Areas()) {
    if (!area->IsPicture()) continue;
    if (!area->sText.isEmpty()) {
      // A static picture, on every page.
      auto cached = m_staticPictures.constFind(area->sText);
      if (cached == m_staticPictures.constEnd()) cached = m_staticPictures.insert(area->sText, LoadStaticPicture(area->sText));
      area->pagePicture = *cached;
      continue;
    }
    if (firstTaken && !(area->dwStatus & SheetPicture::SamePicture)) ++current;
    firstTaken = true;
    // The pictures ran out: this area and those after it stay empty on this page.
    if (current >= std::int64_t(m_selected.size())) break;
    MyPicture *picture = m_selected[size_t(current)].get();
    if (!picture) continue;  // it left the album since the job began
    bool thumbnail = false;
    QImage image = PictureFor(*picture, &thumbnail);
    Prepare(*area, *picture, std::move(image), thumbnail);
  }
  return true;
}

void CSheetLayoutPrintPages::DrawPage(QPainter &painter, const SheetMapping &mapping, int page) {
  CQuirvelDoc *album = m_album;
  SheetDrawContext context;
  context.mode = m_options.printing ? SheetDisplay::Printing : SheetDisplay::Preview;
  context.smooth = !album || album->nStretchMode == HALFTONE;
  context.expand = [&](const SheetArea &area) {
    QString text;
    CQuirvelDoc *current = m_album;
    if (!current) return text;
    MyPicture *picture = nullptr;
    if (area.nRefID != 0) {
      // A linked area speaks of its picture area's picture of this page, or says nothing.
      const SheetArea *linked = m_layout.FindArea(area.nRefID);
      picture = linked ? linked->pagePictureRecord.get() : nullptr;
      if (!picture) return text;
    }
    // The album's window is asked for each text: a script of the previous one may have closed it.
    ExpandDisplayString(current->GetAlbumView(), current, picture, area.sText, text);
    return text;
  };
  // The page codes read this page of the job for the length of the page.
  PrintPageInfo info{page, Pages()};
  PrintPageInfo *previous = theApp.printing().pPrintInfo;
  theApp.printing().pPrintInfo = &info;
  if (context.mode == SheetDisplay::Preview) DrawSheetMargins(painter, m_layout, mapping);
  DrawSheetAreas(painter, m_layout, mapping, context);
  theApp.printing().pPrintInfo = previous;
}

void CSheetLayoutPrintPages::PaintPage(QPainter &painter, QPrinter &printer, int page) {
  if (page + 1 != m_nLoadedPage) AssignPagePictures(page + 1);
  // The sheet covers the whole paper; the painter starts at the corner of the printable area.
  const int resolution = printer.resolution();
  const QRect full = printer.pageLayout().fullRectPixels(resolution);
  const QRect paint = printer.fullPage() ? full : printer.pageLayout().paintRectPixels(resolution);
  SheetMapping mapping;
  mapping.page = RECT{0, 0, full.width(), full.height()};
  mapping.offset = paint.topLeft() - full.topLeft();
  mapping.width = m_layout.nWidth;
  mapping.height = m_layout.nHeight;
  painter.save();
  painter.setBackground(Qt::white);
  DrawPage(painter, mapping, page + 1);
  painter.restore();
}
