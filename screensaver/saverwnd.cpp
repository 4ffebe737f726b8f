// The screen saver's window.
#include "screensaver/saverwnd.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <chrono>
#include <random>

#include "slideshow/x11keygrab.h"

namespace {

constexpr int kLogoStepMs = 50;
constexpr int kGrabRetryMs = 100;
constexpr int kGrabTries = 30;
constexpr int kParentCheckMs = 1000;

// rand() seeded with the clock, as the show's order asks.
PictureOrder::Draw ClockSeededDraw() {
  const auto seed = std::chrono::steady_clock::now().time_since_epoch().count();
  auto generator = std::make_shared<std::mt19937>(std::uint32_t(seed));
  return [generator] { return unsigned((*generator)()); };
}

}  // namespace

CSaverWnd::CSaverWnd(int mode, const SaverSettings &settings, Options options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_mode(mode),
      m_settings(settings),
      m_options(std::move(options)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle(QString());
  if (!m_options.draw) m_options.draw = ClockSeededDraw();
  if (m_mode != kPreviewMode) {
    setCursor(Qt::BlankCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }
}

CSaverWnd::~CSaverWnd() { StopShow(); }

void CSaverWnd::Run(const QRect &screen) {
  m_screen = screen;
  m_logo.Reset();
  setGeometry(screen);
  show();
  raise();
  activateWindow();
  if (m_options.grabInput) GrabInput();
  if (m_mode == kSaverMode) {
    // The black window is on the screen before the main program is reached, which takes a while.
    QTimer::singleShot(0, this, &CSaverWnd::StartShow);
  } else {
    LogoFallback();
  }
}

bool CSaverWnd::RunPreview(quint64 parentWindow) {
  const std::optional<QSize> size = X11WindowSize(std::uint32_t(parentWindow));
  if (!size || parentWindow > 0xFFFFFFFFu) return false;
  QWindow *parent = QWindow::fromWinId(WId(parentWindow));
  if (!parent) return false;
  m_parentWindow = parentWindow;
  winId();
  windowHandle()->setParent(parent);
  setGeometry(QRect(QPoint(0, 0), *size));
  show();
  m_parentTimer.start(kParentCheckMs, this);
  return true;
}

void CSaverWnd::StartShow() {
  if (m_closing) return;
  // The window is on the screen before the main program opens its show, which must come above it:
  // what the window system has not yet been told would otherwise reach it only after the set-up.
  QGuiApplication::sync();
  m_show = std::make_unique<SaverSlideshow>(m_settings, m_options.draw, m_options.serviceName);
  if (!m_show->Start(m_screen)) {
    if (!m_show->Failure().isEmpty())
      qInfo("Quirvel Screen Saver shows its logo: %s", qPrintable(m_show->Failure()));
    m_show.reset();
    LogoFallback();
    return;
  }
  m_timer.start(m_show->IntervalMs(), this);
}

void CSaverWnd::LogoFallback() {
  m_mode = kLogoMode;
  m_logo.Reset();
  raise();
  activateWindow();
  update();
  m_timer.start(kLogoStepMs, this);
}

void CSaverWnd::StopShow() {
  m_timer.stop();
  if (m_show) {
    m_show->Finish();
    m_show.reset();
  }
}

void CSaverWnd::GrabInput() {
  // The window system lets a window take the input only once it is on the screen.
  QWindow *window = windowHandle();
  const bool grabbed = window && window->isExposed() && window->setKeyboardGrabEnabled(true) &&
                       window->setMouseGrabEnabled(true);
  if (grabbed || ++m_grabTries > kGrabTries || !OnX11()) {
    m_grabTimer.stop();
    return;
  }
  if (!m_grabTimer.isActive()) m_grabTimer.start(kGrabRetryMs, this);
}

void CSaverWnd::RequestClose() {
  if (m_closing) return;
  m_closing = true;
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CSaverWnd::timerEvent(QTimerEvent *event) {
  if (event->timerId() == m_grabTimer.timerId()) {
    GrabInput();
    return;
  }
  if (event->timerId() == m_parentTimer.timerId()) {
    // The preview goes with the window it is drawn in.
    if (!X11WindowSize(std::uint32_t(m_parentWindow))) RequestClose();
    return;
  }
  if (event->timerId() != m_timer.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  if (m_mode != kSaverMode) {
    update(m_logo.Step(size()));
    return;
  }
  m_timer.stop();
  if (!m_show) return;
  try {
    switch (m_show->Next()) {
      case SaverSlideshow::Step::Shown: m_timer.start(m_show->IntervalMs(), this); break;
      case SaverSlideshow::Step::Waiting: m_timer.start(SaverSlideshow::kWaitMs, this); break;
      // The user ended the show in the main program: that is input too.
      case SaverSlideshow::Step::Closed: RequestClose(); break;
    }
  } catch (const AutomationFailure &failure) {
    // The main program stopped answering: the screen still wants saving.
    qInfo("Quirvel Screen Saver shows its logo: %s", qPrintable(failure.text()));
    StopShow();
    LogoFallback();
  }
}

void CSaverWnd::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  if (m_mode == kSaverMode) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  m_logo.Paint(painter, size(), event->rect());
}

void CSaverWnd::keyPressEvent(QKeyEvent *event) {
  if (m_mode == kPreviewMode) return QWidget::keyPressEvent(event);
  RequestClose();
}

void CSaverWnd::mousePressEvent(QMouseEvent *event) {
  if (m_mode == kPreviewMode) return QWidget::mousePressEvent(event);
  RequestClose();
}

void CSaverWnd::wheelEvent(QWheelEvent *event) {
  if (m_mode == kPreviewMode) return QWidget::wheelEvent(event);
  RequestClose();
}

void CSaverWnd::mouseMoveEvent(QMouseEvent *event) {
  if (m_mode == kPreviewMode) return QWidget::mouseMoveEvent(event);
  // The window system reports where the mouse stands as the window appears: only a move from
  // there is the user's.
  const QPoint at = event->globalPosition().toPoint();
  if (!m_firstMouse) {
    m_firstMouse = at;
    return;
  }
  if (at != *m_firstMouse) RequestClose();
}

void CSaverWnd::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || m_mode != kLogoMode) return;
  // In the saver mode the main program's show takes the activation as it opens; the logo stands
  // alone, and another window coming to the front is the user's doing.
  if (isActiveWindow()) m_wasActive = true;
  else if (m_wasActive) RequestClose();
}

void CSaverWnd::closeEvent(QCloseEvent *event) {
  m_closing = true;
  m_grabTimer.stop();
  m_parentTimer.stop();
  if (QWindow *window = windowHandle()) {
    window->setKeyboardGrabEnabled(false);
    window->setMouseGrabEnabled(false);
  }
  StopShow();
  QWidget::closeEvent(event);
  if (!m_ended) {
    m_ended = true;
    emit ended();
  }
}
