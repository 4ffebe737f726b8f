// The small diagnostic services around the log: the log line, the program's version text
// (core/moduleversion.h), the operating-system text and the support e-mail link.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <cstdint>

#include "core/moduleversion.h"

// One log line: "yyyy/MM/dd HH:mm:ss ", "[module]" and a tab when a module is given, the message,
// ": [code in hex] " and the code's text when a code is given, CR LF. The module and the message
// are written as EscapeLogText gives them.
QString FormatLogLine(const QDateTime &when, const QString &message, const QString &module, std::uint32_t errorCode,
                      int errorKind);
// A text as the log writes it: line breaks as \r and \n, other control characters (C0 but the
// tab, DEL, C1, the Unicode line and paragraph separators) as \x{hex}; the rest as it is.
QString EscapeLogText(const QString &text);


// "<distribution> <major>.<minor> Build <kernel release> <machine>)" from the text of os-release
// and the kernel's names; the ")" closes the "(" that the support link puts before the version.
// A distribution that names itself nowhere reads "??".
QString FormatOSVersionText(const QByteArray &osRelease, const QString &kernelRelease, const QString &machine);
// The same for the running system (/etc/os-release, else /usr/lib/os-release, and uname).
QString BuildOSVersionText();

// The support link: string 313 with " (V<version> [Unicode] - <system text>" added to its subject
// and the body line; the added parts are percent-encoded so that nothing in them changes the link.
QString BuildSupportMailLink(const QString &mailString, const QString &version, const QString &osText);
// Opens the user's mail program on that link; false when it could not be opened.
bool SendSupportMail();
