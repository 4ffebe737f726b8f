// Convert and resize: a new picture file for every picture of a scope, in one target format,
// fitted into a standard or custom box (or at its own size), optionally cropped to its crop
// rectangle, padded to exactly the box and stamped with a text or a small picture, written below a
// target folder where the pictures' parent folders can be repeated. The pictures are read, scaled,
// stamped, encoded and written on every core; the status, the progress, the counts and a stop
// follow the album's order, and a picture whose target another picture of the run also writes or
// reads is converted in its turn, so that the files end as a conversion in order leaves them.
#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>

#include "platform/dibtypes.h"
#include "platform/logfont.h"
#include "publishing/exportjob.h"

class CQuirvelDoc;

struct ConvertSettings {
  int targetType = 1;          // a picture kind of the writable formats
  int sizeChoice = 0;          // 0-6 the standard sizes, 7 custom, 8 no resize
  int customWidth = 1152, customHeight = 864;
  bool portraitLandscape = false;  // a portrait picture's box is turned
  bool exactSize = false;      // padded to exactly the box with the fill colour
  COLORREF fillColor = 0;
  bool useCrop = false;
  QString targetFolder;        // kept in the album
  int subFolderLevel = 0;
  bool skipExisting = true;
  int scope = 0;
  int stamp = 0;               // 0 none, 1 text, 2 picture
  int stampX = 0, stampY = 0;  // negative: from the right or bottom edge
  QString stampText;           // a display string
  LOGFONT stampFont;
  COLORREF stampColor = 0;
  QString stampFile;
  bool stereoStamp = false;
  int stereoOffset = 0;

  // The box of the size choice (0 x 0 for no resize).
  QSize Box() const;
  // The profile's values (section "Settings", keys "Convert...") and the album's target folder.
  void Load(const CQuirvelDoc &album);
  // Writes them back; the target folder goes into the album, marked modified, when it changed.
  void Save(CQuirvelDoc &album) const;
};

// The standard sizes of the size choices 0 to 6.
QSize StandardConvertSize(int choice);

class PictureConverter : public AlbumPictureJob {
 public:
  PictureConverter(const ConvertSettings &settings, CQuirvelDoc &album, CView *view, ExportReporter &reporter);
  ~PictureConverter() override;

  // Converts the pictures in the album's order until the scope ends, a picture fails (its error
  // in the status, the later ones left) or the user stops. True when every picture was converted
  // or skipped.
  bool Run();
  // Where a picture goes; empty when its name would lead out of the target folder.
  QString TargetPath(const MyPicture &picture) const;

  int Converted() const { return m_converted; }
  int Skipped() const { return m_skipped; }
  bool Failed() const { return m_failed; }

 public:
  // One picture's conversion (convert.cpp).
  struct Job;

 private:
  bool PrepareJob(Job &job);
  void FinishInTurn(Job &job);

  const ConvertSettings &m_settings;
  int m_converted = 0, m_skipped = 0;
  bool m_failed = false;
};
