// Thumbnail files of an export.
#include "publishing/thumbnailexport.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/render.h"
#include "imaging/codecreport.h"
#include "platform/dibtypes.h"
#include "platform/replacefile.h"
#include "publishing/exportpaths.h"
#include "publishing/exportsettings.h"
#include "publishing/orderedwork.h"
#include "resources/ids.h"

namespace {

// How many thumbnails have their pixels made at once before their turn (stored thumbnails are
// kept compressed until asked for).
constexpr int kPrepareChunk = 64;
// What the thumbnails prepared ahead of their turn may hold, and how many they may be at most:
// thumbnails are small and quick to write, so that many are needed to keep every core busy.
constexpr std::size_t kAheadBytes = std::size_t(32) << 20;
constexpr int kMaxAhead = 1024;

struct Item {
  PictureId id = 0;
  QString path;       // empty: no file for it (gone, or its name leads out of the folder)
  int type = 0;
  bool inTurn = false;  // an earlier picture writes the same file: written in the album's order
  bool noFolder = false;  // its folder could not be made: the run stops there
  ThumbnailRef pixels;
  bool ok = false;
  bool created = false;  // the file did not exist before
  std::vector<ScopedCodecReportCapture::Report> reports;
};

bool save(Item &item) {
  ScopedCodecReportCapture capture;
  ReplaceFileWriter::ScopedExportWrites exportWrites;
  QString path = item.path;
  item.ok = item.pixels && SaveDIBToFile(item.pixels.get(), item.type, path, false);
  item.created = exportWrites.Created() > 0;
  item.pixels = ThumbnailRef();
  item.reports = capture.take();
  return item.ok;
}

// How many thumbnails may be prepared ahead: as many as kAheadBytes of pixels like the first one's.
int itemsAhead(const MyPicture *first) {
  BITMAPINFOHEADER header{};
  if (!first || !first->thumbnailHeader(&header)) return kMaxAhead;
  const std::size_t bytes = std::size_t(std::abs(header.biHeight)) * DibRowBytes(header.biWidth, header.biBitCount);
  return int(std::clamp<std::size_t>(kAheadBytes / std::max<std::size_t>(bytes, 1), 64, kMaxAhead));
}

}  // namespace

bool ThumbnailExporter::Run(const QString &folder) {
  m_written = m_errors = 0;
  const QString base = folder.isEmpty() ? m_settings.outputFolder : folder;
  if (base.isEmpty()) return false;
  m_reporter.Status(Text(ids::IDS_CAPTION_WAIT));

  const int count = int(m_pictures.size());
  std::vector<Item> items(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) items[std::size_t(i)].id = m_pictures[i];
  // The files named so far: a picture that names one again writes it in its turn, after the
  // earlier one.
  QSet<QString> named;
  named.reserve(count);
  FolderMaker folders;

  m_reporter.BeginProgress(count);
  bool stopped = false, folderFailed = false;
  OrderedWork workers(m_threads, itemsAhead(FirstPicture()));
  const int finished = workers.Run(
      count,
      [&](int i) -> OrderedWork::Work {
        if (i % kPrepareChunk == 0) {
          std::vector<const MyPicture *> chunk;
          for (int j = i; j < std::min(count, i + kPrepareChunk); ++j)
            if (const MyPicture *p = Picture(items[std::size_t(j)].id)) chunk.push_back(p);
          PrepareThumbnails(chunk, {});
        }
        Item &item = items[std::size_t(i)];
        MyPicture *p = Picture(item.id);
        if (!p) return {};
        item.type = ThumbnailSaveType(m_settings.saveType, *p);
        if (!JoinInFolder(base, ThumbnailRelativeName(m_settings, *p, item.type), &item.path)) return {};
        if (named.contains(item.path)) {
          item.inTurn = true;
          return {};
        }
        named.insert(item.path);
        if (!folders.MakeFor(item.path)) {
          item.noFolder = true;
          return {};
        }
        item.pixels = p->thumbnail();
        if (!item.pixels) return {};
        return [&item] { save(item); };
      },
      [&](int i) {
        Item &item = items[std::size_t(i)];
        MyPicture *p = Picture(item.id);
        if (p && item.inTurn && !folders.MakeFor(item.path)) item.noFolder = true;
        if (item.noFolder) {
          folderFailed = true;
          return false;
        }
        if (p && item.inTurn) {
          item.pixels = p->thumbnail();
          save(item);
        }
        ScopedCodecReportCapture::replay(item.reports);
        item.reports.clear();
        if (p) ++(item.ok ? m_written : m_errors);
        stopped = !m_reporter.Step();
        return !stopped;
      });
  // Files written ahead of a turn that did not come: those that are new go again, so that a stop
  // leaves the thumbnails it counted (files of those names from before may hold new ones).
  for (int i = finished + 1; i < count; ++i)
    if (const Item &item = items[std::size_t(i)]; item.created) QFile::remove(item.path);
  m_reporter.EndProgress();
  if (folderFailed) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    return false;
  }
  m_reporter.Status(Text(ids::IDS_EXP_THUMBS_DONE).arg(m_written).arg(m_errors));
  return !stopped;
}
