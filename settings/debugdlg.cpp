// The Debug dialog and the system report.
#include "settings/debugdlg.h"

#include <QtCore/QDir>
#include <QtDBus/QDBusConnection>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "core/services.h"
#include "imaging/libraryversions.h"
#include "resources/ids.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/mediamoduleloader.h"
#include "windows/controls/reportlistbox.h"
#include "windows/ctrlid.h"

namespace {

// Gathers what the program and the machine report about themselves into a SystemFacts value and
// turns that value into report lines with icon numbers. The dialog shows the program's debug word
// as hexadecimal text and writes it back only on OK. Its check button collects the facts anew,
// builds the lines and refills the list box. The icon numbers tie the parts together: the lines
// carry them, and the strip loaded in OnInitDialog must hold the pictures in the same order.
template <typename W>
W *Control(W *widget, int id) {
  SetCtrlId(widget, id);
  return widget;
}

// Positions in the strip that reportIconStrip paints, so another icon needs a number here, an
// entry in that array and a wider strip.
constexpr int kIconHeading = 0;
constexpr int kIconOk = 1;
constexpr int kIconMissing = 2;
// Must stay equal to the strip's fill colour, since LoadIcons receives it as the mask.
constexpr COLORREF kIconMask = RGB(0, 255, 255);

// The report's icons as one strip of 16-pixel icons on the mask colour.
QImage reportIconStrip(const QStyle *style) {
  // Three icons of 16 pixels make 48, starting at x = 0, 16 and 32. RGB32 keeps no transparency,
  // so the fill colour has to mark the background.
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(QColor(0, 255, 255));
  QPainter painter(&strip);
  const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_DialogApplyButton,
                                          QStyle::SP_MessageBoxCritical};
  for (int i = 0; i < 3; ++i) painter.drawPixmap(i * 16, 0, style->standardIcon(icons[i]).pixmap(16, 16));
  return strip;
}

QString yesNo(bool yes) { return yes ? QStringLiteral("Yes") : QStringLiteral("No"); }

}  // namespace

// Each digit shifts the word left by four bits: "0x1F" gives 1, then 16 + 15 = 31. Beyond eight
// digits the first ones are shifted out, so "123456789" gives 0x23456789.
std::uint32_t ParseDebugWord(const QString &text) {
  QStringView rest = QStringView(text).trimmed();
  if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) rest = rest.mid(2);
  std::uint32_t word = 0;
  for (const QChar c : rest) {
    // A digit's place in the string is its value, so "c" gives 12; lowering the case lets "C"
    // match too.
    const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    // The digits read so far are kept: "12g4" gives 0x12.
    if (digit < 0) break;
    word = (word << 4) | std::uint32_t(digit);
  }
  return word;
}

// Facts that cannot be had keep their defaults: without a primary screen the sizes stay 0, and
// without a media module there are no formats and no audio outputs.
SystemFacts CollectSystemFacts() {
  SystemFacts facts;
  facts.version = theApp.m_strVersion;
  facts.osText = theApp.GetOSVersionText();
  // Left empty without a language file, which makes BuildSystemReport omit the language line.
  if (theApp.HasLanguageLibrary()) facts.languageName = theApp.LoadString(ids::IDS_LANGUAGE_NAME);
  facts.monitors = theApp.monitors().nMonitors;
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    facts.width = screen->geometry().width();
    facts.height = screen->geometry().height();
    facts.depth = screen->depth();
    // The rate is a fraction on many screens; 59.94 is reported as 60.
    facts.refreshHz = qRound(screen->refreshRate());
  }
  const OptionalFeatures &f = theApp.m_features;
  facts.features = {{QStringLiteral("Monitor enumeration"), f.monitorEnumeration},
                    {QStringLiteral("Translucent windows"), f.translucentWindows},
                    {QStringLiteral("Full-screen back buffers"), f.fullScreenSurfaces},
                    {QStringLiteral("Media error texts"), f.mediaErrorTexts},
                    {QStringLiteral("Special folders"), f.specialFolders},
                    {QStringLiteral("Colour management"), f.colorManagement}};
  facts.libraries.append({QStringLiteral("Qt"), QString::fromLatin1(qVersion())});
  facts.libraries += ImagingLibraryVersions();
  // Qt opens this shared connection on first use, so the check itself may connect to the bus.
  facts.sessionBus = QDBusConnection::sessionBus().isConnected();
  if (MediaModule *media = TheMediaModule()) {
    facts.mediaFormats = media->DecodedFormats();
    facts.audioOutputs = media->AudioOutputCount();
  }
  // Device nodes are not regular files, so QDir::System is needed for them to be listed. A missing
  // directory simply gives an empty list.
  for (const QFileInfo &device : QDir(QStringLiteral("/dev/input")).entryInfoList({QStringLiteral("js*")},
                                                                                   QDir::System | QDir::Files))
    facts.joysticks.append(device.absoluteFilePath());
  const ScriptHost *host = Services().scriptHost;
  // The numbers passed must match the names beside them. Without a script host both engines count
  // as not installed.
  facts.scriptEngines = {{QStringLiteral("VBScript"), host && host->IsEngineInstalled(2)},
                         {QStringLiteral("JScript"), host && host->IsEngineInstalled(3)}};
  return facts;
}

// Reads nothing but the facts, so a table of made-up facts gives a predictable report.
QList<SystemReportLine> BuildSystemReport(const SystemFacts &facts) {
  QList<SystemReportLine> lines;
  const auto add = [&lines](const QString &text, int icon = -1) { lines.append({text, icon}); };
  // Both texts go in with one call, so a "%2" inside the version text would not be replaced.
  add(QStringLiteral("Quirvel version %1 running on %2").arg(facts.version, facts.osText), kIconHeading);
  if (!facts.languageName.isEmpty()) add(QStringLiteral("Using the language file for %1").arg(facts.languageName));
  add(QStringLiteral("Screen information:"), kIconHeading);
  add(QStringLiteral("  %1 monitor(s) detected").arg(facts.monitors));
  add(QStringLiteral("  Current display resolution: %1 x %2, %3 bits/pixels @%4 Hz")
          .arg(facts.width)
          .arg(facts.height)
          .arg(facts.depth)
          .arg(facts.refreshHz));
  add(QStringLiteral("Checking system functions:"), kIconHeading);
  for (const auto &[name, found] : facts.features)
    add(QStringLiteral("  System function: %1: %2").arg(name, yesNo(found)), found ? -1 : kIconMissing);
  add(QStringLiteral("Libraries:"), kIconHeading);
  for (const auto &[name, version] : facts.libraries) add(QStringLiteral("  %1 %2").arg(name, version));
  add(QStringLiteral("Services:"), kIconHeading);
  add(QStringLiteral("  Session bus: %1").arg(yesNo(facts.sessionBus)), facts.sessionBus ? -1 : kIconMissing);
  // An empty list stands both for no media module and for one that plays nothing; the facts do not
  // tell them apart.
  if (facts.mediaFormats.isEmpty())
    add(QStringLiteral("  Media playback: no formats (are the GStreamer plug-ins installed?)"), kIconMissing);
  else
    add(QStringLiteral("  Media playback: %1").arg(facts.mediaFormats.join(QStringLiteral(", "))));
  add(QStringLiteral("  Audio outputs: %1").arg(facts.audioOutputs), facts.audioOutputs > 0 ? -1 : kIconMissing);
  // Having no joystick is normal, so unlike the other absent items it gets no icon.
  if (facts.joysticks.isEmpty())
    add(QStringLiteral("  Joystick devices: none"));
  else
    add(QStringLiteral("  Joystick devices: %1").arg(facts.joysticks.join(QStringLiteral(", "))));
  for (const auto &[name, installed] : facts.scriptEngines)
    add(QStringLiteral("  Script engine %1: %2").arg(name, yesNo(installed)), installed ? -1 : kIconMissing);
  // Closes every report, even when lines above are marked as missing.
  add(QStringLiteral("OK"), kIconOk);
  return lines;
}

// Only creates and arranges the controls; their values come in OnInitDialog. OK and Cancel are
// given their command ids here but no connection, unlike the two buttons special to this dialog.
CDebugDlg::CDebugDlg(QWidget *parent) : CMyDialog(ids::IDD_DEBUG, parent) {
  setWindowTitle(tr("Debug"));
  setSizeGripEnabled(true);
  m_pDebug = Control(new QLineEdit(this), ids::IDC_DEBUG_WORD);
  m_pDebug->setObjectName(QStringLiteral("debugWord"));
  m_pJoyX = Control(new QLineEdit(this), ids::IDC_DEBUG_JOY_X);
  m_pJoyX->setObjectName(QStringLiteral("joystickX"));
  m_pJoyY = Control(new QLineEdit(this), ids::IDC_DEBUG_JOY_Y);
  m_pJoyY->setObjectName(QStringLiteral("joystickY"));
  for (QLineEdit *edit : {m_pJoyX, m_pJoyY}) {
    edit->setReadOnly(true);
    edit->setMaximumWidth(60);
  }
  m_pReport = Control(new CReportListBox(this), ids::IDC_DEBUG_REPORT);
  m_pReport->setObjectName(QStringLiteral("report"));
  m_pReport->setMinimumSize(480, 240);
  m_pReport->SetHighlightSelection(false);
  m_pReport->SetTrackHorizontalExtent(true);
  auto *english = Control(new QPushButton(tr("Back to english!"), this), ids::IDC_DEBUG_BACK_TO_ENGLISH);
  english->setObjectName(QStringLiteral("backToEnglish"));
  auto *check = Control(new QPushButton(tr("&Check system"), this), ids::IDC_DEBUG_CHECK_SYSTEM);
  check->setObjectName(QStringLiteral("checkSystem"));
  auto *ok = Control(new QPushButton(tr("OK"), this), ids::IDOK);
  ok->setDefault(true);
  auto *cancel = Control(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);

  auto *fields = new QHBoxLayout;
  auto *debugLabel = new QLabel(tr("Debug:"), this);
  debugLabel->setBuddy(m_pDebug);
  fields->addWidget(debugLabel);
  fields->addWidget(m_pDebug, 1);
  fields->addSpacing(12);
  fields->addWidget(new QLabel(tr("x:"), this));
  fields->addWidget(m_pJoyX);
  fields->addWidget(new QLabel(tr("y:"), this));
  fields->addWidget(m_pJoyY);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(english);
  buttons->addWidget(check);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(m_pReport, 1);
  layout->addLayout(buttons);

  connect(english, &QPushButton::clicked, this, &CDebugDlg::OnBackToEnglish);
  connect(check, &QPushButton::clicked, this, &CDebugDlg::OnCheckSystem);
}

bool CDebugDlg::OnInitDialog() {
  const bool result = CMyDialog::OnInitDialog();
  // The cast shows the bits of a negative word: -1 appears as ffffffff, and 255 as 000000ff.
  m_strDebug = QString::asprintf("%08x", std::uint32_t(theApp.settings().nDebug));
  m_pDebug->setText(m_strDebug);
  // Nothing sends joystick positions to this dialog: the fields show where a joystick rests.
  m_pJoyX->setText(QString::number(m_nJoystickX));
  m_pJoyY->setText(QString::number(m_nJoystickY));
  m_pReport->LoadIcons(16, reportIconStrip(style()), kIconMask);
  return result;
}

// No text is refused: one that does not start with a hexadecimal digit sets the word to 0. The
// word is stored before the base class ends the dialog, and ffffffff goes back to -1.
void CDebugDlg::OnOK() {
  m_strDebug = m_pDebug->text();
  // The dialog itself does not write the word to the profile.
  theApp.settings().nDebug = int(ParseDebugWord(m_strDebug));
  CMyDialog::OnOK();
}

// Does nothing when no language file is loaded. The labels of this open dialog are not set again
// here.
void CDebugDlg::OnBackToEnglish() {
  if (!theApp.HasLanguageLibrary()) return;
  theApp.UnloadLanguageLibrary();
}

// Clears the list first, so pressing the button again replaces the report instead of adding a
// second one.
void CDebugDlg::OnCheckSystem() {
  m_pReport->Clear();
  for (const SystemReportLine &line : BuildSystemReport(CollectSystemFacts())) {
    const int index = m_pReport->AddLine(line.text, CLR_NONE, line.icon);
    // Each new line becomes the current row, which leaves the closing line current at the end.
    m_pReport->setCurrentRow(index);
  }
}
