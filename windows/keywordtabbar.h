// CKeywordTabBar: the strip of keyword tabs along the bottom of an album window. Its first item is
// "All" (keyword id 0), then one item per tab keyword, computed keywords marked with an image. The
// view that owns the album window fills it (and rebuilds it when the album's tab keywords change);
// the child frame docks it along its bottom edge at a constant height and hands the user's choice
// of tab to its view.
#pragma once

#include <QtWidgets/QTabBar>

class CChildFrame;

class CKeywordTabBar : public QTabBar {
  Q_OBJECT
 public:
  // Creates the bar inside the frame's client area, docked at the bottom (control id 1084).
  explicit CKeywordTabBar(CChildFrame *frame);

  // The bar's height: a menu bar's height plus twice a window edge plus 2 pixels.
  static int BarHeight();

  // Appends an item for a keyword (0 = "All"); computed keywords show the computed-keyword image.
  int AddKeywordTab(const QString &text, int keywordId, bool computed = false);
  // The keyword id of an item, -1 when there is none.
  int KeywordIdAt(int index) const;
  int SelectedKeywordId() const { return KeywordIdAt(currentIndex()); }
  // Selects the item of a keyword without telling the view (it asked for it); false when absent.
  bool SelectKeyword(int keywordId);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The user picked the tab of this keyword.
  void keywordSelected(int keywordId);

 private:
  bool m_bSettingUp = false;
};
