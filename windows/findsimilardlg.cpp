// The Find similar window.
#include "windows/findsimilardlg.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>
#include <optional>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/services.h"
#include "core/storedthumbnail.h"
#include "core/waitcursor.h"
#include "imaging/dibgray.h"
#include "imaging/qimagebridge.h"
#include "resources/ids.h"
#include "windows/commands/longloop.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"

namespace {

// Runs the search for look-alike pictures from a single modeless window, tracked by this guarded
// pointer. Open gives the window a view and a reference picture, and OnFind walks the view's
// pictures, sets or clears their selection flag and reports the count. The grey copies stay on the
// pictures between searches, so a new slider value needs just the comparison again. FreeCopies
// reaches them through m_pView, so it has to run before that pointer is cleared or moved to
// another view. The reference is held by handle and fetched again at each use, as it may disappear
// meanwhile.
QPointer<CFindSimilarDlg> g_findSimilar;

// A picture fitted into the widget keeping its proportions, centred; nothing without one.
class BitmapPreview : public QWidget {
 public:
  using Source = std::function<QImage()>;
  // The source is asked for the image at every paint, so the widget stores no image and a plain
  // update() shows a new reference or a new copy.
  BitmapPreview(Source source, QWidget *parent) : QWidget(parent), m_source(std::move(source)) {
    setMinimumSize(96, 96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    const QImage image = m_source();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    // Leaves 2 pixels free on each side and enlarges small images too. In a 100 x 100 widget a 200
    // x 100 image is fitted into 96 x 96, becomes 96 x 48 and is drawn at (2, 26).
    const QSize fitted = image.size().scaled(rect().size() - QSize(4, 4), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, image);
  }

 private:
  Source m_source;
};

}  // namespace

CFindSimilarDlg::CFindSimilarDlg(QWidget *parent) : CMyDialog(ids::IDD_FIND_SIMILAR, parent) {
  setWindowTitle(theApp.LoadString(ids::IDD_FIND_SIMILAR));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setSizeGripEnabled(true);
  m_pReferencePreview = WithCtrlId(new BitmapPreview(
                                       [this]() -> QImage {
                                         MyPicture *p = m_reference.get();
                                         if (!p) return QImage();
                                         const ThumbnailRef thumb = p->thumbnail();
                                         return thumb ? DIBToQImage(thumb.get()) : QImage();
                                       },
                                       this),
                                   ids::IDC_SIMILAR_REFERENCE);
  m_pCopyPreview = WithCtrlId(new BitmapPreview(
                                  [this]() -> QImage {
                                    MyPicture *p = m_reference.get();
                                    return p && p->hCompare ? DIBToQImage(p->hCompare) : QImage();
                                  },
                                  this),
                              ids::IDC_SIMILAR_COPY);
  m_pThreshold = WithCtrlId(new QSlider(Qt::Horizontal, this), ids::IDC_SIMILAR_THRESHOLD);
  m_pThreshold->setRange(0, 255);
  m_pMaxDiff = WithCtrlId(new QSlider(Qt::Horizontal, this), ids::IDC_SIMILAR_MAXDIFF);
  m_pMaxDiff->setRange(0, 100);
  m_pThresholdValue = WithCtrlId(new QLineEdit(this), ids::IDC_SIMILAR_THRESHOLD_VALUE);
  m_pMaxDiffValue = WithCtrlId(new QLineEdit(this), ids::IDC_SIMILAR_MAXDIFF_VALUE);
  for (QLineEdit *e : {m_pThresholdValue, m_pMaxDiffValue}) {
    e->setReadOnly(true);
    e->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")));
  }
  connect(m_pThreshold, &QSlider::valueChanged, this, [this] { ShowValues(); });
  connect(m_pMaxDiff, &QSlider::valueChanged, this, [this] { ShowValues(); });
  m_pResult = WithCtrlId(new QLabel(this), ids::IDC_SIMILAR_RESULT);
  m_pResult->setFrameShape(QFrame::StyledPanel);
  // Reserves room for a long result, so that the layout does not shift when the text changes.
  m_pResult->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000 pictures found (00000 selected)")));
  auto *find = WithCtrlId(new QPushButton(tr("&Find"), this), ids::IDC_SIMILAR_FIND);
  find->setDefault(true);
  connect(find, &QPushButton::clicked, this, [this] { OnFind(); });
  auto *close = WithCtrlId(new QPushButton(tr("&Close"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);

  auto *previews = new QHBoxLayout;
  previews->addWidget(m_pReferencePreview);
  previews->addWidget(m_pCopyPreview);
  auto *values = new QGridLayout;
  auto *thresholdLabel = new QLabel(tr("&Threshold:"), this);
  thresholdLabel->setBuddy(m_pThreshold);
  auto *maxDiffLabel = new QLabel(tr("&Maximum difference:"), this);
  maxDiffLabel->setBuddy(m_pMaxDiff);
  values->addWidget(thresholdLabel, 0, 0);
  values->addWidget(m_pThreshold, 0, 1);
  values->addWidget(m_pThresholdValue, 0, 2);
  values->addWidget(maxDiffLabel, 1, 0);
  values->addWidget(m_pMaxDiff, 1, 1);
  values->addWidget(m_pMaxDiffValue, 1, 2);
  values->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_pResult, 1);
  buttons->addWidget(find);
  buttons->addWidget(close);
  buttons->addWidget(help);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(previews, 1);
  layout->addLayout(values);
  layout->addLayout(buttons);
}

CFindSimilarDlg::~CFindSimilarDlg() { FreeCopies(); }

CFindSimilarDlg *CFindSimilarDlg::Instance() { return g_findSimilar; }

CFindSimilarDlg *CFindSimilarDlg::Open(CQuirvelView *view) {
  MyPicture *current = view ? view->GetCurrentPicture() : nullptr;
  if (!current) return nullptr;
  // The open window is reused with its slider positions. Copies have to be freed before SetTarget,
  // because FreeCopies finds the album through the old m_pView.
  if (CFindSimilarDlg *open = g_findSimilar) {
    // Another view's copies are not this one's: that window's work ends.
    if (open->m_pView != view) open->FreeCopies();
    open->SetTarget(view, current);
    open->Refresh();
    open->show();
    open->raise();
    open->OnFind();
    return open;
  }
  auto *dialog = new CFindSimilarDlg(view->window());
  g_findSimilar = dialog;
  // The target comes before the initialization: OnInitDialog calls Refresh, which builds the copy
  // of m_reference.
  dialog->SetTarget(view, current);
  dialog->EnsureInitialized();
  dialog->show();
  return dialog;
}

void CFindSimilarDlg::CloseFor(const CQuirvelView *view) {
  if (CFindSimilarDlg *open = g_findSimilar; open && open->m_pView == view) {
    // The copies go while the view can still lead to its album. With m_pView cleared, the
    // FreeCopies call in the destructor then does nothing, and deleting the window resets
    // g_findSimilar by itself.
    open->FreeCopies();
    open->m_pView = nullptr;
    delete open;
  }
}

void CFindSimilarDlg::SetTarget(CQuirvelView *view, MyPicture *reference) {
  m_pView = view;
  m_reference = PictureHandle(reference);
}

bool CFindSimilarDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Stored values are brought into the slider ranges: a threshold of 300 becomes 255.
  m_pThreshold->setValue(std::clamp(theApp.settings().nFuzzyThreshold, 0, 255));
  m_pMaxDiff->setValue(std::clamp(theApp.settings().nFuzzyMaxDiff, 0, 100));
  // Needed although the sliders are connected to ShowValues: a slider sends valueChanged only when
  // its value changes, so a stored 0 would leave its box empty.
  ShowValues();
  Refresh();
  return true;
}

int CFindSimilarDlg::Threshold() const { return m_pThreshold->value(); }
int CFindSimilarDlg::MaxDifference() const { return m_pMaxDiff->value(); }
QString CFindSimilarDlg::ResultText() const { return m_pResult->text(); }

void CFindSimilarDlg::ShowValues() {
  m_pThresholdValue->setText(QString::number(m_pThreshold->value()));
  m_pMaxDiffValue->setText(QString::number(m_pMaxDiff->value()));
}

void CFindSimilarDlg::Refresh() {
  const int side = theApp.settings().nFuzzySizePic;
  // An existing copy is kept, even if nFuzzySizePic has changed since it was made.
  if (MyPicture *p = m_reference.get(); p && !p->hCompare) p->makeComparisonThumbnail(side, side);
  m_pReferencePreview->update();
  m_pCopyPreview->update();
}

int CFindSimilarDlg::OnFind() {
  CQuirvelView *view = m_pView;
  MyPicture *reference = m_reference.get();
  if (!view || !reference) return -1;
  const int threshold = Threshold();
  const int maxDiff = MaxDifference();
  // Both values are stored before the search starts, so they are kept even when it is stopped or
  // finds nothing.
  theApp.settings().nFuzzyThreshold = threshold;
  theApp.settings().nFuzzyMaxDiff = maxDiff;
  theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("FuzzyThreshold"), threshold);
  theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("FuzzyMaxDiff"), maxDiff);

  const int side = theApp.settings().nFuzzySizePic;
  if (!reference->hCompare) reference->makeComparisonThumbnail(side, side);
  // The search compares with a copy of its own of the reference's grey copy, locked once: the
  // picture may go while the loop lets events through.
  struct OwnedBlock {
    HDIB block;
    ~OwnedBlock() {
      if (block) GlobalFree(block);
    }
  } referenceCopy{reference->hCompare ? DuplicateGlobal(reference->hCompare) : nullptr};
  // Declared after referenceCopy so that it is destroyed first: the comparer works on that block
  // and must be gone when the block is freed. Without a grey copy of the reference it stays empty,
  // and then no picture matches.
  std::optional<GreyCopyComparer> comparer;
  if (referenceCopy.block) comparer.emplace(referenceCopy.block);
  int found = 0;
  bool stopped = false;
  {
    // The count just tells the loop object how many steps to expect. The walk itself ends at the
    // first position that has no picture, so it copes with a view that shrinks on the way.
    const int count = view->GetPictureCount();
    LongLoop loop(count, theApp.LoadString(ids::IDS_FINDING_SIMILAR), LongLoop::WaitCursor);
    // Positions are asked afresh at every step: while the loop lets events through, a script may
    // remove pictures or close the view.
    for (int position = 0;; ++position) {
      if (!loop.step()) {
        stopped = true;
        break;
      }
      // Both pointers are fetched again after step(), which lets events through. If OnCancel ran
      // meanwhile, m_pView is null and the search ends here with -1, leaving the result text as it
      // was.
      view = m_pView;
      reference = m_reference.get();
      if (!view || !reference) return -1;
      MyPicture *p = view->GetPictureAt(position);
      if (!p) break;
      if (p == reference) {
        // Bit 0 of nViewFlags is the selection. The reference is selected without being compared
        // and is not counted in found.
        p->nViewFlags |= 1;
        continue;
      }
      if (!p->hCompare) p->makeComparisonThumbnail(side, side);
      if (comparer && comparer->Alike(p->hCompare, threshold, maxDiff)) {
        p->nViewFlags |= 1;
        ++found;
      } else {
        // Clearing the bit makes the result replace the earlier selection. After a stop, the
        // pictures not yet reached keep the state they had.
        p->nViewFlags &= ~1u;
      }
    }
  }
  if (m_pView) m_pView->Redraw();
  // The second number includes the reference: 3 similar pictures give 3 found and 4 selected.
  const QString text = found > 0 ? theApp.LoadString(ids::IDS_SIMILAR_FOUND).arg(found).arg(found + 1)
                                 : theApp.LoadString(ids::IDS_NO_SIMILAR_FOUND);
  m_pResult->setText(text);
  if (g_pMainFrame) g_pMainFrame->SetMessageText(text);
  m_pCopyPreview->update();
  // A stopped search returns -1, though the text above shows what was found up to then.
  return stopped ? -1 : found;
}

void CFindSimilarDlg::FreeCopies() {
  CQuirvelView *view = m_pView;
  CQuirvelDoc *album = view ? view->GetAlbum() : nullptr;
  if (!album) return;
  // Every picture of the album: a copy made under another keyword tab goes too.
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) p->freeComparisonCopy();
}

void CFindSimilarDlg::OnCancel() {
  // Close ends the window; the copies go with it.
  FreeCopies();
  // The window lives on until deleteLater takes effect. Clearing m_pView keeps its destructor from
  // freeing copies that a newly opened window may have made by then, and clearing g_findSimilar
  // makes Open create a new window instead of reusing this one.
  m_pView = nullptr;
  if (g_findSimilar == this) g_findSimilar = nullptr;
  hide();
  deleteLater();
}
