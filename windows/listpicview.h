// CListPicView: the list window, an album shown as a table (one row per picture, one column per
// list column of the album, see listpicmodel.h). It is a thumbnail view whose pictures are shown by
// a grid instead of cells, so that every command, the full-screen window, the dialogs and scripts
// work with it as with the thumbnail view: its picture positions are the grid's rows in the order
// they are shown (sorted by a column title click or not). The first list column is the grid's row
// header; the corner button selects every row. A row's selection is its picture's selection bit,
// in both directions, so the album's other windows show what is selected here and the other way
// round. Cells of editable columns are edited in place (a date or time picker, or a drop-down of
// the field's choices, by the kind of custom field they write) and written back into the picture.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <functional>

#include "windows/commands/albumwalk.h"
#include "windows/quirvelview.h"

class CListPicModel;
class CListSortProxy;
class CListPicView;
class QPrinter;

// The grid of the list window.
class CListGrid : public QTableView {
  Q_OBJECT
 public:
  explicit CListGrid(CListPicView &owner);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  CListPicView &m_owner;
};

// The in-place editors of the grid's cells, by the kind of custom field the column writes.
class CListCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  CListCellDelegate(CListPicModel &model, QObject *parent);
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  void setEditorData(QWidget *editor, const QModelIndex &index) const override;
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
  void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

 private:
  CListPicModel &m_model;
};

class CListPicView : public CQuirvelView, private PictureOrder {
  Q_OBJECT
 public:
  explicit CListPicView(CDocument &document, QWidget *parent = nullptr);
  ~CListPicView() override;

  // Registers the list window for album windows of the list template.
  static void Install();

  CListGrid *Grid() const { return m_pGrid; }
  CListPicModel *Model() const { return m_pModel; }
  CListSortProxy *Proxy() const { return m_pProxy; }

  // --- CView ---
  void OnUpdate(CView *sender, std::intptr_t hint, void *hintObject) override;
  void OnInitialUpdate() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommandUI(CmdUI &ui) override;
  bool HasCommandHandler(int id) const override;
  // Where a picture stands among the rows as the album lists them (sorting keeps a row's number).
  int FindVisiblePicture(const MyPicture *picture) const override;
  bool KnownSelectedCount(const CQuirvelDoc *album, long long &count) const override;

  // --- the thumbnail view's operations, on rows ---
  MyPicture *SelectOnly(MyPicture *picture) override;
  void Redraw() override;
  void RecalcLayout(bool) override {}
  void EnsureVisible(MyPicture *picture, int position = -1) override;
  int RebuildTabBar(bool) override { return 1; }
  void RepaintArea(const QRect &area) override;

  // Sorts by a model column as a click on its title does.
  void SortByColumn(int column, Qt::SortOrder order);
  // The row (in the shown order) of a picture, -1 when it has none; the picture of a row.
  int RowOfPicture(const MyPicture *picture) const;
  MyPicture *PictureOfRow(int row) const;

  // Prints the grid: the print dialog (through the message service), then the pages.
  void PrintGrid();
  // Prints the grid on a printer set up by the caller, without a dialog; false when it could not.
  bool PrintGridTo(QPrinter &printer);

  // A read-only row was opened (Enter, double-click): its picture becomes the only selected and
  // the current one and is shown.
  void OpenRow(int row);

 protected:
  bool SelectsFirstWhenOpening() const override { return false; }
  void paintEvent(QPaintEvent *) override {}
  void resizeEvent(QResizeEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

 private:
  // PictureOrder: the rows as shown.
  int OrderCount() const override;
  MyPicture *OrderAt(int position) const override;
  int OrderIndexOf(const MyPicture *picture) const override;

  void Build();
  void ScheduleSelectionSync();
  // Rows take their pictures' selection bits.
  void SyncSelectionFromPictures();
  // The grid's selection becomes these model rows (the selected pictures' rows).
  void SelectSourceRows(const std::vector<int> &sourceRows);
  // The status text of the current row, when a row became current since it was last shown.
  void ShowPendingStatus();
  // Pictures take the rows' selection.
  void OnGridSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
  void OnCurrentRowChanged(const QModelIndex &current);
  // The album's other windows repaint (the selection changed here).
  void RepaintOtherViews();
  void MapListCommands();

  CListPicModel *m_pModel = nullptr;
  CListSortProxy *m_pProxy = nullptr;
  CListGrid *m_pGrid = nullptr;
  CommandMap m_listCommands;
  PictureHandle m_current;
  bool m_bSyncing = false;
  bool m_bSyncPending = false;
  bool m_bStatusPending = false;
  // The first update is running; the rows were collected during it.
  bool m_bOpening = false;
  bool m_bCollectedWhileOpening = false;
};
