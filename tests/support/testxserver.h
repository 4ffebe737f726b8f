// An X server of the test's own (Xvfb), for the tests of what the programs do on X11: it picks a
// free display itself, and clients connect to it through xcb. The test program links xcb.
#pragma once

#include <xcb/xcb.h>

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <memory>
#include <vector>

// An X server for the length of a test, on a display it picks itself.
class TestXServer {
 public:
  // size: the screen's "<width>x<height>x<depth>".
  explicit TestXServer(const char *size = "64x64x24") {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), QString::fromLatin1(size)});
    if (!m_server.waitForStarted(10000)) return;
    // The server writes its display number once it takes clients.
    QByteArray number;
    while (!number.contains('\n') && m_server.waitForReadyRead(20000)) number += m_server.readAllStandardOutput();
    if (number.trimmed().isEmpty()) return;
    m_display = ":" + number.trimmed();
  }
  ~TestXServer() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) m_server.kill();
    m_server.waitForFinished(5000);
  }
  bool Running() const { return !m_display.isEmpty(); }
  // The display's name, ":<n>".
  const QByteArray &Display() const { return m_display; }
  // A client connection; null when it cannot connect.
  xcb_connection_t *Connect() {
    xcb_connection_t *c = xcb_connect(m_display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    m_clients.emplace_back(c, &xcb_disconnect);
    return c;
  }

 private:
  QProcess m_server;
  QByteArray m_display;
  std::vector<std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)>> m_clients;
};
