// Convert and resize: the settings, and the conversion on worker threads.
#include "publishing/convert.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <memory>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/helpers.h"
#include "core/pictureload.h"
#include "core/render.h"
#include "core/stamp.h"
#include "core/thumbnail.h"
#include "core/valueforms.h"
#include "imaging/codecreport.h"
#include "imaging/pictureread.h"
#include "platform/profilestore.h"
#include "platform/replacefile.h"
#include "publishing/exportpaths.h"
#include "publishing/orderedwork.h"
#include "resources/ids.h"

namespace {

const QString kSection = QStringLiteral("Settings");

int readInt(const char *key, int def) { return theApp.GetProfileInt(kSection, QLatin1String(key), def); }
QString readText(const char *key, const QString &def = QString()) {
  return theApp.GetProfileString(kSection, QLatin1String(key), def);
}

}  // namespace

// Choices 0 to 6 index the table, so 3 gives 1024 x 768. Anything else gives 0 x 0, which
// convertFile takes as no resizing.
QSize StandardConvertSize(int choice) {
  static const QSize sizes[] = {{320, 200},  {640, 480},   {800, 600},  {1024, 768},
                                {1152, 870}, {1280, 1024}, {1600, 1200}};
  return choice >= 0 && choice < 7 ? sizes[choice] : QSize(0, 0);
}

QSize ConvertSettings::Box() const {
  // Choice 7 is the custom size. Negative values become 0, and one zero side is enough to turn
  // resizing off in convertFile.
  if (sizeChoice == 7) return QSize(std::max(0, customWidth), std::max(0, customHeight));
  return StandardConvertSize(sizeChoice);
}

void ConvertSettings::Load(const CQuirvelDoc &album) {
  targetType = readInt("ConvertFileType", 1);
  sizeChoice = readInt("ConvertResizeSize", 0);
  customWidth = readInt("ConvertSizeX", 1152);
  customHeight = readInt("ConvertSizeY", 864);
  portraitLandscape = readInt("ConvertAutoPortLand", 0) != 0;
  exactSize = readInt("ConvertExactResize", 0) != 0;
  fillColor = StringToColor(readText("ConvertFillColor", QStringLiteral("0,0,0")));
  useCrop = readInt("ConvertUseCropInfo", 0) != 0;
  subFolderLevel = readInt("ConvertNbSubDir", 0);
  skipExisting = readInt("ConvertSkipExisting", 1) != 0;
  scope = readInt("ConvertSelPicType", 0);
  const int stampValue = readInt("ConvertStamp", 0);
  // 0 is no stamp, 1 a text stamp and 2 a picture stamp; a stored value outside that range falls
  // back to none.
  stamp = stampValue >= 0 && stampValue <= 2 ? stampValue : 0;
  int position[2] = {0, 0};
  StringToNumbers(readText("ConvertStampPos", QStringLiteral("0,0")), position, 2);
  stampX = position[0];
  stampY = position[1];
  stampText = readText("ConvertStampDS");
  stampFont = StringToLogFont(readText("ConvertStampFont"));
  stampColor = StringToColor(readText("ConvertStampColor", QStringLiteral("0,0,0")));
  stampFile = readText("ConvertStampFile");
  stereoStamp = readInt("ConvertStereoStamp", 0) != 0;
  stereoOffset = readInt("ConvertStereoStampOffset", 0);
  targetFolder = album.sConvertText;
}

// Gathers the values as text under the keys Load reads and hands them to the profile store in one
// call. The target folder is kept in the album, which is marked modified only when the folder
// really changed.
void ConvertSettings::Save(CQuirvelDoc &album) const {
  QList<ProfileStore::Change> changes;
  auto text = [&changes](const char *key, const QString &value) {
    changes.append(ProfileStore::Change{kSection, QLatin1String(key), value});
  };
  auto number = [&text](const char *key, int value) { text(key, QString::number(value)); };
  number("ConvertFileType", targetType);
  number("ConvertResizeSize", sizeChoice);
  number("ConvertSizeX", customWidth);
  number("ConvertSizeY", customHeight);
  number("ConvertAutoPortLand", portraitLandscape);
  number("ConvertExactResize", exactSize);
  text("ConvertFillColor", ColorToString(fillColor));
  number("ConvertUseCropInfo", useCrop);
  number("ConvertNbSubDir", subFolderLevel);
  number("ConvertSkipExisting", skipExisting);
  number("ConvertSelPicType", scope);
  number("ConvertStamp", stamp);
  text("ConvertStampPos", QStringLiteral("%1,%2").arg(stampX).arg(stampY));
  text("ConvertStampDS", stampText);
  text("ConvertStampFont", stampFont.isNull() ? QString() : LogFontToString(stampFont));
  text("ConvertStampColor", ColorToString(stampColor));
  text("ConvertStampFile", stampFile);
  number("ConvertStereoStamp", stereoStamp);
  number("ConvertStereoStampOffset", stereoOffset);
  ProfileStore::instance().apply(changes);
  if (album.sConvertText != targetFolder) {
    album.sConvertText = targetFolder;
    album.SetModifiedFlag(true);
  }
}

// --- the conversion ---

struct PictureConverter::Job {
  PictureId id = 0;
  QString name;     // the file name, for the status
  QString target;   // empty: its name leads out of the folder
  QString staged;   // where a worker writes it, put in place in its turn
  // Set when the picture must not go to a worker; FinishInTurn then converts it from its record,
  // straight to the target.
  bool inTurn = false;
  bool skip = false;
  // What a worker reads: a snapshot of the picture and of the settings.
  QString source;
  int kind = 0;
  int rotation = 0;
  int pictureWidth = 0, pictureHeight = 0;
  RECT crop{};
  QSize box;
  int type = 0;
  bool fill = false;
  COLORREF fillColor = 0;
  int stretchMode = 4;
  QString comment;
  std::unique_ptr<StampInfo> stamp;  // a text stamp of its own, expanded for the picture
  // This pointer and the next two borrow objects that belong to Run, so those must outlive the
  // workers.
  const StampInfo *sharedStamp = nullptr;
  const MyICMInfo *icm = nullptr;
  const CodecSettings *codec = nullptr;
  // What it hands back.
  bool ok = false;
  QString error;
  std::vector<ScopedCodecReportCapture::Report> reports;
};

namespace {

// The crop rectangle (in pixels of the whole picture) in pixels of bits of another size, as
// CropRectInBits maps a record's.
RECT cropInBits(const RECT &crop, int pictureWidth, int pictureHeight, int bitsWidth, int bitsHeight) {
  if (crop.isEmpty() || pictureWidth <= 0 || pictureHeight <= 0 || bitsWidth <= 0 || bitsHeight <= 0) return RECT{};
  // Clamped to the picture and multiplied in 64 bits. An edge at 1000 of 4000 lands at 250 when
  // the bits are 1000 wide.
  auto map = [](LONG v, int size, int bits) { return LONG(std::int64_t(std::clamp<LONG>(v, 0, size)) * bits / size); };
  const RECT r{map(crop.left, pictureWidth, bitsWidth), map(crop.top, pictureHeight, bitsHeight),
               map(crop.right, pictureWidth, bitsWidth), map(crop.bottom, pictureHeight, bitsHeight)};
  // A very narrow crop can vanish in the rounding: edges 1 and 3 of 4000 both become 0 in bits
  // 1000 wide, and the result is then the same as for no crop.
  return r.isEmpty() ? RECT{} : r;
}

// One picture converted apart from its record (on a worker): read, reduced at decoding when only
// a smaller copy is wanted, turned, cropped, fitted, stamped and written.
void convertFile(PictureConverter::Job &job);

}  // namespace

PictureConverter::PictureConverter(const ConvertSettings &settings, CQuirvelDoc &album, CView *view,
                                   ExportReporter &reporter)
    : AlbumPictureJob(album, view, reporter, settings.scope), m_settings(settings) {}

PictureConverter::~PictureConverter() = default;

// Builds the name from the picture's file name and the target type. The result is empty without a
// target folder or when the name cannot be joined to it; Run then reports the picture as outside
// the folder.
QString PictureConverter::TargetPath(const MyPicture &picture) const {
  QString name = picture.getFileName(std::max(0, m_settings.subFolderLevel));
  SetExtensionForPictureType(name, m_settings.targetType);
  QString path;
  if (m_settings.targetFolder.isEmpty() || !JoinInFolder(m_settings.targetFolder, name, &path)) return QString();
  return path;
}

namespace {

// Whether a worker can convert the picture: a picture file read from disk, with nothing of the
// record's own (bits loaded or edited in memory, a metafile, a video, an album) in the way.
bool workerCanConvert(const MyPicture &p) {
  if (!IsBitmapPictureKind(p.Kind()) || p.hDIB) return false;
  if (p.lStatus & (PictureStatus::VideoStock | PictureStatus::Metafile)) return false;
  return !((p.lStatus & PictureStatus::BitsFromThumbnail) && p.hasThumbnail());
}

}  // namespace

// Returns true when a worker is to convert the picture, with what convertFile needs copied into
// the job so that it does not touch the record. False leaves the job for its turn: to be skipped,
// to be converted by FinishInTurn, or to fail for want of a target.
bool PictureConverter::PrepareJob(Job &job) {
  MyPicture *p = m_album.PictureById(job.id);
  // A picture already marked inTurn leaves before the check for an existing file, because an
  // earlier picture may still write that file. FinishInTurn checks when the turn comes.
  if (!p || job.target.isEmpty() || job.inTurn) return false;
  if (m_settings.skipExisting && QFileInfo::exists(job.target)) {
    job.skip = true;
    return false;
  }
  if (!workerCanConvert(*p)) {
    job.inTurn = true;
    return false;
  }
  job.source = p->getResolvedPath();
  job.kind = p->Kind();
  job.rotation = p->nRotation;
  job.pictureWidth = p->w;
  job.pictureHeight = p->h;
  job.crop = m_settings.useCrop ? p->rcCrop : RECT{};
  QSize box = m_settings.Box();
  // A portrait picture may be as high as the box is wide: 1024 x 768 becomes 1024 x 1024, which
  // has room for a 3000 x 4000 picture at 768 x 1024 instead of 576 x 768.
  if (m_settings.portraitLandscape && p->h > p->w) box.setHeight(box.width());
  job.box = box;
  job.type = m_settings.targetType;
  job.fill = m_settings.exactSize;
  job.fillColor = m_settings.fillColor;
  job.stretchMode = theApp.settings().nStretchMode;
  job.comment = p->sComment;
  // The text is expanded here because that needs the view, the album and the record. A picture
  // stamp is the same for all pictures and comes from Run as sharedStamp.
  if (m_settings.stamp == 1) {
    job.stamp = std::make_unique<StampInfo>(m_settings.stampText, m_settings.stampFont, m_settings.stampColor,
                                            POINT{m_settings.stampX, m_settings.stampY});
    job.stamp->stereoCopy = m_settings.stereoStamp;
    job.stamp->stereoOffset = m_settings.stereoOffset;
    ExpandDisplayString(m_view, &m_album, p, m_settings.stampText, job.stamp->expandedText);
  }
  return true;
}

// Takes the pictures kept from the workers: the record renders itself to the target, without a
// staged file. The existing file is looked for only now, so with skipExisting on, the second of
// two pictures sharing a target is skipped once the first has been written.
void PictureConverter::FinishInTurn(Job &job) {
  MyPicture *p = m_album.PictureById(job.id);
  if (!p) return;
  if (m_settings.skipExisting && QFileInfo::exists(job.target)) {
    job.skip = true;
    return;
  }
  QSize box = m_settings.Box();
  if (m_settings.portraitLandscape && p->h > p->w) box.setHeight(box.width());
  std::unique_ptr<StampInfo> stamp;
  if (m_settings.stamp == 1) {
    stamp = std::make_unique<StampInfo>(m_settings.stampText, m_settings.stampFont, m_settings.stampColor,
                                        POINT{m_settings.stampX, m_settings.stampY});
  } else if (m_settings.stamp == 2) {
    stamp = std::make_unique<StampInfo>(m_settings.stampFile, POINT{m_settings.stampX, m_settings.stampY});
  }
  if (stamp) {
    stamp->stereoCopy = m_settings.stereoStamp;
    stamp->stereoOffset = m_settings.stereoOffset;
  }
  // Cleared so that a message left by an earlier action is not reported as this picture's error.
  theApp.messages().strLastError.clear();
  ScopedCodecReportCapture capture;
  job.ok = p->renderToFile(job.target, m_settings.targetType, box.width(), box.height(), nullptr, stamp.get(),
                           m_settings.exactSize ? ThumbnailFit::Centred : ThumbnailFit::KeepAspect,
                           m_settings.fillColor, 0, m_settings.useCrop);
  job.reports = capture.take();
  if (!job.ok) {
    for (const auto &report : job.reports)
      if (report.error && job.error.isEmpty()) job.error = report.text;
    if (job.error.isEmpty()) job.error = theApp.messages().strLastError;
  }
}

// Makes a job per picture and marks those that clash, lets workers convert while the turns are
// taken in order, and finally removes staged files that were not used. The first failure ends the
// run.
bool PictureConverter::Run() {
  m_converted = m_skipped = 0;
  m_failed = false;
  const int count = int(m_pictures.size());
  std::vector<std::unique_ptr<Job>> jobs;
  jobs.reserve(std::size_t(count));
  // Every file the run writes and reads, to find the pictures that must wait for their turn.
  QHash<QString, int> targets, sources;
  for (PictureId id : m_pictures) {
    auto job = std::make_unique<Job>();
    job->id = id;
    if (MyPicture *p = m_album.PictureById(id)) {
      job->name = p->getShortFileName();
      job->target = TargetPath(*p);
      if (!job->target.isEmpty()) ++targets[job->target];
      ++sources[p->getResolvedPath()];
    }
    jobs.push_back(std::move(job));
  }
  // Two cases wait for their turn: a target shared by several pictures, as when a.bmp and a.png
  // both become a.jpg, and a target that is itself a source of this run. On workers, the order of
  // reading and writing would be left to chance.
  for (auto &job : jobs)
    if (!job->target.isEmpty() && (targets.value(job->target) > 1 || sources.contains(job->target))) job->inTurn = true;

  // A picture stamp is read once and drawn by every worker.
  std::unique_ptr<StampInfo> pictureStamp;
  if (m_settings.stamp == 2) {
    pictureStamp = std::make_unique<StampInfo>(m_settings.stampFile, POINT{m_settings.stampX, m_settings.stampY});
    pictureStamp->stereoCopy = m_settings.stereoStamp;
    pictureStamp->stereoOffset = m_settings.stereoOffset;
  }
  std::unique_ptr<MyICMInfo> icm;
  if (theApp.m_bICMAvailable) icm = std::make_unique<MyICMInfo>(theApp.m_icm);
  // The readers on the workers follow a copy of the codec settings, which the user may change meanwhile.
  const CodecSettings codec = codecSettings();
  FolderMaker folders;

  m_reporter.BeginProgress(count);
  bool stopped = false;
  OrderedWork workers(m_threads);
  workers.Run(
      count,
      [&](int i) -> OrderedWork::Work {
        // Prepares picture i. An empty Work means there is nothing for a worker, and the job waits
        // for the second callback.
        Job &job = *jobs[std::size_t(i)];
        if (!PrepareJob(job)) return {};
        // convertFile makes no folder itself, so this comes before the work is handed out. A
        // failure is kept in the job and ends the run at its turn.
        if (!folders.MakeFor(job.target)) {
          job.error = Text(ids::IDS_EXP_OPEN_ERROR);
          return {};
        }
        job.sharedStamp = pictureStamp.get();
        job.icm = icm.get();
        job.codec = &codec;
        // The worker's output stays apart from the target until its turn, so a run that ends
        // earlier has not replaced an existing file.
        job.staged = StagingPath(job.target);
        return [&job] { convertFile(job); };
      },
      [&](int i) {
        // Settles picture i. Files are committed, reports replayed and counts raised here, so they
        // follow the order of the pictures and not the order in which workers finish. Returning
        // false ends the run.
        Job &job = *jobs[std::size_t(i)];
        MyPicture *p = m_album.PictureById(job.id);
        if (!p) return m_reporter.Step();  // gone meanwhile: passed over
        m_reporter.Status(Text(ids::IDS_CONV_LOADING).arg(job.name));
        if (job.target.isEmpty()) {
          job.error = Text(ids::IDS_EXP_OUTSIDE_FOLDER).arg(p->getFileName(std::max(0, m_settings.subFolderLevel)));
        } else if (job.inTurn && job.error.isEmpty()) {
          FinishInTurn(job);
        }
        if (job.ok && !job.staged.isEmpty() && !CommitStaged(job.staged, job.target)) {
          job.ok = false;
          job.error = Text(ids::IDS_EXP_OPEN_ERROR);
        }
        job.staged.clear();
        ScopedCodecReportCapture::replay(job.reports);
        job.reports.clear();
        // Asked before ok, which is false for a skipped picture too.
        if (job.skip) {
          ++m_skipped;
        } else if (job.ok) {
          ++m_converted;
        } else {
          m_failed = true;
          m_reporter.Status(Text(ids::IDS_CONV_FAILED).arg(job.error.isEmpty() ? job.target : job.error));
          return false;
        }
        // Frees the job's texts and stamp now rather than at the end of a long run; the cleanup
        // loop allows for the null.
        jobs[std::size_t(i)].reset();
        stopped = !m_reporter.Step();
        return !stopped;
      });
  m_reporter.EndProgress();
  // What the workers wrote for turns that did not come goes.
  for (const auto &job : jobs)
    if (job && !job->staged.isEmpty()) QFile::remove(job->staged);
  if (m_failed) return false;
  m_reporter.Status(Text(ids::IDS_CONV_DONE));
  return !stopped;
}

namespace {

// Works from the job alone and leaves through finish on every path, so ok, reports and error are
// filled in together. The order matters: the crop is mapped onto bits already turned, and the
// stamp goes on after scaling, so it is not scaled with the picture.
void convertFile(PictureConverter::Job &job) {
  ScopedCodecReportCapture capture;
  ReplaceFileWriter::ScopedExportWrites exportWrites;
  auto finish = [&](bool ok, const QString &error = QString()) {
    job.ok = ok;
    job.reports = capture.take();
    if (ok) return;
    // A given error wins; otherwise the first codec error stands in for it. With neither, Run
    // shows the target instead.
    job.error = error;
    for (const auto &report : job.reports)
      if (report.error && job.error.isEmpty()) job.error = report.text;
  };
  QSize box = job.box;
  const bool resize = box.width() > 0 && box.height() > 0;
  PictureReadRequest request;
  request.path = job.source;
  request.kind = job.kind;
  request.codec = *job.codec;
  if (resize) {
    // A reduced decoding still covers the box; a crop needs as much more as it cuts away.
    QSize read = box;
    if (!job.crop.isEmpty() && job.pictureWidth > 0 && job.pictureHeight > 0) {
      // A crop of 1000 x 1000 from 4000 x 3000 gives a factor of max(4, 3) = 4, so a box of 800 x
      // 600 is read at 3200 x 2400. The cap of 1e6 keeps the cast to int in range.
      const double factor = std::max(double(job.pictureWidth) / std::max<LONG>(1, job.crop.width()),
                                     double(job.pictureHeight) / std::max<LONG>(1, job.crop.height()));
      read = QSize(int(std::min(1e6, std::ceil(box.width() * factor))), int(std::min(1e6, std::ceil(box.height() * factor))));
    }
    // The box is meant for the turned picture, but the file is decoded before turning: 3200 x 2400
    // is asked for as 2400 x 3200.
    if (job.rotation == 90 || job.rotation == 270) read.transpose();
    request.boxWidth = read.width();
    request.boxHeight = read.height();
  }
  PictureReadResult result;
  if (!ReadPictureFile(request, result)) return finish(false, result.error.text);
  ReplayReadReports(result);
  if (result.metafile || !result.bits) return finish(false);
  RotateReadBits(result, job.rotation);
  if (job.icm) ApplyEmbeddedProfile(result, *job.icm);
  int bitsWidth = 0, bitsHeight = 0, bitCount = 0;
  {
    LockedDIB d(result.bits);
    if (!d.valid()) return finish(false);
    bitsWidth = d.width();
    bitsHeight = d.height();
    bitCount = d.bitCount();
  }
  // The record's size is the whole picture's; a picture never loaded has none yet.
  const int wholeWidth = job.pictureWidth > 0 ? job.pictureWidth : (result.width > 0 ? result.width : bitsWidth);
  const int wholeHeight = job.pictureHeight > 0 ? job.pictureHeight : (result.height > 0 ? result.height : bitsHeight);
  const RECT crop = cropInBits(job.crop, wholeWidth, wholeHeight, bitsWidth, bitsHeight);
  HDIB work = nullptr;
  if (resize || !crop.isEmpty()) {
    // A crop without resizing keeps its own size, so the box becomes the crop's width and height.
    if (!resize) box = QSize(job.crop.width(), job.crop.height());
    ThumbnailRequest scale;
    scale.width = box.width();
    scale.height = box.height();
    scale.fitMode = job.fill ? ThumbnailFit::Centred : ThumbnailFit::KeepAspect;
    scale.brush = job.fill ? job.fillColor : CLR_NONE;
    scale.stretchMode = job.stretchMode;
    scale.source = crop;
    scale.depth = bitCount;
    work = ScaleDIBToThumbnail(result.bits, scale);
    ReduceToPaletteInPlace(work);
  } else {
    // With nothing to scale or cut, the read bits are used as they are. result must let go of
    // them, because dib below becomes their owner and the block would otherwise be freed twice.
    work = result.bits;
    result.replaceBits(nullptr, true);
  }
  if (!work) return finish(false);
  GlobalBlockOwner dib(work);
  const StampInfo *stamp = job.stamp ? job.stamp.get() : job.sharedStamp;
  if (stamp && stamp->kind != StampInfo::None)
    if (HDIB stamped = stamp->apply(dib.get())) dib.reset(stamped);
  // The save gets a copy of the path, so job.staged stays the name that Run commits or removes.
  QString target = job.staged;
  finish(SaveDIBToFile(dib.get(), job.type, target, false, job.comment));
}

}  // namespace
