// The diagnostic log "Quirvel.log" and the codec report sinks that feed it.
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <cstring>

#include "core/app.h"
#include "imaging/codecreport.h"
#include "platform/progress.h"

namespace {

// The text of an error code from the source its kind names: 0 the system's error texts; other
// kinds have their own sources, filled in by the media layer (none here gives no text).
QString errorText(std::uint32_t code, int kind) {
  if (kind == 0) return QString::fromLocal8Bit(std::strerror(int(code))) + QStringLiteral("\r\n");
  return QString();
}

}  // namespace

void CQuirvelApp::WriteLog(const QString &message, const QString &module, std::uint32_t errorCode, int errorKind) const {
  if (!(m_nDebug & 1)) return;
  QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss "));
  if (!module.isEmpty()) line += QLatin1Char('[') + module + QStringLiteral("]\t");
  line += message;
  if (errorCode != 0) line += QStringLiteral(": [%1] ").arg(errorCode, 0, 16) + errorText(errorCode, errorKind);
  line += QStringLiteral("\r\n");
  // Opened by its bare name (the current folder), appended to and closed again per line; any
  // failure loses the line and nothing else.
  QFile f(QStringLiteral("Quirvel.log"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  f.write(line.toUtf8());
}

void InstallCodecReportSinks() {
  SetCodecWarningSink([](void *, const QString &text) {
    theApp.m_strLastWarning = text;
    SetStatusMessageText(text);
    theApp.WriteLog(text, QStringLiteral("W"));
  });
  SetCodecErrorSink([](void *, const QString &text) {
    theApp.m_strLastError = text;
    theApp.WriteLog(text, QStringLiteral("E"));
  });
}
