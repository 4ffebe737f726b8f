// The HTML export with thumbnails of a large album, side by side with its floor in one run: the
// program's "Save thumbnails" followed by its numbered thumbnail pages (4 x 3 a page), against a
// plain writer of the same thumbnail files (the same pixels through libjpeg with the same settings,
// fopen, fwrite and fclose, on the same number of threads; both write the same bytes, which is
// checked before the timing). Goal: at most 1.2 times the floor.
//
//   htmlexport_bench [--pictures 10000] [--threads N] [--runs 3] [--dir folder] [--only n]
//
// The album holds 100 x 75 photo-like thumbnails in memory, as an album keeps them once shown.
// Every run starts from an empty output folder; the contenders take turns, and each figure is the
// best of its runs (the median beside it), after one untimed run of each.
#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "bench/photobench.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/codecsettings.h"
#include "imaging/dib.h"
#include "publishing/exportsettings.h"
#include "publishing/htmlexport.h"
#include "publishing/thumbnailexport.h"

namespace {

constexpr int kThumbWidth = 100, kThumbHeight = 75;

HDIB photoThumbnail(int seed) {
  HDIB dib = AllocateDIB(kThumbWidth, kThumbHeight, 24);
  auto *base = static_cast<unsigned char *>(GlobalLock(dib));
  unsigned char *bits = DIBBitsPointer(base);
  const std::size_t row = DibRowBytes(kThumbWidth, 24);
  std::uint32_t state = std::uint32_t(seed) * 2654435761u + 1;
  for (int y = 0; y < kThumbHeight; ++y)
    for (int x = 0; x < kThumbWidth; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      unsigned char *q = bits + row * std::size_t(y) + std::size_t(x) * 3;
      q[0] = static_cast<unsigned char>((x * 2 + seed) & 0xFF);
      q[1] = static_cast<unsigned char>((y * 3 + seed * 7 + int(state % 9)) & 0xFF);
      q[2] = static_cast<unsigned char>(((x + y) + seed * 13) & 0xFF);
    }
  GlobalUnlock(dib);
  return dib;
}

struct PlainJpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// The floor's writer: the thumbnail's rows through libjpeg into memory, then one file, with the
// settings the program's writer takes (the quality, not forced to baseline, the floating-point
// transform, progression and chroma subsampling as set), so that both write the same bytes.
bool plainWrite(HDIB dib, const std::string &path, const CodecSettings &codec) {
  auto *base = static_cast<const unsigned char *>(GlobalLock(dib));
  const auto *header = reinterpret_cast<const BITMAPINFOHEADER *>(base);
  const int width = header->biWidth, height = header->biHeight;
  const unsigned char *bits = base + header->biSize;
  const std::size_t stride = DibRowBytes(width, 24);
  jpeg_compress_struct cinfo;
  PlainJpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<PlainJpegError *>(c->err)->jump, 1); };
  unsigned char *out = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    GlobalUnlock(dib);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, codec.jpegQuality, FALSE);
  cinfo.dct_method = JDCT_FLOAT;
  if (codec.jpegProgressive) jpeg_simple_progression(&cinfo);
  if (codec.jpegNoChromaSubsampling) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows lie bottom-up in the packed bitmap.
    JSAMPROW row = const_cast<unsigned char *>(bits + stride * std::size_t(height - 1 - int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  GlobalUnlock(dib);
  std::FILE *file = std::fopen(path.c_str(), "wb");
  const bool ok = file && std::fwrite(out, 1, size, file) == size;
  if (file) std::fclose(file);
  std::free(out);
  return ok;
}

QByteArray fileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({QStringLiteral("pictures"), QStringLiteral("Pictures of the album."), QStringLiteral("n"),
                    QStringLiteral("10000")});
  parser.addOption({QStringLiteral("threads"), QStringLiteral("Threads of both contenders."), QStringLiteral("n"),
                    QString::number(QThread::idealThreadCount())});
  parser.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs of each."), QStringLiteral("n"), QStringLiteral("3")});
  parser.addOption({QStringLiteral("dir"), QStringLiteral("Working folder."), QStringLiteral("folder"),
                    QDir::temp().filePath(QStringLiteral("quirvel-htmlexport-bench"))});
  parser.addOption({QStringLiteral("only"), QStringLiteral("Runs only the contender of this number (from 0), for a profiler."),
                    QStringLiteral("n"), QStringLiteral("-1")});
  parser.process(app);
  const int count = std::max(1, parser.value(QStringLiteral("pictures")).toInt());
  const int threads = std::max(1, parser.value(QStringLiteral("threads")).toInt());
  const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
  const QString folder = parser.value(QStringLiteral("dir"));
  const int only = parser.value(QStringLiteral("only")).toInt();
  const QString oursFolder = QDir(folder).filePath(QStringLiteral("ours"));
  const QString floorFolder = QDir(folder).filePath(QStringLiteral("floor"));

  CQuirvelDoc album;
  album.SetTitle(QStringLiteral("Holidays.alb"));
  album.sAlbumTitle = QStringLiteral("Holidays");
  album.sAlbumComment = QStringLiteral("Summer by the sea");
  std::vector<HDIB> pixels;
  for (int i = 0; i < count; ++i) {
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->setFilePath(QStringLiteral("/photos/holidays/img%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    p->w = 4000;
    p->h = 3000;
    p->bpp = 24;
    p->sComment = QStringLiteral("Picture %1 of the beach").arg(i);
    p->setThumbnail(photoThumbnail(i));
    pixels.push_back(p->thumbnail().get());
    album.AppendPicture(p);
  }
  ExportSettings settings;
  settings.TakeAlbumValues(album);
  settings.outputFolder = oursFolder;
  settings.htmlType = HtmlForm::ThumbnailPages;
  settings.author = QStringLiteral("bench");
  settings.startBrowser = false;
  const CodecSettings codec = codecSettings();

  auto clear = [](const QString &path) {
    QDir(path).removeRecursively();
    QDir().mkpath(path);
  };
  ExportReporter quiet;
  // The same names, the same pixels, the same quality.
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back(QDir(floorFolder).filePath(QStringLiteral("img%1_th.jpg").arg(i, 5, 10, QLatin1Char('0'))).toStdString());
  auto plainWriter = [&](int floorThreads) {
    return [&, floorThreads] {
      std::vector<std::thread> workers;
      std::atomic_bool ok{true};
      for (int t = 0; t < floorThreads; ++t)
        workers.emplace_back([&, t] {
          for (int i = t; i < count; i += floorThreads)
            if (!plainWrite(pixels[std::size_t(i)], names[std::size_t(i)], codec)) ok = false;
        });
      for (std::thread &w : workers) w.join();
      return ok.load();
    };
  };
  struct Contender {
    const char *name;
    QString folder;
    std::function<bool()> once;
    std::vector<double> times;
    std::function<bool()> setup = {};  // untimed, after the folder is emptied
  };
  std::vector<Contender> contenders{
      {"Quirvel: save thumbnails + thumbnail pages", oursFolder,
       [&] {
         ThumbnailExporter thumbnails(settings, album, nullptr, quiet);
         thumbnails.SetThreads(threads);
         HtmlExporter pages(settings, album, nullptr, quiet);
         pages.SetThreads(threads);
         return thumbnails.Run() && thumbnails.Written() == count && pages.Run();
       }, {}},
      {"  of which the thumbnails alone", oursFolder,
       [&] {
         ThumbnailExporter thumbnails(settings, album, nullptr, quiet);
         thumbnails.SetThreads(threads);
         return thumbnails.Run();
       }, {}},
      {"  and the pages alone", oursFolder,
       [&] {
         HtmlExporter pages(settings, album, nullptr, quiet);
         pages.SetThreads(threads);
         return pages.Run();
       }, {}},
      {"floor: the thumbnails through libjpeg, fwrite", floorFolder, plainWriter(threads), {}},
  };
  // A plain writer is most often a loop on one thread: the program set against that as well.
  if (threads > 1) contenders.push_back({"  the same floor on one thread", floorFolder, plainWriter(1), {}});
  // Where the pages' time goes: beside the thumbnails the pages land in a folder of thousands of
  // files, whose entries each new file is set among.
  contenders.push_back({"  the pages beside the thumbnails written before", oursFolder,
                        [&] {
                          HtmlExporter pages(settings, album, nullptr, quiet);
                          pages.SetThreads(threads);
                          return pages.Run();
                        },
                        {},
                        [&] {
                          ThumbnailExporter thumbnails(settings, album, nullptr, quiet);
                          thumbnails.SetThreads(threads);
                          return thumbnails.Run();
                        }});
  // Both write the same files: every thumbnail's bytes are compared once before the timing.
  {
    clear(oursFolder);
    clear(floorFolder);
    ThumbnailExporter thumbnails(settings, album, nullptr, quiet);
    thumbnails.SetThreads(threads);
    if (!thumbnails.Run() || !plainWriter(threads)()) {
      std::printf("a contender failed to write its thumbnails\n");
      return 1;
    }
    for (int i = 0; i < count; ++i) {
      const QString floorFile = QString::fromStdString(names[std::size_t(i)]);
      const QByteArray floorBytes = fileBytes(floorFile);
      if (floorBytes.isEmpty() || fileBytes(QDir(oursFolder).filePath(QFileInfo(floorFile).fileName())) != floorBytes) {
        std::printf("the floor's %s differs from the program's\n", qPrintable(QFileInfo(floorFile).fileName()));
        return 1;
      }
    }
  }
  // Taking turns, run after run, so that a busy moment of the machine falls on all of them alike;
  // the first run of each is not timed.
  bool ok = true;
  for (int run = 0; run <= runs && ok; ++run)
    for (Contender &c : contenders) {
      if (only >= 0 && &c != &contenders[std::size_t(only)]) continue;
      clear(c.folder);
      if (c.setup) ok = ok && c.setup();
      QElapsedTimer timer;
      timer.start();
      ok = ok && c.once();
      if (run > 0) c.times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
  auto best = [](const Contender &c) { return c.times.empty() ? -1 : *std::min_element(c.times.begin(), c.times.end()); };

  const int pages = (count + 11) / 12;
  std::printf("\nHTML export with thumbnails of %d pictures (%dx%d thumbnails, %d pages of 4 x 3), %d threads, "
              "best and median of %d runs\n",
              count, kThumbWidth, kThumbHeight, pages, threads, runs);
  for (const Contender &c : contenders)
    std::printf("  %-52s %7.3f s  (median %.3f s)\n", c.name, best(c), bench::median(c.times));
  const double ours = ok ? best(contenders[0]) : -1, floor = best(contenders[3]);
  if (ours > 0 && floor > 0) std::printf("  Quirvel / floor: %.2f  (goal: at most 1.20)\n", ours / floor);
  if (ours > 0 && threads > 1) std::printf("  Quirvel / floor on one thread: %.2f\n", ours / best(contenders[4]));
  QDir(folder).removeRecursively();
  return ours > 0 && floor > 0 && ours <= 1.2 * floor ? 0 : 1;
}
