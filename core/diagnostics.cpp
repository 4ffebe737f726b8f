// The optional features of the system, the version texts and the support e-mail link.
#include "core/diagnostics.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <sys/utsname.h>

#include "core/app.h"
#include "core/helpers.h"
#include "resources/ids.h"

// Feature flags are set from the kind of application object running, and the texts that identify
// program and system are gathered for a support mail link. The system text starts from an
// os-release file and uname, is formatted into one line and is then kept in the application
// object. SendSupportMail joins it with the version text and opens the link. It takes m_strVersion
// as it stands, while the system text is built on first request.
int CQuirvelApp::LoadOptionalEntryPoints() {
  // What the Windows build found by probing libraries, this system decides from what it has: a
  // screen list and window opacity come with a graphical session, colour management with Little
  // CMS, which the program always links. Media error texts have no source.
  const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
  const QString platform = gui ? QGuiApplication::platformName() : QString();
  m_features.monitorEnumeration = gui;
  m_features.translucentWindows = gui && platform != QLatin1String("minimal");
  m_features.fullScreenSurfaces = gui;
  m_features.mediaErrorTexts = false;
  m_features.specialFolders = true;
  m_features.colorManagement = true;
  m_bICMAvailable = m_features.colorManagement;
  return 1;
}

void CQuirvelApp::LoadVersionString() { m_strVersion = GetModuleVersionString(); }

QString CQuirvelApp::GetOSVersionText() {
  // The built text contains fixed words and so is not empty, which lets emptiness mean "not built
  // yet".
  if (m_strOSVersion.isEmpty()) m_strOSVersion = BuildOSVersionText();
  return m_strOSVersion;
}

QString FormatOSVersionText(const QByteArray &osRelease, const QString &kernelRelease, const QString &machine) {
  QString name, versionId;
  for (const QByteArray &raw : osRelease.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips blank lines, lines without "=" and lines with nothing before it.
    if (eq <= 0) continue;
    const QString key = line.left(eq);
    QString value = line.mid(eq + 1);
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
        value.endsWith(value[0]))
      value = value.mid(1, value.size() - 2);
    if (key == QLatin1String("NAME")) name = value;
    else if (key == QLatin1String("VERSION_ID")) versionId = value;
  }
  if (name.isEmpty()) name = QStringLiteral("??");
  // The parts are read as numbers, so "22.04" shows as 22.4. A missing or non-numeric part counts
  // as 0: "12" gives 12.0, and no version at all gives 0.0.
  const QStringList parts = versionId.split(QLatin1Char('.'));
  const int major = parts.value(0).toInt();
  const int minor = parts.value(1).toInt();
  // Joined rather than formatted: the names come from outside.
  return name + QLatin1Char(' ') + QString::number(major) + QLatin1Char('.') + QString::number(minor) +
         QStringLiteral(" Build ") + kernelRelease + QLatin1Char(' ') + machine + QLatin1Char(')');
}

QString BuildOSVersionText() {
  QByteArray osRelease;
  for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
    QFile f(QString::fromLatin1(path));
    if (f.open(QIODevice::ReadOnly)) {
      osRelease = f.read(64 * 1024);
      break;
    }
  }
  struct utsname u {};
  // When uname fails, kernel release and machine stay empty and the rest of the text is still
  // produced.
  const bool haveUname = uname(&u) == 0;
  return FormatOSVersionText(osRelease, haveUname ? QString::fromLocal8Bit(u.release) : QString(),
                             haveUname ? QString::fromLocal8Bit(u.machine) : QString());
}

QString BuildSupportMailLink(const QString &mailString, const QString &version, const QString &osText) {
  const QString subjectTail = QStringLiteral(" (V") + version + QStringLiteral(" [Unicode] - ") + osText;
  const QString body = QStringLiteral("[Use only English or French / Utilisez seulement le Français ou l'Anglais]");
  // The given string goes in unencoded because it is already a link. It has to end inside its
  // subject, since the encoded tail is attached directly to it. Percent-encoding yields plain
  // ASCII, so the Latin-1 conversion loses nothing: "ç" is already "%C3%A7".
  return mailString + QString::fromLatin1(QUrl::toPercentEncoding(subjectTail)) + QStringLiteral("&body=") +
         QString::fromLatin1(QUrl::toPercentEncoding(body));
}

bool SendSupportMail() {
  const QString link = BuildSupportMailLink(theApp.LoadString(ids::IDS_SUPPORT_MAIL), theApp.m_strVersion,
                                            theApp.GetOSVersionText());
  return ShellOpenFile(link, true);
}
