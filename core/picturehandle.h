// Picture ids and guarded picture handles. The album owns its pictures; anything else that keeps a
// picture past the call that found it (a window, a posted event, a timer, a long loop, a script or
// D-Bus wrapper) keeps its id or a handle, never the bare record: the handle turns null as soon as
// the picture leaves its album or the album closes, so a holder finds the picture gone instead of
// reaching into freed memory.
#pragma once

#include <QtCore/QPointer>
#include <cstdint>

class CQuirvelDoc;
class MyPicture;

// 0 never names a picture; ids are never reused in a process.
using PictureId = std::uint64_t;

class PictureHandle {
 public:
  PictureHandle() = default;
  // null -> empty handle.
  explicit PictureHandle(const MyPicture *picture);
  // The picture, or null once it left its album or the album closed.
  MyPicture *get() const;
  PictureId id() const { return m_id; }
  // Null once the album closed.
  CQuirvelDoc *album() const;
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const PictureHandle &a, const PictureHandle &b) { return a.m_id == b.m_id; }

 private:
  QPointer<CQuirvelDoc> m_album;
  PictureId m_id = 0;
};
