// The prompt for a user name and a password that a web server or a proxy asks for. It is shown
// through the message service, so that tests answer it; nothing typed into it is kept.
#pragma once

#include <QtWidgets/QDialog>

class QLineEdit;

class CHttpCredentialsDlg : public QDialog {
  Q_OBJECT
 public:
  // proxy: the request comes from a proxy rather than the server; realm as the peer names it.
  CHttpCredentialsDlg(bool proxy, const QString &host, const QString &realm, QWidget *parent = nullptr);

  QString GetUser() const;
  QString GetPassword() const;

 private:
  QLineEdit *m_pUser = nullptr;
  QLineEdit *m_pPassword = nullptr;
};

// Asks for the credentials; false when the user cancelled.
bool AskHttpCredentials(bool proxy, const QString &host, const QString &realm, QString &user, QString &password);
