// The screen saver program's modes.
#include "screensaver/saverapp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <cstdio>

#include "core/app.h"
#include "core/helpers.h"
#include "platform/langfile.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "resources/ids.h"
#include "screensaver/idlewatcher.h"
#include "screensaver/saverconfigdlg.h"
#include "screensaver/saverinstall.h"
#include "slideshow/x11keygrab.h"

CSaverApp::CSaverApp() = default;

CSaverApp::~CSaverApp() {
  if (m_window) {
    m_window->disconnect(this);
    delete m_window.data();
  }
}

QRect CSaverApp::VirtualScreen() {
  QScreen *primary = QGuiApplication::primaryScreen();
  if (!primary) return QRect(0, 0, 640, 480);
  const QRect all = primary->virtualGeometry();
  if (all.width() > 0 && all.height() > 0) return all;
  return QRect(all.topLeft(), primary->size());
}

void CSaverApp::LoadLanguageFile() {
  // The main program's texts: the saver has none of its own, and goes without when there are none.
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Quirvel.lang");
  if (!QFileInfo::exists(path)) return;
  auto table = std::make_unique<LanguageTable>();
  if (table->loadFile(path)) theApp.m_hLangDll = std::move(table);
}

bool CSaverApp::InitInstance(const QStringList &arguments) {
  LoadLanguageFile();
  theApp.LoadCaptions();
  m_settings = SaverSettings::Read(ProfileStore::instance());
  const SaverCommand command = ParseSaverCommand(arguments);
  switch (command.kind) {
    case SaverCommand::Kind::Configure: DoConfigure(command.window); return false;
    case SaverCommand::Kind::Preview: return RunPreview(command.window);
    case SaverCommand::Kind::Show: return RunShow();
    case SaverCommand::Kind::Watch: return RunWatch();
    case SaverCommand::Kind::Install:
      Install();
      DoConfigure();
      return false;
  }
  return false;
}

bool CSaverApp::DoConfigure(std::optional<quint64> owner) {
  CSaverConfigDlg dialog(m_settings);
  if (owner && *owner <= 0xFFFFFFFFu && X11WindowExists(std::uint32_t(*owner))) {
    // The desktop's window that asked: the dialog stays above it, as a dialog of its own would.
    QTimer::singleShot(0, &dialog, [&dialog, owner] { X11SetOwner(std::uint32_t(dialog.winId()), std::uint32_t(*owner)); });
  }
  if (dialog.DoModal() != QDialog::Accepted) return false;
  m_settings = dialog.settings();
  return true;
}

bool CSaverApp::RunShow() {
  m_window = new CSaverWnd(CSaverWnd::kSaverMode, m_settings, m_options);
  connect(m_window, &CSaverWnd::ended, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  m_window->Run(VirtualScreen());
  return true;
}

bool CSaverApp::RunPreview(std::optional<quint64> parent) {
  // Without a window to draw in there is nothing to preview.
  if (!parent) return false;
  auto *window = new CSaverWnd(CSaverWnd::kPreviewMode, m_settings, m_options);
  if (!window->RunPreview(*parent)) {
    delete window;
    return false;
  }
  m_window = window;
  connect(m_window, &CSaverWnd::ended, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  return true;
}

bool CSaverApp::RunWatch() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "Quirvel Screen Saver: no session bus, so the desktop's idle state cannot be followed\n");
    return false;
  }
  // One watch a session: a second one leaves the first at work.
  if (!bus.registerService(QString::fromLatin1(kSaverWatchName))) return false;
  m_watcher = std::make_unique<IdleWatcher>();
  connect(m_watcher.get(), &IdleWatcher::idle, this, &CSaverApp::StartIdleShow);
  connect(m_watcher.get(), &IdleWatcher::active, this, &CSaverApp::EndIdleShow);
  if (!m_watcher->Start())
    std::fprintf(stderr, "Quirvel Screen Saver: the desktop reports no idle state; the watch waits in vain\n");
  m_watching = true;
  return true;
}

void CSaverApp::StartIdleShow() {
  if (m_window || m_closing) return;
  // Settings changed since the last show count from this one on.
  m_settings = SaverSettings::Read(ProfileStore::instance());
  CSaverWnd::Options options = m_options;
  // The desktop's own screen saver may lock the screen at the same time: its lock must get the
  // keyboard and the mouse.
  options.grabInput = false;
  m_window = new CSaverWnd(CSaverWnd::kSaverMode, m_settings, options);
  m_window->Run(VirtualScreen());
}

void CSaverApp::EndIdleShow() {
  if (m_window) m_window->RequestClose();
}

void CSaverApp::Install() {
  QString error;
  const QString program = QCoreApplication::applicationFilePath();
  if (!InstallSaverEntries(program, &error))
    MessageService::show(theApp.LoadString(ids::IDS_SAVER_NOT_INSTALLED).arg(error), theApp.LoadString(ids::IDS_APP_NAME),
                         mb::MB_OK | mb::MB_ICONWARNING);
  if (!SaverWatchRunning()) StartDetached(program, {QStringLiteral("--watch")});
}

void CSaverApp::Close() {
  m_closing = true;
  if (!m_window) {
    QCoreApplication::quit();
    return;
  }
  // The window puts the main program back as it closes; the program ends once it has.
  connect(m_window, &CSaverWnd::ended, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  m_window->RequestClose();
}
