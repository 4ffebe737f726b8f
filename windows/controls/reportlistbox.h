// CReportListBox: a list of coloured lines, each with an optional icon, used as a log or report
// (the script window and the diagnostic dialog). Lines are added at the end; the whole list can be
// copied to the clipboard; the horizontal scroll range can follow the widest line.
#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QListWidget>

#include "platform/dibtypes.h"

class CReportListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit CReportListBox(QWidget *parent = nullptr);
  ~CReportListBox() override;

  // Appends a line in the colour (CLR_NONE: the text colour) with an icon (an index at or beyond
  // the icon count means none); returns its index.
  int AddLine(const QString &text, COLORREF color = CLR_NONE, int icon = -1);
  // Removes every line; the widest line and the horizontal extent go back to 0.
  void Clear();
  // Cuts the strip into icons of iconWidth pixels, pixels of the mask colour transparent. On
  // failure there are no icons.
  bool LoadIcons(int iconWidth, const QImage &strip, COLORREF maskColor);
  bool LoadIcons(int iconWidth, const QString &stripPath, COLORREF maskColor);
  // All lines joined with CR LF (none after the last) as text on the clipboard.
  void CopyToClipboard() const;
  // Widens the horizontal scroll range when this text is the widest line so far.
  void UpdateHorizontalExtent(const QString &text);

  void ShowIcons(bool on);
  void SetHighlightSelection(bool on);
  void SetTrackHorizontalExtent(bool on) { m_bTrackExtent = on; }
  void SetTabStopWidth(int pixels);
  void SetColors(COLORREF background, COLORREF highlight, COLORREF text, COLORREF highlightText);

  int IconWidth() const { return m_nIconWidth; }
  int IconCount() const { return m_nIconCount; }
  int HorizontalExtent() const { return m_nHorizontalExtent; }
  int LineColorOf(int index) const;
  int LineIconOf(int index) const;
  // Changes a line's colour or icon (an index at or beyond the icon count means none).
  void SetLineColor(int index, COLORREF color);
  void SetLineIcon(int index, int icon);

  // Drawing of one line (used by the list's item painter).
  void DrawLine(QPainter &painter, const QRect &rect, int index, bool selected) const;

 private:
  bool m_bShowIcons = true;
  bool m_bHighlightSelection = true;
  bool m_bTrackExtent = false;
  COLORREF m_clrBackground;
  COLORREF m_clrHighlight;
  COLORREF m_clrText;
  COLORREF m_clrHighlightText;
  QList<QPixmap> m_icons;
  int m_nIconWidth = -1;
  int m_nIconCount = 0;
  int m_nTabStopWidth = 0;
  int m_nWidestLine = 0;
  int m_nHorizontalExtent = 0;
};
