// The thumbnail view's layout, painting and tool tips. The grid is pure arithmetic on positions:
// a paint draws the cells that lie in the exposed rows and asks the visible-picture index only for
// those, so that a page of a large album costs what a page of a small one does.
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>
#include <algorithm>
#include <climits>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "platform/logfont.h"
#include "windows/controls/colorbutton.h"
#include "windows/quirvelview.h"
#include "windows/thumbnailcell.h"
#include "windows/widgethelpers.h"

namespace {

// Sizes come from the album file: kept within what a window can show.
constexpr int kMinSlide = 8, kMaxSlide = 4096, kMaxMargin = 1024;

int SlideOf(const CQuirvelDoc *album) { return album ? std::clamp(int(album->nSlideSize), kMinSlide, kMaxSlide) : 96; }
int MarginOf(const CQuirvelDoc *album) { return album ? std::clamp(int(album->nMarginSize), 0, kMaxMargin) : 4; }

}  // namespace

int CQuirvelView::Pitch() const { return SlideOf(m_pAlbum) + MarginOf(m_pAlbum); }

QSize CQuirvelView::sizeHint() const {
  // Four cells across and three down, with the scroll bar beside them; each cell starts one pixel
  // in from the edge.
  constexpr int kColumns = 4, kRows = 3;
  const int pitch = Pitch();
  return QSize(kColumns * pitch + 2 + verticalScrollBar()->sizeHint().width(), kRows * pitch + 2);
}

void CQuirvelView::RecalcLayout(bool twice) {
  for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
    const int width = viewport()->width(), height = viewport()->height();
    if (width <= 0) return;
    const int pitch = Pitch();
    m_nColumns = std::max(1, width / pitch);
    m_nRowsVisible = height / pitch;
    const std::int64_t rows = (std::int64_t(GetPictureCount()) + m_nColumns - 1) / m_nColumns;
    const std::int64_t total = std::min<std::int64_t>(std::int64_t(pitch) * rows + 2, INT_MAX / 2);
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, int(std::max<std::int64_t>(0, total - height)));
    bar->setPageStep(std::max(1, height));
    bar->setSingleStep(pitch);
  }
}

void CQuirvelView::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  RecalcLayout(false);
}

void CQuirvelView::scrollContentsBy(int, int) { viewport()->update(); }

QRect CQuirvelView::GetThumbnailRect(MyPicture *picture, int position) const {
  if (picture) position = GetPictureIndex(picture);
  if (position < 0) return QRect();
  const int pitch = Pitch(), slide = SlideOf(m_pAlbum);
  const int column = position % m_nColumns, row = position / m_nColumns;
  const std::int64_t top = std::int64_t(pitch) * row - verticalScrollBar()->value() + 1;
  return QRect(pitch * column + 1, int(std::clamp<std::int64_t>(top, INT_MIN / 2, INT_MAX / 2)), slide, slide);
}

void CQuirvelView::EnsureVisible(MyPicture *picture, int position) {
  const QRect box = GetThumbnailRect(picture, position);
  if (box.isNull()) return;
  // The cell's square starts one pixel above its box: the first row then shows from the very top.
  const int top = box.top() - 1, bottom = box.top() + box.height(), clientBottom = viewport()->height();
  int amount = 0;
  if (top < 0)
    amount = top;
  else if (bottom > clientBottom)
    amount = bottom - clientBottom;
  if (amount == 0) return;
  verticalScrollBar()->setValue(verticalScrollBar()->value() + amount);
}

void CQuirvelView::paintEvent(QPaintEvent *event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().color(QPalette::Base));
  if (m_bNoDraw || !m_pAlbum) return;
  m_nThumbSize = m_pAlbum->nThumbSize;
  m_nSlideSize = SlideOf(m_pAlbum);
  m_nMarginSize = MarginOf(m_pAlbum);
  DrawCells(painter, event->rect());
  DrawDropMarker(painter);
}

void CQuirvelView::DrawCells(QPainter &painter, const QRect &exposed) {
  const int pitch = Pitch();
  const int scroll = verticalScrollBar()->value();
  const int count = GetPictureCount();
  if (count == 0) return;
  const int firstRow = std::max(0, (scroll + exposed.top()) / pitch);
  const int lastRow = (scroll + exposed.bottom()) / pitch;
  PrepareRows(firstRow, lastRow, count);

  ThumbnailCellStyle style;
  style.font = LogFontToQFont(m_pAlbum->fontThumbnail);
  style.thumbSize = m_nThumbSize;
  const AppSettings &colours = theApp.settings();
  const QColor selectedBack = ColorFromRef(colours.clrColorThSelBk), back = ColorFromRef(colours.clrColorThBk);
  const QColor currentText = ColorFromRef(colours.clrColorThCurTxt), text = ColorFromRef(colours.clrColorThText);
  QString caption;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 0; column < m_nColumns; ++column) {
      const std::int64_t position = std::int64_t(row) * m_nColumns + column;
      if (position >= count) return;
      const QRect box = GetThumbnailRect(nullptr, int(position));
      if (!box.intersects(exposed)) continue;
      MyPicture *picture = GetPictureAt(int(position));
      if (!picture) return;
      ExpandDisplayString(this, m_pAlbum, picture, m_pAlbum->sDSThumbnail, caption);
      // A script of the caption may have closed the album or changed its list (deleting this very
      // picture, perhaps): whoever changed it has the windows painted again from the new list.
      if (!m_pAlbum || GetPictureAt(int(position)) != picture) return;
      style.background = picture->IsSelected() ? selectedBack : back;
      style.text = position == m_nCurrent ? currentText : text;
      DrawThumbnailCell(painter, box, *picture, caption, style);
    }
  }
}

void CQuirvelView::PrepareRows(int firstRow, int lastRow, int count) {
  // The thumbnails of the rows about to be painted are made on worker threads first; those of the
  // page below them follow in the background, ready when the user scrolls on.
  std::vector<const MyPicture *> now, ahead;
  const int nextRows = std::max(1, m_nRowsVisible + 1);
  for (std::int64_t row = firstRow; row <= std::int64_t(lastRow) + nextRows; ++row) {
    for (int column = 0; column < m_nColumns; ++column) {
      const std::int64_t position = row * m_nColumns + column;
      if (position >= count) break;
      (row <= lastRow ? now : ahead).push_back(GetPictureAt(int(position)));
    }
  }
  PrepareThumbnails(now, ahead);
}

QRect CQuirvelView::DropMarkerRect() const {
  if (!m_pDropMarker) return QRect();
  QRect box = GetThumbnailRect(m_pDropMarker.get());
  if (box.isNull()) return QRect();
  if (m_bDropAfter) box.translate(Pitch(), 0);
  const int half = MarginOf(m_pAlbum) / 2;
  const int x = std::max(0, box.left() - half);
  const int top = box.top() - half, bottom = box.top() + box.height() + half - 1;
  return QRect(x, top, 2, bottom - top + 1);
}

void CQuirvelView::DrawDropMarker(QPainter &painter) {
  const QRect marker = DropMarkerRect();
  if (marker.isNull()) return;
  // Inverted, so that it shows over any colour.
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.fillRect(marker, Qt::white);
  painter.restore();
}

void CQuirvelView::SetDropMarker(MyPicture *picture, bool after) {
  if (picture == m_pDropMarker.get() && after == m_bDropAfter) return;
  viewport()->update(DropMarkerRect());
  m_pDropMarker = PictureHandle(picture);
  m_bDropAfter = after;
  viewport()->update(DropMarkerRect());
}

// --- tool tips ---

void CQuirvelView::UpdateToolTipPicture(const QPoint &pos) {
  MyPicture *picture = PictureAt(pos, false, nullptr);
  // A new cell hides the tip, so that it shows again for that cell.
  if (picture != m_pToolTipPicture.get()) QToolTip::hideText();
  m_pToolTipPicture = PictureHandle(picture);
}

bool CQuirvelView::ShowToolTip(QHelpEvent *event) {
  if (!viewport()->rect().contains(event->pos()) || !m_pAlbum) return false;
  MyPicture *picture = PictureAt(event->pos(), false, nullptr);
  m_pToolTipPicture = PictureHandle(picture);
  if (!picture) {
    QToolTip::hideText();
    return true;
  }
  if (picture != m_pToolTipTextPicture.get()) {
    ExpandDisplayString(this, m_pAlbum, picture, m_pAlbum->sDSToolTip, m_strToolTip);
    m_pToolTipTextPicture = PictureHandle(picture);
  }
  if (m_strToolTip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPos(), PlainToolTip(m_strToolTip), viewport(), GetThumbnailRect(picture));
  return true;
}

void CQuirvelView::wheelEvent(QWheelEvent *event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

bool CQuirvelView::viewportEvent(QEvent *event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      if (ShowToolTip(static_cast<QHelpEvent *>(event))) return true;
      break;
    case QEvent::MouseMove: {
      const auto *move = static_cast<QMouseEvent *>(event);
      if (!m_bTracking && move->buttons() == Qt::NoButton) UpdateToolTipPicture(move->position().toPoint());
      break;
    }
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}
