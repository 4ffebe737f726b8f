// The browser engine of the HTML view on Qt WebEngine, built as a module of its own that the view
// loads when it shows its first page (htmlengine.h): linking the engine into the program would
// load it, and make its graphics context, at every start.
//
// Each page has an off-the-record profile of its own, so that nothing a page stores reaches the
// disk and what one view allows (HtmlPageHost) never serves another's page. The engine reads no
// local file itself: "file:" addresses become the program's scheme for local files, whose every
// request the view answers. Links of the program's own scheme "quirvel://" are taken from the
// page's clicks in a world of their own, before the engine would read (and mangle) the address.
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEngineNewWindowRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineScript>
#include <QtWebEngineCore/QWebEngineScriptCollection>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineCore/QWebEngineUrlRequestInfo>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>
#include <QtWebEngineCore/QWebEngineUrlRequestJob>
#include <QtWebEngineCore/QWebEngineUrlScheme>
#include <QtWebEngineCore/QWebEngineUrlSchemeHandler>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>

#include "windows/htmlview/htmlengine.h"

namespace {

// Runs in a world of its own on every page: a click on a link of the program's scheme that the
// page itself did not cancel goes to the view, with the address as the page wrote it.
const char kProgramLinkScript[] = R"JS(
(function () {
  'use strict';
  var host = null, waiting = [];
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.quirvelPage;
    waiting.forEach(function (href) { host.programLink(href); });
    waiting = [];
  });
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || !event.target || !event.target.closest) return;
    var link = event.target.closest('a[href], area[href]');
    if (!link) return;
    var href = link.getAttribute('href').trim();
    if (!/^quirvel:\/\//i.test(href)) return;
    event.preventDefault();
    if (host) host.programLink(href); else waiting.push(href);
  }, false);
})();
)JS";

// Every "file:" address a page asks for becomes the program's scheme for local files, which the
// view answers.
class FileRedirect : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo &info) override {
    if (info.requestUrl().scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
      info.redirect(htmlengine::LocalUrl(info.requestUrl().toLocalFile()));
  }
};

class LocalFiles : public QWebEngineUrlSchemeHandler {
 public:
  LocalFiles(HtmlPageHost *host, QObject *parent) : QWebEngineUrlSchemeHandler(parent), m_host(host) {}
  void requestStarted(QWebEngineUrlRequestJob *job) override {
    const QString path = htmlengine::LocalPath(job->requestUrl());
    if (job->requestMethod() != "GET" || path.isEmpty()) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    m_host->ReadLocalFile(path, [job = QPointer<QWebEngineUrlRequestJob>(job)](QIODevice *device,
                                                                               const QByteArray &mime) {
      if (!job) {
        delete device;
      } else if (!device) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      } else {
        device->setParent(job);
        job->reply(mime, device);
      }
    });
  }

 private:
  HtmlPageHost *m_host;
};

// What the link script reaches of the view.
class LinkBridge : public QObject {
  Q_OBJECT
 public:
  explicit LinkBridge(HtmlPageHost *host, QObject *parent) : QObject(parent), m_host(host) {}
 public slots:
  void programLink(const QString &href) { m_host->ProgramLink(href); }

 private:
  HtmlPageHost *m_host;
};

class Page : public QWebEnginePage {
 public:
  Page(HtmlPageHost *host, QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent), m_host(host) {}

 protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override {
    Q_UNUSED(type);
    return m_host->AcceptNavigation(url, isMainFrame);
  }

 private:
  HtmlPageHost *m_host;
};

class EnginePage : public HtmlEnginePage {
 public:
  EnginePage(QWidget *parent, HtmlPageHost *host, const HtmlPageOptions &options) {
    m_profile = new QWebEngineProfile;  // off the record: no name, nothing on disk
    m_profile->setUrlRequestInterceptor(new FileRedirect(m_profile));
    m_profile->installUrlSchemeHandler(htmlengine::kLocalScheme, new LocalFiles(host, m_profile));
    m_view = new QWebEngineView(parent);
    // The right button belongs to the window around the view (the show's own menu).
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_page = new Page(host, m_profile, m_view);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, options.scrollBars);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Every scheme the engine does not know comes to the view, which lets none out unasked.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);

    auto *channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("quirvelPage"), new LinkBridge(host, channel));
    m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelScript.open(QIODevice::ReadOnly)) source = QString::fromUtf8(channelScript.readAll());
    QWebEngineScript links;
    links.setName(QStringLiteral("quirvelProgramLinks"));
    links.setWorldId(QWebEngineScript::ApplicationWorld);
    links.setInjectionPoint(QWebEngineScript::DocumentCreation);
    links.setRunsOnSubFrames(false);
    links.setSourceCode(source + QString::fromUtf8(kProgramLinkScript));
    m_page->scripts().insert(links);

    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [host](bool ok) { host->LoadFinished(ok); });
    QObject::connect(m_page, &QWebEnginePage::titleChanged, m_page, [host](const QString &t) { host->TitleChanged(t); });
    QObject::connect(m_page, &QWebEnginePage::windowCloseRequested, m_page, [host] { host->CloseRequested(); });
    QObject::connect(m_page, &QWebEnginePage::renderProcessTerminated, m_page,
                     [host](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                       if (status != QWebEnginePage::NormalTerminationStatus) host->PageCrashed();
                     });
    // A link into a new window opens in this one, as the view allows it.
    QObject::connect(m_page, &QWebEnginePage::newWindowRequested, m_page,
                     [page = m_page](QWebEngineNewWindowRequest &request) { page->load(request.requestedUrl()); });
    // The page gets no camera, microphone, location or notifications.
    QObject::connect(m_page, &QWebEnginePage::featurePermissionRequested, m_page,
                     [page = m_page](const QUrl &origin, QWebEnginePage::Feature feature) {
                       page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    m_view->setPage(m_page);
  }

  // The page goes before its profile, as the engine wants. A page still there when the program
  // ends is left to the engine's own end: deleting its view then takes the program down.
  ~EnginePage() override {
    m_page->disconnect();  // nothing more reaches the view that is going
    delete m_view;
    delete m_profile;
  }

  QWidget *Widget() override { return m_view; }
  void Load(const QUrl &url) override { m_page->load(url); }
  void Reload(bool bypassCache) override {
    m_page->triggerAction(bypassCache ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
  }
  QUrl Url() const override { return m_page->url(); }
  void SetStartScript(const QString &source) override {
    QWebEngineScriptCollection &scripts = m_page->scripts();
    for (const QWebEngineScript &old : scripts.find(QStringLiteral("quirvelStart"))) scripts.remove(old);
    QWebEngineScript script;
    script.setName(QStringLiteral("quirvelStart"));
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    scripts.insert(script);
  }
  void RunScript(const QString &source, std::function<void(const QVariant &)> done) override {
    m_page->runJavaScript(source, QWebEngineScript::MainWorld, [done](const QVariant &value) {
      if (done) done(value);
    });
  }

 private:
  QWebEngineProfile *m_profile = nullptr;
  QWebEngineView *m_view = nullptr;
  Page *m_page = nullptr;
};

class Engine : public HtmlEngine {
 public:
  Engine() {
    QWebEngineUrlScheme local(htmlengine::kLocalScheme);
    local.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: no page of the web reaches it. Local access: its pages may ask for "file:" addresses,
    // which come back to it.
    local.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(local);
  }
  std::unique_ptr<HtmlEnginePage> CreatePage(QWidget *parent, HtmlPageHost *host,
                                             const HtmlPageOptions &options) override {
    return std::make_unique<EnginePage>(parent, host, options);
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT HtmlEngine *QuirvelCreateHtmlEngine(int interfaceVersion) {
  if (interfaceVersion != htmlengine::kInterfaceVersion || !qobject_cast<QApplication *>(QCoreApplication::instance()))
    return nullptr;
  static Engine *engine = new Engine;
  return engine;
}

#include "webengine.moc"
