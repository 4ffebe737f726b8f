// The About dialog and the update check.
#include "settings/aboutdlg.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "core/diagnostics.h"
#include "core/helpers.h"
#include "core/localize.h"
#include "core/waitcursor.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "settings/httpget.h"
#include "windows/ctrlid.h"
#include "windows/widgethelpers.h"

namespace {

// Sets the id and hands the widget back with its own type, so a control can be created, numbered
// and stored in one expression.
template <typename W>
W *Control(W *widget, int id) {
  SetCtrlId(widget, id);
  return widget;
}

// The leading dotted numbers of a version text.
QList<qulonglong> versionNumbers(const QString &text) {
  // The match is anchored to the start after optional white space: "2.10.3 beta" gives 2, 10, 3,
  // while "v2.1" has no match and gives an empty list.
  static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)*)"));
  QList<qulonglong> numbers;
  const QRegularExpressionMatch match = leading.match(text);
  if (!match.hasMatch()) return numbers;
  for (const QString &part : match.captured(1).split(QLatin1Char('.'))) {
    bool ok = false;
    const qulonglong n = part.toULongLong(&ok);
    // The pattern lets only ASCII digits through, so the conversion can fail only by overflow.
    numbers.append(ok ? n : ~0ull);  // more digits than a number holds: larger than any
  }
  return numbers;
}

}  // namespace

bool IsNewerVersion(const QString &offered, const QString &running) {
  const QList<qulonglong> a = versionNumbers(offered), b = versionNumbers(running);
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    // The shorter version is filled up with zeros, so 2.1 and 2.1.0 are equal and 2.1.1 is newer
    // than 2.1.
    const qulonglong x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

// Puts a U before the last dot: "setup.exe" becomes "setupU.exe". A name without a dot gets the U
// at its front.
QString UpdateSetupName(const QString &setupName) {
  QString name = setupName;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  name.insert(dot < 0 ? 0 : dot, QLatin1Char('U'));
  return name;
}

CAboutDlg::CAboutDlg(QWidget *parent) : CMyDialog(ids::IDD_ABOUTBOX, parent) {
  setWindowTitle(tr("About Quirvel"));
  setSizeGripEnabled(true);
  auto *picture = new QLabel(this);
  picture->setPixmap(QApplication::windowIcon().pixmap(64, 64));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  // The text ends in a space because OnInitDialog appends the version number straight to whatever
  // this label holds by then.
  m_pVersion = Control(new QLabel(tr("Quirvel Version "), this), ids::IDC_ABOUT_VERSION);
  m_pVersion->setObjectName(QStringLiteral("version"));
  m_pVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto *languageLabel = new QLabel(tr("Language file:"), this);
  // Stays on show unless OnInitDialog finds a language library that gives a name for itself.
  m_pLanguage = Control(PlainTextLabel(tr("None (English international version)"), this), ids::IDC_ABOUT_LANGUAGE);
  m_pLanguage->setObjectName(QStringLiteral("language"));
  m_pCredits = Control(new QPlainTextEdit(this), ids::IDC_ABOUT_CREDITS);
  m_pCredits->setObjectName(QStringLiteral("credits"));
  m_pCredits->setReadOnly(true);
  m_pCredits->setMinimumSize(420, 160);
  auto *notice = new QLabel(tr("Quirvel catalogues pictures where they lie: it never changes a picture file "
                               "unless you ask it to."),
                            this);
  notice->setWordWrap(true);
  m_pSites = Control(new QComboBox(this), ids::IDC_ABOUT_SITES);
  m_pSites->setObjectName(QStringLiteral("sites"));
  m_pCheck = Control(new QPushButton(tr("&Check for new version"), this), ids::IDC_ABOUT_CHECK_VERSION);
  m_pCheck->setObjectName(QStringLiteral("checkVersion"));
  auto *site = Control(new QPushButton(tr("&Go to Web site"), this), ids::IDC_ABOUT_GO_TO_SITE);
  site->setObjectName(QStringLiteral("goToSite"));
  auto *mail = Control(new QPushButton(tr("&eMail support"), this), ids::IDC_ABOUT_EMAIL);
  mail->setObjectName(QStringLiteral("email"));
  auto *ok = Control(new QPushButton(tr("OK"), this), ids::IDOK);
  ok->setDefault(true);
  auto *help = Control(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);

  auto *top = new QGridLayout;
  top->addWidget(picture, 0, 0, 2, 1);
  top->addWidget(m_pVersion, 0, 1, 1, 2);
  top->addWidget(languageLabel, 1, 1);
  top->addWidget(m_pLanguage, 1, 2);
  top->setColumnStretch(2, 1);
  auto *actions = new QHBoxLayout;
  actions->addWidget(m_pSites, 1);
  actions->addWidget(m_pCheck);
  actions->addWidget(site);
  actions->addWidget(mail);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(help);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_pCredits, 1);
  layout->addWidget(notice);
  layout->addLayout(actions);
  layout->addLayout(buttons);

  connect(m_pCheck, &QPushButton::clicked, this, [this] {
    // Asks the window system for the keys held at this moment. Shift picks the test files on the
    // site, Ctrl offers the version even if it is not newer; both can be held together.
    const Qt::KeyboardModifiers held = QApplication::queryKeyboardModifiers();
    OnCheckNewVersion(held & Qt::ShiftModifier, held & Qt::ControlModifier);
  });
  connect(site, &QPushButton::clicked, this, &CAboutDlg::OnGoToWebSite);
  connect(mail, &QPushButton::clicked, this, &CAboutDlg::OnEmailSupport);
}

bool CAboutDlg::OnInitDialog() {
  // The language file's texts first, so that the version text starts with the localised one.
  const bool result = CMyDialog::OnInitDialog();
  m_strVersion = m_pVersion->text();
  m_strVersion += theApp.m_strVersion;
  // __DATE__ pads a one-digit day with a second space, which simplified() folds into one.
  m_strVersion += QStringLiteral(" - ") + QStringLiteral(__DATE__).simplified() + QStringLiteral(" [Unicode]");
  // The language file's acknowledgements, else the program's.
  m_strCredits = LoadTextResource(ids::IDT_ABOUT_CREDITS, true)
                     .value_or(LoadTextResource(ids::IDT_ABOUT_CREDITS, false).value_or(QString()));
  m_strLanguage = m_pLanguage->text();
  if (theApp.HasLanguageLibrary()) {
    const QString name = theApp.LoadString(ids::IDS_LANGUAGE_NAME);
    if (!name.isEmpty()) m_strLanguage = name;
  }
  m_pVersion->setText(m_strVersion);
  m_pLanguage->setText(m_strLanguage);
  ShowCredits();
  m_pSites->clear();
  // The list ends at the first empty text or at the home page's id, so an empty text in the middle
  // also hides the sites after it.
  for (int id = ids::IDS_WEB_SITE_FIRST; id <= ids::IDS_WEB_SITE_LAST; ++id) {
    const QString base = theApp.LoadString(id);
    if (base.isEmpty() || id == ids::IDS_WEB_HOME_PAGE) break;
    m_pSites->addItem(base);
  }
  m_pSites->setCurrentIndex(0);
  return result;
}

// The callers append a file name directly to this text, so each site's text must bring any slash
// the joined address needs.
QString CAboutDlg::SelectedSite() const { return m_pSites->currentText(); }

void CAboutDlg::ShowCredits() {
  // Texts written for other systems end their lines with CR LF; one line end each here.
  QString shown = m_strCredits;
  // The pairs go first: replacing single CRs before them would turn one CR LF into two line ends.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  m_pCredits->setPlainText(shown);
}

// Fetches the version file from the selected site, then either reports the site unreachable,
// offers the newer version, or says that the running one is the latest.
void CAboutDlg::OnCheckNewVersion(bool test, bool force) {
  const QString base = SelectedSite();
  QString offered;
  int result;
  {
    // The inner block ends the wait cursor's life before any message box asks the user something.
    WaitCursor wait;
    result = HttpGetUrl(base + theApp.LoadString(test ? ids::IDS_WEB_VERSION_FILE_TEST : ids::IDS_WEB_VERSION_FILE),
                        offered, true);
  }
  // An error page served in place of the version file is caught by its first character, such as
  // "<". isDigit() also accepts digits of other scripts, hence the limit at '9'; the test for
  // empty must come before front().
  if (result != http::kOk || offered.isEmpty() || !offered.front().isDigit() || offered.front().unicode() > '9') {
    m_pCheck->setEnabled(false);
    // The message takes the place of the credits in their box, and the credits text itself is
    // overwritten.
    m_strCredits = theApp.LoadString(ids::IDS_SITE_UNREACHABLE);
    ShowCredits();
    return;
  }
  const QString caption = theApp.LoadString(ids::IDS_APP_NAME);
  if (force || IsNewerVersion(offered, theApp.m_strVersion)) {
    // The version text is trimmed because a line end from the fetched file would break the
    // question. The answer is kept until the readme has been fetched and shown.
    const int answer = MessageService::show(theApp.LoadString(ids::IDS_NEW_VERSION).arg(offered.trimmed()), caption,
                                            mb::MB_YESNO | mb::MB_ICONWARNING, this);
    WaitCursor wait;
    // The readme comes whatever the answer: it tells what the new version brings.
    HttpGetUrl(base + theApp.LoadString(test ? ids::IDS_WEB_README_FILE_TEST : ids::IDS_WEB_README_FILE),
               m_strCredits, true);
    ShowCredits();
    if (answer == mb::IDYES) {
      const QString setup = theApp.LoadString(test ? ids::IDS_WEB_SETUP_FILE_TEST : ids::IDS_WEB_SETUP_FILE);
      // Only the page opens, in the browser: the program never fetches or runs a set-up program.
      if (!ShellOpenFile(base + UpdateSetupName(setup), true)) QApplication::beep();
    }
    // Leaves here even after a No, so the message about the latest version comes only when nothing
    // newer was offered and Ctrl was not held.
    return;
  }
  MessageService::show(theApp.LoadString(ids::IDS_LATEST_VERSION), caption, mb::MB_OK | mb::MB_ICONWARNING, this);
}

void CAboutDlg::OnGoToWebSite() {
  // Lives to the end of the method, so the wait cursor covers the opening of the page.
  WaitCursor wait;
  if (!ShellOpenFile(SelectedSite() + theApp.LoadString(ids::IDS_WEB_HOME_PAGE), true)) QApplication::beep();
}

void CAboutDlg::OnEmailSupport() { SendSupportMail(); }
