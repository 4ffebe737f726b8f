// The list window's table over an album: one row per picture the window shows (album order, hidden
// pictures left out when the album hides them, only find results in a find-result window), one
// column per list column of the album. A cell's text is the column's display string expanded for
// the row's picture; cells are expanded only when asked for (the rows on the screen) and kept until
// the picture, the columns or the album's list change. Edited cells are written back through the
// column's edit display string. CListSortProxy sorts the rows by a column's kind (text, number, or
// automatic: numbers unless a cell is not one; date and time fields by their time value).
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QAbstractProxyModel>
#include <QtCore/QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/listviewcolumn.h"
#include "core/picturehandle.h"

class CQuirvelDoc;
class CView;
class FieldDef;
class MyPicture;

// The bits of a list column's format word.
namespace ListColumnFormat {
constexpr std::int32_t SortKindMask = 0x0F;
constexpr std::int32_t SortAutomatic = 0, SortText = 1, SortNumber = 2;
constexpr std::int32_t Editable = 0x10;
constexpr std::int32_t Centred = 0x100, RightAligned = 0x200, BottomAligned = 0x800;
}  // namespace ListColumnFormat

class CListPicModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The view is the context of the expansions (positions, the window's own codes).
  CListPicModel(CQuirvelDoc *album, CView *view, QObject *parent = nullptr);

  // --- the rows and columns, built again from the album ---
  // Only the find results (status 0x10000).
  void SetFindResult(bool on) { m_bFindResult = on; }
  // Takes the album's columns (their field kinds and editable bits settled, as the column list
  // keeps them) and its pictures again; every cached text is dropped.
  void Rebuild();
  // One picture's texts are dropped and its row repainted; when it no longer passes (or now passes)
  // the window's rules, the rows are built again.
  void RefreshPicture(PictureId id);

  // --- reading ---
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // Writes an edited text back through the column's edit display string. A refused text leaves
  // the cell as it was, beeps, and answers false.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

  MyPicture *PictureAt(int row) const;
  PictureId IdAt(int row) const { return row >= 0 && row < int(m_ids.size()) ? m_ids[std::size_t(row)] : 0; }
  int RowOf(const MyPicture *picture) const;
  int RowOfId(PictureId id) const;
  // The expanded text of a cell (expanded now when it is not cached).
  QString CellText(int row, int column) const;
  // The column definition of a model column, null outside.
  const ListViewColumn *Column(int column) const;
  // The definition of the custom field that an editable column writes, null when none.
  FieldDef *EditedField(int column) const;
  bool IsEditable(int column) const;
  // The model rows whose pictures were selected when the rows were last collected from the album
  // (built, or pictures added), in row order: the walk that makes the rows notes them, so that the
  // window shows the album's selection without a second walk over the album.
  const std::vector<int> &SelectedRowsAtCollect() const { return m_selectedRows; }
  // How many of the album's pictures (rows or not) were selected then.
  long long SelectedCountAtCollect() const { return m_nSelectedAtCollect; }
  // How many cells were expanded since the rows were last built (what the window costs to look at).
  std::int64_t ExpandedCells() const { return m_nExpanded; }
  CQuirvelDoc *Album() const;

  // --- sorting ---
  enum SortKind : int { kSortText = 1, kSortNumber = 2, kSortTime = 3 };
  // The kind a column sorts by now. An automatic column is expanded for every row to tell.
  int SortKindOf(int column) const;
  // The rows in the order of a column's keys (stable: equal keys keep the album's order, in both
  // directions); answers the kind the column was sorted by.
  int SortedRows(int column, Qt::SortOrder order, std::vector<int> &rows) const;
  // Compares two rows by a column's keys of the given kind: < 0, 0, > 0.
  int CompareRows(int leftRow, int rightRow, int column, int kind) const;
  // The beep of a refused edit (the system's; tests listen).
  using BeepFunction = std::function<void()>;
  static BeepFunction SetBeepFunction(BeepFunction beep);

 signals:
  // An edit was written into the picture: the album is modified.
  void pictureEdited(PictureId id);

 private:
  void OnPicturesAdded(const QList<PictureId> &ids);
  void OnPicturesRemoved(const QList<PictureId> &ids);
  bool Passes(const MyPicture *picture) const;
  // The ids of the rows in one pass over the album's index of its order, with the rows of the
  // selected pictures.
  void CollectIds(std::vector<PictureId> &ids, std::vector<int> &selectedRows, long long &selectedCount) const;
  void ReindexRows() const;
  void SettleColumns();
  const QStringList &RowTexts(int row) const;
  double NumberKey(int row, int column, int kind) const;

  QPointer<CQuirvelDoc> m_pAlbum;
  CView *m_pView;
  bool m_bFindResult = false;
  QList<ListViewColumn> m_columns;
  // The custom field each column writes, by id (-1 none): definitions may go while the window is open.
  std::vector<int> m_editedFields;
  std::vector<PictureId> m_ids;
  std::vector<int> m_selectedRows;
  long long m_nSelectedAtCollect = 0;
  mutable QHash<PictureId, int> m_rowOf;
  mutable bool m_bRowIndexValid = false;
  mutable QHash<PictureId, QStringList> m_texts;
  mutable PictureId m_expandingId = 0;
  mutable int m_nExpandingRow = -1;
  mutable std::int64_t m_nExpanded = 0;
};

// The rows of the list window in the order shown: the album's order, or sorted by a column. The
// order is a table of model rows of its own, made only by a sort (the album's order needs none),
// so that opening the window over a big album builds nothing per row. Rows keep their places
// while cells change; a picture added while the rows are sorted takes its place by the sort; a
// sort keeps the selection and the current cell on their pictures.
class CListSortProxy : public QAbstractProxyModel {
  Q_OBJECT
 public:
  explicit CListSortProxy(CListPicModel *model, QObject *parent = nullptr);
  // Sorts by a model column; -1 puts the rows back in the album's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int SortColumn() const { return m_nSortColumn; }
  Qt::SortOrder SortOrder() const { return m_sortOrder; }

  QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &) const override { return {}; }
  QModelIndex sibling(int row, int column, const QModelIndex &) const override { return index(row, column); }
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
  QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The model row of a shown row and the other way round (-1 outside).
  int SourceRow(int row) const;
  int RowOfSource(int sourceRow) const;

 private:
  bool Sorted() const { return m_nSortColumn >= 0; }
  void OnDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
  void OnHeaderDataChanged(Qt::Orientation orientation, int first, int last);
  void OnRowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
  void OnRowsInserted(const QModelIndex &parent, int first, int last);
  void OnRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
  void OnRowsRemoved(const QModelIndex &parent, int first, int last);
  void OnModelReset();

  CListPicModel *m_pModel;
  int m_nSortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  // The kind the rows were sorted by: rows added later are placed by it.
  int m_nSortKind = CListPicModel::kSortText;
  // Sorted: the model row of each shown row, and (made when first asked) the shown row of each
  // model row. Unsorted: both empty, a row is its model row.
  std::vector<int> m_order;
  mutable std::vector<int> m_rowOf;
  mutable bool m_bRowOfValid = false;
};

// The key of a number column's cell: the number the text begins with (0 when none).
double ListNumberKey(const QString &text);
// Whether an automatic column's cell counts as a number: it begins with a digit or "-".
bool ListLooksNumeric(const QString &text);
// The text of a time value of a date or time field as Apply2DisplayString reads it back.
QString ListFieldTimeText(std::int32_t time, bool timeOfDay);
