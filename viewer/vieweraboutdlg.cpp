// The album viewer's About dialog.
#include "viewer/vieweraboutdlg.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/waitcursor.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"
#include "windows/toolbaricons.h"

namespace {

// The album the viewer shows, or none.
CQuirvelDoc *OpenAlbum() {
  // No main frame, no active view or a view without a document all give null, which leaves the
  // information box empty.
  CView *view = g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr;
  return view && view->GetDocument() ? view->GetDocument()->AsAlbum() : nullptr;
}

}  // namespace

// Creates and lays out the controls without content; OnInitDialog fills the version, sites and
// information through the member pointers set here.
CViewerAboutDlg::CViewerAboutDlg(QWidget *parent) : CMyDialog(ids::IDD_VIEWER_ABOUT, parent) {
  setObjectName(QStringLiteral("viewerAbout"));
  // The text is cleaned of its menu marks: one like "&About..." would become "About".
  setWindowTitle(theApp.LoadString(ids::IDS_VIEWER_ABOUT).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
  auto *icon = new QLabel(this);
  icon->setPixmap(ApplicationIcon().pixmap(48, 48));
  auto *name = new QLabel(theApp.LoadString(ids::IDS_VIEWER_NAME), this);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  m_version = WithCtrlId(new QLabel(this), ids::IDC_VABOUT_VERSION);
  m_version->setObjectName(QStringLiteral("version"));
  // Plain text stops the label from reading markup into the version string.
  m_version->setTextFormat(Qt::PlainText);
  m_information = WithCtrlId(new QPlainTextEdit(this), ids::IDC_VABOUT_INFORMATION);
  m_information->setObjectName(QStringLiteral("information"));
  m_information->setReadOnly(true);
  m_sites = WithCtrlId(new QComboBox(this), ids::IDC_VABOUT_SITES);
  m_sites->setObjectName(QStringLiteral("sites"));
  auto *go = WithCtrlId(new QPushButton(tr("&Go to Web site"), this), ids::IDC_VABOUT_GO);
  go->setObjectName(QStringLiteral("goToWebSite"));
  // Push buttons in a dialog are auto-default in Qt; turning that off keeps Enter from opening a
  // web site.
  go->setAutoDefault(false);
  connect(go, &QPushButton::clicked, this, [this] { OnGoToWebSite(); });
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  SetCtrlId(buttons->button(QDialogButtonBox::Ok), ids::IDOK);
  auto *grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(name, 0, 1, 1, 2);
  grid->addWidget(m_version, 1, 1, 1, 2);
  grid->addWidget(m_information, 2, 0, 1, 3);
  grid->addWidget(m_sites, 3, 0, 1, 2);
  grid->addWidget(go, 3, 2);
  grid->addWidget(buttons, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
}

bool CViewerAboutDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // __DATE__ pads a one-digit day with an extra space, which simplified() reduces to one.
  m_version->setText(theApp.m_strVersion + QStringLiteral(" - ") + QStringLiteral(__DATE__).simplified() +
                     theApp.LoadString(ids::IDS_VIEWER_VERSION_SUFFIX));
  // The site texts have consecutive ids. Stopping at the first empty one, rather than skipping it,
  // keeps each row equal to its id minus IDS_VIEWER_SITE_FIRST, which OnGoToWebSite relies on.
  for (int id = ids::IDS_VIEWER_SITE_FIRST; id <= ids::IDS_VIEWER_SITE_HOME; ++id) {
    const QString site = theApp.LoadString(id);
    if (site.isEmpty()) break;
    m_sites->addItem(site);
  }
  m_sites->setCurrentIndex(m_sites->count() > 0 ? 0 : -1);
  // The album's notice, which its maker wrote for the viewer; else its title and comment.
  QString text;
  if (CQuirvelDoc *album = OpenAlbum()) {
    text = album->sAlbumCopyright;
    if (text.isEmpty()) {
      text = album->sAlbumTitle;
      // The line break is added only after a title, so a comment on its own starts on the first
      // line.
      if (!text.isEmpty()) text += QStringLiteral("\r\n");
      text += album->sAlbumComment;
    }
  }
  m_information->setPlainText(text);
  const int lines = int(text.count(QStringLiteral("\r\n"))) + 1;
  // The height grows by 12 per line from a base of 60: one line, or no text, gives 72, and 28
  // lines give 396. From 29 lines on it stays at 400 and the box scrolls.
  m_information->setFixedHeight(std::min(12 * lines + 60, 400));
  return true;
}

void CViewerAboutDlg::OnGoToWebSite() {
  // The wait cursor lasts until the function returns, so it covers the opening of the address.
  WaitCursor wait;
  // An empty list has index -1, which leads to an empty address and a beep.
  const int index = m_sites->currentIndex();
  const QString address = index < 0 ? QString()
                                     : theApp.LoadString(ids::IDS_VIEWER_SITE_FIRST + index) +
                                           theApp.LoadString(ids::IDS_VIEWER_SITE_HOME);
  // The empty check comes first, so ShellOpenFile is not called without an address; a failed
  // opening beeps too.
  if (address.isEmpty() || !ShellOpenFile(address, true)) QApplication::beep();
}
