// The camera plug-in's figures, on a folder of 1,000 distinct camera JPEGs (1600 x 1200 unless
// asked otherwise) made here, whose camera data exiftool wrote (make, model, dates, exposure,
// aperture, flash, focal length, ISO and a description; one file in ten big-endian):
//
// 1. The camera data of every file read as a user adding the pictures waits for it: the real
//    plug-in library QPX_DareVir, loaded and checked by the program's plug-in host, called for each
//    picture of an album that has the plug-in's custom fields, writing them through the program's
//    functions. The floor is Debian's exiv2 printing the tags of the same files in one process
//    (`exiv2 -pt` with every file named). Per file, side by side; the plug-in must take no longer.
// 2. Adding the folder to an album in the thumbnail view with the plug-in loaded, against adding it
//    without any plug-in: within 1.15 times (the medians of runs taken in turns).
//
// Both read files the system has cached: every file is read once before the first run.
// Usage: camera_bench [files] [WIDTHxHEIGHT] [--runs 5] [--folder DIR]. Exit status 1 when a figure
// is missed, 2 when exiftool or exiv2 is missing.
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "automation/pluginhost/hostexports.h"
#include "automation/pluginhost/pluginhost.h"
#include "automation/pluginhost/qpxlibrary.h"
#include "bench/camerajpegs.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/fielddef.h"
#include "core/picture.h"
#include "windows/quirvelview.h"

namespace {



// exiftool writes each file's camera data; all files in one run of it.
bool WriteCameraData(const QString &folder, const QStringList &paths) {
  QFile args(folder + QStringLiteral("/../exiftool-args.txt"));
  if (!args.open(QIODevice::WriteOnly)) return false;
  for (int i = 0; i < paths.size(); ++i) {
    QStringList lines;
    // exiftool writes a new Exif block in the order asked, an existing one in its own.
    if (i % 10 == 9) lines << QStringLiteral("-EXIF:all=") << QStringLiteral("-ExifByteOrder=MM");
    lines << QStringLiteral("-Make=Corvantis") << QStringLiteral("-Model=Model %1").arg(i % 5)
          << QStringLiteral("-DateTimeOriginal=20%1:%2:%3 %4:%5:%6")
                 .arg(10 + i % 14)
                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                 .arg(i % 24, 2, 10, QLatin1Char('0'))
                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                 .arg((i * 7) % 60, 2, 10, QLatin1Char('0'))
          << QStringLiteral("-ModifyDate=2024:01:01 00:00:00")
          << QStringLiteral("-ExposureTime=1/%1").arg(30 + i % 970) << QStringLiteral("-FNumber=%1").arg(1.4 + (i % 20) * 0.7)
          << QStringLiteral("-EXIF:Flash#=%1").arg(i % 2 ? 0x19 : 0x10)
          << QStringLiteral("-FocalLength=%1").arg(18 + i % 180) << QStringLiteral("-ISO=%1").arg(100 << (i % 6))
          << QStringLiteral("-ImageDescription=Picture %1").arg(i + 1) << QStringLiteral("-overwrite_original")
          << paths[i] << QStringLiteral("-execute");
    args.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
  }
  args.close();
  QProcess exiftool;
  exiftool.setStandardOutputFile(QProcess::nullDevice());
  exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-@"), args.fileName()});
  return exiftool.waitForFinished(-1) && exiftool.exitCode() == 0;
}

// The floor: exiv2 prints the tags of every file in one process. Milliseconds.
qint64 Exiv2Ms(const QStringList &paths) {
  QProcess exiv2;
  exiv2.setStandardOutputFile(QProcess::nullDevice());
  exiv2.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  exiv2.start(QStringLiteral("exiv2"), QStringList{QStringLiteral("-pt")} + paths);
  exiv2.waitForFinished(-1);
  return clock.elapsed();
}

// The custom fields the plug-in fills in an album (its slots by their English names, and tags of
// the map that ships with it).
void AddCameraFields(CQuirvelDoc &album) {
  album.AppendCustomField(QStringLiteral("Date"), kFieldDate);
  album.AppendCustomField(QStringLiteral("Time"), kFieldTime);
  for (const char *name : {"Shutter", "Aperture", "Flash", "Zoom", "ImageDescription", "Make", "ISO"})
    album.AppendCustomField(QString::fromLatin1(name), kFieldText);
}

// The plug-in called for each picture of the album as it is added. Microseconds in all.
qint64 PluginMicroseconds(QuirvelXtension &plugin, CQuirvelDoc &album, const std::vector<MyPicture *> &pictures,
                          int *filled) {
  QElapsedTimer clock;
  clock.start();
  for (MyPicture *p : pictures) plugin.PostLoadFile(&album, p, p->getFilePath());
  const qint64 us = clock.nsecsElapsed() / 1000;
  const int shutter = album.FindCustomFieldByName(QStringLiteral("Shutter"))->nKeyID;
  *filled = 0;
  for (MyPicture *p : pictures)
    if (p->findCustomField(shutter)) ++*filled;
  return us;
}

// Adds the folder to a new album with the camera fields in the thumbnail view. Milliseconds.
qint64 AddFolderMs(const QString &folder, int *added, int *filled) {
  CQuirvelDoc album;
  album.SetDefaults();
  AddCameraFields(album);
  auto view = std::make_unique<CQuirvelView>(album);
  view->resize(1000, 700);
  view->show();
  view->OnInitialUpdate();
  QElapsedTimer clock;
  clock.start();
  view->AddFolder(folder, false, 0);
  const qint64 ms = clock.elapsed();
  *added = album.RecountPictures();
  const int make = album.FindCustomFieldByName(QStringLiteral("Make"))->nKeyID;
  *filled = 0;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext)
    if (const_cast<MyPicture *>(p)->findCustomField(make)) ++*filled;
  view.reset();
  return ms;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The plug-in reads its configuration from the user's folder: a fresh one, so that it reads the
  // map that ships with it.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  auto option = [&](const char *name, const QString &fallback) { return bench::TakeOption(args, name, fallback); };
  const int runs = std::clamp(option("--runs", QStringLiteral("5")).toInt(), 1, 20);
  QTemporaryDir dir;
  const QString folder = option("--folder", dir.path() + QStringLiteral("/camera"));
  const int files = !args.isEmpty() ? std::max(1000, args[0].toInt()) : 1000;
  const QSize size = bench::PictureSizeArgument(args.value(1), QSize(1600, 1200));
  for (const char *tool : {"exiftool", "exiv2"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
      std::printf("%s is missing\n", tool);
      return 2;
    }
  }

  // The program's functions stay in the benchmark for the plug-in to bind, as in the program.
  std::size_t exported = 0;
  if (!HostExports(&exported)) return 1;
  theApp.LoadVersionString();
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const qint64 bytes = bench::WriteCameraJpegs(folder, files, size);
  const QStringList paths = bench::FolderFiles(folder);
  if (!WriteCameraData(folder, paths)) {
    std::printf("exiftool could not write the camera data\n");
    return 1;
  }
  for (const QString &path : paths) {  // into the system's cache
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) f.readAll();
  }
  const QString pluginFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/quirvel/plugins");
  auto plugin = LoadXtension(pluginFolder + QStringLiteral("/QPX_DareVir.so"), pluginFolder);
  if (!plugin->IsLoaded()) {
    std::printf("the plug-in did not load: %s\n", qPrintable(plugin->m_strLoadError));
    return 1;
  }
  std::printf("Camera data of %d distinct camera JPEGs of %dx%d (%lld bytes on average), written by exiftool\n", files,
              size.width(), size.height(), static_cast<long long>(bytes / std::max(1, files)));

  // 1. Reading the camera data, against exiv2.
  CQuirvelDoc album;
  album.SetDefaults();
  AddCameraFields(album);
  std::vector<MyPicture *> pictures;
  for (const QString &path : paths) {
    auto *p = new MyPicture(&album, path, PictureKind::Jpeg, MyPicture::NoThumbnail{});
    album.AppendPicture(p);  // no plug-in is in the program's list: nothing reads it yet
    pictures.push_back(p);
  }
  std::vector<qint64> ours, floor;
  int filled = 0;
  for (int r = 0; r < runs; ++r) {
    floor.push_back(Exiv2Ms(paths) * 1000);
    ours.push_back(PluginMicroseconds(*plugin, album, pictures, &filled));
  }
  const double oursPerFile = double(bench::Median(ours)) / files, floorPerFile = double(bench::Median(floor)) / files;
  std::printf("  %-44s %12s\n", "", "us per file");
  std::printf("  %-44s %12.1f\n", "the plug-in (QPX_PostLoadFileFunc)", oursPerFile);
  std::printf("  %-44s %12.1f\n", "exiv2 -pt, every file in one process", floorPerFile);
  const bool read = oursPerFile <= floorPerFile && filled == files;
  std::printf("  the plug-in takes %.2f times exiv2's time (at most 1.00), %d of %d pictures got their fields: %s\n",
              oursPerFile / std::max(0.001, floorPerFile), filled, files, read ? "met" : "MISSED");

  // 2. Adding the folder with the plug-in and without, in turns.
  std::vector<qint64> with, without;
  int added = 0, addedFilled = 0, plainFilled = 0;
  for (int r = 0; r < runs; ++r) {
    theApp.m_plugins.clear();
    without.push_back(AddFolderMs(folder, &added, &plainFilled));
    theApp.m_plugins.append(plugin.get());
    with.push_back(AddFolderMs(folder, &added, &addedFilled));
    theApp.m_plugins.clear();
  }
  const double ratio = double(bench::Median(with)) / double(std::max<qint64>(1, bench::Median(without)));
  std::printf("  %-44s %12s\n", "adding the folder", "ms (median)");
  std::printf("  %-44s %12lld\n", "without the plug-in", static_cast<long long>(bench::Median(without)));
  std::printf("  %-44s %12lld\n", "with the plug-in", static_cast<long long>(bench::Median(with)));
  const bool add = ratio <= 1.15 && added == files && addedFilled == files && plainFilled == 0;
  std::printf("  with the plug-in the add takes %.3f times as long (at most 1.15); %d added, %d with their fields: %s\n",
              ratio, added, addedFilled, add ? "met" : "MISSED");
  std::printf("Figures: %s\n", read && add ? "met" : "MISSED");
  return read && add ? 0 : 1;
}
