// Albums made in memory for the album tests: a rich album that uses every field the file holds,
// small packed bitmaps for thumbnails, and a field-by-field comparison that names the first
// difference.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

#include "core/albumdoc.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace album_fixtures {

// A w x h 24-bit packed bitmap whose pixels follow a pattern from the seed.
HDIB MakeThumbnail(int w, int h, int seed);
QByteArray BlockBytes(HGLOBAL block);

// An album using every stored field: keywords (tab, dynamic, a parent), custom fields of each
// type with choices, a picture with all its fields, an album-link entry with a summary, an entry
// of kind 11 named .tif, an entry without thumbnail, columns and export settings.
std::unique_ptr<CQuirvelDoc> MakeRichAlbum(bool compressedThumbnails = false);
// An album of n plain pictures with thumbnails of the given size, the title given.
std::unique_ptr<CQuirvelDoc> MakeLargeAlbum(const QString &title, int n, int thumbSide);

// Empty when the albums hold the same stored data, else a sentence naming the first difference.
// Choice ids are not compared (they are never stored); the save date only when asked.
QString CompareAlbums(const CQuirvelDoc &a, const CQuirvelDoc &b, bool compareSaveDate = false);
QString ComparePictures(const MyPicture &a, const MyPicture &b);
QString CompareDefinitions(const FieldDefList &a, const FieldDefList &b, bool keywords);

// Reads an album from bytes (through a temporary file named like the given name).
ArchiveError ReadAlbumBytes(CQuirvelDoc &doc, const QByteArray &bytes, const QString &name = QStringLiteral("a.alb"));
// The bytes the current writer produces for an album.
QByteArray WriteAlbumBytes(CQuirvelDoc &doc);

// A progressive JPEG that fails to decode after its header: only the setting to keep partly
// decoded pictures gives it bits. Empty when it could not be made.
QByteArray JpegFailingAfterItsHeader();

// Records what reaches the status bar (progress and message texts) while it exists.
class ProgressRecorder : public StatusProgressSink {
 public:
  void beginProgress(int range) override { events << QStringLiteral("begin %1").arg(range); }
  void stepProgress(int delta) override { events << QStringLiteral("step %1").arg(delta); }
  void endProgress() override { events << QStringLiteral("end"); }
  void setMessageText(const QString &text) override { messages << text; }
  QStringList events;
  QStringList messages;

 private:
  ScopedHook<StatusProgressSink *> m_installed{InstallStatusProgressSink, this};
};

}  // namespace album_fixtures
