// What a program exports, read with nm.
#include "tests/support/programexports.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include "tests/support/testsupport.h"

namespace testing_support {

// Runs nm and readelf on a program and turns their text into lists a test can compare.
// ExportsBeyond sets the exported symbols against expected names, in the form HostFunctionList
// reads from a file in the source tree. CodecLibrariesNeeded narrows down what NeededLibraries
// finds. When a tool fails, its message is returned as a list entry, so the failure does not look
// like an empty result.
QStringList ExportsBeyond(const QString &program, const QStringList &hostFunctions) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), program});
  if (!nm.waitForFinished(60000) || nm.exitCode() != 0) return {QStringLiteral("nm failed: ") + nm.errorString()};
  QStringList extra;
  QStringList missing = hostFunctions;
  static const QRegularExpression line(QStringLiteral("^[0-9a-f]*\\s+([A-Za-z])\\s+(\\S+)$"));
  static const QStringList layout = {"_edata", "_end", "__bss_start", "_IO_stdin_used", "_init", "_fini"};
  for (const QString &text : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = line.match(text.trimmed());
    if (!m.hasMatch()) continue;
    const QString name = m.captured(2);
    // Passes over versioned names, symbols the linker or startup code adds, weak and unique
    // symbols, and lower-case types, which nm uses for local ones.
    if (name.contains(QLatin1Char('@')) || layout.contains(name) || QStringLiteral("VWu").contains(m.captured(1)) ||
        m.captured(1).front().isLower())
      continue;
    // removeOne both tests the name and ticks it off: expecting a and b but finding b and c gives
    // +c and, from the loop below, -a.
    if (!missing.removeOne(name)) extra << QLatin1Char('+') + name;
  }
  for (const QString &name : missing) extra << QLatin1Char('-') + name;
  return extra;
}

QStringList HostFunctionList(const QString &listPath) {
  QFile list(sourceDir() + QLatin1Char('/') + listPath);
  if (!list.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  // Takes one name with its semicolon per line: "foo;" gives foo, while "global:" and "*;" are
  // passed over.
  static const QRegularExpression entry(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*);\\s*$"));
  for (const QString &text : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n')))
    if (const QRegularExpressionMatch m = entry.match(text); m.hasMatch()) names << m.captured(1);
  return names;
}

QStringList NeededLibraries(const QString &program) {
  QProcess readelf;
  readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), program});
  if (!readelf.waitForFinished(60000) || readelf.exitCode() != 0)
    return {QStringLiteral("readelf failed: ") + readelf.errorString() + QString::fromLocal8Bit(readelf.readAllStandardError())};
  QStringList needed;
  static const QRegularExpression entry(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
  for (auto it = entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())); it.hasNext();)
    needed << it.next().captured(1);
  return needed;
}

QStringList CodecLibrariesNeeded(const QString &program) {
  static const QRegularExpression codec(QStringLiteral("^lib(tiff|jpeg|turbojpeg|lcms2|deflate)\\.so"));
  const QStringList needed = NeededLibraries(program);
  // A list without the C library was not read.
  if (!needed.contains(QStringLiteral("libc.so.6"))) return needed;
  // The pattern wants ".so" right after the name, so libjpeg.so.62 stays and libjpegxl.so goes.
  return needed.filter(codec);
}

}  // namespace testing_support
