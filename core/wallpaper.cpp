// Setting the desktop wallpaper through the running desktop's own setting, and the picture
// record's "set as wallpaper".
#include "core/wallpaper.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/pictureedit.h"
#include "core/pictureload.h"
#include "core/render.h"
#include "core/waitcursor.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

namespace {

// The limit applies separately to starting a program, to its finishing and to a bus call, so one
// program can hold the caller for about twice this long.
constexpr int kProgramTimeoutMs = 15000;

// Holds the one system that all functions here use. It is built on first use, and
// SetWallpaperSystem swaps its contents in place.
WallpaperSystem &installed() {
  static WallpaperSystem system = DefaultWallpaperSystem();
  return system;
}

// A text as a GVariant string literal, which gsettings reads its value as.
QString variantString(const QString &text) {
  QString escaped = text;
  // Backslashes must be doubled before quotes are escaped, or the backslash put before a quote
  // would be doubled as well. The text it's becomes 'it\'s'.
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString fileUri(const QString &file) {
  return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

// Runs one program; false with a sentence in *error when it cannot start or fails.
bool runChecked(const WallpaperSystem &sys, const QString &program, const QStringList &arguments, QString *output,
                QString *error) {
  QString out, err;
  // A negative code means there is no exit code to report. For a positive one the message quotes
  // the program's error output, or the code itself when that output is blank. The output is handed
  // over even on failure.
  const int code = sys.run(program, arguments, &out, &err);
  if (output) *output = out;
  if (code == 0) return true;
  if (error)
    *error = code < 0 ? QStringLiteral("%1 could not be run.").arg(program)
                      : QStringLiteral("%1 failed: %2")
                            .arg(program, err.trimmed().isEmpty() ? QString::number(code) : err.trimmed());
  return false;
}

// Serves GNOME and Cinnamon alike, which differ here only in the schema name.
bool setGnome(const WallpaperSystem &sys, const QString &schema, const QString &file, QString *error) {
  const QString gsettings = sys.findProgram(QStringLiteral("gsettings"));
  const QString uri = variantString(fileUri(file));
  if (!runChecked(sys, gsettings, {QStringLiteral("set"), schema, QStringLiteral("picture-uri"), uri}, nullptr, error))
    return false;
  // Newer GNOME keeps a second picture for the dark style; older ones have no such key.
  QString keys;
  // A failed listing is not an error, as the main picture is already set; hence no error target.
  // Whole lines are compared, so a longer key name cannot match by accident. If the dark key
  // exists but cannot be set, the result is a failure although the first picture has changed.
  if (runChecked(sys, gsettings, {QStringLiteral("list-keys"), schema}, &keys, nullptr) &&
      keys.split(QLatin1Char('\n')).contains(QStringLiteral("picture-uri-dark")))
    return runChecked(sys, gsettings, {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), uri}, nullptr,
                      error);
  return true;
}

// This key takes a plain path, not a URI, but the value still has to be quoted as a GVariant
// string.
bool setMate(const WallpaperSystem &sys, const QString &file, QString *error) {
  return runChecked(sys, sys.findProgram(QStringLiteral("gsettings")),
                    {QStringLiteral("set"), QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"),
                     variantString(file)},
                    nullptr, error);
}

// The path is passed bare, without URI form or quotes, because it travels as one argument and no
// shell splits it.
bool setXfce(const WallpaperSystem &sys, const QString &file, QString *error) {
  const QString xfconf = sys.findProgram(QStringLiteral("xfconf-query"));
  const QString channel = QStringLiteral("xfce4-desktop");
  QString list;
  if (!runChecked(sys, xfconf, {QStringLiteral("-c"), channel, QStringLiteral("-l")}, &list, error)) return false;
  // Every monitor and workspace has its own backdrop; each one's picture is set.
  int set = 0;
  for (const QString &line : list.split(QLatin1Char('\n'))) {
    const QString property = line.trimmed();
    // Keeps only property paths such as "/backdrop/screen0/monitor0/workspace0/last-image";
    // headings, blank lines and other settings are passed over.
    if (!property.startsWith(QLatin1Char('/')) || !property.endsWith(QStringLiteral("/last-image"))) continue;
    // The first failure ends the loop, and the backdrops set before it keep the new picture.
    if (!runChecked(sys, xfconf,
                    {QStringLiteral("-c"), channel, QStringLiteral("-p"), property, QStringLiteral("-s"), file},
                    nullptr, error))
      return false;
    ++set;
  }
  if (set == 0 && error) *error = QStringLiteral("Xfce lists no backdrop to change.");
  return set > 0;
}

// True means that the bus gave no error reply to the script call.
bool setPlasma(const WallpaperSystem &sys, const QString &file, QString *error) {
  return sys.callBus(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                     QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"),
                     PlasmaWallpaperScript(file), error);
}

}  // namespace

WallpaperSystem DefaultWallpaperSystem() {
  WallpaperSystem s;
  s.currentDesktop = [] { return qEnvironmentVariable("XDG_CURRENT_DESKTOP"); };
  s.findProgram = [](const QString &program) { return QStandardPaths::findExecutable(program); };
  s.run = [](const QString &program, const QStringList &arguments, QString *output, QString *errors) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kProgramTimeoutMs)) return -1;
    if (!process.waitForFinished(kProgramTimeoutMs)) {
      // The short second wait lets the killed program end before the QProcess is destroyed.
      process.kill();
      process.waitForFinished(1000);
      return -1;
    }
    if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
    if (errors) *errors = QString::fromUtf8(process.readAllStandardError());
    // An exit code has meaning only after a normal exit, so a crash is reported as -1, like a
    // program that never started.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  };
  s.hasBusService = [](const QString &service) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is tested first, as there is no bus interface to ask without one. A failed
    // query yields false.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
  };
  s.callBus = [](const QString &service, const QString &path, const QString &interface, const QString &method,
                 const QString &argument, QString *error) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call << argument;
    // Blocks the calling thread until the reply comes or the limit passes; a timeout arrives as an
    // error message.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kProgramTimeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage) return true;
    if (error) *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return false;
  };
  return s;
}

// After the swap the parameter holds the former system. A test can pass the returned value back in
// to restore it.
WallpaperSystem SetWallpaperSystem(WallpaperSystem system) {
  std::swap(installed(), system);
  return system;
}

QString PlasmaWallpaperScript(const QString &file) {
  // The path enters the script only as a string literal written by the JSON writer.
  const QByteArray literal = QJsonDocument(QJsonArray{fileUri(file)}).toJson(QJsonDocument::Compact);
  const QString uri = QString::fromUtf8(literal.mid(1, literal.size() - 2));
  // The plugin and the configuration group are chosen before writeConfig, which writes into the
  // group current at that moment.
  return QStringLiteral(
             "var all = desktops();\n"
             "for (var i = 0; i < all.length; i++) {\n"
             "  var d = all[i];\n"
             "  d.wallpaperPlugin = \"org.kde.image\";\n"
             "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
             "  d.writeConfig(\"Image\", %1);\n"
             "}\n")
      .arg(uri);
}

// Takes the names in their listed order, ignoring case, and returns the first that can be served.
// With "ubuntu:GNOME" the first name matches nothing and the second gives "gnome", provided
// gsettings is found.
QString DetectWallpaperDesktop() {
  const WallpaperSystem &sys = installed();
  const bool gsettings = !sys.findProgram(QStringLiteral("gsettings")).isEmpty();
  for (const QString &name : sys.currentDesktop().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString d = name.trimmed().toLower();
    if (d == QStringLiteral("kde") && sys.hasBusService(QStringLiteral("org.kde.plasmashell")))
      return QStringLiteral("plasma");
    if (d == QStringLiteral("xfce") && !sys.findProgram(QStringLiteral("xfconf-query")).isEmpty())
      return QStringLiteral("xfce");
    // The desktops below are all set through gsettings, so without it only a later Plasma or Xfce
    // name can still match.
    if (!gsettings) continue;
    if (d == QStringLiteral("x-cinnamon") || d == QStringLiteral("cinnamon")) return QStringLiteral("cinnamon");
    if (d == QStringLiteral("mate")) return QStringLiteral("mate");
    if (d == QStringLiteral("gnome") || d == QStringLiteral("budgie") || d == QStringLiteral("unity") ||
        d == QStringLiteral("gnome-classic") || d == QStringLiteral("gnome-flashback"))
      return QStringLiteral("gnome");
  }
  return QString();
}

// The names compared here must match those DetectWallpaperDesktop returns; a new desktop needs an
// entry in both. For Unsupported, *error is left unwritten.
WallpaperResult SetDesktopWallpaper(const QString &file, QString *error) {
  const WallpaperSystem &sys = installed();
  const QString desktop = DetectWallpaperDesktop();
  bool ok = false;
  if (desktop == QStringLiteral("gnome"))
    ok = setGnome(sys, QStringLiteral("org.gnome.desktop.background"), file, error);
  else if (desktop == QStringLiteral("cinnamon"))
    ok = setGnome(sys, QStringLiteral("org.cinnamon.desktop.background"), file, error);
  else if (desktop == QStringLiteral("mate"))
    ok = setMate(sys, file, error);
  else if (desktop == QStringLiteral("xfce"))
    ok = setXfce(sys, file, error);
  else if (desktop == QStringLiteral("plasma"))
    ok = setPlasma(sys, file, error);
  else
    return WallpaperResult::Unsupported;
  return ok ? WallpaperResult::Set : WallpaperResult::Failed;
}

// Every path returns 1, so the value says nothing about success; the user learns of most failures
// from a message, while a metafile or a picture without bits ends silently.
int MyPicture::setAsWallpaper(bool useCrop, QWidget *owner) {
  if (lStatus & PictureStatus::Metafile) return 1;
  // Asked before anything is loaded or saved, so that an unsupported desktop costs no work and
  // leaves no file behind.
  if (DetectWallpaperDesktop().isEmpty()) {
    MessageService::show(theApp.LoadString(ids::IDS_WALLPAPER_UNSUPPORTED), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONINFORMATION, owner);
    return 1;
  }
  GlobalBlockOwner cropped;
  bool loadedHere = false;
  HDIB bitmap = nullptr;
  const RECT crop = useCrop ? CropRectInBits(*this, w, h) : RECT{};
  if (!crop.isEmpty() && isEditableFormat()) {
    // Rows are counted from the other edge and the exclusive right and bottom become inclusive.
    // With h = 100 and a crop of left 5, top 10, right 25, bottom 30, the call gets 5, 70, 24, 89:
    // still 20 by 20.
    cropped.reset(extractRect(crop.left, h - crop.bottom, crop.right - 1, h - crop.top - 1));
    bitmap = cropped.get();
  } else {
    bitmap = getCurrentFrameBits();
    // Bits are loaded only if the picture holds none, and loadedHere makes sure that only bits
    // loaded here are freed again.
    if (!bitmap && !hDIB) {
      loadedHere = loadBits(false, true, false);
      bitmap = getCurrentFrameBits();
    }
  }
  // The metafile flag is tested again because loadBits may have run since the first test.
  if (!bitmap || (bitmap == hDIB && (lStatus & PictureStatus::Metafile))) {
    if (loadedHere) freeBits();
    return 1;
  }
  WaitCursor wait;
  // The desktop's setting refers to the picture by its path, so the file must outlive this call
  // and goes to a lasting folder: Pictures, or the home folder when that cannot be had.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !CreateDirectoryPath(folder, false)) folder = QDir::homePath();
  QString file = QDir(folder).filePath(QStringLiteral("Quirvel Wallpaper.xxx"));
  const bool saved = SaveDIBToFile(bitmap, 1, file, true);
  // Comes before the result is checked, so that both outcomes release the bits. The bitmap must
  // not be used after this.
  if (loadedHere) freeBits();
  if (!saved) {
    MessageService::show(theApp.LoadString(ids::IDS_WALLPAPER_SAVE_FAILED).arg(file), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, owner);
    return 1;
  }
  QString error;
  // Detection runs a second time inside this call, so Unsupported is still possible if the tool or
  // service has gone since the first check.
  const WallpaperResult result = SetDesktopWallpaper(file, &error);
  if (result == WallpaperResult::Unsupported)
    MessageService::show(theApp.LoadString(ids::IDS_WALLPAPER_UNSUPPORTED), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONINFORMATION, owner);
  else if (result == WallpaperResult::Failed)
    MessageService::show(theApp.LoadString(ids::IDS_WALLPAPER_FAILED).arg(error), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, owner);
  return 1;
}
