// The Sharing pictures window.
#include "automation/sharing/sharepicturesdlg.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QTime>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "automation/sharing/conferencelink.h"
#include "automation/sharing/sharingmessage.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/archive.h"
#include "core/docview.h"
#include "core/picture.h"
#include "core/services.h"
#include "imaging/openfile.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/commands/albumwalk.h"
#include "windows/ctrlid.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"
#include "windows/widgethelpers.h"

namespace {

// The file ">XML" writes and "XML>" reads in the received pictures' folder.
constexpr char kXmlFileName[] = "MyPicture.xml";
// The largest such file read back.
constexpr qint64 kMaxXmlFileBytes = sharing::kMaxUnitBytes;

QString text(int id) { return theApp.LoadString(id); }

// The active album window's view and its album, or null.
CView *activeView() { return g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr; }
// Gives null for no view, a view without a document, or a document that is no album, so callers
// need to test just this one result.
CQuirvelDoc *albumOf(CView *view) {
  return view && view->GetDocument() ? view->GetDocument()->AsAlbum() : nullptr;
}

// The name this side gives itself on the link: the user and the computer.
QString localName() {
  // With USER unset, the last part of the home directory stands in: a home of /home/guest on the
  // machine studio gives "guest@studio".
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = QDir::home().dirName();
  return QStringLiteral("%1@%2").arg(user, QSysInfo::machineHostName());
}

}  // namespace

CSharePicturesDlg::CSharePicturesDlg(QWidget *parent) : CMyDialog(ids::IDD_SHARE_PICTURES, parent) {
  setWindowTitle(tr("Sharing pictures"));
  setModal(false);
  BuildControls();
}

// Defined here rather than in the header, where ConferenceLink is just a forward declaration and
// the unique_ptr to it could not be destroyed.
CSharePicturesDlg::~CSharePicturesDlg() = default;

void CSharePicturesDlg::BuildControls() {
  using namespace ids;
  // The buddy makes the caption's mnemonic move the focus to the field it names.
  auto label = [this](const QString &caption, QWidget *buddy) {
    auto *l = WithCtrlId(new QLabel(caption, this), -1);
    l->setBuddy(buddy);
    return l;
  };
  // The id given here is what the table at the end of this method uses to tie the button to its
  // handler, so the two must agree.
  auto button = [this](const QString &caption, int id) { return WithCtrlId(new QPushButton(caption, this), id); };

  m_members = WithCtrlId(new QListWidget(this), IDC_SHARE_SEND_TO);
  // Sorting moves rows as members join, so a row number says nothing lasting about a member. The
  // user id kept in the item's Qt::UserRole identifies it instead.
  m_members->setSortingEnabled(true);
  m_log = WithCtrlId(new QListWidget(this), IDC_SHARE_MESSAGES);
  m_log->setSelectionMode(QAbstractItemView::SingleSelection);
  m_text = WithCtrlId(new QLineEdit(this), IDC_SHARE_TEXT);
  m_folder = WithCtrlId(new QLineEdit(this), IDC_SHARE_FOLDER);
  // Just a path at this point; the folder is made when a picture is received or saved.
  m_folder->setText(QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                        .filePath(QStringLiteral("Shared pictures")));
  m_computer = WithCtrlId(new QLineEdit(this), IDC_SHARE_COMPUTER);
  m_computer->setPlaceholderText(tr("the computer to call"));
  m_computer->setToolTip(tr("The computer to call by name or address. To wait for calls on one address of this "
                            "computer only, type that address here; left empty, calls are taken on every network."));
  m_port = WithCtrlId(new QLineEdit(this), IDC_SHARE_PORT);
  m_port->setText(QStringLiteral("45975"));
  // Wide enough for six digits and some margin, where the largest port, 65535, needs five.
  m_port->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);

  auto *left = new QVBoxLayout;
  left->addWidget(label(tr("&Send to:"), m_members));
  left->addWidget(m_members, 1);
  auto *link = new QGridLayout;
  link->addWidget(label(tr("Co&mputer:"), m_computer), 0, 0);
  link->addWidget(m_computer, 0, 1);
  link->addWidget(label(tr("P&ort:"), m_port), 1, 0);
  link->addWidget(m_port, 1, 1, Qt::AlignLeft);
  left->addLayout(link);
  auto *linkButtons = new QHBoxLayout;
  linkButtons->addWidget(button(tr("&Wait for calls"), IDC_SHARE_WAIT));
  linkButtons->addWidget(button(tr("&Call"), IDC_SHARE_CALL));
  linkButtons->addWidget(button(tr("&Hang up"), IDC_SHARE_HANG_UP));
  left->addLayout(linkButtons);

  auto *right = new QVBoxLayout;
  auto *logHead = new QHBoxLayout;
  logHead->addWidget(label(tr("&Messages:"), m_log), 1);
  logHead->addWidget(button(tr("&Clear messages"), IDC_SHARE_CLEAR));
  right->addLayout(logHead);
  right->addWidget(m_log, 1);
  right->addWidget(label(tr("&Instant message:"), m_text));
  auto *send = new QHBoxLayout;
  send->addWidget(m_text, 1);
  QPushButton *sendButton = button(tr("Sen&d !"), IDC_SHARE_SEND);
  sendButton->setDefault(true);
  send->addWidget(sendButton);
  right->addLayout(send);
  right->addWidget(label(tr("&Received pictures folder:"), m_folder));
  auto *folder = new QHBoxLayout;
  folder->addWidget(m_folder, 1);
  folder->addWidget(button(tr("&Browse"), IDC_SHARE_BROWSE));
  right->addLayout(folder);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(button(tr("Send &pictures"), IDC_SHARE_SEND_PICTURES));
  bottom->addWidget(button(tr(">XML"), IDC_SHARE_SAVE_XML));
  bottom->addWidget(button(tr("XML>"), IDC_SHARE_LOAD_XML));
  bottom->addStretch(1);
  bottom->addWidget(button(tr("Close"), IDC_SHARE_CLOSE));
  right->addLayout(bottom);

  auto *layout = new QHBoxLayout(this);
  layout->addLayout(left, 2);
  layout->addLayout(right, 3);
  resize(720, 380);

  ConnectDialogButtons(this, {{IDC_SHARE_SEND, [this] { OnSendMessage(); }},
                              {IDC_SHARE_SEND_PICTURES, [this] { OnSendPictures(); }},
                              {IDC_SHARE_WAIT, [this] { OnWait(); }},
                              {IDC_SHARE_CALL, [this] { OnCall(); }},
                              {IDC_SHARE_HANG_UP, [this] { OnHangUp(); }},
                              {IDC_SHARE_BROWSE, [this] { OnBrowse(); }},
                              {IDC_SHARE_CLEAR, [this] { m_log->clear(); }},
                              {IDC_SHARE_SAVE_XML, [this] { OnSaveXml(); }},
                              {IDC_SHARE_LOAD_XML, [this] { OnLoadXml(); }},
                              {IDC_SHARE_CLOSE, [this] { OnCancel(); }}});
}

bool CSharePicturesDlg::OnInitDialog() { return CMyDialog::OnInitDialog(); }

// Makes the link on the first wait or call and leaves an existing one alone, so one link can both
// wait and call. OnHangUp and OnCancel drop the link and clear the member list together, which
// keeps the "everyone" row added below to one per link.
void CSharePicturesDlg::StartLink() {
  if (m_link) return;
  m_link = std::make_unique<sharing::ConferenceLink>(localName());
  // MB_DEFBUTTON2 makes No the default, so an Enter typed by chance refuses the caller. Anything
  // but Yes counts as a refusal.
  m_link->setAcceptQuestion([this](const QString &name, const QString &address) {
    return MessageService::show(text(ids::IDS_SHARE_ACCEPT).arg(name, address), text(ids::IDS_SHARE_CAPTION),
                                mb::MB_YESNO | mb::MB_ICONQUESTION | mb::MB_DEFBUTTON2, this) == mb::IDYES;
  });
  connect(m_link.get(), &sharing::ConferenceLink::memberJoined, this, &CSharePicturesDlg::AddMember);
  connect(m_link.get(), &sharing::ConferenceLink::memberLeft, this, &CSharePicturesDlg::RemoveMember);
  // The signal carries just the user id, so the name is looked up among the members; it stays
  // empty when the id is not found there.
  connect(m_link.get(), &sharing::ConferenceLink::received, this, [this](quint16 userId, const QByteArray &message) {
    QString sender;
    for (const auto &m : m_link->members())
      if (m.userId == userId) sender = m.name;
    ShowSharingMessage(message, sender, true);
  });
  // The reason becomes the text of the log line, and the peer's name or address goes in its name
  // column.
  connect(m_link.get(), &sharing::ConferenceLink::linkFailed, this, [this](const QString &who, const QString &reason) {
    LogSharingStatus(text(ids::IDS_SHARE_LINK_FAILED).arg(reason), who);
  });
  // "everyone" stands for the conference as a whole.
  auto *everyone = new QListWidgetItem(text(ids::IDS_SHARE_EVERYONE));
  // 0 is the id that send() takes for all members, while members count from 1, so Recipient() can
  // hand on a row's data as it stands.
  everyone->setData(Qt::UserRole, 0);
  m_members->addItem(everyone);
}

void CSharePicturesDlg::OnWait() {
  bool ok = false;
  const uint port = m_port->text().trimmed().toUInt(&ok);
  // Port 0 passes here, unlike in OnCall, since it asks the system for a free port. The upper
  // bound matters because of the cast to quint16 below, which would turn 65536 into 0.
  if (!ok || port > 65535) {
    MessageService::show(text(ids::IDS_SHARE_BAD_PORT), text(ids::IDS_CAPTION_ERROR), mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  // An address typed in the computer's field is this computer's to wait on; none means every network.
  const QString where = m_computer->text().trimmed();
  // Comes after the port check, so that a mistyped port makes neither a link nor an "everyone"
  // row.
  StartLink();
  QString error;
  // After a failure the link object stays, and the next try to wait or call uses it again.
  if (!m_link->startWaiting(where, quint16(port), &error)) {
    LogSharingStatus(text(ids::IDS_SHARE_WAIT_FAILED).arg(error));
    return;
  }
  // Shows the port really in use: after 0 was typed, this is the number the other side has to
  // enter.
  m_port->setText(QString::number(m_link->waitingPort()));
  LogSharingStatus(text(ids::IDS_SHARE_WAITING));
  LogSharingStatus(text(ids::IDS_SHARE_WAITING_ON).arg(m_link->waitingPort()));
}

void CSharePicturesDlg::OnCall() {
  const QString computer = m_computer->text().trimmed();
  bool ok = false;
  const uint port = m_port->text().trimmed().toUInt(&ok);
  // Port 0 is refused here because it cannot be called. When both fields are wrong, the message is
  // about the missing computer.
  if (computer.isEmpty() || !ok || port == 0 || port > 65535) {
    MessageService::show(text(computer.isEmpty() ? ids::IDS_SHARE_NO_COMPUTER : ids::IDS_SHARE_BAD_PORT),
                         text(ids::IDS_CAPTION_ERROR), mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  StartLink();
  LogSharingStatus(text(ids::IDS_SHARE_CALLING).arg(QStringLiteral("%1:%2").arg(computer).arg(port)));
  // Gives no result here. The outcome arrives later by signal: memberJoined leads to AddMember,
  // linkFailed to a line in the log.
  m_link->call(computer, quint16(port));
}

// Ends the conference but keeps the window and its log. The signals stay connected during leave(),
// so what it emits is still logged, unlike in OnCancel.
void CSharePicturesDlg::OnHangUp() {
  if (!m_link) return;
  m_link->leave();
  // A null link makes RequireMembers refuse to send, and makes the next StartLink build a new one
  // with its own "everyone" row.
  m_link.reset();
  m_members->clear();
  LogSharingStatus(text(ids::IDS_SHARE_NO_CONFERENCE));
}

void CSharePicturesDlg::OnCancel() {
  // Everything of the conference goes with the window; the next opening starts afresh.
  if (m_link) {
    // Keeps signals emitted by leave() from writing into the lists that are cleared just below.
    m_link->blockSignals(true);
    m_link->leave();
    m_link.reset();
  }
  // The lists are emptied but the window is hidden, not deleted, so the folder, computer and port
  // fields keep their text for the next opening.
  m_members->clear();
  m_log->clear();
  hide();
}

void CSharePicturesDlg::AddMember(quint16 userId, const QString &name) {
  auto *item = new QListWidgetItem(name);
  item->setData(Qt::UserRole, int(userId));
  m_members->addItem(item);
  LogSharingStatus(text(ids::IDS_SHARE_JOINED), name);
}

// Goes from the last row up, so that taking a row out does not shift those still to be looked at.
// Id 0 is excluded to protect the "everyone" row. takeItem gives up the list's ownership, hence
// the delete.
void CSharePicturesDlg::RemoveMember(quint16 userId, const QString &name) {
  for (int i = m_members->count() - 1; i >= 0; --i)
    if (m_members->item(i)->data(Qt::UserRole).toInt() == int(userId) && userId != 0) delete m_members->takeItem(i);
  LogSharingStatus(text(ids::IDS_SHARE_LEFT), name);
}

// A list can keep a current item that is no longer selected, so both are checked; with nothing
// selected the message goes to everyone.
quint16 CSharePicturesDlg::Recipient() const {
  const QListWidgetItem *item = m_members->currentItem();
  return item && item->isSelected() ? quint16(item->data(Qt::UserRole).toInt()) : 0;
}

QString CSharePicturesDlg::ReceivedFolder() const { return m_folder->text().trimmed(); }

QStringList CSharePicturesDlg::LogLines() const {
  QStringList lines;
  for (int i = 0; i < m_log->count(); ++i) lines << m_log->item(i)->text();
  return lines;
}

void CSharePicturesDlg::LogSharingStatus(const QString &line, const QString &name) {
  // The three values are filled in by one arg call, so a "%1" inside a peer's name or text is not
  // taken for a placeholder. Without a name the line starts with the tab.
  m_log->addItem(QStringLiteral("%1\t%2\t%3").arg(name, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), line));
  m_log->setCurrentRow(m_log->count() - 1);
}

// Serves both directions: OnSendMessage and OnSendPictures pass the bytes they just sent with
// received false, the link's signal passes a peer's with true. Bytes that do not decode leave no
// line in the log.
void CSharePicturesDlg::ShowSharingMessage(const QByteArray &bytes, const QString &sender, bool received) {
  const std::optional<sharing::SharingMessage> message = sharing::DecodeMessage(bytes);
  if (!message) return;
  QString body;
  switch (message->type) {
    case sharing::kInstantMessage: body = QStringLiteral("<Text>\t") + sharing::InstantMessageText(*message); break;
    case sharing::kPictureArchive:
    case sharing::kPictureXml: body = QStringLiteral("<Pic>"); break;
    // DecodeMessage lets unknown types through, so they are logged with this mark and otherwise
    // ignored.
    default: body = QStringLiteral("<?}"); break;
  }
  LogSharingStatus(body, sender);
  // Without the received test, a picture just sent would be added again to the sender's own album.
  // The result is not used: the "<Pic>" line is there even when no album could take the picture.
  if (received && (message->type == sharing::kPictureArchive || message->type == sharing::kPictureXml))
    ReceivePicture(*message);
}

bool CSharePicturesDlg::RequireMembers() {
  if (m_link && m_link->hasMembers()) return true;
  MessageService::show(text(ids::IDS_SHARE_NO_SESSION), text(ids::IDS_CAPTION_ERROR), mb::MB_OK | mb::MB_ICONWARNING, this);
  return false;
}

void CSharePicturesDlg::OnSendMessage() {
  if (!RequireMembers()) return;
  // Cut to the length DecodeMessage accepts, as the receiving side rejects a longer text as a
  // whole.
  const QByteArray message = sharing::EncodeInstantMessage(m_text->text().left(sharing::kMaxTextCharacters));
  // Logged only once some member took it, and by decoding the same bytes the members get.
  if (m_link->send(Recipient(), message)) ShowSharingMessage(message, QString(), false);
}

void CSharePicturesDlg::OnSendPictures() {
  if (!RequireMembers()) return;
  CView *view = activeView();
  const AlbumWalk *walk = AlbumWalkOf(view);
  if (!walk || !albumOf(view)) return;
  // Read once before the loop, so all the pictures go to the same recipient even if the selection
  // changes while a message box is up.
  const quint16 to = Recipient();
  for (MyPicture *p = walk->GetFirstInScope(AlbumWalk::kSelected); p; p = walk->GetNextInScope(AlbumWalk::kSelected, p)) {
    // The size compared below is that of the whole message, with its 8 header bytes and the
    // closing zero. A picture that fails gets its own warning, and the loop goes on with the next.
    const QByteArray message = sharing::EncodePictureXml(p->xmlEncode(0));
    // A picture too large for the link is not sent: the other side would drop the link for it.
    if (std::uint32_t(message.size()) <= sharing::kMaxUnitBytes && m_link->send(to, message)) {
      ShowSharingMessage(message, QString(), false);
    } else {
      MessageService::show(text(ids::IDS_SHARE_SEND_FAILED), text(ids::IDS_SHARE_SEND_FAILED_CAPTION),
                           mb::MB_OK | mb::MB_ICONWARNING, this);
    }
  }
}

// XML goes to AddPictureFromXml, which the "XML>" button uses too; the rest of this method reads
// the archive form.
bool CSharePicturesDlg::ReceivePicture(const sharing::SharingMessage &message) {
  if (message.type == sharing::kPictureXml) return AddPictureFromXml(sharing::PictureXmlText(message));
  CView *view = activeView();
  CQuirvelDoc *album = albumOf(view);
  if (!album || message.type != sharing::kPictureArchive) return false;
  // A record in the album's archive form behind a word that is not read.
  QByteArray record = message.payload.mid(4);
  // Reads straight from record without copying it, so record must outlive the buffer and the
  // reader.
  QBuffer buffer(&record);
  buffer.open(QIODevice::ReadOnly);
  ArchiveReader ar(buffer, record.size());
  // Owned here until it has loaded completely: on a failed read it is freed and the album has not
  // been touched.
  auto picture = std::make_unique<MyPicture>(album, QString(), PictureKind::Untyped, MyPicture::NoThumbnail{});
  picture->load(ar, kAlbumVersion, album->llAlbumFlags & AlbumFlag::CompressedThumbnails, false);
  if (!ar.ok()) return false;
  // Ownership is given up just before the album gets the pointer; no early return may come between
  // the two.
  MyPicture *p = picture.release();
  album->AppendPicture(p);
  // The views hear of the longer list first, and are then asked to show the picture that is new in
  // it.
  album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
  album->UpdateAllViews(nullptr, UpdateHint::ShowCurrent, p);
  return true;
}

// The album is changed only after the whole text has decoded; on failure the picture is freed and
// false returned.
bool CSharePicturesDlg::AddPictureFromXml(const QByteArray &utf8) {
  CView *view = activeView();
  CQuirvelDoc *album = albumOf(view);
  if (!album) return false;
  // The files a picture carries are written into the folder, which is made when it is missing.
  const QString folder = ReceivedFolder();
  if (!folder.isEmpty()) QDir().mkpath(folder);
  auto picture = std::make_unique<MyPicture>(album, QString(), PictureKind::Untyped, MyPicture::NoThumbnail{});
  if (!picture->xmlDecode(utf8, folder)) return false;
  MyPicture *p = picture.release();
  album->AppendPicture(p);
  album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
  album->UpdateAllViews(nullptr, UpdateHint::ShowCurrent, p);
  // The status is shown just when the active view is of this class; for other views the cast gives
  // null and the step is skipped.
  if (auto *thumbnails = dynamic_cast<CQuirvelView *>(view)) thumbnails->ShowPictureStatus(p);
  return true;
}

void CSharePicturesDlg::OnBrowse() {
  const QString chosen = BrowseForFolder(this, text(ids::IDS_DESTINATION_FOLDER), true, ReceivedFolder());
  // An empty result leaves the folder as it was.
  if (!chosen.isEmpty()) m_folder->setText(chosen);
}

// Takes the first selected picture alone, however many are selected, and does nothing without one.
void CSharePicturesDlg::OnSaveXml() {
  const AlbumWalk *walk = AlbumWalkOf(activeView());
  MyPicture *p = walk ? walk->GetFirstInScope(AlbumWalk::kSelected) : nullptr;
  if (!p) return;
  const QString folder = ReceivedFolder();
  QDir().mkpath(folder);
  // File errors end the command without a word.
  QSaveFile file(QDir(folder).filePath(QString::fromLatin1(kXmlFileName)));
  // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
  // leaves an earlier MyPicture.xml whole.
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(p->xmlEncode(0) + "\r\n");
  file.commit();
}

void CSharePicturesDlg::OnLoadXml() {
  // Checked before the file is opened, since without an album there is nowhere to put the picture.
  if (!albumOf(activeView())) return;
  const QString path = QDir(ReceivedFolder()).filePath(QString::fromLatin1(kXmlFileName));
  QFile file;
  QString error;
  // Both failures share one message box: a failed opening brings its own text, while an oversized
  // file leaves error empty and gets the text below. The size is tested before readAll, so a huge
  // file is not loaded into memory.
  if (!OpenPictureFile(file, path, &error) || file.size() > kMaxXmlFileBytes) {
    if (error.isEmpty()) error = tr("%1 is too large.").arg(path);
    MessageService::show(error, text(ids::IDS_CAPTION_ERROR), mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  AddPictureFromXml(file.readAll());
}

CSharePicturesDlg *SharePicturesWindow() {
  // The QPointer turns null when the window is destroyed, for instance along with the main frame
  // that is its parent, and the next call then makes a new one.
  static QPointer<CSharePicturesDlg> window;
  if (!window) window = new CSharePicturesDlg(g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
  return window;
}

void InstallPictureSharing() {
  // The widget passed in is ignored: the window's parent is the main frame. When it is already
  // open, the same window is raised.
  ScriptCommands().sharePictures = [](QWidget *) {
    CSharePicturesDlg *window = SharePicturesWindow();
    window->EnsureInitialized();
    window->show();
    window->raise();
    window->activateWindow();
  };
}
