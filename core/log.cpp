// The diagnostic log "Quirvel.log" ("QuirvelViewer.log" of the album viewer) and the codec report
// sinks that feed it.
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <atomic>
#include <cstdio>

#include "core/app.h"
#include "imaging/codecreport.h"
#include "imaging/openfile.h"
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

QString EscapeLogText(const QString &text) {
  // Texts from albums, scripts and peers end up here: a line feed among them would start a line
  // of the log that the program never wrote.
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\r') out += QStringLiteral("\\r");
    else if (u == u'\n') out += QStringLiteral("\\n");
    else if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029)
      out += QStringLiteral("\\x{%1}").arg(unsigned(u), 2, 16, QLatin1Char('0'));
    else out += c;
  }
  return out;
}

QString FormatLogLine(const QDateTime &when, const QString &message, const QString &module, std::uint32_t errorCode,
                      int errorKind) {
  QString line = when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss "));
  if (!module.isEmpty()) line += QLatin1Char('[') + EscapeLogText(module) + QStringLiteral("]\t");
  line += EscapeLogText(message);
  if (errorCode != 0) line += QStringLiteral(": [%1] ").arg(errorCode, 0, 16) + errorText(errorCode, errorKind);
  line += QStringLiteral("\r\n");
  return line;
}

void CQuirvelApp::WriteLog(const QString &message, const QString &module, std::uint32_t errorCode, int errorKind) const {
  if (!(m_settings.nDebug & 1)) return;
  const QByteArray line = FormatLogLine(QDateTime::currentDateTime(), message, module, errorCode, errorKind).toUtf8();
  // Opened by its bare name (the current folder), appended to and closed again per line, so that
  // any thread may write. A failure loses the line and nothing else; the user hears of it once.
  const QString name = LogFileName();
  QFile f;
  QString error;
  if (OpenLogFile(f, name, false, &error)) {
    if (f.write(line) == line.size()) return;
    error = f.errorString();
  }
  if (!g_toldLogFailure.exchange(true)) {
    const QString text = LoadString(ids::IDS_LOG_UNWRITABLE).arg(QFileInfo(name).absoluteFilePath(), error);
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
