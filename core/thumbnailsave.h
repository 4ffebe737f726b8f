// The thumbnails of a saved album: each entry's thumbnail in the file's form (album flag
// 0x800000). A thumbnail unchanged since it was read goes back as its stored bytes, byte for byte;
// a new or changed one is compressed, and one whose form the album changed is compressed or
// inflated. An album's save (AlbumThumbnailSaver) has that work done on worker threads ahead of
// the writer, which writes in album order and lends a hand rather than wait; the entry's own
// store() does it on the spot.
#pragma once

#include <QtCore/QElapsedTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/archive.h"
#include "core/picture.h"
#include "core/thumbnailcodec.h"

class LongWorkPump;

// One thumbnail as it goes into a file.
struct EncodedThumbnail {
  enum Kind {
    None,        // no thumbnail (or one found damaged: left out)
    Bytes,       // `bytes` hold the stream (compressed) or the packed bitmap (raw)
    Unreadable,  // its stored bytes cannot be read: the album file was changed elsewhere
    Failed,      // it could not be compressed
    TooLarge,    // larger than an album file may hold
  };
  Kind kind = None;
  std::uint32_t size = 0;  // the packed bitmap's bytes
  ThumbnailBytes bytes;
};

// The thumbnail of these pixels (when the record holds them) or of this stored form, in the form
// asked for, into `out` (whose buffer is used again). Runs on any thread.
void EncodeThumbnail(const std::shared_ptr<ThumbnailBlock> &pixels, const StoredThumbnail &stored, bool compressed,
                     EncodedThumbnail &out);
// Writes a thumbnail item (size, then for a compressed one the length, then the bytes) and
// returns where its bytes now lie in the archive (an empty form when there are none). A failure
// fails the archive; an unreadable one names the file of its source.
StoredThumbnail WriteEncodedThumbnail(ArchiveWriter &ar, const EncodedThumbnail &thumbnail, bool compressed,
                                      const StoredThumbnail &source);

// The thumbnails of one save of an album, entry by entry in list order.
class AlbumThumbnailSaver : public ThumbnailSink {
 public:
  // `first` starts the album's list; `compressed` is the file's form; `pump` (may be null) lets
  // the windows paint while the writer waits or copies.
  AlbumThumbnailSaver(const MyPicture *first, bool compressed, LongWorkPump *pump);
  ~AlbumThumbnailSaver() override;
  AlbumThumbnailSaver(const AlbumThumbnailSaver &) = delete;
  AlbumThumbnailSaver &operator=(const AlbumThumbnailSaver &) = delete;

  void writeThumbnail(ArchiveWriter &ar, const MyPicture &picture) override;
  // Once the file written is in place: every entry's thumbnail lies in it from now on, read back
  // through `written` (the new file). Entries whose thumbnail changed since are left as they are.
  void applyTo(MyPicture *first, const std::shared_ptr<ArchiveBytes> &written);

 private:
  struct Item;
  struct Work;
  class Works;
  void waitFor(Work &work);
  // Copies stored bytes through a window of the source, so that the thumbnails of a file read in
  // order are read back in a few large reads.
  bool copyStored(ArchiveWriter &ar, const StoredThumbnail &stored, StoredThumbnail *written);

  bool m_compressed;
  LongWorkPump *m_pump;
  std::vector<Item> m_items;
  std::size_t m_next = 0;  // the item whose turn comes next
  // The thumbnails to encode, shared with the worker threads (one that starts late finds them
  // stopped, even once this saver is gone).
  std::shared_ptr<Works> m_works;
  std::shared_ptr<ArchiveBytes> m_windowSource;
  std::int64_t m_windowOffset = 0;
  std::vector<unsigned char> m_window;
  std::size_t m_windowFilled = 0;
};
