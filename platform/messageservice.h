// Message boxes, questions and modal dialogs go through this one service. The program shows real
// dialogs; tests install a handler that answers them, and without a handler a program running on
// a headless platform (offscreen, minimal) never waits: it takes the default answer.
#pragma once

#include <QtCore/QString>
#include <functional>
#include <memory>

class QDialog;
class QMessageBox;
class QWidget;

namespace mb {
// Button sets (low 4 bits of the type).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
// Icons.
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
// Default button.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
}  // namespace mb

struct MessageRequest {
  QString text;
  QString caption;
  unsigned type = mb::MB_OK;
  QWidget *parent = nullptr;
};

class MessageService {
 public:
  using Handler = std::function<int(const MessageRequest &)>;
  using DialogHandler = std::function<int(QDialog &)>;

  // Shows a message box (or asks the installed handler) and returns the answer, an mb::ID* value.
  static int show(const QString &text, const QString &caption, unsigned type = mb::MB_OK, QWidget *parent = nullptr);
  // The box show() runs for a request, made but not shown. Its text is plain text, never rich
  // text: what a box says often comes from outside (a file name, a title, a script, a server), and
  // markup in it would let that text draw a question of its own over the real one.
  static std::unique_ptr<QMessageBox> createBox(const MessageRequest &request);

  // Runs a dialog modally (or hands it to the installed dialog handler) and returns its result
  // code (QDialog::Accepted / Rejected, or the value passed to done()).
  static int runModal(QDialog &dialog);

  // The answer a box gets when nobody is there to click: its default button.
  static int defaultAnswer(unsigned type);

  // True when the program runs without a screen the user can answer on.
  static bool isHeadless();

  // Install handlers (tests); each returns the one it replaces. An empty handler restores the
  // built-in behaviour.
  static Handler setHandler(Handler handler);
  static DialogHandler setDialogHandler(DialogHandler handler);
};

// Installs a message handler for the length of a scope.
class ScopedMessageHandler {
 public:
  explicit ScopedMessageHandler(MessageService::Handler h) : m_previous(MessageService::setHandler(std::move(h))) {}
  ~ScopedMessageHandler() { MessageService::setHandler(std::move(m_previous)); }
  ScopedMessageHandler(const ScopedMessageHandler &) = delete;
  ScopedMessageHandler &operator=(const ScopedMessageHandler &) = delete;

 private:
  MessageService::Handler m_previous;
};

class ScopedDialogHandler {
 public:
  explicit ScopedDialogHandler(MessageService::DialogHandler h)
      : m_previous(MessageService::setDialogHandler(std::move(h))) {}
  ~ScopedDialogHandler() { MessageService::setDialogHandler(std::move(m_previous)); }
  ScopedDialogHandler(const ScopedDialogHandler &) = delete;
  ScopedDialogHandler &operator=(const ScopedDialogHandler &) = delete;

 private:
  MessageService::DialogHandler m_previous;
};
