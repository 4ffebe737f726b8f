// The GIF reader: signature, logical screen and global colour table, then records: extensions
// (graphic control for delay, disposal and transparency; comments; others skipped), images
// (descriptor, local colour table, LZW data) and the trailer, where the picture ends.
#include "imaging/gif.h"

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/bytereader.h"
#include "imaging/dibconvert.h"
#include "imaging/lzw.h"
#include "imaging/readerkit.h"

namespace {

// Comments are kept up to this many bytes.
constexpr int kMaxCommentBytes = 9985;
// At most 4 codes per byte (2-bit codes), each at most 4096 pixels long.
constexpr std::uint64_t kLzwMaxExpansion = 4 * 4096;

struct ScreenInfo {
  int tableBits = 1;  // (packed & 7) + 1
  bool hasTable = false;
  unsigned char table[256 * 3] = {};
};

// Skips data sub-blocks up to and including the zero-length terminator; false at the end of input.
bool skipSubBlocks(ByteReader &in) {
  for (;;) {
    const int n = in.readByte();
    if (n < 0) return false;
    if (n == 0) return true;
    if (!in.skip(std::uint64_t(n))) return false;
  }
}

QString commentText(const QByteArray &bytes) {
  // GIF comments are meant to be ASCII; UTF-8 is taken where it is valid, Latin-1 otherwise.
  const QString utf8 = QString::fromUtf8(bytes);
  return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : utf8;
}

enum class ImageResult { Ok, Skipped, Truncated, Failed };

class GifReader {
 public:
  GifReader(ByteReader &in, FramedPicture *picture, bool allFrames, const QString &path)
      : m_in(in), m_picture(picture), m_allFrames(allFrames && picture), m_path(path) {}

  HDIB read();

 private:
  bool readGraphicControl();
  bool readComment();
  ImageResult readImage(HDIB *result);

  ByteReader &m_in;
  FramedPicture *m_picture;
  bool m_allFrames;
  QString m_path;
  ScreenInfo m_screen;
  PictureFrame m_frame;
  std::vector<unsigned char *> m_rows;  // the current image's rows in the order of its data
  unsigned char m_chunk[16 * 1024];     // its data, gathered from the sub-blocks
};

bool GifReader::readGraphicControl() {
  const int size = m_in.readByte();
  if (size < 0) return false;
  unsigned char block[255];
  if (!m_in.readExact(block, std::size_t(size))) return false;
  if (m_allFrames && size >= 4) {
    m_frame.disposal = (block[0] >> 2) & 7;
    const int delay = block[1] | (block[2] << 8);
    m_frame.delay = delay == 0 ? 100 : delay * 10;
    m_frame.transparent = (block[0] & 1) ? block[3] : -1;
  }
  return size == 0 || skipSubBlocks(m_in);
}

bool GifReader::readComment() {
  QByteArray text;
  for (;;) {
    const int n = m_in.readByte();
    if (n < 0) return false;
    if (n == 0) break;
    char buf[255];
    const std::size_t got = m_in.read(buf, std::size_t(n));
    if (text.size() < kMaxCommentBytes)
      text.append(buf, qsizetype(std::min<std::size_t>(got, std::size_t(kMaxCommentBytes - text.size()))));
    if (got < std::size_t(n)) break;
  }
  if (m_picture && m_picture->comment.isEmpty() && !text.isEmpty()) m_picture->comment = commentText(text);
  return true;
}

ImageResult GifReader::readImage(HDIB *result) {
  const auto cut = [this] {
    ReportReaderError(m_path, QStringLiteral("The GIF file ends inside an image header."));
    return ImageResult::Failed;
  };
  unsigned char d[9];
  if (!m_in.readExact(d, sizeof d)) return cut();
  const int left = d[0] | (d[1] << 8), top = d[2] | (d[3] << 8);
  const int width = d[4] | (d[5] << 8), height = d[6] | (d[7] << 8);
  const int packed = d[8];
  unsigned char local[256 * 3];
  const bool hasLocal = (packed & 0x80) != 0;
  const int localBits = (packed & 7) + 1;
  if (hasLocal && !m_in.readExact(local, std::size_t(3) << localBits)) return cut();
  const int minCodeSize = m_in.readByte();
  if (minCodeSize < 0) return cut();

  if (width == 0 || height == 0) {
    ReportReaderWarning(m_path, QStringLiteral("The GIF file holds an image without pixels; it is skipped."));
    return skipSubBlocks(m_in) ? ImageResult::Skipped : ImageResult::Truncated;
  }
  const int f = hasLocal ? localBits : m_screen.tableBits;
  const int g = f == 1 ? 1 : f <= 4 ? 4 : 8;
  // The picture is made before its data is read, which the bytes left in the input bound; the
  // decoder writes every row of it (rows the data does not reach become 0).
  GlobalBlockOwner dib(
      AllocateReaderDIB(m_path, width, height, g, m_in.remaining(), kLzwMaxExpansion, DIBRows::Written));
  if (!dib) return ImageResult::Failed;
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  bool dataComplete = false;
  std::size_t produced = 0;
  bool defect = false;
  {
    LockedDIB out(dib.get());
    auto *table = reinterpret_cast<RGBQUAD *>(out.colorTable());
    const unsigned char *src = hasLocal ? local : m_screen.hasTable ? m_screen.table : nullptr;
    if (src) {
      for (int i = 0; i < (1 << f); ++i)
        table[i] = RGBQUAD{src[3 * i + 2], src[3 * i + 1], src[3 * i], 0};
    } else {
      SetGreyColorTable(out.header(), 1 << f, false);
    }
    // The rows in the order the data gives them. Interlaced images come in four passes, whatever
    // their height: a small interlaced image from another program would otherwise have its rows
    // out of order.
    m_rows.resize(std::size_t(height));
    const bool interlaced = (packed & 0x40) != 0;
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::size_t k = 0;
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
      for (int y = interlaced ? kStart[pass] : 0; y < height; y += interlaced ? kStep[pass] : 1)
        m_rows[k++] = out.row(height - 1 - y);

    // The data's sub-blocks are gathered into a buffer of fixed size and decoded a buffer at a
    // time; once every pixel is there, the rest of them is passed over.
    GifLzwDecoder lzw(minCodeSize, m_rows.data(), width, height, g);
    std::size_t filled = 0;
    bool wanted = true;
    for (;;) {
      const int n = m_in.readByte();
      if (n < 0) break;
      if (n == 0) {
        dataComplete = true;
        break;
      }
      if (wanted && filled + std::size_t(n) > sizeof m_chunk) {
        wanted = lzw.feed(m_chunk, filled);
        filled = 0;
      }
      if (!wanted) {
        // The decoder has all it takes: the rest of the frame's data is passed over.
        dataComplete = m_in.skip(std::uint64_t(n)) && skipSubBlocks(m_in);
        break;
      }
      const std::size_t got = m_in.read(m_chunk + filled, std::size_t(n));
      filled += got;
      if (got < std::size_t(n)) break;
    }
    if (wanted && filled > 0) lzw.feed(m_chunk, filled);
    lzw.finish();
    produced = lzw.produced();
    defect = lzw.defect();
  }
  if (produced < pixels) {
    ReportReaderWarning(m_path, defect ? QStringLiteral("The GIF picture's data is damaged; the rest of the image is left black.")
                                       : QStringLiteral("The GIF file ends inside an image; the rest of it is left black."));
  }
  if (m_allFrames) {
    m_frame.left = left;
    m_frame.top = top;
  }
  *result = dib.release();
  return dataComplete ? ImageResult::Ok : ImageResult::Truncated;
}

HDIB GifReader::read() {
  unsigned char head[13];
  if (!m_in.readExact(head, 6) || !LooksLikeGif(head, 6)) {
    ReportReaderError(m_path, FileError::Unsupported, QStringLiteral("The file is not a GIF picture."));
    return nullptr;
  }
  if (!m_in.readExact(head + 6, 7)) {
    ReportReaderError(m_path, QStringLiteral("The GIF file ends inside its header."));
    return nullptr;
  }
  const int packed = head[10];
  m_screen.tableBits = (packed & 7) + 1;
  m_screen.hasTable = (packed & 0x80) != 0;
  if (m_screen.hasTable && !m_in.readExact(m_screen.table, std::size_t(3) << m_screen.tableBits)) {
    ReportReaderError(m_path, QStringLiteral("The GIF file ends inside its colour table."));
    return nullptr;
  }
  const std::size_t framesBefore = m_picture ? m_picture->frames.size() : 0;
  if (m_allFrames) m_picture->frameMode = 1;

  HDIB first = nullptr;
  int images = 0;
  bool failed = false;
  for (bool more = true; more;) {
    const int record = m_in.readByte();
    switch (record) {
      case 0x21: {
        const int label = m_in.readByte();
        bool ok = label >= 0;
        if (label == 0xF9) ok = readGraphicControl();
        else if (label == 0xFE) ok = readComment();
        else if (ok) ok = skipSubBlocks(m_in);
        more = ok;
        break;
      }
      case 0x2C: {
        HDIB image = nullptr;
        const ImageResult r = readImage(&image);
        if (r == ImageResult::Failed) {
          failed = true;
          more = false;
          break;
        }
        if (r == ImageResult::Skipped) break;
        if (r == ImageResult::Truncated) more = false;
        if (!image) break;
        ++images;
        if (!m_allFrames) return image;
        m_frame.setBits(image);
        m_picture->addFrame(m_frame);
        m_frame.clear();
        if (!first) first = image;
        break;
      }
      default:  // the trailer (0x3B) ends the picture; anything else, or the end of the input, too
        more = false;
        break;
    }
  }
  if (images == 0) {
    if (!failed) ReportReaderError(m_path, QStringLiteral("The GIF file holds no picture."));
    return nullptr;
  }
  if (images == 1) {
    // One image: no frame list, only its transparent colour.
    const PictureFrame only = m_picture->frames.back();
    if (only.transparent != -1) m_picture->transparentIndex = only.transparent;
    m_picture->frames.resize(framesBefore);
  }
  return first;
}

}  // namespace

bool LooksLikeGif(const unsigned char *head, std::size_t n) {
  return head && n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

HDIB ReadGif(ByteReader &in, FramedPicture *picture, bool allFrames, const QString &path) {
  return GifReader(in, picture, allFrames, path).read();
}

HDIB ReadGifFile(FramedPicture *picture, const QString &path, bool allFrames, std::int64_t offset) {
  ByteReader in(path, offset);
  if (!in.ok()) {
    ReportReaderError(path, QStringLiteral("The GIF file cannot be opened."));
    return nullptr;
  }
  return ReadGif(in, picture, allFrames, path);
}

HDIB ReadGifMemory(FramedPicture *picture, const unsigned char *data, std::size_t size, bool allFrames) {
  ByteReader in(data, size);
  return ReadGif(in, picture, allFrames, QString());
}
