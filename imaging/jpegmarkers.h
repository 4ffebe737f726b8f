// The APP2 data a JPEG carries beside its picture: ICC profile chunks ("ICC_PROFILE" segments,
// reassembled in sequence order) and a sound stored as a WAVE file in FlashPix stream segments.
// The reader hands every APP2 segment's data to an App2Collector; everything here is bounded by
// named limits, whatever the segments claim.
#pragma once

#include <QtCore/QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/pictureextras.h"

// A FlashPix sound larger than this keeps only its first bytes.
constexpr std::size_t kMaxEmbeddedSoundBytes = 64u << 20;
// Kept markers (for a later save) stop being collected past this total.
constexpr std::size_t kMaxKeptMarkerBytes = 16u << 20;
// The most data one marker segment can hold.
constexpr std::size_t kMaxJpegMarkerData = 65533;

class App2Collector {
 public:
  // One APP2 segment's data (what follows the two length bytes).
  void addSegment(const unsigned char *data, std::size_t size);

  // The profile rebuilt from the held ICC chunks; false (and an empty profile) when the chunks
  // are missing, duplicated or inconsistent.
  bool assembleIccProfile(QByteArray *profile) const;
  // The collected sound, empty when there was none.
  const QByteArray &sound() const { return m_sound; }

 private:
  struct IccChunk {
    int sequence;
    int count;
    QByteArray bytes;  // the profile bytes of this chunk
  };
  void addIccChunk(const unsigned char *data, std::size_t size);
  void addStreamSegment(const unsigned char *data, std::size_t size);

  std::vector<IccChunk> m_chunks;
  bool m_iccBroken = false;
  int m_soundStream = -1;
  std::size_t m_soundCapacity = 0;
  QByteArray m_sound;
};

// The APP2 segments that carry a profile, ready to write (at most 65519 profile bytes each, and at
// most 255 segments; a larger profile gives no segments).
std::vector<JpegMarker> IccProfileMarkers(const QByteArray &profile);
