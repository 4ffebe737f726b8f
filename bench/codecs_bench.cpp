// JPEG and PNG reading against the bare libraries and djpeg, measured in the same run: a full
// decode of a 12-megapixel photo-like JPEG (quality 90) into a packed bitmap, the same at 1/8 size,
// and a PNG read. The summary at the end puts each pair side by side with their ratio.
#include <benchmark/benchmark.h>

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/barejpeg.h"
#include "imaging/codecsettings.h"
#include "imaging/jpeg.h"
#include "imaging/png.h"

extern char **environ;

namespace {

constexpr int kJpegWidth = 4000, kJpegHeight = 3000;  // 12 megapixels
constexpr int kPngWidth = 2000, kPngHeight = 1500;

struct Files {
  QTemporaryDir dir;
  QString jpeg, png;
};

// A photo-like picture: smooth gradients plus noise, 24 bits.
HDIB photoLike(int width, int height) {
  HDIB dib = AllocateDIB(width, height, 24);
  auto *p = static_cast<unsigned char *>(GlobalLock(dib));
  unsigned char *bits = DIBBitsPointer(p);
  const std::size_t row = DibRowBytes(width, 24);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char *q = bits + row * std::size_t(y) + 3 * std::size_t(x);
      const int noise = int(random() % 13) - 6;
      q[0] = static_cast<unsigned char>(std::clamp(x * 255 / width + noise, 0, 255));
      q[1] = static_cast<unsigned char>(std::clamp(y * 255 / height + noise, 0, 255));
      q[2] = static_cast<unsigned char>(std::clamp(((x + y) * 255 / (width + height)) ^ 0x40, 0, 255) + noise / 2);
    }
  GlobalUnlock(dib);
  return dib;
}

Files &files() {
  static Files f = [] {
    Files made;
    made.jpeg = made.dir.filePath("photo.jpg");
    made.png = made.dir.filePath("photo.png");
    codecSettings().jpegQuality = 90;
    HDIB big = photoLike(kJpegWidth, kJpegHeight);
    WriteJpegFile(big, made.jpeg);
    GlobalFree(big);
    HDIB small = photoLike(kPngWidth, kPngHeight);
    WritePngFile(small, made.png);
    GlobalFree(small);
    return made;
  }();
  return f;
}

// The bare library: what djpeg does, into a row buffer reused from one decode to the next.
void bareJpegDecode(const QByteArray &path, int scaleNum) {
  static std::vector<unsigned char> row;
  bench::BareJpegDecode(path.constData(), [scaleNum](int, int) { return scaleNum; }, row);
}

void barePngRead(const QByteArray &path) {
  std::FILE *file = std::fopen(path.constData(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_read_info(png, info);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  std::vector<unsigned char> image(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.data() + rowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
}

double runDjpeg(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads into a packed bitmap and frees it, once per iteration.
template <typename Read>
void readPicture(benchmark::State &state, Read read) {
  for (auto _ : state) {
    HDIB dib = read();
    benchmark::DoNotOptimize(dib);
    GlobalFree(dib);
  }
}

// djpeg on the JPEG file, its output thrown away; wall time of the whole program.
void runDjpegOnFile(benchmark::State &state, std::vector<std::string> options) {
  const std::string djpeg = QStandardPaths::findExecutable("djpeg").toStdString();
  if (djpeg.empty()) return state.SkipWithError("djpeg is not installed");
  options.insert(options.begin(), djpeg);
  for (const char *tail : {"-outfile", "/dev/null"}) options.emplace_back(tail);
  options.push_back(QFile::encodeName(files().jpeg).toStdString());
  for (auto _ : state) state.SetIterationTime(runDjpeg(options));
}

void BM_JpegFull_Quirvel(benchmark::State &state) {
  readPicture(state, [path = files().jpeg] { return ReadJpegFile(path); });
}
void BM_JpegFull_Libjpeg(benchmark::State &state) {
  for (auto _ : state) bareJpegDecode(QFile::encodeName(files().jpeg), 8);
}
void BM_JpegFull_Djpeg(benchmark::State &state) { runDjpegOnFile(state, {}); }

void BM_JpegEighth_Quirvel(benchmark::State &state) {
  readPicture(state, [path = files().jpeg] { return ReadJpegFileScaled(path, 0, kJpegWidth / 8, kJpegHeight / 8); });
}
void BM_JpegEighth_Libjpeg(benchmark::State &state) {
  for (auto _ : state) bareJpegDecode(QFile::encodeName(files().jpeg), 1);
}
void BM_JpegEighth_Djpeg(benchmark::State &state) { runDjpegOnFile(state, {"-scale", "1/8"}); }

void BM_Png_Quirvel(benchmark::State &state) {
  readPicture(state, [path = files().png] { return ReadPngFile(path); });
}
void BM_Png_Libpng(benchmark::State &state) {
  for (auto _ : state) barePngRead(QFile::encodeName(files().png));
}

// Each of the five repetitions of every case runs in turn with the others; the summary takes the
// medians.
#define QUIRVEL_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)
QUIRVEL_BENCH(BM_JpegFull_Quirvel);
QUIRVEL_BENCH(BM_JpegFull_Libjpeg);
QUIRVEL_BENCH(BM_JpegFull_Djpeg)->UseManualTime();
QUIRVEL_BENCH(BM_JpegEighth_Quirvel);
QUIRVEL_BENCH(BM_JpegEighth_Libjpeg);
QUIRVEL_BENCH(BM_JpegEighth_Djpeg)->UseManualTime();
QUIRVEL_BENCH(BM_Png_Quirvel);
QUIRVEL_BENCH(BM_Png_Libpng);

// Keeps every run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (!r.error_occurred) times[r.benchmark_name() + (r.aggregate_name.empty() ? "" : "_" + r.aggregate_name)] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv) {
  // The repetitions of the pairs take turns, so that a change in the machine's load meets both
  // sides of a pair alike.
  std::vector<char *> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  files();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-22s %12s %12s %12s %10s %10s\n", "case", "Quirvel ms", "library ms", "djpeg ms", "vs lib", "vs djpeg");
  for (const char *name : {"JpegFull", "JpegEighth", "Png"}) {
    const std::string base = std::string("BM_") + name;
    auto at = [&](const char *who) {
      double last = 0;
      for (const auto &[key, value] : reporter.times) {
        if (key.rfind(base + "_" + who, 0) != 0) continue;
        if (key.size() > 7 && key.compare(key.size() - 7, 7, "_median") == 0) return value;
        last = value;
      }
      return last;
    };
    const double ours = at("Quirvel"), lib = name[0] == 'P' ? at("Libpng") : at("Libjpeg"), djpeg = at("Djpeg");
    std::printf("%-22s %12.2f %12.2f %12s %9.2fx %10s\n", name, ours, lib,
                djpeg > 0 ? QByteArray::number(djpeg, 'f', 2).constData() : "-", lib > 0 ? ours / lib : 0.0,
                djpeg > 0 ? QByteArray::number(ours / djpeg, 'f', 2).append('x').constData() : "-");
  }
  benchmark::Shutdown();
  return 0;
}
