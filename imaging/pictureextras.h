// What a picture reader hands back beside the packed bitmap: the extra data blocks a JPEG carries
// (an ICC colour profile, a FlashPix sound, the markers kept for a later save), the transparent
// palette entry of a PNG and the further pages of a TIFF. The album core turns them into the
// picture record's data blocks, transparent colour and frames; the codecs know nothing of the
// record itself.
#pragma once

#include <QtCore/QByteArray>
#include <vector>

#include "platform/globalmem.h"

// One marker segment of a JPEG file (APPn or COM), its bytes without the marker code and length.
struct JpegMarker {
  int code = 0;          // 0xE0 + n for APPn, 0xFE for COM
  QByteArray data;
};

// One page of a multi-page file. The bitmap belongs to the record.
struct PictureFrameBits {
  GlobalBlockOwner bits;
  int disposal = 2;      // what happens to the page before the next one: 2 = restore to background
  int orientation = 1;   // how the page's stored rows are turned for showing (imaging/orientation.h)
};

struct PictureExtras {
  QByteArray iccProfile;          // data block type 2: the embedded colour profile
  QByteArray sound;               // data block type 1: a WAVE file carried in FlashPix segments
  std::vector<JpegMarker> markers;  // markers kept for a later save, when asked for
  int transparentIndex = -1;      // the first fully transparent palette entry, -1 for none
  // How the stored rows are turned for showing (imaging/orientation.h): the Exif Orientation of a
  // JPEG, the Orientation tag of a TIFF page. The readers give the rows as stored.
  int orientation = 1;
  // Every page of a multi-page read (the first page is a copy of the returned bitmap); empty when
  // the file has only one page or the pages were not asked for.
  std::vector<PictureFrameBits> frames;

  void clear() {
    iccProfile.clear();
    sound.clear();
    markers.clear();
    transparentIndex = -1;
    orientation = 1;
    frames.clear();
  }
};
