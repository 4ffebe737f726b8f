// The album viewer's set-up dialog.
#include "viewer/viewersetupdlg.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "settings/setuplists.h"
#include "windows/ctrlid.h"

namespace {

// Builds and runs the viewer's set-up dialog: the choice of monitors, the open album's shrinking
// mode and the loaded extensions. The constructor makes and connects the controls, with Named
// giving one its id and object name and handing it back with its own type. OnInitDialog then fills
// them from the settings and the album, and OnOK writes the values back, the one place here that
// does. Refreshing the monitors and removing an extension act at once and don't wait for OK.
template <typename Widget>
Widget *Named(Widget *widget, int id, const char *name) {
  WithCtrlId(widget, id);
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

CViewerSetupDlg::CViewerSetupDlg(CQuirvelDoc *album, QWidget *parent)
    : CMyDialog(ids::IDD_VIEWER_SETUP, parent), m_album(album) {
  setObjectName(QStringLiteral("viewerSetup"));
  setWindowTitle(tr("Setup"));
  m_monitorsGroup = Named(new QGroupBox(tr("Monitors"), this), ids::IDC_VSETUP_MONITORS_GROUP, "monitorsGroup");
  m_count = Named(new QLineEdit(m_monitorsGroup), ids::IDC_VSETUP_MONITOR_COUNT, "monitorCount");
  m_count->setReadOnly(true);
  m_count->setMaximumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  // Both radio buttons have the group box as parent, which makes Qt switch one off when the other
  // is chosen.
  m_whole = Named(new QRadioButton(tr("Use the &whole virtual screen"), m_monitorsGroup), ids::IDC_VSETUP_WHOLE_SCREEN, "wholeScreen");
  m_these = Named(new QRadioButton(tr("Use this &monitor:"), m_monitorsGroup), ids::IDC_VSETUP_THESE_MONITORS, "theseMonitors");
  m_monitors = Named(new QListWidget(m_monitorsGroup), ids::IDC_VSETUP_MONITOR_LIST, "monitors");
  m_refresh = Named(new QPushButton(tr("&Refresh monitor list"), m_monitorsGroup), ids::IDC_VSETUP_REFRESH, "refreshMonitors");
  auto *monitors = new QGridLayout(m_monitorsGroup);
  monitors->addWidget(new QLabel(tr("Number of monitors detected:"), m_monitorsGroup), 0, 0);
  monitors->addWidget(m_count, 0, 1, Qt::AlignLeft);
  monitors->addWidget(m_whole, 1, 0, 1, 2);
  monitors->addWidget(m_these, 2, 0, 1, 2);
  monitors->addWidget(m_monitors, 3, 0, 1, 2);
  monitors->addWidget(m_refresh, 4, 0, Qt::AlignLeft);

  m_albumGroup = Named(new QGroupBox(tr("Current album"), this), ids::IDC_VSETUP_ALBUM_GROUP, "albumGroup");
  // The album's drawing-surface and video-player flags name choices that nothing here follows:
  // they are not offered, and the album keeps them as they are.
  m_stretch = Named(new QComboBox(m_albumGroup), ids::IDC_VSETUP_STRETCH, "stretchMode");
  // The order is fixed: the album's mode is the index here plus 1, so BLACKONWHITE is 1 and
  // HALFTONE 4. A name put in between would change what the numbers in existing albums mean.
  m_stretch->addItems({QStringLiteral("BLACKONWHITE"), QStringLiteral("WHITEONBLACK"), QStringLiteral("COLORONCOLOR"),
                       QStringLiteral("HALFTONE")});
  auto *albumLayout = new QGridLayout(m_albumGroup);
  albumLayout->addWidget(new QLabel(tr("Shrinking/enlarging mode:"), m_albumGroup), 0, 0);
  albumLayout->addWidget(m_stretch, 0, 1);
  albumLayout->setRowStretch(1, 1);

  m_plugins = Named(new QListWidget(this), ids::IDC_VSETUP_PLUGINS, "plugins");
  m_setup = Named(new QPushButton(tr("&Setup..."), this), ids::IDC_VSETUP_PLUGIN_SETUP, "pluginSetup");
  m_remove = Named(new QPushButton(tr("&Remove"), this), ids::IDC_VSETUP_PLUGIN_REMOVE, "pluginRemove");
  m_pluginPath = Named(new QLineEdit(this), ids::IDC_VSETUP_PLUGIN_PATH, "pluginPath");
  m_pluginPath->setReadOnly(true);
  m_description = Named(new QLabel(this), ids::IDC_VSETUP_PLUGIN_DESCRIPTION, "pluginDescription");
  m_description->setTextFormat(Qt::PlainText);
  m_description->setWordWrap(true);
  m_hidden = Named(new QPushButton(this), ids::IDC_VSETUP_HIDDEN, "hiddenButton");
  m_hidden->hide();
  auto *pluginsLabel = new QLabel(tr("&Loaded extensions:"), this);
  pluginsLabel->setBuddy(m_plugins);
  auto *plugins = new QGridLayout;
  plugins->addWidget(pluginsLabel, 0, 0);
  // The list spans rows 1 to 3 beside the two buttons. Row 3 is the one that stretches, so the
  // spare height goes below the buttons and they stay together at the top.
  plugins->addWidget(m_plugins, 1, 0, 3, 1);
  plugins->addWidget(m_setup, 1, 1);
  plugins->addWidget(m_remove, 2, 1);
  plugins->addWidget(m_description, 4, 0, 1, 2);
  plugins->addWidget(m_pluginPath, 5, 0, 1, 2);
  plugins->setRowStretch(3, 1);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  SetCtrlId(buttons->button(QDialogButtonBox::Ok), ids::IDOK);
  SetCtrlId(buttons->button(QDialogButtonBox::Cancel), ids::IDCANCEL);
  auto *top = new QHBoxLayout;
  top->addWidget(m_monitorsGroup, 1);
  top->addWidget(m_albumGroup, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(plugins, 1);
  layout->addWidget(buttons);

  // clicked isn't sent for setChecked, so OnInitDialog doesn't set off these two; FillMonitorList
  // hands both buttons on together with the list instead.
  connect(m_whole, &QRadioButton::clicked, this, [this] { m_monitors->setEnabled(false); });
  connect(m_these, &QRadioButton::clicked, this, [this] { m_monitors->setEnabled(true); });
  connect(m_refresh, &QPushButton::clicked, this, [this] { OnRefreshMonitorList(); });
  connect(m_plugins, &QListWidget::currentRowChanged, this, [this] { OnPluginSelected(); });
  connect(m_plugins, &QListWidget::itemDoubleClicked, this, [this] { OnPluginSetup(); });
  connect(m_setup, &QPushButton::clicked, this, [this] { OnPluginSetup(); });
  connect(m_remove, &QPushButton::clicked, this, [this] { OnPluginRemove(); });
}

bool CViewerSetupDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  if (theApp.HasLanguageLibrary()) {
    setWindowTitle(theApp.LoadString(ids::IDS_VIEWER_SETUP_TITLE));
    m_monitorsGroup->setTitle(theApp.LoadString(ids::IDS_VIEWER_MONITORS_GROUP));
    m_albumGroup->setTitle(theApp.LoadString(ids::IDS_VIEWER_ALBUM_GROUP));
    m_hidden->setText(theApp.LoadString(ids::IDS_VIEWER_HIDDEN_BUTTON));
    // The controls whose texts the language file holds under their own ids.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{m_setup, m_remove, m_whole, m_these, m_refresh})
      if (const std::optional<int> id = GetCtrlId(b)) b->setText(theApp.LoadString(*id));
  }
  (theApp.settings().nUseMonitorType == 1 ? m_these : m_whole)->setChecked(true);
  FillMonitorList();
  FillXtensionList(m_plugins);
  m_plugins->setCurrentRow(m_plugins->count() > 0 ? 0 : -1);
  // Called directly as well, since an empty list stays at row -1 and sends no currentRowChanged;
  // the description, path and buttons still need their state.
  OnPluginSelected();
  m_albumGroup->setEnabled(m_album != nullptr);
  if (m_album) {
    // Mode 1 is index 0. The clamp puts a mode out of range on the nearest entry: 0 gives index 0,
    // and 9 gives 3.
    m_stretch->setCurrentIndex(std::clamp(m_album->nStretchMode - 1, 0, m_stretch->count() - 1));
  }
  return true;
}

void CViewerSetupDlg::FillMonitorList() {
  // Passes on the monitors held in the settings, so ticks not yet confirmed with OK are not
  // carried over a refresh.
  ShowMonitorChoice(m_monitors, m_count, m_whole, m_these, std::uint32_t(theApp.settings().nUseTheseMonitors));
}

void CViewerSetupDlg::OnRefreshMonitorList() {
  theApp.BuildMonitorTable();
  FillMonitorList();
}

void CViewerSetupDlg::OnPluginSelected() {
  // One call covers the description, the path and both buttons for the current row; the list's
  // signal, OnInitDialog and OnPluginRemove all come through here.
  ShowXtension(XtensionOf(m_plugins->currentItem()), m_description, m_pluginPath, m_setup, m_remove);
}

void CViewerSetupDlg::OnPluginSetup() { RunXtensionSetup(XtensionOf(m_plugins->currentItem()), this); }

void CViewerSetupDlg::OnPluginRemove() {
  // For this run only: the viewer keeps no list of plug-ins in the profile.
  RemoveCurrentXtension(m_plugins);
  // The removal may leave another row current, or none, so the details are shown again.
  OnPluginSelected();
}

void CViewerSetupDlg::OnOK() {
  AppSettings &settings = theApp.settings();
  // 1 stands for the chosen monitors and 0 for the whole virtual screen, as OnInitDialog reads it.
  settings.nUseMonitorType = m_these->isChecked() ? 1 : 0;
  // Stored under either choice, so the ticks are kept for a later switch back to single monitors.
  settings.nUseTheseMonitors = CheckedMonitors(m_monitors);
  // The fields are set before this, because SaveSetting is given a name and not the value.
  theApp.SaveSetting(QStringLiteral("UseMonitorType"));
  theApp.SaveSetting(QStringLiteral("UseTheseMonitors"));
  theApp.ApplyMonitorSelection(true);
  if (theApp.m_bICMAvailable) theApp.m_icm.SaveSettings();
  // The open album's choices hold while it is open; the viewer saves no album.
  if (m_album) {
    // The reverse of OnInitDialog: index 3 goes back as mode 4.
    m_album->nStretchMode = m_stretch->currentIndex() + 1;
  }
  CMyDialog::OnOK();
}
