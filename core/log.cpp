// The diagnostic log "Quirvel.log" ("QuirvelViewer.log" of the album viewer) and the codec report
// sinks that feed it.
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <atomic>
#include <cstdio>

#include "core/app.h"
#include "imaging/codecreport.h"
#include "platform/progress.h"
#include "resources/ids.h"

namespace {

std::atomic_bool g_toldLogFailure{false};

// The text of an error code from the source its kind names: 0 the system's error texts (with a
// line break of their own, as system texts have); 1 multimedia and 2 media texts have no source
// on this system; other kinds have none.
QString errorText(std::uint32_t code, int kind) {
  if (kind == 0) return qt_error_string(int(code)) + QStringLiteral("\r\n");
  return QString();
}

}  // namespace

QString FormatLogLine(const QDateTime &when, const QString &message, const QString &module, std::uint32_t errorCode,
                      int errorKind) {
  QString line = when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss "));
  if (!module.isEmpty()) line += QLatin1Char('[') + module + QStringLiteral("]\t");
  line += message;
  if (errorCode != 0) line += QStringLiteral(": [%1] ").arg(errorCode, 0, 16) + errorText(errorCode, errorKind);
  line += QStringLiteral("\r\n");
  return line;
}

void CQuirvelApp::WriteLog(const QString &message, const QString &module, std::uint32_t errorCode, int errorKind) const {
  if (!(m_settings.nDebug & 1)) return;
  const QByteArray line = FormatLogLine(QDateTime::currentDateTime(), message, module, errorCode, errorKind).toUtf8();
  // Opened by its bare name (the current folder), appended to and closed again per line, so that
  // any thread may write. A failure loses the line and nothing else; the user hears of it once.
  QFile f(LogFileName());
  if (f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(line) == line.size()) return;
  if (!g_toldLogFailure.exchange(true)) {
    const QString text = LoadString(ids::IDS_LOG_UNWRITABLE).arg(QFileInfo(f.fileName()).absoluteFilePath(), f.errorString());
    TellUser(text);
  }
}

void InstallCodecReportSinks() {
  SetCodecWarningSink([](void *, const QString &text) {
    theApp.messages().strLastWarning = text;
    SetStatusMessageText(text);
    theApp.WriteLog(text, QStringLiteral("W"));
  });
  SetCodecErrorSink([](void *, const QString &text) {
    theApp.messages().strLastError = text;
    theApp.WriteLog(text, QStringLiteral("E"));
  });
}
