// The "Sharing pictures" window (dialog 184): two copies of the program on a conference link
// (ConferenceLink) exchange instant messages and the selected pictures of the active album view,
// whose XML forms the receiving copy adds to its own active album. The user waits for calls or
// calls another copy by computer and port, accepts each caller, picks the recipient ("everyone"
// or one member), and chooses the folder that the files carried by received pictures are written
// into. ">XML" and "XML>" write the first selected picture into that folder's "MyPicture.xml" and
// add the picture such a file holds. The main frame's Share pictures command opens it, when the
// Debug setting has bit value 2.
#pragma once

#include <QtCore/QPointer>
#include <memory>

#include "windows/mydialog.h"

class QLineEdit;
class QListWidget;

namespace sharing {
class ConferenceLink;
struct SharingMessage;
}  // namespace sharing

class CSharePicturesDlg : public CMyDialog {
  Q_OBJECT
 public:
  explicit CSharePicturesDlg(QWidget *parent);
  ~CSharePicturesDlg() override;

  bool OnInitDialog() override;
  // Close and Esc: the window goes, and with it every link; the folder stays.
  void OnCancel() override;
  void OnOK() override {}

  // The buttons.
  void OnSendMessage();
  void OnSendPictures();
  void OnWait();
  void OnCall();
  void OnHangUp();
  void OnBrowse();
  void OnSaveXml();
  void OnLoadXml();

  // A received picture message (type 10 or 11) added to the active album; false when it was
  // dropped (no album view, or no picture in it).
  bool ReceivePicture(const sharing::SharingMessage &message);
  // A line of the log: name, tab, the time, tab, text.
  void LogSharingStatus(const QString &text, const QString &name = QString());
  void ShowSharingMessage(const QByteArray &message, const QString &sender, bool received);

  sharing::ConferenceLink *Link() const { return m_link.get(); }
  QString ReceivedFolder() const;
  QStringList LogLines() const;
  // The user id of the selected recipient; 0 for everyone.
  quint16 Recipient() const;

 private:
  void BuildControls();
  void StartLink();
  void AddMember(quint16 userId, const QString &name);
  void RemoveMember(quint16 userId, const QString &name);
  bool AddPictureFromXml(const QByteArray &utf8);
  bool RequireMembers();

  std::unique_ptr<sharing::ConferenceLink> m_link;
  QListWidget *m_members = nullptr;
  QListWidget *m_log = nullptr;
  QLineEdit *m_text = nullptr;
  QLineEdit *m_folder = nullptr;
  QLineEdit *m_computer = nullptr;
  QLineEdit *m_port = nullptr;
};

// The one window of the run, made on first use.
CSharePicturesDlg *SharePicturesWindow();
// Makes the main frame's Share pictures command open the window; the program calls it at start-up.
void InstallPictureSharing();
