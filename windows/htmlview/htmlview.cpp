// The HTML view: the engine's page in a frame, with what the page may read decided here.
#include "windows/htmlview/htmlview.h"

#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedLayout>

#include "core/app.h"
#include "platform/messageservice.h"
#include "resources/ids/media_ids.h"
#include "windows/htmlview/htmlengineloader.h"

namespace {

bool IsWebScheme(const QString &scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about") ||
         scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

// A page named by the program: an address with a scheme, or a path on disk.
QUrl PageUrl(const QString &pathOrUrl) {
  const QUrl url(pathOrUrl, QUrl::StrictMode);
  // One letter before a colon is no scheme of the web, and a path has none.
  if (url.isValid() && url.scheme().size() > 1) return url;
  return QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
}

}  // namespace

HtmlViewHooks &TheHtmlViewHooks() {
  static HtmlViewHooks hooks{[](const QUrl &url) { return QDesktopServices::openUrl(url); }};
  return hooks;
}

CHtmlView::CHtmlView(QWidget *parent, const HtmlPageOptions &options) : QFrame(parent), m_options(options) {
  setObjectName(QStringLiteral("htmlView"));
  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);
  m_message = new QLabel(this);
  m_message->setObjectName(QStringLiteral("htmlViewMessage"));
  // The reason names a file the page came with: shown as it is, never as markup.
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setMargin(12);
  m_stack->addWidget(m_message);
}

CHtmlView::~CHtmlView() {
  m_waiting.clear();
  m_page.reset();
}

void CHtmlView::SetTrustedFolders(const QStringList &folders) {
  m_ownerFolders = folders;
  m_access.SetTrustedFolders(folders);
}

QUrl CHtmlView::Url() const { return m_page ? m_page->Url() : QUrl(); }

QWidget *CHtmlView::PageWidget() const { return m_page ? m_page->Widget() : nullptr; }

bool CHtmlView::EnsurePage() {
  if (m_page) return true;
  QString error;
  HtmlEngine *engine = TheHtmlEngine(&error);
  if (engine) m_page = engine->CreatePage(this, this, m_options);
  if (!m_page) {
    ShowFailure(error.isEmpty() ? theApp.LoadString(ids::IDS_HTML_ENGINE_MISSING).arg(QString()) : error);
    return false;
  }
  if (!m_startScript.isEmpty()) m_page->SetStartScript(m_startScript);
  m_stack->addWidget(m_page->Widget());
  // The keys of the page's widget, and of those the engine puts inside it later.
  m_page->Widget()->installEventFilter(this);
  for (QObject *child : m_page->Widget()->findChildren<QObject *>()) child->installEventFilter(this);
  return true;
}

bool CHtmlView::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ChildAdded) {
    static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
  } else if (event->type() == QEvent::KeyPress && parentWidget()) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_parentKeys.contains(key->key())) {
      QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
      QCoreApplication::sendEvent(parentWidget(), &copy);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void CHtmlView::ShowFailure(const QString &text) {
  m_failure = text;
  m_loaded = false;
  m_message->setText(text);
  m_stack->setCurrentWidget(m_message);
}

void CHtmlView::ShowPage() {
  m_failure.clear();
  if (m_page) m_stack->setCurrentWidget(m_page->Widget());
}

bool CHtmlView::Navigate(const QString &pathOrUrl) {
  const QUrl url = PageUrl(pathOrUrl);
  const QString path = htmlengine::LocalPath(url);
  m_loaded = false;
  m_title.clear();
  if (!path.isEmpty()) {
    // The page is read before the engine starts: a page that cannot be shown costs no engine.
    QString error;
    if (!HtmlFileAccess::Open(path, &error)) {
      Blank();
      ShowFailure(error);
      return false;
    }
    // The shown page's own folder, and no other page's before it.
    m_access.SetTrustedFolders(m_ownerFolders);
    m_access.AddTrustedFolder(QFileInfo(path).absolutePath());
  } else if (!IsWebScheme(url.scheme().toLower())) {
    Blank();
    ShowFailure(theApp.LoadString(ids::IDS_HTML_CANNOT_SHOW).arg(pathOrUrl));
    return false;
  }
  if (!EnsurePage()) return false;
  ShowPage();
  m_pending = true;
  m_page->Load(path.isEmpty() ? url : htmlengine::LocalUrl(QFileInfo(path).absoluteFilePath()));
  return true;
}

void CHtmlView::Refresh(bool complete) {
  // A page still coming is fresh already (and reloading it would take the view back to the page
  // before, whose load it would cancel).
  if (!m_page || !m_failure.isEmpty() || m_pending) return;
  m_pending = true;
  m_page->Reload(complete);
}

void CHtmlView::Blank() {
  m_waiting.clear();
  m_title.clear();
  m_loaded = false;
  if (m_page) {
    m_blanked = true;
    m_pending = false;
    m_page->Load(QUrl(QStringLiteral("about:blank")));
    ShowPage();
  }
}

void CHtmlView::SetStartScript(const QString &source) {
  m_startScript = source;
  if (m_page) m_page->SetStartScript(source);
}

void CHtmlView::RunScript(const QString &source, std::function<void(const QVariant &)> done) {
  if (!m_page) {
    if (done) done(QVariant());
    return;
  }
  m_page->RunScript(source, std::move(done));
}

// --- what the engine asks ---

void CHtmlView::Reply(const QString &path, const FileReply &reply) {
  QString error;
  std::unique_ptr<QIODevice> device = HtmlFileAccess::Open(path, &error);
  if (!device) {
    reply(nullptr, QByteArray());
    return;
  }
  const QByteArray mime = HtmlFileAccess::MimeType(path, device.get());
  reply(device.release(), mime);
}

void CHtmlView::ReadLocalFile(const QString &path, FileReply reply) {
  switch (m_access.Check(path)) {
    case HtmlFileAccess::Verdict::Allowed: Reply(path, reply); return;
    case HtmlFileAccess::Verdict::Refused: reply(nullptr, QByteArray()); return;
    case HtmlFileAccess::Verdict::Ask:
      AskAbout(path, [path, reply](bool allowed) {
        if (allowed)
          Reply(path, reply);
        else
          reply(nullptr, QByteArray());
      });
      return;
  }
}

bool CHtmlView::AcceptNavigation(const QUrl &url, bool topFrame) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("quirvel")) {
    if (url.isValid()) ProgramLink(url.toString());
    return false;
  }
  if (!url.isValid()) return false;
  if (const QString path = htmlengine::LocalPath(url); !path.isEmpty()) {
    switch (m_access.Check(path)) {
      case HtmlFileAccess::Verdict::Allowed: return true;
      case HtmlFileAccess::Verdict::Refused: return false;
      case HtmlFileAccess::Verdict::Ask:
        // A frame's file is asked about when the frame reads it. The top frame stays on its page
        // while the user is asked, and goes once allowed.
        if (!topFrame) return true;
        AskAbout(path, [this, url](bool allowed) {
          if (allowed && m_page) m_page->Load(url);
        });
        return false;
    }
  }
  if (scheme == QLatin1String("mailto")) {
    if (TheHtmlViewHooks().openExternal) TheHtmlViewHooks().openExternal(url);
    return false;
  }
  return IsWebScheme(scheme);
}

void CHtmlView::ProgramLink(const QString &href) { emit programLink(href); }

void CHtmlView::LoadFinished(bool ok) {
  // The empty page the view left a page for is no page of its own.
  if (m_blanked && m_page && m_page->Url() == QUrl(QStringLiteral("about:blank"))) {
    m_blanked = false;
    return;
  }
  m_blanked = false;
  m_pending = false;
  m_loaded = ok;
  emit loadFinished(ok);
}

void CHtmlView::TitleChanged(const QString &title) {
  m_title = title;
  emit titleChanged(title);
}

void CHtmlView::CloseRequested() { emit closeRequested(); }

void CHtmlView::PageCrashed() {
  m_loaded = false;
  emit pageCrashed();
}

// --- asking the user ---

void CHtmlView::AskAbout(const QString &path, std::function<void(bool allowed)> then) {
  m_waiting.enqueue(Waiting{path, std::move(then)});
  if (!m_asking) QTimer::singleShot(0, this, &CHtmlView::AskNext);
  m_asking = true;
}

void CHtmlView::AskNext() {
  while (!m_waiting.isEmpty()) {
    const QString path = m_waiting.head().path;
    HtmlFileAccess::Verdict verdict = m_access.Check(path);
    if (verdict == HtmlFileAccess::Verdict::Ask) {
      const QPointer<CHtmlView> self(this);
      const QString local = htmlengine::LocalPath(Url());
      const QString page = local.isEmpty() ? Url().toDisplayString() : local;
      // The file named as what would be read: where the page's name for it leads.
      const QString file = QFileInfo(path).canonicalFilePath();
      const int answer = MessageService::show(theApp.LoadString(ids::IDS_HTML_OUTSIDE_FOLDERS).arg(page, file.isEmpty() ? path : file),
                                              theApp.messages().strCaptionCaution,
                                              mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2, this);
      if (!self) return;
      m_access.Remember(path, answer == mb::IDYES);
      verdict = m_access.Check(path);
    }
    // Everything that waited for this file has its answer now.
    const bool allowed = verdict == HtmlFileAccess::Verdict::Allowed;
    QList<std::function<void(bool)>> answered;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
      if (it->path == path) {
        answered << std::move(it->then);
        it = m_waiting.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto &then : answered) then(allowed);
  }
  m_asking = false;
}
