// Loading and checking one plug-in library, and the calls into it.
#include "automation/pluginhost/qpxlibrary.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <dlfcn.h>

#include "core/app.h"
#include "platform/appevents.h"
#include "resources/ids.h"

namespace {

// A text as the plug-in's calls take it: UTF-16, zero-terminated, alive for the call.
const char16_t *callerText(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

// Whether the library lies in the plug-in folder (the file itself may be a link to elsewhere: the
// folder's owner put it there).
bool inFolder(const QString &path, const QString &folder) {
  // canonicalPath resolves links and gives an empty text for a folder that does not exist, so a
  // missing plug-in folder admits no library. Only the file's own folder is compared: a library in
  // a subfolder is refused.
  const QString dir = folder.isEmpty() ? QString() : QDir(folder).canonicalPath();
  const QFileInfo file(path);
  return !dir.isEmpty() && file.isAbsolute() && QDir(file.absolutePath()).canonicalPath() == dir;
}

// The numbers of a version text ("2.3.2"); each part counts by its leading digits.
QList<int> versionNumbers(const QString &text) {
  QList<int> numbers;
  for (const QString &part : text.trimmed().split(QLatin1Char('.'))) {
    // The limit stops n at 999999999 at most, which still fits an int; further digits are dropped.
    // A part without leading digits counts as 0, so "3b1" gives 3 and "beta" gives 0.
    int n = 0, i = 0;
    while (i < part.size() && part[i].isDigit() && n < 100000000) n = n * 10 + part[i++].digitValue();
    numbers << n;
  }
  return numbers;
}

std::uint32_t message(std::uint32_t down, std::uint32_t up, std::uint32_t dbl, QEvent::Type type) {
  return type == QEvent::MouseButtonPress ? down : type == QEvent::MouseButtonRelease ? up : dbl;
}

// The message a plug-in's filter sees for an event of the loop.
QpxMessage toMessage(QObject *receiver, QEvent *event) {
  // Zeroed first, so an event that no case below fills in reaches the plug-in with message 0 and
  // is told apart by eventType and event alone.
  QpxMessage m{};
  m.receiver = receiver == QCoreApplication::instance() ? nullptr : receiver;
  m.eventType = std::int32_t(event->type());
  m.event = event;
  // Where the mouse was last seen: asking the display for every message would cost a round trip.
  static QPoint lastMouse;
  // Keys and other events without a position report the one kept from the last mouse or wheel
  // event converted here: after a move to (300, 200), a key press carries (300, 200). Until the
  // first such event it is (0, 0). The position is shared by all libraries.
  m.x = lastMouse.x();
  m.y = lastMouse.y();
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto *key = static_cast<QKeyEvent *>(event);
      m.message = event->type() == QEvent::KeyPress ? qpx::kKeyDown : qpx::kKeyUp;
      m.wParam = std::uintptr_t(key->key());
      m.lParam = std::intptr_t(key->modifiers().toInt());
      break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      lastMouse = mouse->globalPosition().toPoint();
      m.x = lastMouse.x();
      m.y = lastMouse.y();
      m.wParam = std::uintptr_t(mouse->buttons().toInt());
      m.lParam = std::intptr_t(mouse->modifiers().toInt());
      if (event->type() == QEvent::MouseMove) {
        m.message = qpx::kMouseMove;
      } else if (mouse->button() == Qt::RightButton) {
        m.message = message(qpx::kRightButtonDown, qpx::kRightButtonUp, qpx::kRightButtonDoubleClick, event->type());
      } else if (mouse->button() == Qt::MiddleButton) {
        m.message = message(qpx::kMiddleButtonDown, qpx::kMiddleButtonUp, qpx::kMiddleButtonDoubleClick, event->type());
      } else {
        m.message = message(qpx::kLeftButtonDown, qpx::kLeftButtonUp, qpx::kLeftButtonDoubleClick, event->type());
      }
      break;
    }
    case QEvent::Wheel: {
      const auto *wheel = static_cast<QWheelEvent *>(event);
      lastMouse = wheel->globalPosition().toPoint();
      m.x = lastMouse.x();
      m.y = lastMouse.y();
      m.message = qpx::kMouseWheel;
      // A negative turn such as -120 wraps to a large unsigned value; a plug-in gets -120 back by
      // casting wParam to std::intptr_t.
      m.wParam = std::uintptr_t(std::intptr_t(wheel->angleDelta().y()));
      m.lParam = std::intptr_t(wheel->modifiers().toInt());
      break;
    }
    default:
      if (event->type() == AppMessageEvent::eventType()) {
        const auto *posted = static_cast<AppMessageEvent *>(event);
        m.message = posted->message();
        m.wParam = posted->wParam();
        m.lParam = posted->lParam();
      }
      break;
  }
  return m;
}

}  // namespace

void *HostInstanceHandle() {
  // The program and what it was linked with, kept open for the whole run.
  static void *const handle = dlopen(nullptr, RTLD_NOW);
  return handle;
}

bool HostVersionMeets(const QString &hostVersion, const QString &minVersion) {
  // A plug-in that names no lowest version accepts every program version.
  if (minVersion.trimmed().isEmpty()) return true;
  const QList<int> host = versionNumbers(hostVersion), wanted = versionNumbers(minVersion);
  for (qsizetype i = 0; i < std::max(host.size(), wanted.size()); ++i) {
    // value(i) gives 0 past the end of the shorter list, so "2.3" meets "2.3.0".
    const int h = host.value(i), w = wanted.value(i);
    // The first difference decides: "2.10" meets "2.9.5" because 10 is above 9, and the 5 is never
    // compared.
    if (h != w) return h > w;
  }
  return true;
}

QpxLibrary::QpxLibrary(const QString &path, const QString &folder) {
  m_strPath = path;
  // An empty path leaves the object unloaded with no reason in m_strLoadError.
  if (path.isEmpty()) return;
  if (Check(folder)) {
    // Binding comes before QPX_Init, so the wrappers already work if the plug-in's start-up code
    // leads back into them. A refused library gets neither step.
    BindExports();
    if (auto init = m_library.resolve<QpxInitFn>("QPX_Init")) init(HostInstanceHandle());
  }
}

QpxLibrary::~QpxLibrary() = default;

// Closing turns IsLoaded false, and m_getString is cleared because it would point into the
// unloaded library. The other entry pointers are still null here, since they are bound only after
// Check succeeds. Texts and flags read before the refusal stay in their members.
void QpxLibrary::Refuse(const QString &reason) {
  m_library.close();
  m_getString = nullptr;
  m_strLoadError = reason;
}

// Runs from the cheapest test to the deepest and stops at the first failure. The place and kind of
// the file are tested before opening, because loading a library already runs its initialisers.
bool QpxLibrary::Check(const QString &folder) {
  if (!inFolder(m_strPath, folder)) {
    Refuse(theApp.LoadString(ids::IDS_QPX_OUTSIDE_FOLDER).arg(QDir::toNativeSeparators(folder)));
    return false;
  }
  // A pipe or a device would hold the loader up, and a folder is no library.
  if (!QFileInfo(m_strPath).isFile()) {
    Refuse(theApp.LoadString(ids::IDS_QPX_NOT_A_FILE));
    return false;
  }
  if (!m_library.open(m_strPath)) {
    // The loader's text begins with the path, which the reason is shown beside anyway.
    QString error = m_library.errorString();
    if (error.startsWith(m_strPath + QStringLiteral(": "))) error.remove(0, m_strPath.size() + 2);
    Refuse(theApp.LoadString(ids::IDS_QPX_CANNOT_LOAD).arg(error));
    return false;
  }
  m_getString = m_library.resolve<QpxGetStringFn>("QPX_GetString");
  if (!m_getString) {
    Refuse(theApp.LoadString(ids::IDS_QPX_NO_STRINGS));
    return false;
  }
  // LoadText needs the library open and m_getString set, so the texts can be read only from here
  // on. A missing signature comes back empty and fails the comparison.
  const QString signature = LoadText(qpx::kSignature);
  if (signature != QString::fromUtf16(qpx::kSignatureText)) {
    Refuse(theApp.LoadString(ids::IDS_QPX_BAD_SIGNATURE).arg(signature));
    return false;
  }
  m_strMinVersion = LoadText(qpx::kMinVersion);
  if (!HostVersionMeets(theApp.m_strVersion, m_strMinVersion)) {
    Refuse(theApp.LoadString(ids::IDS_QPX_NEEDS_NEWER).arg(m_strMinVersion, theApp.m_strVersion));
    return false;
  }
  m_strName = LoadText(qpx::kName);
  bool number = false;
  const QString flags = LoadText(qpx::kFlags);
  // Decimal only: "4145" is 4096 + 32 + 16 + 1, that is kRequired, kBeforeShow, kProcessPicture
  // and kPostLoad. A text that is no decimal number, such as "0x1031", counts as 0 and is refused
  // below for lacking kRequired.
  const std::uint32_t value = flags.trimmed().toUInt(&number);
  m_nFlags = number ? value : 0;
  if (!(m_nFlags & qpx::kRequired)) {
    Refuse(theApp.LoadString(ids::IDS_QPX_NOT_FLAGGED).arg(flags));
    return false;
  }
  return true;
}

// Entries are bound whether or not the flag word asks for them; the wrappers test only the
// pointer, so honouring m_nFlags is up to their callers.
void QpxLibrary::BindExports() {
  m_setup = m_library.resolve<QpxSetupFn>("QPX_Setup");
  m_postLoadFile = m_library.resolve<QpxPostLoadFileFn>("QPX_PostLoadFileFunc");
  m_execute = m_library.resolve<QpxExecuteFn>("QPX_Execute");
  m_processPicture = m_library.resolve<QpxProcessPictureFn>("QPX_ProcessPicture");
  m_beforeShow = m_library.resolve<QpxBeforeShowFn>("QPX_BeforeShow");
  m_getState = m_library.resolve<QpxGetStateFn>("QPX_GetState");
  m_getResult = m_library.resolve<QpxGetResultFn>("QPX_GetResult");
  m_filterMessage = m_library.resolve<QpxFilterMessageFn>("FilterDllMsg");
  m_processIdle = m_library.resolve<QpxProcessIdleFn>("ProcessDllIdle");
}

QString QpxLibrary::LoadText(int id) const {
  if (!IsLoaded() || !m_getString || id <= 0) return QString();
  char16_t buffer[qpx::kStringBufferSize] = {};
  const int length = m_getString(unsigned(id), buffer, qpx::kStringBufferSize);
  // The length may exceed the buffer when the text was cut, so it only tells whether there is a
  // text; the terminating zero marks the end. At most 1023 characters are kept.
  if (length <= 0) return QString();
  buffer[qpx::kStringBufferSize - 1] = 0;  // whatever the plug-in wrote, the text ends in the buffer
  return QString::fromUtf16(buffer);
}

int QpxLibrary::PostLoadFile(CQuirvelDoc *album, MyPicture *picture, const QString &path) {
  // -1 stands for "not called", but a plug-in may return the same number itself.
  if (!IsLoaded() || !m_postLoadFile) return -1;
  return m_postLoadFile(album, picture, callerText(path));
}

HDIB QpxLibrary::ProcessPicture(CQuirvelDoc *album, MyPicture *picture, const QString &storedPath, HDIB bits) {
  // Null means the same as a plug-in that declines: the caller keeps its bitmap. After any other
  // result the handle passed in has been freed by the plug-in and must not be used again.
  if (!IsLoaded() || !m_processPicture) return nullptr;
  return m_processPicture(album, picture, callerText(storedPath), bits);
}

int QpxLibrary::BeforeShow(CQuirvelDoc *album, MyPicture *picture, const QString &path, std::uint32_t flags) {
  if (!IsLoaded() || !m_beforeShow) return 0;
  return m_beforeShow(album, picture, callerText(path), flags);
}

int QpxLibrary::Execute(const QString &command) {
  // The pointer alone is enough of a test, as it is set only for a library that passed every
  // check.
  if (!m_execute) return 0;
  char16_t scratch[qpx::kExecuteBufferSize] = {};
  // What the plug-in writes to scratch is lost on return; its answer is fetched with GetResultText
  // before the next command.
  return m_execute(0, callerText(command), scratch);
}

std::optional<QString> QpxLibrary::GetResultText() {
  if (!m_getResult) return std::nullopt;
  const char16_t *text = m_getResult();
  if (!text) return std::nullopt;
  // Copied at once, because the plug-in may reuse its text at the next command. An empty answer is
  // still a value, unlike a null one.
  return QString::fromUtf16(text);
}

int QpxLibrary::FilterMessage(QObject *receiver, QEvent *event) {
  if (!m_filterMessage || !event) return 0;
  // The message lives on this stack frame for the call only, and changes a plug-in makes to its
  // fields are not carried back to the event.
  QpxMessage m = toMessage(receiver, event);
  return m_filterMessage(&m);
}

void QpxLibrary::ProcessIdle() {
  if (m_processIdle) m_processIdle();
}

int QpxLibrary::GetState() { return IsLoaded() && m_getState ? m_getState() : 0; }

int QpxLibrary::Setup(QWidget *parent) {
  if (!IsLoaded() || !m_setup) return -1;
  return m_setup(HostInstanceHandle(), parent);
}
