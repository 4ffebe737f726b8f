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

namespace {

CListPicModel::BeepFunction &Beep() {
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
  const double value = QStringView(text).mid(start, i - start).toDouble(&ok);
  return ok ? value : 0;
}

bool ListLooksNumeric(const QString &text) {
  return !text.isEmpty() && (text[0].isDigit() || text[0] == QLatin1Char('-'));
}

QString ListFieldTimeText(std::int32_t time, bool timeOfDay) {
  if (time == 0) return QString();
  const QDateTime at = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
  return timeOfDay ? at.time().toString(QStringLiteral("HH:mm:ss")) : at.date().toString(QStringLiteral("yyyy-MM-dd"));
}

CListPicModel::BeepFunction CListPicModel::SetBeepFunction(BeepFunction beep) {
  std::swap(Beep(), beep);
  return beep;
}

CListPicModel::CListPicModel(CQuirvelDoc *album, CView *view, QObject *parent)
    : QAbstractTableModel(parent), m_pAlbum(album), m_pView(view) {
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

void CListPicModel::CollectIds(std::vector<PictureId> &ids) const {
  ids.clear();
  if (!m_pAlbum) return;
  ids.reserve(std::size_t(std::max(0, m_pAlbum->nbPicture)));
  for (MyPicture *p = m_pAlbum->pFirstPicture; p; p = p->pNext)
    if (Passes(p)) ids.push_back(p->Id());
}

// Which custom field each editable column writes: its edit display string is tried without a
// picture; a column whose string cannot be written is not editable.
void CListPicModel::SettleColumns() {
  m_columns.clear();
  m_editedFields.clear();
  if (!m_pAlbum) return;
  for (ListViewColumn &column : m_pAlbum->listColumns) {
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
    m_editedFields.push_back(fieldId);
  }
}

void CListPicModel::Rebuild() {
  beginResetModel();
  SettleColumns();
  CollectIds(m_ids);
  m_bRowIndexValid = false;
  m_texts.clear();
  m_nExpanded = 0;
  DropKeys();
  endResetModel();
}

void CListPicModel::ReindexRows() const {
  if (m_bRowIndexValid) return;
  m_rowOf.clear();
  m_rowOf.reserve(qsizetype(m_ids.size()));
  for (std::size_t i = 0; i < m_ids.size(); ++i) m_rowOf.insert(m_ids[i], int(i));
  m_bRowIndexValid = true;
}

int CListPicModel::RowOfId(PictureId id) const {
  if (!id) return -1;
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
  return id && m_pAlbum ? m_pAlbum->PictureById(id) : nullptr;
}

void CListPicModel::DropKeys() const {
  m_nKeyColumn = -1;
  m_textKeys.clear();
  m_textRanks.clear();
  m_numberKeys.clear();
}

void CListPicModel::RefreshPicture(PictureId id) {
  MyPicture *picture = m_pAlbum ? m_pAlbum->PictureById(id) : nullptr;
  const int row = RowOfId(id);
  if ((row >= 0) != Passes(picture)) {
    Rebuild();
    return;
  }
  m_texts.remove(id);
  DropKeys();
  if (row < 0) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit headerDataChanged(Qt::Vertical, row, row);
}

void CListPicModel::OnPicturesAdded(const QList<PictureId> &) {
  std::vector<PictureId> ids;
  CollectIds(ids);
  // Pictures appended at the end of the list become rows at the end; any other change of order
  // builds the rows again (the cached texts stay, they belong to the pictures).
  if (ids.size() >= m_ids.size() && std::equal(m_ids.begin(), m_ids.end(), ids.begin())) {
    if (ids.size() == m_ids.size()) return;
    beginInsertRows(QModelIndex(), int(m_ids.size()), int(ids.size()) - 1);
    m_ids = std::move(ids);
    m_bRowIndexValid = false;
    DropKeys();
    endInsertRows();
    return;
  }
  beginResetModel();
  m_ids = std::move(ids);
  m_bRowIndexValid = false;
  DropKeys();
  endResetModel();
}

void CListPicModel::OnPicturesRemoved(const QList<PictureId> &removed) {
  std::vector<int> rows;
  for (PictureId id : removed) {
    m_texts.remove(id);
    if (const int row = RowOfId(id); row >= 0) rows.push_back(row);
  }
  if (rows.empty()) return;
  DropKeys();
  std::sort(rows.begin(), rows.end());
  // Runs of neighbouring rows go at once, from the last run back.
  for (std::size_t end = rows.size(); end > 0;) {
    std::size_t start = end - 1;
    while (start > 0 && rows[start - 1] == rows[start] - 1) --start;
    beginRemoveRows(QModelIndex(), rows[start], rows[end - 1]);
    m_ids.erase(m_ids.begin() + rows[start], m_ids.begin() + rows[end - 1] + 1);
    m_bRowIndexValid = false;
    endRemoveRows();
    end = start;
  }
}

int CListPicModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

int CListPicModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : std::max<int>(1, int(m_columns.size()));
}

const ListViewColumn *CListPicModel::Column(int column) const {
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

const QStringList &CListPicModel::RowTexts(int row) const {
  static const QStringList none;
  const PictureId id = IdAt(row);
  if (!id) return none;
  auto it = m_texts.find(id);
  if (it != m_texts.end()) return *it;
  QStringList texts;
  MyPicture *picture = m_pAlbum ? m_pAlbum->PictureById(id) : nullptr;
  QString text;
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
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ListViewColumn *column = Column(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
      if (!column) return {};
      Qt::Alignment align = Qt::AlignVCenter;
      if (column->nFormat & ListColumnFormat::Centred) align = Qt::AlignVCenter | Qt::AlignHCenter;
      if (column->nFormat & ListColumnFormat::RightAligned) align = Qt::AlignVCenter | Qt::AlignRight;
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
  if (!known || !Apply2DisplayString(m_pView, m_pAlbum, picture, m_pAlbum->listColumns[c].sEditDisplayString,
                                     value.toString(), false, nullptr)) {
    SoundBeep();
    emit dataChanged(index, index);
    return false;
  }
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
      if (c->nFieldType == kFieldDate || c->nFieldType == kFieldTime) return kSortTime;
      for (int row = 0, n = rowCount(); row < n; ++row)
        if (!ListLooksNumeric(CellText(row, column))) return kSortText;
      return kSortNumber;
    }
    case ListColumnFormat::SortNumber: return kSortNumber;
    default: return kSortText;
  }
}

void CListPicModel::PrepareSortKeys(int column) const {
  const bool cached =
      m_nKeyColumn == column && (m_textKeys.size() == m_ids.size() || m_numberKeys.size() == m_ids.size());
  if (!cached) {
    DropKeys();
    const int kind = SortKindOf(column);
    const int n = rowCount();
    if (kind == kSortText) {
      m_textKeys.resize(std::size_t(n));
      for (int row = 0; row < n; ++row) m_textKeys[std::size_t(row)] = CellText(row, column);
    } else {
      const FieldDef *field = kind == kSortTime ? EditedField(column) : nullptr;
      m_numberKeys.resize(std::size_t(n));
      for (int row = 0; row < n; ++row) {
        const QString text = CellText(row, column);
        m_numberKeys[std::size_t(row)] = kind == kSortTime ? TimeKey(PictureAt(row), field, text) : ListNumberKey(text);
      }
    }
    m_nKeyColumn = column;
    m_nKeyKind = kind;
  }
  if (m_nKeyKind != kSortText) return;
  // The texts are ranked once per sort; the proxy then compares ranks.
  const int n = int(m_textKeys.size());
  std::vector<int> order(m_textKeys.size());
  std::iota(order.begin(), order.end(), 0);
  auto textOf = [this](int row) -> const QString & { return m_textKeys[std::size_t(row)]; };
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return textOf(a).compare(textOf(b), Qt::CaseInsensitive) < 0; });
  m_textRanks.assign(std::size_t(n), 0);
  for (int i = 1; i < n; ++i) {
    const int here = order[std::size_t(i)], before = order[std::size_t(i - 1)];
    const bool tie = textOf(here).compare(textOf(before), Qt::CaseInsensitive) == 0;
    m_textRanks[std::size_t(here)] = tie ? m_textRanks[std::size_t(before)] : i;
  }
}

int CListPicModel::CompareRows(int leftRow, int rightRow, int column) const {
  const auto l = std::size_t(leftRow), r = std::size_t(rightRow);
  if (m_nKeyColumn == column && m_nKeyKind == kSortText && l < m_textRanks.size() && r < m_textRanks.size())
    return m_textRanks[l] - m_textRanks[r];
  if (m_nKeyColumn == column && m_nKeyKind == kSortText && l < m_textKeys.size() && r < m_textKeys.size())
    return m_textKeys[l].compare(m_textKeys[r], Qt::CaseInsensitive);
  if (m_nKeyColumn == column && m_nKeyKind != kSortText && l < m_numberKeys.size() && r < m_numberKeys.size()) {
    const double a = m_numberKeys[l], b = m_numberKeys[r];
    return a < b ? -1 : b < a ? 1 : 0;
  }
  // Keys dropped by a change since the sort began: the texts themselves.
  return CellText(leftRow, column).compare(CellText(rightRow, column), Qt::CaseInsensitive);
}

CListSortProxy::CListSortProxy(CListPicModel *model, QObject *parent) : QSortFilterProxyModel(parent), m_pModel(model) {
  // Rows keep their places while cells change; a header click sorts again.
  setDynamicSortFilter(false);
  setSourceModel(model);
}

void CListSortProxy::sort(int column, Qt::SortOrder order) {
  if (column >= 0) m_pModel->PrepareSortKeys(column);
  QSortFilterProxyModel::sort(column, order);
}

bool CListSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
  return m_pModel->CompareRows(left.row(), right.row(), left.column()) < 0;
}
