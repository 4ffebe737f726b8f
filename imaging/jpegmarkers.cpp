// ICC chunk assembly and FlashPix sound collection from APP2 segments.
#include "imaging/jpegmarkers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kIccSignature[] = "ICC_PROFILE";  // followed by a zero byte
constexpr std::size_t kIccHeader = 14;           // signature, zero, sequence number, count
constexpr std::size_t kMaxIccChunkBytes = kMaxJpegMarkerData - kIccHeader;
constexpr std::size_t kFlashPixHeader = 13;      // "FPXR", 0, version, type, index (2), offset (4)

std::uint32_t littleEndian32(const unsigned char *p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

void App2Collector::addSegment(const unsigned char *data, std::size_t size) {
  if (!data || size == 0) return;
  size = std::min(size, kMaxJpegMarkerData);
  if (size >= 11 && std::memcmp(data, kIccSignature, 11) == 0) {
    addIccChunk(data, size);
    return;
  }
  if (size > 8 && data[6] == 2) addStreamSegment(data, size);
}

void App2Collector::addIccChunk(const unsigned char *data, std::size_t size) {
  // A chunk is the signature, a zero byte, the sequence number, the count and the profile bytes.
  if (size < kIccHeader || data[11] != 0 || m_iccBroken) return;
  // Sequence numbers are one byte, so more than 255 chunks always hold a duplicate: stop holding.
  if (m_chunks.size() >= 255) {
    m_iccBroken = true;
    m_chunks.clear();
    return;
  }
  m_chunks.push_back({data[12], data[13], QByteArray(reinterpret_cast<const char *>(data) + kIccHeader,
                                                     qsizetype(size - kIccHeader))});
}

bool App2Collector::assembleIccProfile(QByteArray *profile) const {
  profile->clear();
  if (m_iccBroken || m_chunks.empty()) return false;
  const int count = m_chunks.front().count;
  if (count <= 0) return false;
  std::vector<const IccChunk *> bySequence(std::size_t(count) + 1, nullptr);
  std::size_t total = 0;
  for (const IccChunk &c : m_chunks) {
    if (c.count != count || c.sequence == 0 || c.sequence > count || bySequence[std::size_t(c.sequence)]) return false;
    bySequence[std::size_t(c.sequence)] = &c;
    total += std::size_t(c.bytes.size());
  }
  for (int i = 1; i <= count; ++i)
    if (!bySequence[std::size_t(i)]) return false;
  if (total == 0) return false;
  profile->reserve(qsizetype(total));
  for (int i = 1; i <= count; ++i) profile->append(bySequence[std::size_t(i)]->bytes);
  return true;
}

void App2Collector::addStreamSegment(const unsigned char *data, std::size_t size) {
  const int index = (int(data[7]) << 8) | data[8];
  if (index == m_soundStream) {
    // A further segment of the sound: its data follows the 13-byte segment header.
    if (size <= kFlashPixHeader) return;
    const std::size_t room = m_soundCapacity - std::size_t(m_sound.size());
    const std::size_t take = std::min(size - kFlashPixHeader, room);
    m_sound.append(reinterpret_cast<const char *>(data) + kFlashPixHeader, qsizetype(take));
    return;
  }
  if (m_soundStream >= 0) return;
  // The first segment of a sound holds the start of a WAVE file ("RIFF" and its chunk size)
  // somewhere in data bytes 13 to 76.
  const std::size_t last = std::min<std::size_t>(76, size - 1);
  for (std::size_t k = kFlashPixHeader; k + 3 <= last; ++k) {
    if (std::memcmp(data + k, "RIFF", 4) != 0) continue;
    if (k + 8 > size) return;
    const std::uint64_t declared = std::uint64_t(littleEndian32(data + k + 4)) + 512;
    m_soundStream = index;
    m_soundCapacity = std::size_t(std::min<std::uint64_t>(declared, kMaxEmbeddedSoundBytes));
    m_sound.clear();
    m_sound.append(reinterpret_cast<const char *>(data) + k, qsizetype(std::min(size - k, m_soundCapacity)));
    return;
  }
}

std::vector<JpegMarker> IccProfileMarkers(const QByteArray &profile) {
  std::vector<JpegMarker> markers;
  if (profile.isEmpty()) return markers;
  const std::size_t total = std::size_t(profile.size());
  const std::size_t count = (total + kMaxIccChunkBytes - 1) / kMaxIccChunkBytes;
  if (count > 255) return markers;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t start = i * kMaxIccChunkBytes;
    const std::size_t length = std::min(kMaxIccChunkBytes, total - start);
    JpegMarker m;
    m.code = 0xE2;
    m.data.reserve(qsizetype(kIccHeader + length));
    m.data.append(kIccSignature, 11);
    m.data.append('\0');
    m.data.append(char(i + 1));
    m.data.append(char(count));
    m.data.append(profile.constData() + start, qsizetype(length));
    markers.push_back(std::move(m));
  }
  return markers;
}
