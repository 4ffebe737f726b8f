// The one place where the program waits for the user's answer to a box or a dialog.
#include "platform/messageservice.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>
#include <cstdio>

namespace {

// Decides who answers a message or dialog: an installed handler first, then a fixed answer when
// there is no screen, and otherwise the user through a modal Qt window. For messages, the bits of
// type select buttons, icon and default, and the button pressed is translated back to an mb id.
// The two handlers are shared between threads under g_lock, which is held only to copy or swap
// them.
QMutex g_lock;
MessageService::Handler g_handler;
MessageService::DialogHandler g_dialogHandler;

QMessageBox::StandardButton toStandard(int id) {
  switch (id) {
    case mb::IDOK: return QMessageBox::Ok;
    case mb::IDCANCEL: return QMessageBox::Cancel;
    case mb::IDABORT: return QMessageBox::Abort;
    case mb::IDRETRY: return QMessageBox::Retry;
    case mb::IDIGNORE: return QMessageBox::Ignore;
    case mb::IDYES: return QMessageBox::Yes;
    case mb::IDNO: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

// A result that matches no known button counts as Cancel, so it is never taken for agreement.
int fromStandard(int button) {
  switch (button) {
    case QMessageBox::Ok: return mb::IDOK;
    case QMessageBox::Cancel: return mb::IDCANCEL;
    case QMessageBox::Abort: return mb::IDABORT;
    case QMessageBox::Retry: return mb::IDRETRY;
    case QMessageBox::Ignore: return mb::IDIGNORE;
    case QMessageBox::Yes: return mb::IDYES;
    case QMessageBox::No: return mb::IDNO;
  }
  return mb::IDCANCEL;
}

// The low four bits choose the set, in display order. Unknown values give a lone OK, so the list
// is never empty, which the calls to first and last rely on.
QList<int> buttonsOf(unsigned type) {
  switch (type & 0xF) {
    case mb::MB_OKCANCEL: return {mb::IDOK, mb::IDCANCEL};
    case mb::MB_ABORTRETRYIGNORE: return {mb::IDABORT, mb::IDRETRY, mb::IDIGNORE};
    case mb::MB_YESNOCANCEL: return {mb::IDYES, mb::IDNO, mb::IDCANCEL};
    case mb::MB_YESNO: return {mb::IDYES, mb::IDNO};
    case mb::MB_RETRYCANCEL: return {mb::IDRETRY, mb::IDCANCEL};
    default: return {mb::IDOK};
  }
}

}  // namespace

int MessageService::defaultAnswer(unsigned type) {
  const QList<int> buttons = buttonsOf(type);
  // Bits 8 to 11 hold the index of the default button: 0x100 with MB_YESNO gives index 1, IDNO. An
  // index past the end, such as 3 there, falls back to the first button.
  const int index = int((type >> 8) & 0xF);
  return buttons.value(index, buttons.first());
}

bool MessageService::isHeadless() {
  // Widgets need a QApplication, so a plain core application, or none at all, counts as headless.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return true;
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int MessageService::show(const QString &text, const QString &caption, unsigned type, QWidget *parent) {
  Handler handler;
  {
    QMutexLocker lock(&g_lock);
    // Copied under the lock and called after it is released, so a handler may itself call show or
    // setHandler without deadlock.
    handler = g_handler;
  }
  const MessageRequest request{text, caption, type, parent};
  if (handler) return handler(request);
  if (isHeadless()) {
    std::fprintf(stderr, "[message] %s: %s\n", qPrintable(caption), qPrintable(text));
    return defaultAnswer(type);
  }
  const std::unique_ptr<QMessageBox> box = createBox(request);
  return fromStandard(box->exec());
}

std::unique_ptr<QMessageBox> MessageService::createBox(const MessageRequest &request) {
  auto box = std::make_unique<QMessageBox>(request.parent);
  // Messages carry paths, titles and errors from files and albums: never read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(request.text);
  box->setWindowTitle(request.caption);
  switch (request.type & 0xF0) {
    case mb::MB_ICONERROR: box->setIcon(QMessageBox::Critical); break;
    case mb::MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case mb::MB_ICONWARNING: box->setIcon(QMessageBox::Warning); break;
    case mb::MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
    default: break;
  }
  QMessageBox::StandardButtons buttons;
  for (int id : buttonsOf(request.type)) buttons |= toStandard(id);
  box->setStandardButtons(buttons);
  box->setDefaultButton(toStandard(defaultAnswer(request.type)));
  // Escape means Cancel where offered, otherwise the last button: No for a yes/no box, Ignore for
  // abort/retry/ignore.
  const int escape = buttonsOf(request.type).contains(mb::IDCANCEL) ? mb::IDCANCEL : buttonsOf(request.type).last();
  box->setEscapeButton(toStandard(escape));
  return box;
}

int MessageService::runModal(QDialog &dialog) {
  DialogHandler handler;
  {
    QMutexLocker lock(&g_lock);
    handler = g_dialogHandler;
  }
  if (handler) return handler(dialog);
  if (isHeadless()) {
    std::fprintf(stderr, "[dialog] %s: cancelled (no screen)\n", qPrintable(dialog.windowTitle()));
    // Callers see the same result as when the user cancels, instead of waiting for an answer
    // nobody can give.
    return QDialog::Rejected;
  }
  return dialog.exec();
}

MessageService::Handler MessageService::setHandler(Handler handler) {
  QMutexLocker lock(&g_lock);
  // After the swap the parameter holds the previous handler, which the caller can put back later.
  // Setting an empty one brings back the normal path.
  std::swap(g_handler, handler);
  return handler;
}

MessageService::DialogHandler MessageService::setDialogHandler(DialogHandler handler) {
  QMutexLocker lock(&g_lock);
  std::swap(g_dialogHandler, handler);
  return handler;
}
