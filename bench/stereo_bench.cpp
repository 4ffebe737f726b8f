// Stereo plug-in figures.
//
// Dubois anaglyph: the pixel engine makes the Dubois anaglyph of a 12-megapixel stereo pair (two
// 2000 x 3000 halves, 24 bits) on one thread within 1.5 times the floor, a plain loop that reads
// both halves and writes the output once (the least memory traffic any anaglyph needs). The loop
// is timed as it is and calling in the next row as it works one; the faster of the two is the
// floor. Both allocate their output each time, as the engine does for each picture.
//
// Cut and Send: 100 pictures of 2 MB go from a source link in this process to a display link in
// another process on the loopback interface, each sent once the one before was acknowledged and
// decoded whole at the display, within 2 times the floor: the same bytes (the 100 messages as they
// go on the wire) sent by one plain blocking socket to another process that reads them all and
// answers once. Wall-clock time from the first picture queued to the last acknowledgement.
//
// The summary prints both figures with their floors and the instructions the Dubois rows use;
// exit status 1 when a figure is missed.
#include <benchmark/benchmark.h>

#include <QtCore/QString>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/base64.h"
#include "plugins/stereo/cutandsendlink.h"
#include "plugins/stereo/pixelengine.h"

namespace {

using namespace duospec;

constexpr int kHalfWidth = 2000, kHeight = 3000;
constexpr double kDuboisLimit = 1.5, kSendLimit = 2.0;
constexpr int kPictures = 100;
constexpr int kPictureSide = 816;  // 816 x 816 x 3 bytes: 2 MB with its header

double g_floorNs = 0, g_floorPrefetchNs = 0, g_duboisNs = 0, g_sendFloorNs = 0, g_sendNs = 0;

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double WallNs() {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

HDIB MakePair() {
  HDIB dib = AllocateDIB(2 * kHalfWidth, kHeight, 24, DIBRows::Written);
  GlobalLocker<unsigned char> lock(dib);
  unsigned char *bits = DIBBitsPointer(lock.get());
  std::uint32_t state = 7;
  const std::size_t bytes = std::size_t(2 * kHalfWidth) * 3 * kHeight;
  for (std::size_t i = 0; i < bytes; ++i) {
    state = state * 1664525u + 1013904223u;
    bits[i] = std::uint8_t(state >> 24);
  }
  return dib;
}

// The floor's loop; with `prefetch` it also calls in the next row while it works one (the
// processor's own prefetch starts afresh at each row), which brings it nearer the memory's speed
// on some processors.
void DuboisFloor(benchmark::State &state) {
  const bool prefetch = state.range(0) != 0;
  HDIB pair = MakePair();
  const LockedDIB in(pair);
  const std::size_t halfBytes = std::size_t(kHalfWidth) * 3;
  const std::size_t outRow = (halfBytes + 3) & ~std::size_t(3);
  const double start = ThreadCpuNs();
  std::int64_t n = 0;
  for (auto _ : state) {
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[outRow * kHeight]);
    for (int y = 0; y < kHeight; ++y) {
      const std::uint8_t *left = in.row(y), *right = left + halfBytes;
      std::uint8_t *o = out.get() + std::size_t(y) * outRow;
      if (!prefetch || y + 1 == kHeight) {
        for (std::size_t k = 0; k < halfBytes; ++k) o[k] = std::uint8_t((left[k] + right[k]) >> 1);
        continue;
      }
      const std::ptrdiff_t next = in.row(y + 1) - left;
      for (std::size_t k = 0; k < halfBytes; k += 64) {
        __builtin_prefetch(left + next + k);
        __builtin_prefetch(right + next + k);
        const std::size_t end = std::min(halfBytes, k + 64);
        for (std::size_t j = k; j < end; ++j) o[j] = std::uint8_t((left[j] + right[j]) >> 1);
      }
    }
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
    ++n;
  }
  (prefetch ? g_floorPrefetchNs : g_floorNs) = n ? (ThreadCpuNs() - start) / double(n) : 0;
  GlobalFree(pair);
}

// The rows alone, into an output made once: what the engine's loop costs without its allocation.
void DuboisRows(benchmark::State &state) {
  HDIB pair = MakePair();
  const LockedDIB in(pair);
  const DuboisFixedMatrix matrix = DuboisFixedPoint(BuiltInDuboisMatrix());
  const std::size_t halfBytes = std::size_t(kHalfWidth) * 3;
  std::vector<std::uint8_t> out(halfBytes * kHeight);
  const std::ptrdiff_t stride = in.row(1) - in.row(0);
  for (auto _ : state) {
    DuboisRows24(in.row(0), in.row(0) + halfBytes, stride, out.data(), std::ptrdiff_t(halfBytes), kHalfWidth, kHeight, matrix);
    benchmark::ClobberMemory();
  }
  GlobalFree(pair);
}

void Dubois(benchmark::State &state) {
  HDIB pair = MakePair();
  DuospecSettings settings;
  const DuboisMatrix matrix = BuiltInDuboisMatrix();
  ColorMatrixParams colors;
  const EngineSettings engine{settings, matrix, colors};
  const double start = ThreadCpuNs();
  std::int64_t n = 0;
  for (auto _ : state) {
    HDIB out = StereoPixelEngine(pair, kFormDubois, engine);
    if (!out) {
      state.SkipWithError("no anaglyph");
      break;
    }
    GlobalFree(out);
    ++n;
  }
  g_duboisNs = n ? (ThreadCpuNs() - start) / double(n) : 0;
  GlobalFree(pair);
}

// --- Cut and Send between two processes ---

HDIB MakePicture(int seed) {
  HDIB dib = AllocateDIB(kPictureSide, kPictureSide, 24, DIBRows::Written);
  GlobalLocker<unsigned char> lock(dib);
  std::uint32_t s = std::uint32_t(seed);
  unsigned char *p = lock.get();
  const std::size_t size = lock.size();
  for (std::size_t i = sizeof(BITMAPINFOHEADER); i < size; ++i) {
    s = s * 1664525u + 1013904223u;
    p[i] = std::uint8_t(s >> 24);
  }
  return dib;
}

QString NameOf(int i) { return QStringLiteral("pair%1.jps").arg(i); }

// The bytes the link puts on the wire for the 100 pictures.
QByteArray WireBytes() {
  QByteArray wire;
  for (int i = 0; i < kPictures; ++i) {
    HDIB dib = MakePicture(i);
    QString text;
    {
      GlobalLocker<unsigned char> lock(dib);
      CBase64Codec().Encode(lock.get(), qsizetype(lock.size()), text);
    }
    GlobalFree(dib);
    text = QStringLiteral("IMG ") + NameOf(i) + QStringLiteral("\r\n") + text + QStringLiteral("\r\n.\r\n");
    wire.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  }
  return wire;
}

struct Child {
  pid_t pid = -1;
  int port = 0;
};

// Runs `body` in a child process that ends with this one; it writes its port into the pipe.
template <typename Body>
Child Spawn(Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  Child child{pid, 0};
  if (::read(fds[0], &child.port, sizeof child.port) != sizeof child.port) child.port = 0;
  ::close(fds[0]);
  return child;
}

// The display: a display link whose pictures arrive decoded; each is checked and answered.
void DisplayProcess(int portPipe) {
  CutAndSendLink display;
  display.SetPortText(QStringLiteral("0"));
  display.SetOnlyFrom(QStringLiteral("127.0.0.1"));
  const qsizetype expected = qsizetype(sizeof(BITMAPINFOHEADER)) + qsizetype(kPictureSide) * kPictureSide * 3;
  display.SetDeliver([&](CasMessage m) {
    if (!m.complete || m.bytes.size() != expected) std::fprintf(stderr, "display: a picture arrived damaged\n");
    display.Acknowledge();
  });
  if (!display.StartDisplay()) return;
  const int port = display.DisplayPort();
  [[maybe_unused]] const ssize_t n = ::write(portPipe, &port, sizeof port);
  ::close(portPipe);
  for (;;) ::pause();
}

int ListenLoopback(int *port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
  ::listen(fd, 1);
  socklen_t length = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length);
  *port = ntohs(sa.sin_port);
  return fd;
}

// The floor's receiver: reads the whole stream of each round and answers with one byte.
void SinkProcess(int portPipe, qsizetype roundBytes) {
  int port = 0;
  const int listener = ListenLoopback(&port);
  [[maybe_unused]] const ssize_t w = ::write(portPipe, &port, sizeof port);
  ::close(portPipe);
  const int peer = ::accept(listener, nullptr, nullptr);
  std::vector<char> buffer(65536);
  for (;;) {
    qsizetype got = 0;
    while (got < roundBytes) {
      const ssize_t n = ::recv(peer, buffer.data(), buffer.size(), 0);
      if (n <= 0) return;
      got += n;
    }
    const char answer = '+';
    if (::send(peer, &answer, 1, 0) != 1) return;
  }
}

int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(std::uint16_t(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 ? fd : -1;
}

Child g_display, g_sink;
QByteArray g_wire;

// The other processes start with the first Cut-and-Send benchmark, before any of the link's threads.
void SpawnPeers() {
  if (g_display.pid > 0) return;
  g_wire = WireBytes();
  g_display = Spawn([](int pipe) { DisplayProcess(pipe); });
  g_sink = Spawn([](int pipe) { SinkProcess(pipe, g_wire.size()); });
}

void SendFloor(benchmark::State &state) {
  SpawnPeers();
  const int fd = ConnectLoopback(g_sink.port);
  if (fd < 0) {
    state.SkipWithError("no sink");
    return;
  }
  double total = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    const double start = WallNs();
    qsizetype sent = 0;
    while (sent < g_wire.size()) {
      const ssize_t k = ::send(fd, g_wire.constData() + sent, std::size_t(g_wire.size() - sent), 0);
      if (k <= 0) break;
      sent += k;
    }
    char answer;
    if (::recv(fd, &answer, 1, 0) != 1) {
      state.SkipWithError("the sink went away");
      break;
    }
    const double ns = WallNs() - start;
    state.SetIterationTime(ns / 1e9);
    total += ns;
    ++n;
  }
  g_sendFloorNs = n ? total / double(n) : 0;
  ::close(fd);
}

void CutAndSend(benchmark::State &state) {
  SpawnPeers();
  CutAndSendLink source;
  source.SetPortText(QString::number(g_display.port));
  if (!source.StartSource(QStringLiteral("127.0.0.1"))) {
    state.SkipWithError("no display");
    return;
  }
  double total = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    // The pictures are made before the clock starts, as the source's pictures exist before it
    // sends them.
    std::vector<HDIB> pictures;
    for (int i = 0; i < kPictures; ++i) pictures.push_back(MakePicture(i));
    const double start = WallNs();
    for (int i = 0; i < kPictures; ++i) source.Queue(QStringLiteral("IMG ") + NameOf(i) + QStringLiteral("\r\n"), pictures[std::size_t(i)]);
    while (source.Unacknowledged() > 0 && source.IsStarted()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double ns = WallNs() - start;
    if (!source.IsStarted()) {
      state.SkipWithError("the display went away");
      break;
    }
    state.SetIterationTime(ns / 1e9);
    total += ns;
    ++n;
  }
  g_sendNs = n ? total / double(n) : 0;
  state.counters["ratio"] = g_sendFloorNs > 0 ? g_sendNs / g_sendFloorNs : 0;
  source.Stop();
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::RegisterBenchmark("Dubois/Floor/12MP", DuboisFloor)->ArgName("prefetch")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Dubois/Engine/12MP", Dubois)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Dubois/Rows/12MP", DuboisRows)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CutAndSend/Floor/100x2MB", SendFloor)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CutAndSend/Link/100x2MB", CutAndSend)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Child &c : {g_display, g_sink})
    if (c.pid > 0) {
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, nullptr, 0);
    }

  bool met = true;
  std::printf("\nDubois rows use: %s\n", DuboisRowInstructions());
  if (g_floorNs > 0 && g_floorPrefetchNs > 0 && g_duboisNs > 0) {
    const double floorNs = std::min(g_floorNs, g_floorPrefetchNs);
    const double ratio = g_duboisNs / floorNs;
    met = met && ratio <= kDuboisLimit;
    std::printf("Dubois anaglyph of a 12-megapixel pair, 1 thread: %.2f ms; floor %.2f ms (plain loop %.2f ms, with "
                "prefetch %.2f ms); %.2fx (limit %.1fx)%s\n",
                g_duboisNs / 1e6, floorNs / 1e6, g_floorNs / 1e6, g_floorPrefetchNs / 1e6, ratio, kDuboisLimit,
                ratio <= kDuboisLimit ? "" : "  MISSED");
  }
  if (g_sendFloorNs > 0 && g_sendNs > 0) {
    const double ratio = g_sendNs / g_sendFloorNs;
    met = met && ratio <= kSendLimit;
    std::printf("Cut and Send of %d pictures of 2 MB (%.0f MB on the wire): %.0f ms; floor %.0f ms; %.2fx (limit %.1fx)%s\n",
                kPictures, double(g_wire.size()) / 1e6, g_sendNs / 1e6, g_sendFloorNs / 1e6, ratio, kSendLimit,
                ratio <= kSendLimit ? "" : "  MISSED");
  }
  return met ? 0 : 1;
}
