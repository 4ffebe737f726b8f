// GIF decoding speed: our reader and giflib on the same files, made here by our writer (a noisy
// photo-like picture, a flat graphic, an interlaced one and an animation), reported side by side.
#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <cstring>
#include <vector>

#include "imaging/gif.h"

#ifdef QUIRVEL_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

// Builds four GIF files in memory and times how fast each reader decodes them. Synthetic bitmaps
// are encoded through a temporary file, and the resulting bytes are kept in one static list that
// both benchmark functions index. A namespace-scope initializer registers the benchmarks, which
// also forces that list to be built before main, so encoding stays out of the timings.
struct Sample {
  const char *name;
  QByteArray bytes;
};

// The seed is fixed, so every run gets the same pixels. The caller owns the returned bitmap and
// releases it with GlobalFree.
HDIB MakePicture(int w, int h, int kind) {
  HDIB dib = AllocateDIB(w, h, 8);
  LockedDIB d(dib);
  auto *table = reinterpret_cast<RGBQUAD *>(d.colorTable());
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    unsigned char *row = d.row(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Noise of 0 to 15 on a slow gradient: x = 8, y = 6 with noise 5 gives 2 + 2 + 5 = 9.
      if (kind == 0) row[x] = BYTE((x / 4 + y / 3 + ((seed >> 16) & 15)) & 255);  // photo-like
      else row[x] = BYTE(((x / 64) ^ (y / 48)) * 17 & 255);                        // flat graphic
    }
  }
  return dib;
}

QByteArray Encode(HDIB dib, bool interlaced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("b.gif");
  CGifWriter(dib).finish_output_gif(path, interlaced);
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Joins single-image GIFs into one animation by appending their image blocks.
QByteArray Animation(const std::vector<QByteArray> &frames) {
  QByteArray out = frames[0].left(frames[0].size() - 1);
  // Signature and screen descriptor (13 bytes) plus a 256-entry colour table: 781 bytes. Only the
  // first frame's table survives, so all frames must share one palette.
  const int header = 13 + 3 * 256;
  // Also drops each trailer byte: a 1000-byte frame adds 1000 - 781 - 1 = 218 bytes.
  for (std::size_t i = 1; i < frames.size(); ++i) out.append(frames[i].mid(header, frames[i].size() - header - 1));
  out.append(';');
  return out;
}

const std::vector<Sample> &Samples() {
  // Built once, on the first call, so references into it stay valid during the benchmarks.
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> s;
    HDIB photo = MakePicture(1600, 1200, 0), flat = MakePicture(1600, 1200, 1);
    s.push_back({"photo_1600x1200", Encode(photo, false)});
    s.push_back({"graphic_1600x1200", Encode(flat, false)});
    s.push_back({"interlaced_1600x1200", Encode(photo, true)});
    std::vector<QByteArray> frames;
    for (int i = 0; i < 10; ++i) {
      HDIB f = MakePicture(400, 300, i & 1);
      frames.push_back(Encode(f, false));
      GlobalFree(f);
    }
    s.push_back({"animation_10x400x300", Animation(frames)});
    GlobalFree(photo);
    GlobalFree(flat);
    return s;
  }();
  return samples;
}

void Ours(benchmark::State &state, int index) {
  const QByteArray &bytes = Samples()[std::size_t(index)].bytes;
  for (auto _ : state) {
    FramedPicture picture;
    HDIB dib = ReadGifMemory(&picture, reinterpret_cast<const unsigned char *>(bytes.constData()),
                             std::size_t(bytes.size()), true);
    benchmark::DoNotOptimize(dib);
    // Takes dib as an argument, so it has to run before dib is freed.
    picture.freeFrames(dib);
    GlobalFree(dib);
  }
  // Counts compressed file bytes, not decoded pixels.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

#ifdef QUIRVEL_HAVE_GIFLIB
struct MemoryInput {
  const QByteArray *bytes;
  qsizetype pos;
};

// Returns fewer bytes than asked near the end: with 10 left and n = 256 it copies 10, then 0.
int ReadFromMemory(GifFileType *gif, GifByteType *buf, int n) {
  auto *in = static_cast<MemoryInput *>(gif->UserData);
  const qsizetype take = std::min<qsizetype>(n, in->bytes->size() - in->pos);
  std::memcpy(buf, in->bytes->constData() + in->pos, std::size_t(take));
  in->pos += take;
  return int(take);
}

void Giflib(benchmark::State &state, int index) {
  const QByteArray &bytes = Samples()[std::size_t(index)].bytes;
  for (auto _ : state) {
    // A new reader position per iteration, so each decode starts at byte 0.
    MemoryInput in{&bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&in, ReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib could not decode the file");
    benchmark::DoNotOptimize(gif);
    DGifCloseFile(gif, &error);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}
#endif

const bool registered = [] {
  // The bound must match the number of samples, since the index is passed on unchecked.
  for (int i = 0; i < 4; ++i) {
    const std::string name = Samples()[std::size_t(i)].name;
    benchmark::RegisterBenchmark(("GifDecode/" + name + "/quirvel").c_str(), Ours, i)->Unit(benchmark::kMillisecond);
#ifdef QUIRVEL_HAVE_GIFLIB
    benchmark::RegisterBenchmark(("GifDecode/" + name + "/giflib").c_str(), Giflib, i)->Unit(benchmark::kMillisecond);
#endif
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
