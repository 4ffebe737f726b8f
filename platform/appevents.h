// Posted application messages. Windows of the program talk to each other by posting a message id
// with two parameters; here that is a Qt event posted to the receiving object. A parameter that
// refers to an object travels as a guarded payload (QPointer or shared pointer in the QVariant),
// never as a raw pointer that may dangle by the time the event is handled.
#pragma once

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <cstdint>

namespace msg {

constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_NOTIFY = 0x004E;
constexpr std::uint32_t WM_TIMESCALEPOINT = 0x040A;
constexpr std::uint32_t MM_MCINOTIFY = 0x03B9;
constexpr std::uint32_t WM_APP = 0x8000;
constexpr std::uint32_t WM_SHOWPICTURE = WM_APP + 1;
constexpr std::uint32_t WM_STARTPLAYCMD = WM_APP + 2;
constexpr std::uint32_t WM_RUNSCRIPT = WM_APP + 3;
constexpr std::uint32_t WM_POSTCOMMAND = WM_APP + 4;
constexpr std::uint32_t WM_VIDEOMEDIA2NOTIFY = WM_APP + 5;
constexpr std::uint32_t WM_FOLDERCHANGED = WM_APP + 6;

}  // namespace msg

// One posted message.
class AppMessageEvent : public QEvent {
 public:
  static QEvent::Type eventType();

  AppMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, QVariant payload = {})
      : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam), m_payload(std::move(payload)) {}

  std::uint32_t message() const { return m_message; }
  std::uintptr_t wParam() const { return m_wParam; }
  std::intptr_t lParam() const { return m_lParam; }
  // The object the message refers to, if any (a QPointer or a shared pointer inside).
  const QVariant &payload() const { return m_payload; }

 private:
  std::uint32_t m_message;
  std::uintptr_t m_wParam;
  std::intptr_t m_lParam;
  QVariant m_payload;
};

// Posts a message to a receiver; returns false when there is no receiver. Safe from any thread.
bool PostAppMessage(QObject *receiver, std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                    QVariant payload = {});

// Posts WM_COMMAND with the command id in wParam.
inline bool PostCommandMessage(QObject *receiver, int commandId) {
  return PostAppMessage(receiver, msg::WM_COMMAND, std::uintptr_t(commandId), 0);
}
