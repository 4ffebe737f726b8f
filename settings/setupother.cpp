// The Transitions, Monitors and QPX pages of the setup sheet.
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtGui/QPolygonF>
#include <memory>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <cmath>

#include "core/app.h"
#include "core/services.h"
#include "core/stockbitmaps.h"
#include "core/waitcursor.h"
#include "core/xtensionextras.h"
#include "core/xtensionlist.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "settings/albuminfopages.h"
#include "settings/setuplists.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionpreview.h"
#include "slideshow/transitionservices.h"
#include "windows/widgethelpers.h"

namespace {

using albuminfo::Control;

constexpr double kMaxTestDuration = 20.0;

// The test transition's second picture: a 200 x 160 landscape of plain shapes.
QImage TestLandscape() {
  // The size equals the fixed size of the preview control. The sky ends at y = 110, where the
  // grass begins and where the mountain has its base.
  QImage image(200, 160, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 110);
  sky.setColorAt(0, QColor(40, 90, 200));
  sky.setColorAt(1, QColor(170, 210, 250));
  p.fillRect(0, 0, 200, 110, sky);
  p.fillRect(0, 110, 200, 50, QColor(60, 140, 60));
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(250, 210, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(150, 40), 18, 18);
  p.setBrush(QColor(90, 80, 70));
  p.drawPolygon(QPolygonF({QPointF(10, 110), QPointF(70, 45), QPointF(130, 110)}));
  return image;
}

}  // namespace

// --- Transitions ---

CSetupTransitionsPage::CSetupTransitionsPage() : CSetupPage(ids::IDD_SETUP_TRANSITIONS) {
  setWindowTitle(QStringLiteral("Transitions"));
  m_list = Control(new QListWidget(this), 1488, "transitions");
  // Lines stand in title order, not in the order of enumeration, so a row number says nothing
  // about which transition it is; the entry is found through the item's data.
  m_list->setSortingEnabled(true);
  m_duration = Control(new QLineEdit(this), 1491, "duration");
  m_duration->setMaximumWidth(m_duration->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
  m_preview = Control(new CTransitionPreview(this), 1489, "preview");
  m_preview->setFixedSize(200, 160);
  m_forward = Control(new QPushButton(QStringLiteral("&Test >>>"), this), 1490, "testForward");
  m_backward = Control(new QPushButton(QStringLiteral("<<< T&est"), this), 1492, "testBackward");
  connect(m_forward, &QPushButton::clicked, this, [this] { PlayTest(true); });
  connect(m_backward, &QPushButton::clicked, this, [this] { PlayTest(false); });
  // A double click gets here even when the test buttons are disabled, so PlayTest checks for the
  // engine itself.
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { PlayTest(true); });

  auto *label = new QLabel(QStringLiteral("&Available transitions:"), this);
  label->setBuddy(m_list);
  auto *durationLabel = new QLabel(QStringLiteral("&Duration:"), this);
  durationLabel->setBuddy(m_duration);
  auto *grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(m_list, 1, 0, 5, 1);
  grid->addWidget(m_preview, 1, 1, 1, 3);
  grid->addWidget(m_backward, 2, 1);
  grid->addWidget(m_forward, 2, 3);
  grid->addWidget(durationLabel, 3, 1);
  grid->addWidget(m_duration, 3, 2, 1, 2);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(0, 1);
}

// Lists the transitions with a check mark for each enabled one and gives the engine its two test
// pictures. Without an engine, or with no transition listed, the page still opens, but both test
// buttons stay disabled.
bool CSetupTransitionsPage::OnInitDialog() {
  WaitCursor wait;
  m_duration->setText(QString::number(m_dDuration, 'f', 1));
  CTransitionEngine *engine = TheTransitionEngine();
  bool any = false;
  if (engine) {
    // The enumeration has to come before FillList, which puts the entries into the list.
    EnumerateTransitions();
    any = CTransitionEngine::FillList(m_list, true, -1) > 0 && m_list->count() > 0;
    for (int i = 0; i < m_list->count(); ++i) {
      QListWidgetItem *item = m_list->item(i);
      // The entry may be null when the item's data leads to no transition; such a line is shown
      // unchecked.
      const TransitionInfo *entry = TransitionFromItemData(item->data(Qt::UserRole));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(entry && entry->IsEnabled() ? Qt::Checked : Qt::Unchecked);
    }
    if (any) {
      m_list->setCurrentRow(0);
      if (HDIB stock = StockBitmap(StockBitmapId::NoPicture)) {
        engine->SetInputPicture(false, stock);
        // The handle from StockBitmap is released here, so the engine must be finished with it
        // when SetInputPicture returns.
        GlobalFree(stock);
      }
      engine->SetInputPicture(true, TestLandscape());
    }
  }
  m_forward->setEnabled(any);
  m_backward->setEnabled(any);
  return CSetupPage::OnInitDialog();
}

// Takes the duration from the edit line; 0 and 20 are both accepted, while 25 is refused. On
// refusal the user is told, m_dDuration keeps its former value, and false tells the caller to
// stop.
bool CSetupTransitionsPage::ReadControls() {
  if (!IsOpened()) return true;
  bool ok = false;
  double value = QLocale().toDouble(m_duration->text().trimmed(), &ok);
  // The user's locale comes first, so that "1,5" reads as 1.5 where the comma is the decimal sign.
  // The second try, with a decimal point, is needed because the page itself writes the number with
  // QString::number, which uses a point in every locale.
  if (!ok) value = QLocale::c().toDouble(m_duration->text().trimmed(), &ok);
  // The test for finite values is needed for NaN, which compares false with both limits and would
  // otherwise pass as a valid duration.
  if (!ok || !std::isfinite(value) || value < 0 || value > kMaxTestDuration) {
    RefuseControlInput(this, m_duration, theApp.LoadString(ids::IDS_SETUP_DURATION));
    return false;
  }
  m_dDuration = value;
  return true;
}

// Plays the selected transition in the preview, in either direction. The duration is read and
// checked first, and nothing starts while an earlier test is still running.
void CSetupTransitionsPage::PlayTest(bool forward) {
  WaitCursor wait;
  if (!ReadControls()) return;
  CTransitionEngine *engine = TheTransitionEngine();
  if (!engine || engine->IsRunning()) return;
  // A duration of 0 asks for the transition's own one.
  if (m_dDuration == 0) {
    const TransitionInfo *entry = TransitionFromItemData(m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole)
                                                                               : QVariant());
    // The transform must be created before its duration can be asked for. The result is capped
    // like typed input, so 30 becomes 20; with no entry, or when creation fails, it stays 0. The
    // value is then written to the edit line, so later tests use it for other transitions too,
    // until the user enters another.
    m_dDuration = entry && engine->CreateTransform(entry->classId) ? std::min(engine->Duration(), kMaxTestDuration) : 0;
    m_duration->setText(QString::number(m_dDuration, 'g', 4));
  }
  // The colour's own alpha is masked off and full opacity put in its place: 0xA0A0A0 becomes
  // 0xFFA0A0A0.
  engine->m_argbBackground = 0xFF000000u | (palette().color(QPalette::Dark).rgb() & 0xFFFFFFu);
  engine->PlaySelected(m_list, m_preview, m_dDuration, forward);
}

// --- Monitors ---

CSetupMonitorsPage::CSetupMonitorsPage() : CSetupPage(ids::IDD_SETUP_MONITORS) {
  setWindowTitle(QStringLiteral("Monitors"));
  m_count = Control(new QLineEdit(this), 1445, "monitorCount");
  m_count->setReadOnly(true);
  m_count->setMaximumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  m_whole = Control(new QRadioButton(QStringLiteral("Use the &whole virtual screen"), this), 1446, "wholeScreen");
  m_these = Control(new QRadioButton(QStringLiteral("Use this &monitor:"), this), 1447, "theseMonitors");
  m_list = Control(new QListWidget(this), 1448, "monitors");
  m_color = Control(new QPushButton(QStringLiteral("&Color management..."), this), 1486, "colorManagement");
  auto *refresh = Control(new QPushButton(QStringLiteral("&Refresh monitor list"), this), 1635, "refreshMonitors");
  // The clicked signal comes only from the user, not from setChecked, so code that switches these
  // buttons must also set the list's state; ShowMonitorChoice does that.
  connect(m_whole, &QRadioButton::clicked, this, [this] { m_list->setEnabled(false); });
  connect(m_these, &QRadioButton::clicked, this, [this] { m_list->setEnabled(true); });
  connect(m_color, &QPushButton::clicked, this, &CSetupMonitorsPage::OnColorManagement);
  connect(refresh, &QPushButton::clicked, this, &CSetupMonitorsPage::OnRefreshMonitors);

  auto *grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Number of monitors detected:"), this), 0, 0);
  grid->addWidget(m_count, 0, 1, Qt::AlignLeft);
  grid->addWidget(m_whole, 1, 0, 1, 2);
  grid->addWidget(m_these, 2, 0, 1, 2);
  grid->addWidget(m_list, 3, 0, 1, 2);
  grid->addWidget(refresh, 4, 0, Qt::AlignLeft);
  grid->addWidget(m_color, 4, 1, Qt::AlignRight);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);
}

bool CSetupMonitorsPage::OnInitDialog() {
  (m_nUseMonitorType == 1 ? m_these : m_whole)->setChecked(true);
  // This has to follow the choice of the radio button, because ShowMonitorChoice reads it to
  // decide whether the list is usable.
  FillMonitorList();
  m_color->setEnabled(theApp.m_bICMAvailable);
  return CSetupPage::OnInitDialog();
}

void CSetupMonitorsPage::FillMonitorList() {
  // The check marks come from the application's settings, not from the page's m_nUseTheseMonitors.
  // A stored -1 turns into 0xFFFFFFFF here, so every monitor is checked.
  ShowMonitorChoice(m_list, m_count, m_whole, m_these, std::uint32_t(theApp.settings().nUseTheseMonitors));
}

void CSetupMonitorsPage::OnRefreshMonitors() {
  // The table is rebuilt first, as the list, the count and the enabled state are all derived from
  // it.
  theApp.BuildMonitorTable();
  FillMonitorList();
}

void CSetupMonitorsPage::OnColorManagement() { theApp.m_icm.RunColorMatchingDialog(this); }

bool CSetupMonitorsPage::ReadControls() {
  if (!IsOpened()) return true;
  // The two values are kept apart: the check marks are read even when the whole screen is chosen
  // and the list is disabled.
  m_nUseMonitorType = m_these->isChecked() ? 1 : 0;
  m_nUseTheseMonitors = CheckedMonitors(m_list);
  return true;
}

// --- QPX ---

CSetupQPXPage::CSetupQPXPage() : CSetupPage(ids::IDD_SETUP_QPX) {
  setWindowTitle(QStringLiteral("QPX"));
  m_list = Control(new QListWidget(this), 1189, "extensions");
  // The lines are sorted by title, so their order differs from that of the application's plug-in
  // list; the plug-in is reached through its item, not its row.
  m_list->setSortingEnabled(true);
  // The plug-in's own text.
  m_description = Control(PlainTextLabel(QString(), this), 1214, "description");
  m_description->setWordWrap(true);
  m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_namePath = Control(new QLineEdit(this), 1294, "namePath");
  m_namePath->setReadOnly(true);
  m_add = Control(new QPushButton(QStringLiteral("&Add..."), this), 1212, "add");
  m_remove = Control(new QPushButton(QStringLiteral("&Remove"), this), 1213, "remove");
  m_setup = Control(new QPushButton(QStringLiteral("&Setup..."), this), 1217, "setup");
  // The libraries start-up found and could not load, each with its reason.
  m_failed = new QListWidget(this);
  m_failed->setObjectName(QStringLiteral("notLoaded"));
  m_failed->setWordWrap(true);
  // These lines are for reading only, so none can be selected as if Remove or Setup applied to it.
  m_failed->setSelectionMode(QAbstractItemView::NoSelection);
  connect(m_list, &QListWidget::currentRowChanged, this, &CSetupQPXPage::OnSelChange);
  connect(m_list, &QListWidget::itemDoubleClicked, this, &CSetupQPXPage::OnSetup);
  connect(m_add, &QPushButton::clicked, this, &CSetupQPXPage::OnAdd);
  connect(m_remove, &QPushButton::clicked, this, &CSetupQPXPage::OnRemove);
  connect(m_setup, &QPushButton::clicked, this, &CSetupQPXPage::OnSetup);

  auto *title = new QLabel(QStringLiteral("Quirvel eXtension manager"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto *label = new QLabel(QStringLiteral("&Loaded extensions:"), this);
  label->setBuddy(m_list);
  m_failedLabel = new QLabel(theApp.LoadString(ids::IDS_QPX_FAILED_LIST), this);
  m_failedLabel->setBuddy(m_failed);
  auto *note = new QLabel(QStringLiteral("Note: The actions in this page are applied immediately and cannot be undone."), this);
  note->setWordWrap(true);
  auto *grid = new QGridLayout(this);
  grid->addWidget(title, 0, 0, 1, 2);
  grid->addWidget(label, 1, 0);
  grid->addWidget(m_list, 2, 0, 4, 1);
  grid->addWidget(m_add, 2, 1);
  grid->addWidget(m_remove, 3, 1);
  grid->addWidget(m_setup, 4, 1);
  grid->addWidget(m_description, 6, 0, 1, 2);
  grid->addWidget(m_namePath, 7, 0, 1, 2);
  grid->addWidget(m_failedLabel, 8, 0, 1, 2);
  grid->addWidget(m_failed, 9, 0, 1, 2);
  grid->addWidget(note, 10, 0, 1, 2);
  grid->setRowStretch(5, 2);
  grid->setRowStretch(9, 1);
  grid->setColumnStretch(0, 1);
}

// Shows the loaded plug-ins and, below them, those that failed with file name and reason; the full
// path is in the tool tip. The lower list and its label are hidden when nothing failed.
bool CSetupQPXPage::OnInitDialog() {
  FillXtensionList(m_list);
  for (const XtensionFailure &failure : theApp.m_pluginFailures) {
    auto *item = new QListWidgetItem(QStringLiteral("%1: %2").arg(QFileInfo(failure.path).fileName(), failure.reason), m_failed);
    item->setToolTip(failure.path);
  }
  m_failedLabel->setVisible(m_failed->count() > 0);
  m_failed->setVisible(m_failed->count() > 0);
  // Without a loader hook nothing can be added, so the button is disabled and its tool tip says
  // why.
  if (!SetupHooks().loadXtension) {
    m_add->setEnabled(false);
    m_add->setToolTip(theApp.LoadString(ids::IDS_SETUP_NO_QPX_LOADER));
  }
  m_list->setCurrentRow(m_list->count() > 0 ? 0 : -1);
  // With an empty list the current row was -1 already and no signal comes, so this call is what
  // clears the texts and disables Setup and Remove.
  OnSelChange();
  return CSetupPage::OnInitDialog();
}

void CSetupQPXPage::OnSelChange() {
  ShowXtension(XtensionOf(m_list->currentItem()), m_description, m_namePath, m_setup, m_remove);
}

// Loads the chosen library at once, adds it to the list and the application, and saves the plug-in
// list. A cancelled or unavailable file dialog leaves the path empty and ends the method without a
// message.
void CSetupQPXPage::OnAdd() {
  if (!SetupHooks().loadXtension) return;
  const QString title = theApp.LoadString(ids::IDS_QPX_CHOOSE);
  const QStringList filters = DialogFilters(theApp.LoadString(ids::IDS_QPX_FILTER));
  const QString folder = SetupHooks().xtensionFolder ? SetupHooks().xtensionFolder() : QString();
  QString path;
  if (!folder.isEmpty() && Services().chooseFileToOpenIn)
    path = Services().chooseFileToOpenIn(this, title, filters, folder);
  else if (Services().chooseFileToOpen)
    path = Services().chooseFileToOpen(this, title, filters);
  if (path.isEmpty()) return;
  // The pointer owns the plug-in until release() below, so each early return deletes it again.
  std::unique_ptr<QuirvelXtension> x(SetupHooks().loadXtension(path));
  if (!x || !x->IsLoaded()) {
    // The reason follows the message, so that the user knows what to change.
    QString text = theApp.LoadString(ids::IDS_QPX_INVALID);
    if (x && !x->m_strLoadError.isEmpty()) text += QStringLiteral("\n\n") + x->m_strLoadError;
    MessageService::show(text, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  // Duplicates are found by the plug-in's name, not by its path. The name is taken from the loaded
  // object, so this test can only come after loading.
  if (theApp.FindXtension(x->m_strName)) {
    MessageService::show(theApp.LoadString(ids::IDS_QPX_ALREADY_LOADED), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  // The item is made while x still holds the pointer; release() then passes ownership to
  // m_plugins, from which RemoveCurrentXtension later deletes it.
  QListWidgetItem *item = AddXtensionItem(m_list, x.get());
  theApp.m_plugins.append(x.release());
  m_list->setCurrentItem(item);
  // Saving comes after the append, so that the saved list can include the new plug-in.
  SaveXtensionList();
  OnSelChange();
}

void CSetupQPXPage::OnRemove() {
  // When nothing was removed, neither the saved list nor the display needs to change.
  if (!RemoveCurrentXtension(m_list)) return;
  SaveXtensionList();
  OnSelChange();
}

void CSetupQPXPage::OnSetup() {
  // A double click arrives here even while the Setup button is disabled; RunXtensionSetup does
  // nothing for a missing plug-in or one without a set-up entry.
  RunXtensionSetup(XtensionOf(m_list->currentItem()), this);
}
