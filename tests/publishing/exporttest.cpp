// The export tests' fixture and outside tools.
#include "tests/publishing/exporttest.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <sys/resource.h>

#include "core/app.h"

namespace export_test {

// Builds the album, settings and folders an export test works on, and runs tidy, chromium and
// python3 as child processes to judge what an export wrote. AddPictures goes through AddPicture
// and AddImage, so the album is given files already saved on disk. The profile is made before the
// settings and the album are touched, and TearDown lets go in the reverse order once tidy has read
// the pages. The tool functions assert nothing themselves: they answer a failure with a text, an
// empty string or list, or a null image.
void ExportFixture::SetUp() {
  m_profile = std::make_unique<testing_support::ScopedProfile>();
  theApp.settings().strHTMLExtension = QStringLiteral(".html");
  album = std::make_unique<CQuirvelDoc>();
  album->SetTitle(QStringLiteral("Rome.alb"));
  album->sAlbumTitle = QStringLiteral("Rome");
  album->sAlbumComment = QStringLiteral("Holidays");
  album->nThumbSize = 80;
  settings = ExportSettings{};
  // The album's values are set before this call and the folder, author and browser flag after it,
  // so the test's own choices stand whatever the album gives.
  settings.TakeAlbumValues(*album);
  settings.outputFolder = out.path();
  settings.author = QStringLiteral("tester");
  settings.startBrowser = false;
}

// The settings and the reporter stay as they are. The output folder itself is removed, not just
// emptied, so a test that writes there before the export has to make it again.
void ExportFixture::StartAgain(int n) {
  album = std::make_unique<CQuirvelDoc>();
  album->SetTitle(QStringLiteral("Rome.alb"));
  AddPictures(n);
  QDir(out.path()).removeRecursively();
}

void ExportFixture::TearDown() {
  // Looking for pages first lets a test that wrote none pass, since TidyErrorsBelow reports a
  // folder without pages as a problem.
  const bool pages = !FilesBelow(out.path()).filter(QRegularExpression(QStringLiteral("\\.html$"))).isEmpty();
  if (tidyPages && pages) {
    if (HaveTidy()) {
      const QString errors = TidyErrorsBelow(out.path());
      EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    } else if (testing_support::FullRun()) {
      ADD_FAILURE() << "tidy is missing; deps/debian-packages.txt lists it";
    }
  }
  album.reset();
  m_profile.reset();
}

MyPicture *ExportFixture::AddPicture(const QString &name, QColor colour, int width, int height, bool png) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QPainter(&image).fillRect(0, 0, 4, 4, Qt::white);
  QString file = name;
  // AddImage chooses the format by the name, so the ending is added here: "a.jpg" with png set
  // becomes "a.jpg.png".
  if (png && !file.endsWith(QLatin1String(".png"))) file += QStringLiteral(".png");
  return AddImage(file, image);
}

MyPicture *ExportFixture::AddImage(const QString &name, const QImage &image) {
  const QString path = pictures.file(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  EXPECT_TRUE(image.save(path, name.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG", 95)) << path.toStdString();
  MyPicture *picture = album->AddPictureFile(path, true);
  EXPECT_NE(picture, nullptr) << path.toStdString();
  return picture;
}

// 67 shares no factor with 360, so the hue does not repeat before n = 360: 0, 67, 134, 201, 268,
// 335, then 402 - 360 = 42.
QColor ExportFixture::ColourOf(int n) { return QColor::fromHsv((n * 67) % 360, 220, 200); }

QList<MyPicture *> ExportFixture::AddPictures(int n) {
  QList<MyPicture *> added;
  for (int i = 0; i < n; ++i)
    added << AddPicture(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), ColourOf(i));
  return added;
}

bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QStringList FilesBelow(const QString &folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  // The iterator promises no order. Sorted, "." comes before "0", so Rome.html stands before
  // Rome02.html, as the tests list them.
  files.sort();
  return files;
}

QString ReadText(const QString &path, const char *codec) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  auto decoder = QStringDecoder(codec);
  return decoder(file.readAll());
}

namespace {

QString tool(const char *name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

}  // namespace

bool HaveTidy() { return !tool("tidy").isEmpty(); }
bool HaveChromium() { return !tool("chromium").isEmpty(); }
bool HavePython() { return !tool("python3").isEmpty(); }

QString TidyErrors(const QString &page) {
  QFile file(page);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + page;
  const QByteArray head = file.read(2048);
  // The input charset as the page declares it.
  QString charset = QStringLiteral("-utf8");
  // The byte order mark has to decide for UTF-16, where each letter takes two bytes and the ASCII
  // search below would not match.
  if (head.startsWith("\xFF\xFE")) charset = QStringLiteral("-utf16le");
  else if (head.contains("charset=iso-8859-1")) charset = QStringLiteral("-latin1");
  QProcess tidy;
  tidy.start(tool("tidy"), {QStringLiteral("-errors"), QStringLiteral("-quiet"), charset, page});
  if (!tidy.waitForFinished(30000)) return QStringLiteral("tidy did not finish");
  const QString report = QString::fromUtf8(tidy.readAllStandardError());
  // Exit code 2 means errors; 1 only warnings.
  if (tidy.exitCode() >= 2 || report.contains(QLatin1String("Error:"))) return report;
  return QString();
}

QString TidyErrorsBelow(const QString &folder) {
  QString problems;
  int pages = 0;
  for (const QString &file : FilesBelow(folder)) {
    if (!file.endsWith(QLatin1String(".html")) && !file.endsWith(QLatin1String(".htm"))) continue;
    ++pages;
    const QString errors = TidyErrors(QDir(folder).filePath(file));
    if (!errors.isEmpty()) problems += file + QStringLiteral(":\n") + errors + QLatin1Char('\n');
  }
  // A folder without pages counts as a problem, so an export that wrote nothing does not pass.
  if (pages == 0) problems = QStringLiteral("no page in ") + folder;
  return problems;
}

namespace {

// Runs headless chromium on a page with a private profile; false when it did not finish.
bool runChromium(QProcess &chromium, const QString &profile, const QStringList &arguments) {
  // The browser reserves far more address space than the tests' cap allows; it gets the system's.
  chromium.setChildProcessModifier([] {
    // Runs in the child between fork and exec, so the test process keeps its own cap. Raising the
    // soft limit as far as the hard one needs no privilege.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_AS, &limit);
    }
  });
  chromium.start(tool("chromium"),
                 QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--disable-background-networking"), QStringLiteral("--no-first-run"),
                             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                             QStringLiteral("--hide-scrollbars"), QStringLiteral("--user-data-dir=") + profile,
                             QStringLiteral("--virtual-time-budget=3000")} +
                     arguments);
  if (chromium.waitForFinished(60000)) return true;
  chromium.kill();
  chromium.waitForFinished(5000);
  return false;
}

}  // namespace

QImage BrowserScreenshot(const QString &address, QSize size) {
  QTemporaryDir profile;
  const QString shot = profile.filePath(QStringLiteral("shot.png"));
  QProcess chromium;
  chromium.setProcessChannelMode(QProcess::MergedChannels);
  if (!runChromium(chromium, profile.path(),
                   {QStringLiteral("--window-size=%1,%2").arg(size.width()).arg(size.height()),
                    QStringLiteral("--screenshot=") + shot, address}))
    return QImage();
  // The image is read into memory before the profile folder, which holds the file, is deleted on
  // return.
  return QImage(shot);
}

QString BrowserDom(const QString &address) {
  QTemporaryDir profile;
  QProcess chromium;
  // The channels stay apart here, so the browser's messages on standard error do not mix with the
  // document.
  if (!runChromium(chromium, profile.path(), {QStringLiteral("--dump-dom"), address})) return QString();
  return QString::fromUtf8(chromium.readAllStandardOutput());
}

QList<QStringList> ReadCsvWithPython(const QString &path, const QString &encoding, QString *error) {
  // JSON brings cells with quotes, separators or line breaks back unchanged, and json.dumps
  // escapes what is not ASCII, so the encoding of Python's output does not matter. newline=''
  // leaves the line ends to the csv module.
  static const QString script = QStringLiteral(
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
      "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n");
  QProcess python;
  python.start(tool("python3"), {QStringLiteral("-c"), script, path, encoding});
  QList<QStringList> rows;
  if (!python.waitForFinished(30000) || python.exitCode() != 0) {
    // Set only on failure. An empty file gives no rows either, so the row count alone does not
    // tell the two apart.
    if (error) *error = QString::fromUtf8(python.readAllStandardError());
    return rows;
  }
  const QJsonArray array = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  for (const QJsonValue &row : array) {
    QStringList cells;
    for (const QJsonValue &cell : row.toArray()) cells << cell.toString();
    rows << cells;
  }
  return rows;
}

// Counts matching pixels wherever they lie and stops once there are enough; a null image has no
// pixels and gives false.
bool Shows(const QImage &image, QColor colour, int minPixels, int tolerance) {
  int found = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Near(image.pixelColor(x, y), colour, tolerance) && ++found >= minPixels) return true;
  return false;
}

}  // namespace export_test
