// Thumbnail files of an export.
#include "publishing/thumbnailexport.h"

#include <QtCore/QHash>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/render.h"
#include "imaging/codecreport.h"
#include "platform/replacefile.h"
#include "publishing/exportpaths.h"
#include "publishing/exportsettings.h"
#include "publishing/orderedwork.h"
#include "resources/ids.h"

namespace {

// How many thumbnails have their pixels made at once before their turn (stored thumbnails are
// kept compressed until asked for).
constexpr int kPrepareChunk = 64;

struct Item {
  PictureId id = 0;
  QString path;       // empty: no file for it (gone, or its name leads out of the folder)
  int type = 0;
  bool inTurn = false;  // another picture writes the same file: written in the album's order
  bool noFolder = false;  // its folder could not be made: the run stops there
  ThumbnailRef pixels;
  bool ok = false;
  std::vector<ScopedCodecReportCapture::Report> reports;
};

bool save(Item &item) {
  ScopedCodecReportCapture capture;
  ReplaceFileWriter::ScopedExportWrites exportWrites;
  QString path = item.path;
  item.ok = item.pixels && SaveDIBToFile(item.pixels.get(), item.type, path, false);
  item.pixels = ThumbnailRef();
  item.reports = capture.take();
  return item.ok;
}

}  // namespace

bool ThumbnailExporter::Run(const QString &folder) {
  m_written = m_errors = 0;
  const QString base = folder.isEmpty() ? m_settings.outputFolder : folder;
  if (base.isEmpty()) return false;
  m_reporter.Status(Text(ids::IDS_CAPTION_WAIT));

  const int count = int(m_pictures.size());
  std::vector<Item> items(static_cast<std::size_t>(count));
  QHash<QString, int> uses;
  for (int i = 0; i < count; ++i) {
    Item &item = items[std::size_t(i)];
    item.id = m_pictures[i];
    MyPicture *p = Picture(item.id);
    if (!p || !JoinInFolder(base, ThumbnailRelativeName(m_settings, *p), &item.path)) continue;
    item.type = ThumbnailSaveType(m_settings.saveType, *p);
    ++uses[item.path];
  }
  for (Item &item : items) item.inTurn = !item.path.isEmpty() && uses.value(item.path) > 1;

  FolderMaker folders;

  m_reporter.BeginProgress(count);
  bool stopped = false, folderFailed = false;
  OrderedWork workers(m_threads);
  workers.Run(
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
        if (!p || item.path.isEmpty() || item.inTurn) return {};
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
  m_reporter.EndProgress();
  if (folderFailed) {
    m_reporter.Status(Text(ids::IDS_EXP_OPEN_ERROR));
    return false;
  }
  m_reporter.Status(Text(ids::IDS_EXP_THUMBS_DONE).arg(m_written).arg(m_errors));
  return !stopped;
}
