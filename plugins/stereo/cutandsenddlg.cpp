// The Cut-and-Send dialog.
#include "plugins/stereo/cutandsenddlg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QIntValidator>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "plugins/stereo/dialogkit.h"
#include "plugins/stereo/duospecapp.h"
#include "plugins/stereo/duospechost.h"
#include "plugins/stereo/duospecids.h"

using namespace duospec;

// Fills the fields from app.cas and takes the link as it stands, which may be running since an
// earlier dialog. m_folder and m_onlyFrom are made only in client mode and stay null otherwise, so
// code that uses them must be reached in that mode alone.
CCutAndSendDlg::CCutAndSendDlg(int mode, QWidget *parent) : QDialog(parent), m_mode(mode) {
  CDuospecApp &app = CDuospecApp::Instance();
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  m_remote = WithId(new QLineEdit(app.cas.client), ids::kRemoteComputer);
  m_port = WithId(new QLineEdit(QString::number(app.cas.port)), ids::kPort);
  // The validator lets the field be empty while it is edited; toInt() in OnStart() and accept()
  // then gives 0.
  m_port->setValidator(new QIntValidator(0, 65535, m_port));
  m_port->setMaximumWidth(80);
  // A label's underlined letter moves to the field it names.
  auto labelFor = [](const QString &text, QWidget *field) {
    auto *label = WithId(new QLabel(text), -1);
    label->setBuddy(field);
    return label;
  };
  form->addRow(labelFor(QStringLiteral("&Remote client computer:"), m_remote), m_remote);
  form->addRow(labelFor(QStringLiteral("&Port:"), m_port), m_port);
  if (IsClientMode()) {
    auto *folderRow = new QHBoxLayout;
    m_folder = WithId(new QLineEdit(app.cas.receiveFolder), ids::kReceiveFolder);
    auto *choose = WithId(new QPushButton(QStringLiteral("&Browse...")), ids::kChooseFolder);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    form->addRow(labelFor(QStringLiteral("Received pictures go to &folder:"), m_folder), folderRow);
    m_onlyFrom = WithId(new QLineEdit(app.cas.onlyFrom), ids::kOnlyFrom);
    m_onlyFrom->setPlaceholderText(QStringLiteral("any computer"));
    form->addRow(labelFor(QStringLiteral("Accept pictures &only from:"), m_onlyFrom), m_onlyFrom);
    connect(choose, &QPushButton::clicked, this, &CCutAndSendDlg::OnChooseFolder);
  }
  layout->addLayout(form);

  auto *controls = new QHBoxLayout;
  m_start = WithId(new QPushButton(QStringLiteral("&Start !")), ids::kStart);
  m_stop = WithId(new QPushButton(QStringLiteral("S&top !")), ids::kStop);
  m_text = WithId(new QLineEdit, ids::kTextToSend);
  auto *send = WithId(new QPushButton(QStringLiteral("S&end")), ids::kSend);
  controls->addWidget(m_start);
  controls->addWidget(m_stop);
  controls->addWidget(m_text, 1);
  controls->addWidget(send);
  layout->addLayout(controls);
  m_log = WithId(new QListWidget, ids::kLog);
  m_log->setMinimumSize(480, 120);
  layout->addWidget(m_log, 1);
  auto *closeRow = new QHBoxLayout;
  closeRow->addStretch();
  auto *close = WithId(new QPushButton(QStringLiteral("&Close")), ids::IDOK);
  // Return in a line edit, the text to send included, presses this button, which stores the
  // settings and closes the dialog.
  close->setDefault(true);
  closeRow->addWidget(close);
  layout->addLayout(closeRow);

  connect(m_start, &QPushButton::clicked, this, &CCutAndSendDlg::OnStart);
  connect(m_stop, &QPushButton::clicked, this, &CCutAndSendDlg::OnStop);
  connect(send, &QPushButton::clicked, this, &CCutAndSendDlg::OnSend);
  connect(close, &QPushButton::clicked, this, &CCutAndSendDlg::accept);

  setWindowTitle(QStringLiteral("Cut and Send settings"));
  HostLocaliseDialog(this, ids::kCutAndSendDialog);
  // The mode is added after HostLocaliseDialog() and to windowTitle(), so that a title changed
  // there is kept and the mode still shows.
  setWindowTitle(windowTitle() + (IsClientMode() ? QStringLiteral(" (Client mode)") : QStringLiteral(" (Server mode)")));
  if (m_remote->text().isEmpty()) m_remote->setText(SocketChannel::GetLocalAddress());
  m_remote->setEnabled(m_mode == kCutAndSendSource);
  updateButtons();

  // The link's threads add their notices through the event loop, never into a closed dialog.
  QPointer<CCutAndSendDlg> self(this);
  // The QPointer is tested when the queued call runs, on the application object's thread, and is
  // null once the dialog is destroyed. The application object receives the call, so delivering it
  // does not need the dialog.
  app.link.SetNotify([self](int, const QString &text) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, text] { if (self) self->AddLogLine(text); }, Qt::QueuedConnection);
  });
}

// A notice that copied the callback just before this line can still run it afterwards; the
// QPointer inside the callback covers that case.
CCutAndSendDlg::~CCutAndSendDlg() { CDuospecApp::Instance().link.SetNotify({}); }

void CCutAndSendDlg::AddLogLine(const QString &text) {
  m_log->addItem(text);
  m_log->setCurrentRow(m_log->count() - 1);
}

void CCutAndSendDlg::updateButtons() {
  const bool started = CDuospecApp::Instance().link.IsStarted();
  m_start->setEnabled(!started);
  m_stop->setEnabled(started);
}

void CCutAndSendDlg::OnStart() {
  CDuospecApp &app = CDuospecApp::Instance();
  app.link.SetPortText(QString::number(m_port->text().toInt()));
  // Cleared first, since a start can fail without setting a status, and the text logged below
  // would then be that of an earlier start.
  app.link.ClearStatusText();
  if (m_mode == kCutAndSendDisplay) {
    // StartDisplay() takes no arguments, so the folder and the peer go into app.cas before it.
    // Only accept() writes them to the profile.
    app.cas.receiveFolder = m_folder->text().trimmed();
    app.cas.onlyFrom = m_onlyFrom->text().trimmed();
    app.StartDisplay();
  } else if (m_mode == kCutAndSendSource) {
    app.StartSource(m_remote->text().trimmed(), true);
  }
  if (const QString status = app.link.StatusText(); !status.isEmpty()) AddLogLine(status);
  updateButtons();
}

void CCutAndSendDlg::OnStop() {
  // Stop() joins the sender thread while this thread waits. A notice sent meanwhile does not hold
  // it up, as the callback only queues its log line and returns.
  CDuospecApp::Instance().link.Stop();
  updateButtons();
}

// The reader at the other end takes a line as whole at its CR LF. The text goes out directly, past
// the queue, so no acknowledgement is awaited; with no link started Send() returns 0 and nothing
// goes out.
void CCutAndSendDlg::OnSend() { CDuospecApp::Instance().link.Send(m_text->text() + QStringLiteral("\r\n"), 10000); }

void CCutAndSendDlg::OnChooseFolder() {
  QFileDialog dialog(this, QStringLiteral("Folder for received pictures"), m_folder->text());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) m_folder->setText(dialog.selectedFiles().first());
}

void CCutAndSendDlg::accept() {
  CDuospecApp &app = CDuospecApp::Instance();
  const int port = m_port->text().toInt();
  // In display mode the field is disabled and may hold this computer's own address, filled in by
  // the constructor, so it must not replace the stored client.
  if (m_mode == kCutAndSendSource) app.cas.client = m_remote->text().trimmed();
  app.cas.port = port;
  // A running link is not restarted here; the port counts from the next start, when the link reads
  // it with PortText().
  app.link.SetPortText(QString::number(port));
  if (IsClientMode()) {
    app.cas.receiveFolder = m_folder->text().trimmed();
    app.cas.onlyFrom = m_onlyFrom->text().trimmed();
  }
  if (HostCanWriteProfile()) {
    const QString section = SettingsSection();
    if (m_mode == kCutAndSendSource) HostWriteProfileString(section, QStringLiteral("CAS_Client"), app.cas.client);
    HostWriteProfileString(section, QStringLiteral("CAS_Port"), QString::number(port));
    if (IsClientMode()) {
      HostWriteProfileString(section, QStringLiteral("CAS_ReceiveFolder"), app.cas.receiveFolder);
      HostWriteProfileString(section, QStringLiteral("CAS_OnlyFrom"), app.cas.onlyFrom);
    }
  }
  QDialog::accept();
}
