// The credentials prompt of web requests.
#include "settings/httpcredentialsdlg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

// Asks the user for a name and password in a modal dialog and hands them back through reference
// parameters. AskHttpCredentials is the way in: on another thread than the application's it calls
// itself again over there and waits for the answer. On the right thread it builds the dialog, runs
// it and reads the two fields only if it was accepted.
CHttpCredentialsDlg::CHttpCredentialsDlg(bool proxy, const QString &host, const QString &realm, QWidget *parent)
    : QDialog(parent) {
  setWindowTitle(theApp.LoadString(ids::IDS_HTTP_AUTH_CAPTION));
  auto *layout = new QVBoxLayout(this);
  // Host and realm go in with one call, so a "%2" within the host is not taken for a placeholder.
  auto *prompt =
      new QLabel(theApp.LoadString(proxy ? ids::IDS_HTTP_AUTH_PROXY : ids::IDS_HTTP_AUTH_SERVER).arg(host, realm), this);
  prompt->setWordWrap(true);
  // By default QLabel guesses the format and would render markup found in the realm.
  prompt->setTextFormat(Qt::PlainText);  // the realm is the peer's text
  layout->addWidget(prompt);
  auto *form = new QFormLayout;
  m_pUser = new QLineEdit(this);
  m_pUser->setObjectName(QStringLiteral("user"));
  m_pPassword = new QLineEdit(this);
  m_pPassword->setObjectName(QStringLiteral("password"));
  m_pPassword->setEchoMode(QLineEdit::Password);
  form->addRow(theApp.LoadString(ids::IDS_HTTP_AUTH_USER), m_pUser);
  form->addRow(theApp.LoadString(ids::IDS_HTTP_AUTH_PASSWORD), m_pPassword);
  layout->addLayout(form);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

QString CHttpCredentialsDlg::GetUser() const { return m_pUser->text(); }
QString CHttpCredentialsDlg::GetPassword() const { return m_pPassword->text(); }

bool AskHttpCredentials(bool proxy, const QString &host, const QString &realm, QString &user, QString &password) {
  // A download running on a worker thread asks through the user-interface thread, where widgets live.
  QCoreApplication *app = QCoreApplication::instance();
  // The check is also what prevents a deadlock, as a blocking queued call to the caller's own
  // thread would never return.
  if (app && QThread::currentThread() != app->thread()) {
    bool answered = false;
    // The caller stays blocked until the lambda has run, so capturing its variables by reference
    // is sound. The application's thread must be processing events, or the wait does not end.
    QMetaObject::invokeMethod(
        app, [&] { answered = AskHttpCredentials(proxy, host, realm, user, password); }, Qt::BlockingQueuedConnection);
    return answered;
  }
  CHttpCredentialsDlg dialog(proxy, host, realm);
  // On cancel, user and password keep what the caller had in them.
  if (MessageService::runModal(dialog) != QDialog::Accepted) return false;
  user = dialog.GetUser();
  password = dialog.GetPassword();
  return true;
}
