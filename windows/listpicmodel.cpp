// The list window's table over an album and its sorting.
#include "windows/listpicmodel.h"

#include <QtCore/QDateTime>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <numeric>

#include "core/albumdoc.h"
#include "core/displaystring.h"
#include "core/fielddef.h"
#include "core/picture.h"
#include "core/userdatetime.h"
#include "windows/widgethelpers.h"

namespace {

CListPicModel::BeepFunction &Beep() {
  // One function shared by all the models; while it is empty the application's own beep sounds.
  static CListPicModel::BeepFunction beep;
  return beep;
}

void SoundBeep() {
  if (Beep())
    Beep()();
  else
    QApplication::beep();
}

// The time value a date or time cell sorts by: the field's own value when the picture has one,
// else the text read as a date; 0 when neither gives one.
double TimeKey(MyPicture *picture, const FieldDef *field, const QString &text) {
  if (picture && field)
    if (const CustomFieldValue *value = picture->findCustomField(field->nKeyID)) return double(value->lTime);
  QDate date;
  QTime time;
  if (!ParseUserDateTime(text, &date, &time)) return 0;
  // A text with only a time counts from the start of 1970, so 01:30 gives 5400 and times sort
  // among themselves.
  if (!date.isValid()) date = QDate(1970, 1, 1);
  return double(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
}

}  // namespace

double ListNumberKey(const QString &text) {
  // The longest leading run that reads as a number, as the C library's atof does.
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i].isSpace()) ++i;
  const qsizetype start = i;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  while (i < n && text[i].isDigit()) ++i;
  if (i < n && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && text[i].isDigit()) ++i;
  }
  bool ok = false;
  // "  -12.5 kg" gives -12.5. A text with no digits, such as "kg" or a lone "-", fails to convert
  // and counts as 0.
  const double value = QStringView(text).mid(start, i - start).toDouble(&ok);
  return ok ? value : 0;
}

bool ListLooksNumeric(const QString &text) {
  // Only the first character is looked at: "-x" passes, while an empty text, "+5" and " 5" do not.
  return !text.isEmpty() && (text[0].isDigit() || text[0] == QLatin1Char('-'));
}

QString ListFieldTimeText(std::int32_t time, bool timeOfDay) {
  // A time of 0 stands for no value and shows as an empty cell.
  if (time == 0) return QString();
  const QDateTime at = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
  return timeOfDay ? at.time().toString(QStringLiteral("HH:mm:ss")) : at.date().toString(QStringLiteral("yyyy-MM-dd"));
}

CListPicModel::BeepFunction CListPicModel::SetBeepFunction(BeepFunction beep) {
  // After the swap the parameter holds the former function, which the caller can keep and set
  // again later.
  std::swap(Beep(), beep);
  return beep;
}

CListPicModel::CListPicModel(CQuirvelDoc *album, CView *view, QObject *parent)
    : QAbstractTableModel(parent), m_pAlbum(album), m_pView(view) {
  // The constructor connects the signals but collects no rows; the table stays empty until Rebuild
  // or a signal of the album fills it. Without an album it stays empty.
  if (!album) return;
  connect(album, &CQuirvelDoc::picturesAdded, this, &CListPicModel::OnPicturesAdded);
  connect(album, &CQuirvelDoc::picturesRemoved, this, &CListPicModel::OnPicturesRemoved);
  connect(album, &CQuirvelDoc::pictureChanged, this, &CListPicModel::RefreshPicture);
  connect(album, &CQuirvelDoc::picturesReordered, this, &CListPicModel::Rebuild);
}

CQuirvelDoc *CListPicModel::Album() const { return m_pAlbum; }

bool CListPicModel::Passes(const MyPicture *p) const {
  if (!p || !m_pAlbum) return false;
  if ((m_pAlbum->llAlbumFlags & AlbumFlag::HideHidden) && (p->lStatus & PictureStatus::Hidden)) return false;
  if (m_bFindResult && !(p->lStatus & PictureStatus::FindMatch)) return false;
  return true;
}

void CListPicModel::CollectIds(std::vector<PictureId> &ids, std::vector<int> &selectedRows,
                               long long &selectedCount) const {
  ids.clear();
  selectedRows.clear();
  selectedCount = 0;
  if (!m_pAlbum) return;
  // The album's own index of its order: the entries are looked at side by side, not one link
  // after the other, and their ids come with it.
  const CQuirvelDoc::ListOrder &order = m_pAlbum->Order();
  // The lists of pictures and ids in the order run in parallel: the same position in both means
  // the same picture.
  const std::size_t n = order.pictures.size();
  const bool everyPicture = !m_bFindResult && !(m_pAlbum->llAlbumFlags & AlbumFlag::HideHidden);
  if (everyPicture) {
    // With no filter a picture's row equals its position in the order, so the ids are copied whole
    // and only the selection needs a pass.
    ids = order.ids;
    for (std::size_t i = 0; i < n; ++i)
      if (order.pictures[i]->IsSelected()) selectedRows.push_back(int(i));
    selectedCount = (long long)selectedRows.size();
    return;
  }
  ids.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const MyPicture *p = order.pictures[i];
    const bool selected = p->IsSelected();
    // Counted before the filter, so the count takes in selected pictures that have no row here and
    // may exceed the number of selected rows.
    if (selected) ++selectedCount;
    if (Passes(p)) {
      // The size of ids before the push is the row this picture is about to get. If the first two
      // pictures are filtered out, the third gets row 0.
      if (selected) selectedRows.push_back(int(ids.size()));
      ids.push_back(order.ids[i]);
    }
  }
}

// Which custom field each editable column writes: its edit display string is tried without a
// picture; a column whose string cannot be written is not editable.
void CListPicModel::SettleColumns() {
  m_columns.clear();
  m_editedFields.clear();
  if (!m_pAlbum) return;
  for (ListViewColumn &column : m_pAlbum->listColumns) {
    // The loop works on the album's own columns by reference, so the field type, the field id and
    // a withdrawn Editable flag are stored in the album too, and then copied to m_columns.
    column.nFieldType = 0;
    column.nFieldId = 0;
    int fieldId = -1;
    if (column.nFormat & ListColumnFormat::Editable) {
      FieldDef *field = nullptr;
      if (Apply2DisplayString(m_pView, m_pAlbum, nullptr, column.sEditDisplayString, QString(), true, &field)) {
        if (field) {
          column.nFieldType = field->nType;
          column.nFieldId = field->nKeyID;
          fieldId = field->nKeyID;
        }
      } else {
        column.nFormat &= ~ListColumnFormat::Editable;
      }
    }
    m_columns << column;
    // Pushed for each column, with -1 where no field is written, so that this list stays parallel
    // to m_columns.
    m_editedFields.push_back(fieldId);
  }
}

void CListPicModel::Rebuild() {
  beginResetModel();
  SettleColumns();
  CollectIds(m_ids, m_selectedRows, m_nSelectedAtCollect);
  // The row index and the cached texts belong to the old rows. They are dropped before
  // endResetModel, because listeners may ask for rows and cells as soon as it signals.
  m_bRowIndexValid = false;
  m_texts.clear();
  m_nExpanded = 0;
  endResetModel();
}

void CListPicModel::ReindexRows() const {
  // Built only when a lookup needs it. Code that changes m_ids must clear the flag, or lookups
  // would return the old rows.
  if (m_bRowIndexValid) return;
  m_rowOf.clear();
  m_rowOf.reserve(qsizetype(m_ids.size()));
  for (std::size_t i = 0; i < m_ids.size(); ++i) m_rowOf.insert(m_ids[i], int(i));
  m_bRowIndexValid = true;
}

int CListPicModel::RowOfId(PictureId id) const {
  if (!id) return -1;
  // The first row (the current one of a window just opened) needs no index of all rows.
  if (!m_bRowIndexValid && !m_ids.empty() && m_ids.front() == id) return 0;
  ReindexRows();
  return m_rowOf.value(id, -1);
}

int CListPicModel::RowOf(const MyPicture *picture) const {
  if (!picture || !m_pAlbum || picture->pAlbum != m_pAlbum) return -1;
  // The row being expanded asks for its own position ("%p#"): no index of all rows is needed.
  if (picture->Id() == m_expandingId) return m_nExpandingRow;
  return RowOfId(picture->Id());
}

MyPicture *CListPicModel::PictureAt(int row) const {
  const PictureId id = IdAt(row);
  // The model keeps ids and not pointers, so the picture is looked up in the album at each call.
  return id && m_pAlbum ? m_pAlbum->PictureById(id) : nullptr;
}

void CListPicModel::RefreshPicture(PictureId id) {
  MyPicture *picture = m_pAlbum ? m_pAlbum->PictureById(id) : nullptr;
  const int row = RowOfId(id);
  // True when the picture has a row but no longer passes the filter, or passes without having a
  // row. Hiding a picture in an album that leaves out hidden ones is such a case; all rows are
  // then collected again.
  if ((row >= 0) != Passes(picture)) {
    Rebuild();
    return;
  }
  // The cached texts must go before the signals below, or the views would read the old ones again.
  m_texts.remove(id);
  if (row < 0) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  // The row header shows the text of the first column, so it changes along with the cells.
  emit headerDataChanged(Qt::Vertical, row, row);
}

void CListPicModel::OnPicturesAdded(const QList<PictureId> &) {
  std::vector<PictureId> ids;
  std::vector<int> selectedRows;
  long long selectedCount = 0;
  CollectIds(ids, selectedRows, selectedCount);
  // Pictures appended at the end of the list become rows at the end; any other change of order
  // builds the rows again.
  if (ids.size() >= m_ids.size() && std::equal(m_ids.begin(), m_ids.end(), ids.begin())) {
    // The same rows as before, for instance when the filter keeps out all the added pictures:
    // there is nothing to announce.
    if (ids.size() == m_ids.size()) return;
    // The last row is inclusive: growing from 10 to 13 rows announces rows 10 to 12.
    beginInsertRows(QModelIndex(), int(m_ids.size()), int(ids.size()) - 1);
    m_ids = std::move(ids);
    m_selectedRows = std::move(selectedRows);
    m_nSelectedAtCollect = selectedCount;
    m_bRowIndexValid = false;
    endInsertRows();
    return;
  }
  // Rows moved: texts that tell a position are expanded again.
  beginResetModel();
  m_ids = std::move(ids);
  m_selectedRows = std::move(selectedRows);
  m_nSelectedAtCollect = selectedCount;
  m_bRowIndexValid = false;
  m_texts.clear();
  endResetModel();
}

void CListPicModel::OnPicturesRemoved(const QList<PictureId> &removed) {
  std::vector<int> rows;
  // All rows are looked up before the first one is erased, while the numbers still describe the
  // rows the views know.
  for (PictureId id : removed)
    if (const int row = RowOfId(id); row >= 0) rows.push_back(row);
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  // Runs of neighbouring rows go at once, from the last run back.
  for (std::size_t end = rows.size(); end > 0;) {
    // For the rows 2, 3, 4 and 7, row 7 goes first and then 2 to 4 in one step. Working from the
    // back leaves the smaller row numbers valid.
    std::size_t start = end - 1;
    while (start > 0 && rows[start - 1] == rows[start] - 1) --start;
    beginRemoveRows(QModelIndex(), rows[start], rows[end - 1]);
    m_ids.erase(m_ids.begin() + rows[start], m_ids.begin() + rows[end - 1] + 1);
    m_bRowIndexValid = false;
    endRemoveRows();
    end = start;
  }
  // The rows below moved up: texts that tell a position ("%p#") are expanded again when shown.
  m_texts.clear();
  if (const int n = rowCount(); n > 0) {
    emit dataChanged(index(0, 0), index(n - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, n - 1);
  }
}

int CListPicModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

int CListPicModel::columnCount(const QModelIndex &parent) const {
  // An album without columns still shows one column. Column() gives null for it and its cells are
  // empty.
  return parent.isValid() ? 0 : std::max<int>(1, int(m_columns.size()));
}

const ListViewColumn *CListPicModel::Column(int column) const {
  // The pointer leads into m_columns and is good only until SettleColumns fills that list again.
  return column >= 0 && column < m_columns.size() ? &m_columns[column] : nullptr;
}

FieldDef *CListPicModel::EditedField(int column) const {
  if (column < 0 || column >= int(m_editedFields.size()) || m_editedFields[std::size_t(column)] < 0 || !m_pAlbum)
    return nullptr;
  return m_pAlbum->FindCustomField(m_editedFields[std::size_t(column)]);
}

bool CListPicModel::IsEditable(int column) const {
  const ListViewColumn *c = Column(column);
  return c && (c->nFormat & ListColumnFormat::Editable);
}

// Expands all columns of a row the first time one of its cells is asked for and keeps them under
// the picture's id. The result refers to the cache, so copy what is needed before the cache
// changes, as CellText does.
const QStringList &CListPicModel::RowTexts(int row) const {
  static const QStringList none;
  const PictureId id = IdAt(row);
  if (!id) return none;
  auto it = m_texts.find(id);
  if (it != m_texts.end()) return *it;
  QStringList texts;
  MyPicture *picture = m_pAlbum ? m_pAlbum->PictureById(id) : nullptr;
  QString text;
  // Set before the first expansion, because a display string may ask through RowOf for the row
  // being expanded.
  m_expandingId = id;
  m_nExpandingRow = row;
  for (const ListViewColumn &column : m_columns) {
    text.clear();
    if (picture) ExpandDisplayString(m_pView, m_pAlbum, picture, column.sDisplayString, text);
    texts << text;
  }
  m_expandingId = 0;
  m_nExpandingRow = -1;
  m_nExpanded += m_columns.size();
  return *m_texts.insert(id, texts);
}

QString CListPicModel::CellText(int row, int column) const {
  const QStringList &texts = RowTexts(row);
  return column >= 0 && column < texts.size() ? texts[column] : QString();
}

QVariant CListPicModel::data(const QModelIndex &index, int role) const {
  // An index may outlive its row, so the row is checked against the present count.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ListViewColumn *column = Column(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return CellText(index.row(), index.column());
    case Qt::ToolTipRole: return PlainToolTip(CellText(index.row(), index.column()));
    case Qt::TextAlignmentRole: {
      if (!column) return {};
      Qt::Alignment align = Qt::AlignVCenter;
      if (column->nFormat & ListColumnFormat::Centred) align = Qt::AlignVCenter | Qt::AlignHCenter;
      // Tested after Centred, so a column with both flags is aligned to the right.
      if (column->nFormat & ListColumnFormat::RightAligned) align = Qt::AlignVCenter | Qt::AlignRight;
      // Replaces the vertical part alone; the horizontal choice made above is kept.
      if (column->nFormat & ListColumnFormat::BottomAligned) align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignBottom;
      return int(align);
    }
    case Qt::ForegroundRole:
      // Cells the user can edit are written in blue.
      if (IsEditable(index.column())) return QBrush(QColor(0, 0, 255));
      return {};
    default: return {};
  }
}

QVariant CListPicModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    // The row headers show the first column.
    if (role == Qt::DisplayRole) return CellText(section, 0);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  const ListViewColumn *column = Column(section);
  if (role == Qt::DisplayRole) return column ? column->sHeader : QString();
  // A column that writes a custom field has a blue title.
  if (role == Qt::ForegroundRole && EditedField(section) && IsEditable(section)) return QBrush(QColor(0, 0, 255));
  return {};
}

Qt::ItemFlags CListPicModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (IsEditable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

bool CListPicModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !m_pAlbum) return false;
  MyPicture *picture = PictureAt(index.row());
  // The album's column of that index now: a script may have changed the columns meanwhile.
  const int c = index.column();
  const bool known = picture && c < m_pAlbum->listColumns.size() && IsEditable(c);
  // The test on the left covers the picture and the column index, so the album's column is read
  // only when both exist.
  if (!known || !Apply2DisplayString(m_pView, m_pAlbum, picture, m_pAlbum->listColumns[c].sEditDisplayString,
                                     value.toString(), false, nullptr)) {
    SoundBeep();
    // Nothing was stored; the signal makes the views read the cell again and drop what was typed.
    emit dataChanged(index, index);
    return false;
  }
  // The id is taken first because the notification below can run other code and RefreshPicture may
  // rebuild the rows. From there on the id is used, not the row or the pointer.
  const PictureId id = picture->Id();
  m_pAlbum->SetModifiedFlag(true);
  // Every column of the row shows the new value, and every window of the album hears of it.
  m_pAlbum->NotifyPictureChanged(picture);
  RefreshPicture(id);
  emit pictureEdited(id);
  return true;
}

int CListPicModel::SortKindOf(int column) const {
  const ListViewColumn *c = Column(column);
  if (!c) return kSortText;
  switch (c->nFormat & ListColumnFormat::SortKindMask) {
    case ListColumnFormat::SortAutomatic: {
      // The field type is set by SettleColumns for editable columns that write a field, so a date
      // column that cannot be edited is judged by its texts instead.
      if (c->nFieldType == kFieldDate || c->nFieldType == kFieldTime) return kSortTime;
      // One cell that does not look numeric makes the whole column sort as text: "12", "7" and an
      // empty cell give a text sort. This may expand the texts of all rows.
      for (int row = 0, n = rowCount(); row < n; ++row)
        if (!ListLooksNumeric(CellText(row, column))) return kSortText;
      return kSortNumber;
    }
    case ListColumnFormat::SortNumber: return kSortNumber;
    default: return kSortText;
  }
}

double CListPicModel::NumberKey(int row, int column, int kind) const {
  const QString text = CellText(row, column);
  return kind == kSortTime ? TimeKey(PictureAt(row), EditedField(column), text) : ListNumberKey(text);
}

// Fills rows so that rows[i] is the model row to show at place i, and returns the kind of sort
// used. The texts "b", "a", "C" in ascending order give 1, 0, 2. The proxy keeps the kind, so that
// rows inserted later are compared in the same way.
int CListPicModel::SortedRows(int column, Qt::SortOrder order, std::vector<int> &rows) const {
  const int kind = SortKindOf(column);
  const int n = rowCount();
  rows.resize(std::size_t(n));
  std::iota(rows.begin(), rows.end(), 0);
  // Each row's key is taken once; the sort then only compares keys.
  auto sortBy = [&rows, order](auto less) {
    // Descending order swaps the arguments instead of reversing the result, so equal rows keep the
    // model's order: the keys 5, 7, 5 give rows 1, 0, 2.
    if (order == Qt::AscendingOrder)
      std::stable_sort(rows.begin(), rows.end(), less);
    else
      std::stable_sort(rows.begin(), rows.end(), [&less](int a, int b) { return less(b, a); });
  };
  if (kind == kSortText) {
    std::vector<QString> keys(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row) keys[std::size_t(row)] = CellText(row, column);
    sortBy([&keys](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)], Qt::CaseInsensitive) < 0; });
  } else {
    std::vector<double> keys(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row) keys[std::size_t(row)] = NumberKey(row, column, kind);
    sortBy([&keys](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
  }
  return kind;
}

int CListPicModel::CompareRows(int leftRow, int rightRow, int column, int kind) const {
  // This must order rows just as SortedRows does, because the proxy uses it to search an order
  // that SortedRows made.
  if (kind == kSortText) return CellText(leftRow, column).compare(CellText(rightRow, column), Qt::CaseInsensitive);
  const double a = NumberKey(leftRow, column, kind), b = NumberKey(rightRow, column, kind);
  return a < b ? -1 : b < a ? 1 : 0;
}

// --- the rows as shown ---

CListSortProxy::CListSortProxy(CListPicModel *model, QObject *parent) : QAbstractProxyModel(parent), m_pModel(model) {
  // QAbstractProxyModel leaves it to its subclass to pass on the source's changes, so each signal
  // is connected below to a handler that translates the rows.
  setSourceModel(model);
  connect(model, &QAbstractItemModel::dataChanged, this, &CListSortProxy::OnDataChanged);
  connect(model, &QAbstractItemModel::headerDataChanged, this, &CListSortProxy::OnHeaderDataChanged);
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &CListSortProxy::OnRowsAboutToBeInserted);
  connect(model, &QAbstractItemModel::rowsInserted, this, &CListSortProxy::OnRowsInserted);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &CListSortProxy::OnRowsAboutToBeRemoved);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &CListSortProxy::OnRowsRemoved);
  // The reset begun here is ended in OnModelReset, once the order has been made again.
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(model, &QAbstractItemModel::modelReset, this, &CListSortProxy::OnModelReset);
}

int CListSortProxy::rowCount(const QModelIndex &parent) const {
  if (parent.isValid()) return 0;
  // While sorted, the count comes from m_order and not from the model, so it changes in step with
  // the rows this proxy announces, not when the model's own count changes.
  return Sorted() ? int(m_order.size()) : m_pModel->rowCount();
}

int CListSortProxy::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : m_pModel->columnCount();
}

bool CListSortProxy::hasChildren(const QModelIndex &parent) const { return !parent.isValid() && rowCount() > 0; }

QModelIndex CListSortProxy::index(int row, int column, const QModelIndex &parent) const {
  if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return createIndex(row, column);
}

int CListSortProxy::SourceRow(int row) const {
  if (row < 0 || row >= rowCount()) return -1;
  return Sorted() ? m_order[std::size_t(row)] : row;
}

int CListSortProxy::RowOfSource(int sourceRow) const {
  if (!Sorted()) return sourceRow >= 0 && sourceRow < m_pModel->rowCount() ? sourceRow : -1;
  if (!m_bRowOfValid) {
    // Sized by the model: while rows come or go, the model may hold rows not shown yet.
    m_rowOf.assign(std::size_t(std::max<int>(m_pModel->rowCount(), int(m_order.size()))), -1);
    // Turns m_order round: an order of 2, 0, 1 gives the shown rows 1, 2, 0 for the model rows 0,
    // 1, 2. Model rows that are not shown keep -1.
    for (std::size_t row = 0; row < m_order.size(); ++row)
      if (const auto source = std::size_t(m_order[row]); source < m_rowOf.size()) m_rowOf[source] = int(row);
    m_bRowOfValid = true;
  }
  return sourceRow >= 0 && std::size_t(sourceRow) < m_rowOf.size() ? m_rowOf[std::size_t(sourceRow)] : -1;
}

QModelIndex CListSortProxy::mapToSource(const QModelIndex &proxyIndex) const {
  if (!proxyIndex.isValid() || proxyIndex.model() != this) return {};
  return m_pModel->index(SourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex CListSortProxy::mapFromSource(const QModelIndex &sourceIndex) const {
  if (!sourceIndex.isValid() || sourceIndex.model() != m_pModel) return {};
  return index(RowOfSource(sourceIndex.row()), sourceIndex.column());
}

QVariant CListSortProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  // The titles stay with their columns, which never move; a row header goes with its row.
  if (orientation == Qt::Horizontal) return m_pModel->headerData(section, orientation, role);
  const int source = SourceRow(section);
  return source >= 0 ? m_pModel->headerData(source, orientation, role) : QVariant();
}

void CListSortProxy::sort(int column, Qt::SortOrder order) {
  if (column >= m_pModel->columnCount()) column = -1;
  // Already unsorted and staying so: no row moves, so the direction is remembered without any
  // signal.
  if (column < 0 && !Sorted()) {
    m_sortOrder = order;
    return;
  }
  // Must come before the persistent indexes are read, since listeners may create theirs in answer
  // to this signal.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The selection, the current cell and open editors stay on their pictures.
  const QModelIndexList from = persistentIndexList();
  std::vector<int> sources;
  sources.reserve(std::size_t(from.size()));
  // Taken through the old order, before m_order is replaced; the loop below finds the same model
  // rows in the new order.
  for (const QModelIndex &at : from) sources.push_back(SourceRow(at.row()));
  m_nSortColumn = column;
  m_sortOrder = order;
  // Cleared before the new order is used, or RowOfSource would answer from the old one.
  m_bRowOfValid = false;
  if (column >= 0)
    m_nSortKind = m_pModel->SortedRows(column, order, m_order);
  else
    m_order.clear();
  QModelIndexList to;
  to.reserve(from.size());
  for (qsizetype i = 0; i < from.size(); ++i) to << index(RowOfSource(sources[std::size_t(i)]), from[i].column());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CListSortProxy::OnDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles) {
  if (!topLeft.isValid() || !bottomRight.isValid()) return;
  // Unsorted rows match the model's one to one, and a single row maps to a single row. Nothing is
  // sorted again here, so a changed row keeps its place.
  if (!Sorted() || topLeft.row() == bottomRight.row()) {
    const int first = RowOfSource(topLeft.row()), last = RowOfSource(bottomRight.row());
    if (first >= 0 && last >= 0)
      emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
    return;
  }
  // Sorted rows of a run of model rows lie anywhere.
  if (rowCount() > 0) emit dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
}

void CListSortProxy::OnHeaderDataChanged(Qt::Orientation orientation, int first, int last) {
  if (orientation == Qt::Horizontal || !Sorted()) {
    emit headerDataChanged(orientation, first, last);
    return;
  }
  // A single row is translated to its shown place; a longer run may be scattered, so all row
  // headers are announced as changed.
  if (first == last) {
    if (const int row = RowOfSource(first); row >= 0) emit headerDataChanged(orientation, row, row);
    return;
  }
  if (rowCount() > 0) emit headerDataChanged(orientation, 0, rowCount() - 1);
}

void CListSortProxy::OnRowsAboutToBeInserted(const QModelIndex &parent, int first, int last) {
  // In a sorted window the places of the new rows depend on their texts, which the model does not
  // hold yet. OnRowsInserted announces them instead.
  if (!Sorted()) beginInsertRows(parent, first, last);
}

void CListSortProxy::OnRowsInserted(const QModelIndex &parent, int first, int last) {
  if (!Sorted()) {
    endInsertRows();
    return;
  }
  const int count = last - first + 1;
  // The model has already renumbered its rows. With an order of 2, 0, 1 and one row inserted at 1,
  // this gives 3, 0, 2, and CompareRows below then reads the right rows.
  for (int &source : m_order)
    if (source >= first) source += count;
  // Each new row goes where the sort puts it: after the rows it equals, as a stable sort would.
  for (int source = first; source <= last; ++source) {
    // True when the shown row belongs after the new one; a descending sort turns the comparison
    // round.
    auto comesAfter = [&](int shown) {
      const int c = m_pModel->CompareRows(source, shown, m_nSortColumn, m_nSortKind);
      return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    // A binary search for the first row that belongs after the new one. Among the ascending keys
    // 1, 3, 3, 5 a new 3 goes to place 3, behind its equals.
    const auto at = std::partition_point(m_order.begin(), m_order.end(), [&](int shown) { return !comesAfter(shown); });
    const int row = int(at - m_order.begin());
    // Each row is announced by itself, as new rows that are neighbours in the model may land far
    // apart here.
    beginInsertRows(parent, row, row);
    m_order.insert(m_order.begin() + row, source);
    m_bRowOfValid = false;
    endInsertRows();
  }
}

void CListSortProxy::OnRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last) {
  if (!Sorted()) {
    beginRemoveRows(parent, first, last);
    return;
  }
  // The shown rows are taken out now, while the model still has the doomed rows and its numbers
  // still agree with m_order. OnRowsRemoved then only renumbers the rest.
  std::vector<int> rows;
  for (std::size_t row = 0; row < m_order.size(); ++row)
    if (m_order[row] >= first && m_order[row] <= last) rows.push_back(int(row));
  // Runs of neighbouring shown rows go at once, from the last run back.
  for (std::size_t end = rows.size(); end > 0;) {
    std::size_t start = end - 1;
    while (start > 0 && rows[start - 1] == rows[start] - 1) --start;
    beginRemoveRows(parent, rows[start], rows[end - 1]);
    m_order.erase(m_order.begin() + rows[start], m_order.begin() + rows[end - 1] + 1);
    m_bRowOfValid = false;
    endRemoveRows();
    end = start;
  }
}

void CListSortProxy::OnRowsRemoved(const QModelIndex &, int first, int last) {
  if (!Sorted()) {
    endRemoveRows();
    return;
  }
  const int count = last - first + 1;
  // Closes the gap in the numbers: after model rows 1 and 2 have gone, a remaining order of 3, 0,
  // 4 becomes 1, 0, 2.
  for (int &source : m_order)
    if (source > last) source -= count;
  m_bRowOfValid = false;
}

void CListSortProxy::OnModelReset() {
  // The rows are built again: a sorted window sorts them again by the same column.
  m_bRowOfValid = false;
  m_order.clear();
  // The new set of columns may be shorter. A sort column that no longer exists is dropped before
  // the order is made again.
  if (m_nSortColumn >= m_pModel->columnCount()) m_nSortColumn = -1;
  if (Sorted()) m_nSortKind = m_pModel->SortedRows(m_nSortColumn, m_sortOrder, m_order);
  // Comes last, so that listeners asking for rows at once already find the new order.
  endResetModel();
}
