// Pictures in memory and the fake program for the stereo plug-in's tests.
#include "tests/plugins/stereo/stereotestkit.h"

#include <cstring>
#include <ostream>

#include "plugins/stereo/duospechost.h"

namespace stereo_test {

// Answers the plug-in's calls to its host from memory, and builds and reads small DIBs for the
// tests. A FakeHost sets itself as g_host and binds resolve, which hands out the functions here by
// name; they read and change that host's profile, fields, texts and log. Only one FakeHost can
// serve at a time. MakePicture and PixelAt both count y from the top, though the rows lie
// bottom-up in memory.
std::ostream &operator<<(std::ostream &out, const Rgb &c) { return out << '(' << c.r << ',' << c.g << ',' << c.b << ')'; }

namespace {

// The host functions are plain function pointers without an object, so they find their data here.
// Not owned; null while no host exists.
FakeHost *g_host = nullptr;

QString text(const char16_t *t) { return t ? QString::fromUtf16(t) : QString(); }

// Returns the full length even when the text is cut: five characters into a buffer of four store
// three and a terminator, and return 5. Without a buffer it only measures.
int copyOut(const QString &s, char16_t *buffer, int size) {
  if (!buffer || size <= 0) return int(s.size());
  const int n = int(std::min<qsizetype>(s.size(), size - 1));
  std::memcpy(buffer, s.utf16(), std::size_t(n) * 2);
  buffer[n] = 0;
  return int(s.size());
}

int getProfileString(const char16_t *section, const char16_t *key, const char16_t *defaultValue, char16_t *buffer, int size) {
  // Lower case on both parts makes the lookup ignore case. An entry that exists but is empty still
  // wins over the default.
  const QString id = text(section).toLower() + u'/' + text(key).toLower();
  return copyOut(g_host->profile.contains(id) ? g_host->profile.value(id) : text(defaultValue), buffer, size);
}

int writeProfileString(const char16_t *section, const char16_t *key, const char16_t *value) {
  const QString id = text(section).toLower() + u'/' + text(key).toLower();
  // A null value deletes the entry, while an empty one is stored.
  if (!value) g_host->profile.remove(id);
  else g_host->profile.insert(id, text(value));
  return 1;
}

int getPictureCField(MyPicture *picture, const char16_t *name, char16_t *buffer, int length) {
  const auto own = g_host->fields.value(picture);
  if (!own.contains(text(name))) return 0;
  const QString v = own.value(text(name));
  // Fills the whole buffer, padding with zeros. A text of length characters or more is cut and
  // gets no terminator.
  for (int i = 0; i < length; ++i) buffer[i] = i < v.size() ? char16_t(v[i].unicode()) : 0;
  return 1;
}

// An id without a text gives an empty string and length 0.
int loadString(unsigned id, char16_t *buffer, int size) { return copyOut(g_host->texts.value(id), buffer, size); }

void trace(const char16_t *message, const char16_t *, std::uint32_t, int) { g_host->log << text(message); }

void *resolve(const char *name) {
  if (!g_host) return nullptr;
  const QByteArray n(name);
  if (n == "GetMyProfileString") return reinterpret_cast<void *>(&getProfileString);
  // With canWrite off the function is reported as absent, as by a host that does not offer it.
  if (n == "WriteMyProfileString") return g_host->canWrite ? reinterpret_cast<void *>(&writeProfileString) : nullptr;
  if (n == "GetPictureCField") return reinterpret_cast<void *>(&getPictureCField);
  if (n == "MyLoadString") return reinterpret_cast<void *>(&loadString);
  if (n == "Trace") return reinterpret_cast<void *>(&trace);
  return nullptr;
}

// DIB rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4 = 12
// bytes.
std::size_t rowBytes(int width, int bits) { return (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4; }

}  // namespace

FakeHost::FakeHost() {
  // Set before binding, because resolve returns null for every name without a host. The destructor
  // goes the other way round.
  g_host = this;
  BindDuospecHost(&resolve);
}

FakeHost::~FakeHost() {
  BindDuospecHost(nullptr);
  g_host = nullptr;
}

FakeHost *FakeHost::current() { return g_host; }

// The first row sets the width, so no later row may be shorter. The caller owns the returned
// handle.
HDIB MakePicture(const std::vector<std::vector<Rgb>> &rows, int bits) {
  const int height = int(rows.size()), width = int(rows.empty() ? 0 : rows[0].size());
  HDIB dib = AllocateDIB(width, height, bits);
  if (!dib) return nullptr;
  GlobalLocker<unsigned char> lock(dib);
  auto *header = reinterpret_cast<BITMAPINFOHEADER *>(lock.get());
  unsigned char *bitsPtr = DIBBitsPointer(header);
  std::vector<Rgb> palette;
  for (int y = 0; y < height; ++y) {
    unsigned char *row = bitsPtr + std::size_t(height - 1 - y) * rowBytes(width, bits);
    for (int x = 0; x < width; ++x) {
      const Rgb c = rows[std::size_t(y)][std::size_t(x)];
      if (bits == 8) {
        // Palette entries are numbered in order of first use. The index is one byte, so an 8-bit
        // picture may hold at most 256 different colours.
        std::size_t i = 0;
        while (i < palette.size() && !(palette[i] == c)) ++i;
        if (i == palette.size()) palette.push_back(c);
        row[x] = std::uint8_t(i);
      } else if (bits == 16) {
        // Five bits per channel: the low three are lost, so 255 reads back as 248 while 200 stays
        // 200.
        const unsigned v = unsigned(c.r >> 3) << 10 | unsigned(c.g >> 3) << 5 | unsigned(c.b >> 3);
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
      } else {
        unsigned char *p = row + std::size_t(x) * std::size_t(bits / 8);
        p[0] = std::uint8_t(c.b), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.r);
        if (bits == 32) p[3] = 0x5A;  // a fourth byte the copying forms must keep
      }
    }
  }
  // Written last, as the palette is complete only after all pixels have been seen.
  if (bits == 8) {
    auto *colors = reinterpret_cast<RGBQUAD *>(lock.get() + header->biSize);
    for (std::size_t i = 0; i < palette.size(); ++i)
      colors[i] = RGBQUAD{std::uint8_t(palette[i].b), std::uint8_t(palette[i].g), std::uint8_t(palette[i].r), 0};
  }
  return dib;
}

HDIB MakeFilled(int width, int height, int bits, Rgb (*colour)(int x, int y)) {
  std::vector<std::vector<Rgb>> rows(static_cast<std::size_t>(height), std::vector<Rgb>(static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[std::size_t(y)][std::size_t(x)] = colour(x, y);
  return MakePicture(rows, bits);
}

Rgb PixelAt(HDIB dib, int x, int y) {
  const LockedDIB in(dib);
  // No stored pixel can have negative channels, so a bad position or picture fails a comparison
  // instead of reading outside the memory.
  if (!in.valid() || x < 0 || y < 0 || x >= in.width() || y >= in.height()) return Rgb{-1, -1, -1};
  // Row 0 is the bottom one, so y is turned round as in MakePicture.
  const unsigned char *row = in.row(in.height() - 1 - y);
  switch (in.bitCount()) {
    case 8: {
      const std::uint32_t c = in.color(row[x]);
      return Rgb{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
    }
    case 16: {
      const unsigned v = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
      return Rgb{int(((v >> 10) & 0x1F) << 3), int(((v >> 5) & 0x1F) << 3), int((v & 0x1F) << 3)};
    }
    default: {
      const unsigned char *p = row + std::size_t(x) * std::size_t(in.bitCount() / 8);
      return Rgb{p[2], p[1], p[0]};
    }
  }
}

int WidthOf(HDIB dib) { return LockedDIB(dib).width(); }
int HeightOf(HDIB dib) { return LockedDIB(dib).height(); }
int BitsOf(HDIB dib) { return LockedDIB(dib).bitCount(); }

}  // namespace stereo_test
