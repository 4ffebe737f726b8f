// The report list.
#include "windows/controls/reportlistbox.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QTextOption>
#include <QtWidgets/QStyledItemDelegate>

#include "windows/controls/colorbutton.h"

namespace {

constexpr int kColorRole = Qt::UserRole + 1;
constexpr int kIconRole = Qt::UserRole + 2;

class ReportLineDelegate : public QStyledItemDelegate {
 public:
  explicit ReportLineDelegate(CReportListBox *list) : QStyledItemDelegate(list), m_list(list) {}

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    m_list->DrawLine(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const int lineHeight = std::max(option.fontMetrics.height(), m_list->IconCount() ? 16 : 0) + 2;
    return QSize(std::max(m_list->HorizontalExtent(), 1), lineHeight);
  }

 private:
  CReportListBox *m_list;
};

COLORREF FromRole(const QPalette &palette, QPalette::ColorRole role) { return RefFromColor(palette.color(role)); }

}  // namespace

CReportListBox::CReportListBox(QWidget *parent) : QListWidget(parent) {
  m_clrBackground = FromRole(palette(), QPalette::Base);
  m_clrHighlight = FromRole(palette(), QPalette::Highlight);
  m_clrText = FromRole(palette(), QPalette::WindowText);
  m_clrHighlightText = FromRole(palette(), QPalette::HighlightedText);
  setItemDelegate(new ReportLineDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

CReportListBox::~CReportListBox() = default;

int CReportListBox::AddLine(const QString &text, COLORREF color, int icon) {
  if (icon >= m_nIconCount || icon < 0) icon = -1;
  auto *item = new QListWidgetItem(text);
  item->setData(kColorRole, qlonglong(color));
  item->setData(kIconRole, icon);
  addItem(item);
  if (m_bTrackExtent) UpdateHorizontalExtent(text);
  return count() - 1;
}

void CReportListBox::Clear() {
  clear();
  m_nWidestLine = 0;
  m_nHorizontalExtent = 0;
  doItemsLayout();
}

bool CReportListBox::LoadIcons(int iconWidth, const QImage &strip, COLORREF maskColor) {
  m_icons.clear();
  m_nIconWidth = -1;
  m_nIconCount = 0;
  if (strip.isNull() || iconWidth <= 0 || iconWidth > strip.width()) return false;
  QImage image = strip.convertToFormat(QImage::Format_ARGB32);
  const QRgb mask = qRgb(GetRValue(maskColor), GetGValue(maskColor), GetBValue(maskColor));
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) row[x] = 0;
    }
  }
  for (int x = 0; x + iconWidth <= image.width(); x += iconWidth) m_icons.append(QPixmap::fromImage(image.copy(x, 0, iconWidth, image.height())));
  m_nIconWidth = iconWidth;
  m_nIconCount = int(m_icons.size());
  doItemsLayout();
  return true;
}

bool CReportListBox::LoadIcons(int iconWidth, const QString &stripPath, COLORREF maskColor) {
  return LoadIcons(iconWidth, QImage(stripPath), maskColor);
}

void CReportListBox::CopyToClipboard() const {
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  QStringList lines;
  for (int i = 0; i < count(); ++i) lines << item(i)->text();
  clipboard->clear();
  clipboard->setText(lines.join(QStringLiteral("\r\n")));
}

void CReportListBox::UpdateHorizontalExtent(const QString &text) {
  const QRect r = fontMetrics().boundingRect(QRect(0, 0, 10000, 10000),
                                             Qt::TextSingleLine | Qt::TextExpandTabs, text);
  if (r.width() <= m_nWidestLine) return;
  m_nWidestLine = r.width();
  m_nHorizontalExtent = (m_bShowIcons && m_nIconWidth > 0) ? m_nWidestLine + m_nIconWidth + 3 : m_nWidestLine + 1;
  doItemsLayout();
}

void CReportListBox::ShowIcons(bool on) {
  m_bShowIcons = on;
  viewport()->update();
}

void CReportListBox::SetHighlightSelection(bool on) {
  m_bHighlightSelection = on;
  viewport()->update();
}

void CReportListBox::SetTabStopWidth(int pixels) {
  m_nTabStopWidth = std::max(0, pixels);
  viewport()->update();
}

void CReportListBox::SetColors(COLORREF background, COLORREF highlight, COLORREF text, COLORREF highlightText) {
  m_clrBackground = background;
  m_clrHighlight = highlight;
  m_clrText = text;
  m_clrHighlightText = highlightText;
  QPalette p = viewport()->palette();
  p.setColor(QPalette::Base, ColorFromRef(background));
  viewport()->setPalette(p);
  viewport()->update();
}

int CReportListBox::LineColorOf(int index) const {
  const QListWidgetItem *it = item(index);
  return it ? int(it->data(kColorRole).toLongLong()) : int(CLR_NONE);
}

int CReportListBox::LineIconOf(int index) const {
  const QListWidgetItem *it = item(index);
  return it ? it->data(kIconRole).toInt() : -1;
}

void CReportListBox::SetLineColor(int index, COLORREF color) {
  if (QListWidgetItem *it = item(index)) it->setData(kColorRole, qlonglong(color));
}

void CReportListBox::SetLineIcon(int index, int icon) {
  if (icon >= m_nIconCount || icon < 0) icon = -1;
  if (QListWidgetItem *it = item(index)) it->setData(kIconRole, icon);
}

void CReportListBox::DrawLine(QPainter &painter, const QRect &rect, int index, bool selectedState) const {
  const QListWidgetItem *it = item(index);
  if (!it) return;
  const COLORREF lineColor = COLORREF(it->data(kColorRole).toLongLong());
  const bool selected = m_bHighlightSelection && selectedState;
  painter.save();
  painter.fillRect(rect, ColorFromRef(selected ? m_clrHighlight : m_clrBackground));
  const COLORREF textColor = selected ? m_clrHighlightText : (lineColor == CLR_NONE ? m_clrText : lineColor);
  int textLeft = rect.left() + 1;
  if (m_nIconWidth > 0 && m_bShowIcons) {
    const int icon = it->data(kIconRole).toInt();
    if (icon >= 0 && icon < m_icons.size()) {
      const QPixmap &pm = m_icons[icon];
      painter.drawPixmap(rect.left() + 1, rect.top() + (rect.height() - pm.height()) / 2, pm);
    }
    textLeft = rect.left() + m_nIconWidth + 2;
  }
  painter.setPen(ColorFromRef(textColor));
  QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
  option.setWrapMode(QTextOption::NoWrap);
  if (m_nTabStopWidth > 0) option.setTabStopDistance(m_nTabStopWidth);
  const QRect textRect(textLeft, rect.top(), std::max(rect.right() - textLeft + 1, 10000), rect.height());
  painter.drawText(textRect, it->text(), option);
  painter.restore();
}
