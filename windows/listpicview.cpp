// The list window: the grid over the album, its editors, the selection shared with the album's
// other windows, the picture positions on its rows, its commands and the printing of the grid.
#include "windows/listpicview.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/fielddef.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/controls/fieldeditor.h"
#include "windows/listgridprint.h"
#include "windows/listpicmodel.h"

// --- the grid ---

CListGrid::CListGrid(CListPicView &owner) : QTableView(&owner), m_owner(owner) {
  setObjectName(QStringLiteral("ListGrid"));
}

void CListGrid::keyPressEvent(QKeyEvent *event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && state() != EditingState && event->modifiers() == Qt::NoModifier) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && (model()->flags(current) & Qt::ItemIsEditable)) {
      edit(current);
    } else if (current.isValid()) {
      m_owner.OpenRow(current.row());
    }
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void CListGrid::mouseDoubleClickEvent(QMouseEvent *event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (at.isValid() && !(model()->flags(at) & Qt::ItemIsEditable)) {
    m_owner.OpenRow(at.row());
    event->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(event);
}

// --- the editors ---

CListCellDelegate::CListCellDelegate(CListPicModel &model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

namespace {

int SourceColumn(const QModelIndex &index) { return index.column(); }

}  // namespace

QWidget *CListCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const {
  const FieldDef *field = m_model.EditedField(SourceColumn(index));
  if (field && (field->nType == kFieldDate || field->nType == kFieldTime)) {
    auto *editor = new CDateTimeCtrl(field->nType == kFieldDate ? CDateTimeCtrl::kDatePart : CDateTimeCtrl::kTimePart, parent);
    editor->setAutoFillBackground(true);
    return editor;
  }
  if (field && field->nType == kFieldList) {
    // A choice only, no typing.
    auto *editor = new CFieldListCombo(parent);
    editor->setEditable(false);
    for (const FieldChoice &choice : field->choices) editor->addItem(choice.sValue);
    return editor;
  }
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void CListCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
  const QString text = index.data(Qt::EditRole).toString();
  if (auto *picker = qobject_cast<CDateTimeCtrl *>(editor)) {
    // The picture's own value of the field, not the text the column shows.
    const FieldDef *field = m_model.EditedField(SourceColumn(index));
    std::int32_t time = 0;
    auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
    const int row = proxy ? proxy->mapToSource(index).row() : index.row();
    if (MyPicture *picture = m_model.PictureAt(row); picture && field)
      if (const CustomFieldValue *value = picture->findCustomField(field->nKeyID)) time = value->lTime;
    SetDateTimeCtrlTime(picker, time ? &time : nullptr);
    return;
  }
  if (auto *combo = qobject_cast<CFieldListCombo *>(editor)) {
    const int at = combo->findText(text);
    combo->setCurrentIndex(at >= 0 ? at : 0);
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void CListCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
  if (auto *picker = qobject_cast<CDateTimeCtrl *>(editor)) {
    const bool timeOnly = picker->Part() == CDateTimeCtrl::kTimePart;
    std::int32_t time = 0;
    const int result = GetDateTimeCtrlTime(picker, time, timeOnly ? CDateTimeCtrl::kTimePart : CDateTimeCtrl::kDatePart);
    // No value clears the field.
    model->setData(index, result == CDateTimeCtrl::GDT_VALID ? ListFieldTimeText(time, timeOnly) : QString(), Qt::EditRole);
    return;
  }
  if (auto *combo = qobject_cast<CFieldListCombo *>(editor)) {
    model->setData(index, combo->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void CListCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const {
  // Pickers need their own height; they stand over the cell, as wide as it.
  QRect box = option.rect;
  box.setHeight(std::max(box.height(), editor->sizeHint().height()));
  box.setWidth(std::max(box.width(), editor->minimumSizeHint().width()));
  editor->setGeometry(box);
}

// --- the window ---

CListPicView::CListPicView(CDocument &document, QWidget *parent) : CQuirvelView(document, parent) {
  setObjectName(QStringLiteral("ListPicView"));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);

  m_pModel = new CListPicModel(GetAlbum(), this, this);
  m_pProxy = new CListSortProxy(m_pModel, this);
  m_pGrid = new CListGrid(*this);
  m_pGrid->setItemDelegate(new CListCellDelegate(*m_pModel, m_pGrid));
  m_pGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  m_pGrid->setWordWrap(false);
  m_pGrid->setTextElideMode(Qt::ElideRight);
  m_pGrid->setCornerButtonEnabled(true);
  // Every row is one line high: the grid's height never needs a look at the rows.
  QHeaderView *rows = m_pGrid->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);
  rows->setSectionsClickable(true);
  QHeaderView *titles = m_pGrid->horizontalHeader();
  // Columns fit the rows on the screen, not the whole album.
  titles->setResizeContentsPrecision(0);
  titles->setSectionsMovable(false);
  titles->setSortIndicator(-1, Qt::AscendingOrder);
  titles->setStretchLastSection(true);
  m_pGrid->setModel(m_pProxy);
  m_pGrid->setSortingEnabled(true);
  setFocusProxy(m_pGrid);

  connect(m_pGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CListPicView::OnGridSelectionChanged);
  connect(m_pGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) { OnCurrentRowChanged(current); });
  // A sort moves the rows: the current position follows the current picture.
  connect(m_pProxy, &QAbstractItemModel::layoutChanged, this, [this] {
    if (MyPicture *current = m_current.get()) SetCurrentPicture(current);
    ScheduleSelectionSync();
  });
  // Rows collected from the album come with their pictures' selection (one walk for both).
  connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] {
    SelectSourceRows(m_pModel->SelectedRowsAtCollect());
    if (m_bOpening) m_bCollectedWhileOpening = true;
  });
  connect(m_pModel, &QAbstractItemModel::rowsInserted, this,
          [this] { SelectSourceRows(m_pModel->SelectedRowsAtCollect()); });
  connect(m_pModel, &CListPicModel::pictureEdited, this, [this](PictureId id) {
    // The album's other windows show the edited picture's new texts.
    if (CQuirvelDoc *album = GetAlbum())
      if (MyPicture *picture = album->PictureById(id)) album->UpdateAllViews(this, UpdateHint::PictureInfo, picture);
  });

  SetWalkOrder(this);
  MapListCommands();
  // The rows are built by the first update (OnInitialUpdate).
}

CListPicView::~CListPicView() {
  SetWalkOrder(nullptr);
  // The grid and its models go first, while this window is whole: what they tell on the way out
  // reaches nobody.
  for (QObject *sender : std::initializer_list<QObject *>{m_pGrid->selectionModel(), m_pProxy, m_pModel})
    if (sender) QObject::disconnect(sender, nullptr, this, nullptr);
  delete m_pGrid;
  delete m_pProxy;
  delete m_pModel;
}

void CListPicView::Install() {
  SetChildViewFactory(kListWindow, [](CDocument &document) -> CView * {
    return document.AsAlbum() ? new CListPicView(document) : nullptr;
  });
}

void CListPicView::Build() {
  // The rows come in album order again (before they are built, so that they are not sorted first).
  m_pGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  m_pProxy->sort(-1);
  m_pModel->SetFindResult(IsFindResult());
  m_pModel->Rebuild();
  for (int c = 0; c < m_pModel->columnCount(); ++c) m_pGrid->setColumnHidden(c, c == 0);
  QTimer::singleShot(0, m_pGrid, [grid = m_pGrid] { grid->resizeColumnsToContents(); });
  if (MyPicture *current = m_current.get()) SetCurrentPicture(current);
  // A window just opened starts on its first row, which the opening already showed in the status
  // bar: the grid's first current row need not show it again.
  else if (m_pProxy->rowCount() > 0)
    m_current = PictureHandle(PictureOfRow(0));
}

void CListPicView::OnInitialUpdate() {
  m_bOpening = true;
  m_bCollectedWhileOpening = false;
  CQuirvelView::OnInitialUpdate();
  m_bOpening = false;
  m_bCollectedWhileOpening = false;
}

void CListPicView::resizeEvent(QResizeEvent *event) {
  CQuirvelView::resizeEvent(event);
  m_pGrid->setGeometry(rect());
}

void CListPicView::focusInEvent(QFocusEvent *event) {
  CQuirvelView::focusInEvent(event);
  m_pGrid->setFocus();
  Redraw();
}

// The opening builds the rows (the walk counts the album's selection) and changes no selection
// before it shows the status text: the count is known without a walk.
bool CListPicView::KnownSelectedCount(const CQuirvelDoc *album, long long &count) const {
  if (!m_bOpening || !m_bCollectedWhileOpening || !album || album != GetAlbum()) return false;
  count = m_pModel->SelectedCountAtCollect();
  return true;
}

// --- positions ---

int CListPicView::OrderCount() const { return m_pProxy->rowCount(); }

MyPicture *CListPicView::OrderAt(int position) const { return PictureOfRow(position); }

int CListPicView::OrderIndexOf(const MyPicture *picture) const { return RowOfPicture(picture); }

int CListPicView::RowOfPicture(const MyPicture *picture) const {
  return m_pProxy->RowOfSource(m_pModel->RowOf(picture));
}

MyPicture *CListPicView::PictureOfRow(int row) const {
  return m_pModel->PictureAt(m_pProxy->SourceRow(row));
}

int CListPicView::FindVisiblePicture(const MyPicture *picture) const { return m_pModel->RowOf(picture); }

// --- updates ---

void CListPicView::OnUpdate(CView *, std::intptr_t hint, void *hintObject) {
  if (!GetAlbum()) return;
  switch (hint) {
    case UpdateHint::General:
    case UpdateHint::ListChanged:
    case UpdateHint::TabsChanged:
    case 5: Build(); break;
    case UpdateHint::ShowCurrent: {
      auto *picture = static_cast<MyPicture *>(hintObject);
      m_pGrid->viewport()->update();
      if (RowOfPicture(picture) >= 0) {
        picture->nViewFlags |= 1;
        m_current = PictureHandle(picture);
        SetCurrentPicture(picture);
      }
      Redraw();
      if (RowOfPicture(picture) >= 0) EnsureVisible(picture, -1);
      break;
    }
    case UpdateHint::PictureInfo:
      // A picture now hidden or shown again gains or loses its row.
      if (auto *picture = static_cast<MyPicture *>(hintObject); picture && picture->pAlbum == GetAlbum())
        m_pModel->RefreshPicture(picture->Id());
      Redraw();
      break;
    default: break;
  }
}

// --- selection ---

void CListPicView::RepaintArea(const QRect &) {
  ScheduleSelectionSync();
  m_pGrid->viewport()->update();
}

void CListPicView::ScheduleSelectionSync() {
  if (m_bSyncPending) return;
  m_bSyncPending = true;
  QTimer::singleShot(0, this, [this] {
    m_bSyncPending = false;
    SyncSelectionFromPictures();
  });
}

void CListPicView::SyncSelectionFromPictures() {
  CQuirvelDoc *album = GetAlbum();
  if (!album || !m_pGrid->selectionModel() || m_pProxy->columnCount() == 0) return;
  // The rows of the selected pictures, found by going over the album's order once: the model's
  // rows are the album's pictures that pass, in album order, so no look-up of every row is needed.
  const CQuirvelDoc::ListOrder &order = album->Order();
  std::vector<int> sourceRows;
  int source = 0;
  const int rowCount = m_pModel->rowCount();
  for (std::size_t i = 0; i < order.ids.size() && source < rowCount; ++i) {
    if (m_pModel->IdAt(source) != order.ids[i]) continue;
    if (order.pictures[i]->IsSelected()) sourceRows.push_back(source);
    ++source;
  }
  SelectSourceRows(sourceRows);
}

void CListPicView::SelectSourceRows(const std::vector<int> &sourceRows) {
  QItemSelectionModel *model = m_pGrid->selectionModel();
  const int columns = m_pProxy->columnCount();
  if (!model || columns == 0) return;
  std::vector<int> wantedRows;
  wantedRows.reserve(sourceRows.size());
  for (int source : sourceRows)
    if (const int row = m_pProxy->RowOfSource(source); row >= 0) wantedRows.push_back(row);
  std::sort(wantedRows.begin(), wantedRows.end());
  std::vector<int> nowRows;
  for (const QModelIndex &index : model->selectedRows()) nowRows.push_back(index.row());
  std::sort(nowRows.begin(), nowRows.end());
  // Only a real difference touches the grid's selection.
  if (nowRows == wantedRows) return;
  QItemSelection wanted;
  for (std::size_t i = 0; i < wantedRows.size();) {
    std::size_t last = i;
    while (last + 1 < wantedRows.size() && wantedRows[last + 1] == wantedRows[last] + 1) ++last;
    wanted.select(m_pProxy->index(wantedRows[i], 0), m_pProxy->index(wantedRows[last], columns - 1));
    i = last + 1;
  }
  m_bSyncing = true;
  model->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_bSyncing = false;
}

void CListPicView::OnGridSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected) {
  if (m_bSyncing) return;
  bool changed = false;
  auto apply = [&](const QItemSelection &selection, bool on) {
    for (const QItemSelectionRange &range : selection)
      for (int row = range.top(); row <= range.bottom(); ++row)
        if (MyPicture *picture = PictureOfRow(row); picture && picture->IsSelected() != on) {
          if (on)
            picture->nViewFlags |= 1u;
          else
            picture->nViewFlags &= ~1u;
          changed = true;
        }
  };
  apply(deselected, false);
  apply(selected, true);
  if (changed) RepaintOtherViews();
  ShowPendingStatus();
}

void CListPicView::RepaintOtherViews() {
  CQuirvelDoc *album = GetAlbum();
  if (!album) return;
  for (CView *v : album->GetViews())
    if (auto *view = dynamic_cast<CQuirvelView *>(v); view && view != this) view->RepaintArea(QRect());
}

void CListPicView::OnCurrentRowChanged(const QModelIndex &current) {
  MyPicture *picture = PictureOfRow(current.row());
  if (!picture || picture == m_current.get()) return;
  m_current = PictureHandle(picture);
  // A click makes the row current before it selects it: the status text ("%AS selected") waits
  // for the selection, which follows at once or not at all.
  SetCurrentPicture(picture, false);
  if (!m_bStatusPending) {
    m_bStatusPending = true;
    QTimer::singleShot(0, this, [this] { ShowPendingStatus(); });
  }
}

void CListPicView::ShowPendingStatus() {
  if (!m_bStatusPending) return;
  m_bStatusPending = false;
  if (MyPicture *current = m_current.get()) ShowPictureStatus(current);
}

MyPicture *CListPicView::SelectOnly(MyPicture *picture) {
  if (CQuirvelDoc *album = GetAlbum()) album->ClearSelection();
  if (picture) picture->nViewFlags |= 1u;
  RepaintOtherViews();
  SyncSelectionFromPictures();
  return picture;
}

void CListPicView::Redraw() {
  SyncSelectionFromPictures();
  m_pGrid->viewport()->update();
}

void CListPicView::EnsureVisible(MyPicture *picture, int position) {
  const int row = position >= 0 ? position : RowOfPicture(picture);
  if (row < 0 || row >= m_pProxy->rowCount()) return;
  const int column = std::max(0, m_pGrid->horizontalHeader()->logicalIndexAt(0));
  m_pGrid->scrollTo(m_pProxy->index(row, column));
}

void CListPicView::SortByColumn(int column, Qt::SortOrder order) {
  // A changed sort indicator sorts through the header, as a click on a title does; the same one
  // again sorts the rows once more. (The grid's own sortByColumn would sort twice.)
  QHeaderView *titles = m_pGrid->horizontalHeader();
  if (titles->sortIndicatorSection() != column || titles->sortIndicatorOrder() != order)
    titles->setSortIndicator(column, order);
  else
    m_pProxy->sort(column, order);
}

void CListPicView::OpenRow(int row) {
  MyPicture *picture = PictureOfRow(row);
  if (!picture) return;
  SelectOnly(picture);
  m_current = PictureHandle(picture);
  SetCurrentPicture(picture);
  // As Enter in the thumbnail view: the current picture is shown.
  CommandRouter::Instance().ExecuteFrom(this, ids::ID_VIEW_PICTURE);
}

// --- commands ---

void CListPicView::MapListCommands() {
  using namespace ids;
  m_listCommands.On(ID_PRINT_ALBUM, [this] { PrintGrid(); });
  // The grid has no print preview: the thumbnail view's preview stays off here.
  m_listCommands.On(ID_FILE_PRINT_PREVIEW, [] {}, [](CmdUI &ui) { ui.Enable(false); });
  // The grid's Copy: the selected rows as text, a tab between cells.
  m_listCommands.On(ID_EDIT_COPY, [this] {
    QStringList lines;
    const int columns = m_pModel->columnCount();
    for (int row = 0, n = m_pProxy->rowCount(); row < n; ++row) {
      MyPicture *picture = PictureOfRow(row);
      if (!picture || !picture->IsSelected()) continue;
      const int source = m_pModel->RowOf(picture);
      QStringList cells;
      for (int c = 0; c < columns; ++c) cells << m_pModel->CellText(source, c);
      lines << cells.join(QLatin1Char('\t'));
    }
    if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }, [this](CmdUI &ui) { ui.Enable(Walk().GetFirstSelected() != nullptr); });
}

bool CListPicView::OnCommand(int id) {
  // The list's rows are the whole album.
  if (CQuirvelDoc *album = GetAlbum(); album && album->ReadingRest() && m_listCommands.Handles(id)) album->FinishReadingRest();
  return m_listCommands.Dispatch(id) || CQuirvelView::OnCommand(id);
}

bool CListPicView::OnUpdateCommandUI(CmdUI &ui) {
  return m_listCommands.Update(ui) || CQuirvelView::OnUpdateCommandUI(ui);
}

bool CListPicView::HasCommandHandler(int id) const {
  return m_listCommands.Handles(id) || CQuirvelView::HasCommandHandler(id);
}

// --- printing ---

bool CListPicView::PrintGridTo(QPrinter &printer) {
  CListGridPages pages(*m_pModel, *m_pProxy, this);
  return pages.Print(printer);
}

void CListPicView::PrintGrid() {
  QPrinter printer(QPrinter::HighResolution);
  if (CQuirvelDoc *album = GetAlbum()) printer.setDocName(album->GetTitle());
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  if (MessageService::runModal(dialog) != QDialog::Accepted) return;
  if (!PrintGridTo(printer)) {
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    MessageService::show(theApp.LoadString(ids::IDS_LIST_PRINT_FAILED).arg(where), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, this);
  }
}
