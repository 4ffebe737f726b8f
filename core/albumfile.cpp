// The album file: the reader of every version from 256 to 289 and the writer of the current one.
// Each addition to the format is guarded on reading by the version that brought it; the writer
// always writes everything. The entries themselves are picturearchive.cpp.
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "core/albumdoc.h"
#include "core/albumrest_p.h"
#include "core/app.h"
#include "core/pictureexports.h"
#include "core/thumbnailsave.h"
#include "core/valueforms.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "platform/progress.h"
#include "resources/ids.h"
#include "resources/ids/album_ids.h"

class BusyScope;

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'R', 'N'};
constexpr std::uint32_t kMinVersion = 256;
// Fewest bytes one record of each kind can take, to check counts against the bytes left.
constexpr std::uint64_t kMinKeywordBytes = 3;
constexpr std::uint64_t kMinFieldBytes = 5;
// The entries read before the open returns when the rest is read on a worker: enough for a show
// to step through while the worker reads the others.
constexpr std::uint32_t kEntriesReadAtOnce = 64;
// The most entries the record indexes make room for ahead of a read.
constexpr std::uint32_t kIndexReserveLimit = 1u << 20;
constexpr std::uint64_t kMinColumnBytes = 11;
using namespace AlbumLimits;

std::atomic<std::uint64_t> g_memoryBudget{0};

std::uint64_t machineMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  std::uint64_t budget = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) / 2 : 1ull << 31;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      budget = std::min<std::uint64_t>(budget, std::uint64_t(limit.rlim_cur) / 2);
  }
  return budget;
}

// What the allocator keeps beside each block it hands out, roughly.
constexpr std::uint64_t kBlockOverhead = 32;

std::uint64_t textMemory(const QString &text) {
  return text.isNull() ? 0 : kBlockOverhead + 2 * (std::uint64_t(text.capacity()) + 1);
}

std::uint64_t definitionsMemory(const FieldDefList &definitions) {
  // The list holds each definition in a block of its own.
  std::uint64_t bytes = kBlockOverhead + std::uint64_t(definitions.size()) * (sizeof(void *) + kBlockOverhead + sizeof(FieldDef));
  for (const FieldDef &d : definitions) {
    bytes += textMemory(d.sName) + textMemory(d.sComment) + textMemory(d.sDynExpression);
    bytes += std::uint64_t(d.choices.capacity()) * sizeof(FieldChoice);
    for (const FieldChoice &c : d.choices) bytes += textMemory(c.sValue);
  }
  return bytes;
}

// The memory an entry read from a file holds: the record, its texts, lists and thumbnail.
std::uint64_t entryMemory(const MyPicture &p) {
  const AlbumLinkPicture *link = p.AsAlbumLink();
  std::uint64_t bytes = kBlockOverhead + (link ? sizeof(AlbumLinkPicture) : sizeof(MyPicture));
  for (const QString *text : {&p.sFileName, &p.sComment, &p.sURL, &p.sPlayCmd, &p.sTransitionParameters})
    bytes += textMemory(*text);
  if (!p.keywords.isEmpty()) bytes += kBlockOverhead + std::uint64_t(p.keywords.capacity()) * sizeof(std::uint16_t);
  if (!p.customFields.isEmpty())
    bytes += kBlockOverhead + std::uint64_t(p.customFields.capacity()) * sizeof(CustomFieldValue);
  for (const CustomFieldValue &v : p.customFields) bytes += textMemory(v.sText);
  // A thumbnail stays compressed as it was read, its pixels made into the bounded cache when
  // asked for. Its stored bytes cost memory where they are held in memory (an album read from a
  // buffer, or a copy kept for a device that cannot be read again); read back from a file, they
  // cost none.
  if (const StoredThumbnail &stored = p.storedThumbnail(); stored && stored.bytes->inMemory())
    bytes += kBlockOverhead + std::uint64_t(stored.length);
  if (link) {
    bytes += textMemory(link->sLinkTitle) + textMemory(link->sLinkComment);
    bytes += definitionsMemory(link->listLinkKeywords) + definitionsMemory(link->listLinkCustomFields);
  }
  return bytes;
}

// Fewest bytes an entry of a version takes in the file: its empty texts one byte each, its
// numbers, no thumbnail, no keywords and no values.
std::uint64_t leastEntryBytes(std::uint32_t V) {
  std::uint64_t bytes = 1 + 4 + 4 + 4 + 1 + 12 + 4 + 4 + 4;  // path .. size, kind and flags, thumbnail, keywords
  if (V >= 257) bytes += 2;                                  // URL, play command
  if (V >= 274) bytes += 4;                                  // custom-field values
  if (V >= 278) bytes += 8;                                  // display mode, transition word
  if (V >= 279) bytes += 20;                                 // crop rectangle, rotation
  if (V >= 289) bytes += 16 + 1 + 4 + 1;                     // transition class, parameters, two reserved
  return bytes;
}

// The least memory an entry read from a file holds: the record alone.
constexpr std::uint64_t kLeastEntryMemory = kBlockOverhead + sizeof(MyPicture);

bool withinLimit(ArchiveReader &ar, std::uint64_t count, std::uint32_t limit, const char *what) {
  if (count <= limit) return true;
  ar.fail(ArchiveError::TooLarge, QStringLiteral("The album holds more %1 than this program accepts.").arg(QString::fromLatin1(what)));
  return false;
}

}  // namespace

// Sets the album-busy flag and the status line for the length of a read or write.
class BusyScope {
 public:
  explicit BusyScope(int statusId) {
    theApp.busy().bAlbumBusy = true;
    SetStatusMessageText(theApp.LoadString(statusId));
  }
  ~BusyScope() {
    if (m_progress) EndStatusProgress();
    SetStatusMessageText(QStringLiteral("OK"));
    theApp.busy().bAlbumBusy = false;
  }
  // The bar moves once per 100 pictures.
  void beginProgress(int pictures) {
    BeginStatusProgress(pictures / 100);
    m_progress = true;
  }

 private:
  bool m_progress = false;
};

namespace {

// Adds an entry's memory to what the read has spent; past the budget the reader fails.
bool withinBudget(ArchiveReader &ar, const MyPicture &picture, std::uint64_t *spent, std::uint64_t budget,
                  std::uint32_t index, std::uint32_t count) {
  *spent += entryMemory(picture);
  if (*spent <= budget) return true;
  ar.fail(ArchiveError::TooLarge,
          QStringLiteral("The album needs more memory than this computer can give it (more than %1 MB for its "
                         "first %2 of %3 pictures).")
              .arg(budget >> 20)
              .arg(index + 1)
              .arg(count));
  return false;
}

QWidget *messageParent() { return g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr; }

ArchiveError refused(const QString &text) { return ArchiveError::make(ArchiveError::Unsupported, text); }

// Prefixes a reader's sentence with where in the album it happened.
ArchiveError located(const ArchiveError &e, const QString &where) {
  return ArchiveError::make(e.kind, QStringLiteral("%1: %2").arg(where, e.text));
}

}  // namespace

std::uint64_t AlbumLimits::MemoryBudget() {
  const std::uint64_t set = g_memoryBudget.load();
  if (set) return set;
  static const std::uint64_t machine = machineMemoryBudget();
  return machine;
}

void AlbumLimits::SetMemoryBudget(std::uint64_t bytes) { g_memoryBudget = bytes; }

double GammaFromICMInfo(const QString &text) {
  if (text.isEmpty() || text[0] != QLatin1Char('G')) return 0;
  // The number that starts at the third character, as far as it reads.
  const QString rest = text.mid(2).trimmed();
  qsizetype end = 0;
  while (end < rest.size() && (rest[end].isDigit() || QStringLiteral("+-.eE").contains(rest[end]))) ++end;
  for (qsizetype n = end; n > 0; --n) {
    bool ok = false;
    const double v = rest.left(n).toDouble(&ok);
    if (ok) return v;
  }
  return 0;
}

void SerializeLogFont(ArchiveWriter &ar, const LOGFONT &font) {
  ar.writeI32(font.lfHeight);
  ar.writeI32(font.lfWeight);
  ar.writeU8(font.lfItalic);
  ar.writeU8(font.lfUnderline);
  ar.writeU8(font.lfStrikeOut);
  ar.writeString(font.lfFaceName);
}

void SerializeLogFont(ArchiveReader &ar, LOGFONT &font) {
  LOGFONT f;
  f.lfHeight = ar.readI32();
  f.lfWeight = ar.readI32();
  f.lfItalic = ar.readU8();
  f.lfUnderline = ar.readU8();
  f.lfStrikeOut = ar.readU8();
  f.lfFaceName = ar.readString();
  f.lfCharSet = LOGFONT::DEFAULT_CHARSET;
  // Face names hold at most 31 characters; a longer stored one is cut like the system cuts it.
  f.lfFaceName.truncate(LOGFONT::kFaceSize - 1);
  if (ar.ok()) font = f;
}

// The writer holds to the reader's limits: an album it writes always opens again.
static bool writable(ArchiveWriter &ar, std::uint64_t count, std::uint32_t limit, const char *what) {
  if (count <= limit) return true;
  ar.fail(ArchiveError::TooLarge, QStringLiteral("The album holds more %1 than an album file can hold.").arg(QString::fromLatin1(what)));
  return false;
}

void StoreKeywordSection(ArchiveWriter &ar, const FieldDefList &keywords) {
  if (!writable(ar, std::uint64_t(keywords.size()), kMaxDefinitions, "keywords")) return;
  ar.writeU32(std::uint32_t(keywords.size()));
  for (const FieldDef &k : keywords) {
    ar.writeString(k.sName);
    ar.writeU16(k.nKeyID);
    ar.writeI32(k.nStatus);
    ar.writeString(k.sComment);
    ar.writeString(k.sDynExpression);
    ar.writeI32(k.nExtra);
    // A parent that no keyword of the list has is no parent.
    std::uint16_t parent = 0;
    for (const FieldDef &p : keywords)
      if (k.nParentID != 0 && p.nKeyID == k.nParentID) parent = k.nParentID;
    ar.writeU16(parent);
  }
}

void LoadKeywordSection(ArchiveReader &ar, std::uint32_t version, FieldDefList &keywords) {
  keywords.clear();
  const std::int32_t count = ar.readI32();
  if (count <= 0 || !withinLimit(ar, std::uint64_t(count), kMaxDefinitions, "keywords") ||
      !ar.checkCount(std::uint64_t(count), kMinKeywordBytes, "keywords"))
    return;
  keywords.reserve(count);
  for (std::int32_t i = 0; i < count && ar.ok(); ++i) {
    FieldDef k;
    k.sName = ar.readString();
    const std::uint16_t idWord = ar.readU16();
    k.nKeyID = idWord & 0x7FFF;
    if (version >= 281) {
      k.nStatus = ar.readI32();
      k.sComment = ar.readString();
      k.sDynExpression = ar.readString();
      k.nExtra = ar.readI32();
      k.nParentID = ar.readU16();
    } else {
      // Older files mark a tab keyword with the top bit of its id.
      k.nStatus = (idWord & 0x8000) ? kKeywordTab : 0;
    }
    keywords.append(k);
  }
  // A parent id that no keyword has means no parent.
  for (FieldDef &k : keywords) {
    if (k.nParentID == 0) continue;
    bool found = false;
    for (const FieldDef &p : keywords) found = found || p.nKeyID == k.nParentID;
    if (!found) k.nParentID = 0;
  }
}

void StoreCustomFieldSection(ArchiveWriter &ar, const FieldDefList &fields) {
  std::uint64_t choices = 0;
  for (const FieldDef &f : fields) choices += std::uint64_t(f.choices.size());
  if (!writable(ar, std::uint64_t(fields.size()), kMaxDefinitions, "custom fields") ||
      !writable(ar, choices, kMaxChoices, "choices"))
    return;
  ar.writeU32(std::uint32_t(fields.size()));
  for (const FieldDef &f : fields) {
    ar.writeString(f.sName);
    ar.writeU16(f.nKeyID);
    ar.writeU16(f.nType);
    ar.writeI32(f.nStatus);
    ar.writeString(f.sComment);
    ar.writeString(f.sDynExpression);
    ar.writeI32(f.nExtra);
    // Readers take the count as a signed word: more than 0x7FFF choices would read back as none.
    if (f.choices.size() > kMaxChoicesOfAField) {
      ar.fail(ArchiveError::TooLarge, QStringLiteral("The field \"%1\" has more choices than an album can hold.").arg(f.sName));
      return;
    }
    ar.writeU16(std::uint16_t(f.choices.size()));
    for (const FieldChoice &c : f.choices) ar.writeString(c.sValue);
  }
}

void LoadCustomFieldSection(ArchiveReader &ar, std::uint32_t version, FieldDefList &fields) {
  fields.clear();
  const std::int32_t count = ar.readI32();
  if (count <= 0 || !withinLimit(ar, std::uint64_t(count), kMaxDefinitions, "custom fields") ||
      !ar.checkCount(std::uint64_t(count), kMinFieldBytes, "custom fields"))
    return;
  fields.reserve(count);
  std::uint64_t totalChoices = 0;
  for (std::int32_t i = 0; i < count && ar.ok(); ++i) {
    FieldDef f;
    f.sName = ar.readString();
    f.nKeyID = ar.readU16();
    f.nType = ar.readU16();
    if (version >= 288) {
      f.nStatus = ar.readI32();
      f.sComment = ar.readString();
      f.sDynExpression = ar.readString();
      f.nExtra = ar.readI32();
    }
    if (version >= 278) {
      // A signed word: a count that is not positive means no choices, and nothing follows.
      const std::int16_t choices = ar.readI16();
      if (choices > 0) totalChoices += std::uint64_t(choices);
      if (choices > 0 && withinLimit(ar, totalChoices, kMaxChoices, "choices") && ar.checkCount(std::uint64_t(choices), 1, "choices")) {
        f.choices.reserve(choices);
        // Choice ids are not stored: each choice takes a new one.
        for (int c = 0; c < choices && ar.ok(); ++c) f.choices.append(FieldChoice(ar.readString()));
      }
    }
    fields.append(f);
  }
}

ArchiveError CQuirvelDoc::Serialize(ArchiveWriter &ar) {
  std::unique_ptr<LongWorkPump> pump = Services().beginLongWork ? Services().beginLongWork() : nullptr;
  return WriteBody(ar, pump.get(), nullptr);
}

ArchiveError CQuirvelDoc::WriteBody(ArchiveWriter &ar, LongWorkPump *pump, std::unique_ptr<AlbumThumbnailSaver> *keep) {
  BusyScope busy(ids::IDS_ALBUM_SAVING);
  RecountPictures();
  busy.beginProgress(nbPicture);
  ar.writeBytes(kMagic, 4);
  ar.writeU32(kAlbumVersion);
  nVersion = kAlbumVersion;
  dateLastSaved = std::int32_t(QDateTime::currentSecsSinceEpoch());
  if (dGamma != 0) sICMInfo = QString::asprintf("G:%g", dGamma);

  ar.writeString(sAlbumTitle);
  ar.writeString(sAlbumComment);
  ar.writeI32(dateCreated);
  ar.writeI32(dateLastSaved);
  ar.writeI32(nThumbSize);
  ar.writeI32(nSlideSize);
  ar.writeI32(nMarginSize);
  ar.writeU32(FlagsLow());
  ar.writeI32(nDelaySlideshow);
  SerializeLogFont(ar, fontThumbnail);
  SerializeLogFont(ar, fontComment);
  SerializeLogFont(ar, fontTabs);
  for (std::uint32_t c : {clrBackground, clrCommentBack, clrCommentText, clrFullCommentBack, clrFullCommentText})
    ar.writeU32(c);
  ar.writeI32(lCommentFlags);
  ar.writeString(sDSThumbnail);
  ar.writeString(sDSFullScreen);
  ar.writeString(sDSFullComment);
  ar.writeString(sLastFolder);
  ar.writeString(sDSPictureInfo);
  ar.writeString(sAlbumCopyright);
  ar.writeString(sDateFormat + QLatin1Char('\n') + sTimeFormat);
  ar.writeI32(nCropMode);
  ar.writeI32(nStretchMode);
  ar.writeU32(FlagsHigh());
  ar.writeString(sPlayCmd);
  ar.writeString(sDSToolTip);
  ar.writeString(sICMInfo);

  StoreKeywordSection(ar, listKeywords);
  StoreCustomFieldSection(ar, listCustomFields);

  const bool compressed = llAlbumFlags & AlbumFlag::CompressedThumbnails;
  writable(ar, std::uint64_t(nbPicture), kMaxPictures, "pictures");
  writable(ar, std::uint64_t(listColumns.size()), kMaxColumns, "columns");
  ar.writeU32(std::uint32_t(nbPicture));
  auto thumbnails = std::make_unique<AlbumThumbnailSaver>(ar.ok() ? pFirstPicture : nullptr, compressed, pump);
  int index = 0;
  for (const MyPicture *p = pFirstPicture; p && ar.ok(); p = p->pNext, ++index) {
    if (index % 100 == 0) StepStatusProgress(1);
    if (p->Kind() != PictureKind::Album) {
      p->MyPicture::store(ar, *thumbnails);
    } else if (const AlbumLinkPicture *link = p->AsAlbumLink()) {
      link->store(ar, *thumbnails);
    } else {
      // An entry whose kind says "album" always carries a summary in the file; a plain one has none.
      p->MyPicture::store(ar, *thumbnails);
      StoreEmptyAlbumSummary(ar);
    }
  }
  if (keep) *keep = std::move(thumbnails);

  ar.writeU32(std::uint32_t(listColumns.size()));
  for (const ListViewColumn &c : listColumns) {
    ar.writeI32(c.nWidth);
    ar.writeString(c.sHeader);
    ar.writeString(c.sDisplayString);
    ar.writeString(c.sEditDisplayString);
    ar.writeI32(c.nFormat);
  }
  ar.writeString(sHtmlOutputFolder);
  for (std::int32_t v : {nHtmlSubFolderLevel, nHtmlRows, nHtmlColumns, nHtmlSpacing, nHtmlSaveAs, nHtmlAffixMode})
    ar.writeI32(v);
  ar.writeString(sHtmlThumbAffix);
  ar.writeU32(clrHtmlBack);
  ar.writeU32(clrHtmlText);
  for (const QString *s : {&sHtmlDSTitle, &sHtmlDSSubTitle, &sHtmlDSFileName, &sHtmlDSInfo, &sHtmlDSTip, &sHtmlDSFooter})
    ar.writeString(*s);
  ar.writeI32(nHtmlDisplayFlags);
  ar.writeString(sConvertText);
  return ar.error();
}

ArchiveError CQuirvelDoc::Serialize(ArchiveReader &ar, const QString &fileName) {
  BusyScope busy(ids::IDS_ALBUM_LOADING);
  const std::int64_t start = ar.position();
  char magic[4] = {0, 0, 0, 0};
  const std::int64_t head = std::min<std::int64_t>(4, ar.remaining());
  ar.readBytes(magic, head);
  std::uint32_t version = 0;
  if (head == 4 && std::memcmp(magic, kMagic, 4) == 0) {
    version = ar.readU32();
    if (!ar.ok()) return located(ar.error(), QStringLiteral("Header"));
  } else {
    const QString suffix = QFileInfo(fileName).suffix();
    const bool hasOtherExtension = QFileInfo(fileName).fileName().contains(QLatin1Char('.')) &&
                                   suffix.compare(QStringLiteral("alb"), Qt::CaseInsensitive) != 0;
    if ((head == 4 && std::memcmp(magic, "JASC", 4) == 0) || hasOtherExtension) {
      nVersion = 0;
      MessageService::show(theApp.LoadString(ids::IDS_ALBUM_NOT_VALID), theApp.messages().strCaptionCaution,
                           mb::MB_OK | mb::MB_ICONWARNING, messageParent());
      return refused(theApp.LoadString(ids::IDS_ALBUM_NOT_VALID));
    }
    const int answer = MessageService::show(theApp.LoadString(ids::IDS_ALBUM_MAYBE_NOT_VALID),
                                            theApp.messages().strCaptionCaution, mb::MB_YESNO | mb::MB_ICONQUESTION,
                                            messageParent());
    if (answer != mb::IDYES) {
      nVersion = 0;
      return refused(theApp.LoadString(ids::IDS_ALBUM_NOT_VALID));
    }
    // Such files have no header: the title starts at the first byte.
    version = kAlbumVersionHeaderless;
    if (!ar.seek(start)) return ar.error();
  }
  if (version > kAlbumVersion) {
    nVersion = std::int32_t(version);
    const QString text = theApp.LoadString(ids::IDS_ALBUM_TOO_NEW) +
                         QString::asprintf("\n[v%02x.%02x]", (version >> 8) & 0xFF, version & 0xFF);
    MessageService::show(text, theApp.messages().strCaptionCaution, mb::MB_OK | mb::MB_ICONWARNING, messageParent());
    return refused(text);
  }
  if (version < kMinVersion) {
    // No version before the first release exists: the header itself is damaged.
    nVersion = 0;
    MessageService::show(theApp.LoadString(ids::IDS_ALBUM_NOT_VALID), theApp.messages().strCaptionCaution,
                         mb::MB_OK | mb::MB_ICONWARNING, messageParent());
    return refused(theApp.LoadString(ids::IDS_ALBUM_NOT_VALID));
  }
  nVersion = std::int32_t(version);
  ArchiveError error = ReadBody(ar, version, busy);
  if (error.isError()) {
    DeleteAllPictures();
    listKeywords.clear();
    listCustomFields.clear();
    return error;
  }
  SetModifiedFlag(false);
  return {};
}

ArchiveError CQuirvelDoc::ReadBody(ArchiveReader &ar, std::uint32_t V, BusyScope &busy) {
  sAlbumTitle = ar.readString();
  sAlbumComment = ar.readString();
  dateCreated = ar.readI32();
  dateLastSaved = ar.readI32();
  nThumbSize = ar.readI32();
  nSlideSize = ar.readI32();
  nMarginSize = ar.readI32();
  llAlbumFlags = ar.readU32();
  if ((llAlbumFlags & AlbumFlag::AutoFlip) && !theApp.busy().bReadingSummary)
    theApp.slideshow().nSlideshowMode |= 0x10000;
  nDelaySlideshow = ar.readI32();
  // Older files keep the delay in seconds; a damaged value wraps as a 32-bit number would.
  if (V < 279) nDelaySlideshow = std::int32_t(std::uint32_t(nDelaySlideshow) * 10u);
  SerializeLogFont(ar, fontThumbnail);
  SerializeLogFont(ar, fontComment);
  if (V >= 278)
    SerializeLogFont(ar, fontTabs);
  else
    fontTabs = StringToLogFont(QStringLiteral("System,8,0,400,0,0,0"));
  if (V >= 273) {
    clrBackground = ar.readU32();
    clrCommentBack = ar.readU32();
    clrCommentText = ar.readU32();
    clrFullCommentBack = ar.readU32();
    clrFullCommentText = ar.readU32();
    lCommentFlags = ar.readI32();
  }
  if (V >= 275) {
    sDSThumbnail = ar.readString();
    sDSFullScreen = ar.readString();
  }
  if (V >= 278) {
    sDSFullComment = ar.readString();
    sLastFolder = ar.readString();
    sDSPictureInfo = ar.readString();
    sAlbumCopyright = ar.readString();
    const QString formats = ar.readString();
    const qsizetype lf = formats.indexOf(QLatin1Char('\n'));
    if (lf >= 0) {
      sDateFormat = formats.left(lf);
      sTimeFormat = formats.mid(lf + 1);
    }
    nCropMode = ar.readI32();
    nStretchMode = ar.readI32();
    if (nStretchMode == 0) nStretchMode = 3;
    SetFlagsHigh(ar.readU32());
  }
  if (V >= 276) {
    sPlayCmd = ar.readString();
    sDSToolTip = ar.readString();
    sICMInfo = ar.readString();
  }
  if (!ar.ok()) return located(ar.error(), QStringLiteral("Album properties"));

  LoadKeywordSection(ar, V, listKeywords);
  if (!ar.ok()) return located(ar.error(), QStringLiteral("Keywords"));
  listCustomFields.clear();
  if (V >= 274) LoadCustomFieldSection(ar, V, listCustomFields);
  if (!ar.ok()) return located(ar.error(), QStringLiteral("Custom fields"));

  // A count that the rest of the file, or the memory there is, cannot hold is refused before a
  // single entry is built: reading a file of millions of empty entries only to give up at the
  // end of the memory would take minutes.
  const std::uint32_t count = ar.readU32();
  if (!withinLimit(ar, count, kMaxPictures, "pictures") || !ar.checkCount(count, leastEntryBytes(V), "pictures"))
    return located(ar.error(), QStringLiteral("Pictures"));
  const std::uint64_t budget = AlbumLimits::MemoryBudget();
  if (std::uint64_t(count) * kLeastEntryMemory > budget) {
    ar.fail(ArchiveError::TooLarge,
            QStringLiteral("The album needs more memory than this computer can give it (more than %1 MB for its %2 "
                           "pictures).")
                .arg(budget >> 20)
                .arg(count));
    return located(ar.error(), QStringLiteral("Pictures"));
  }
  dGamma = GammaFromICMInfo(sICMInfo);
  busy.beginProgress(int(std::min<std::uint32_t>(count, INT32_MAX)));
  const bool compressed = llAlbumFlags & AlbumFlag::CompressedThumbnails;
  const bool skipThumbnails = theApp.busy().bSkipThumbnails;
  // A show started with the album waits only for its first pictures: the others follow.
  const bool restLater = theApp.opening().bReadRestInBackground && count > kEntriesReadAtOnce;
  // The indexes of the records grow once, not step by step (within reason: the count is the file's).
  const std::size_t expected = std::min<std::uint32_t>(count, kIndexReserveLimit);
  ExpectPictureRecords(expected);
  m_idIndex.reserve(m_idIndex.size() + expected);
  std::uint64_t spent = 0;
  MyPicture *last = GetLastPicture();
  // The entries read are told as one addition.
  PictureChangeBatch batch(*this);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (restLater && i == kEntriesReadAtOnce) {
      m_restStart = std::make_unique<RestStart>(RestStart{V, i, count, compressed, skipThumbnails, budget, spent});
      break;
    }
    if (i % 100 == 0) StepStatusProgress(1);
    std::unique_ptr<MyPicture> picture = ReadEntry(ar, V, compressed, skipThumbnails);
    if (!picture) return located(ar.error(), QStringLiteral("Picture %1 of %2").arg(i + 1).arg(count));
    if (!withinBudget(ar, *picture, &spent, budget, i, count)) return located(ar.error(), QStringLiteral("Pictures"));
    LinkReadEntry(picture.release(), &last);
  }
  RecountPictures();
  // The columns and export settings follow the list: they are read with its rest.
  if (m_restStart) return {};
  return ReadTrailer(ar, V);
}

std::unique_ptr<MyPicture> CQuirvelDoc::ReadEntry(ArchiveReader &ar, std::uint32_t V, bool compressed, bool skipThumbnails) {
  std::unique_ptr<MyPicture> picture;
  if (V >= 277) {
    const std::uint32_t status = ar.readU32();
    if ((status & PictureStatus::KindMask) == PictureKind::Album)
      picture = std::make_unique<AlbumLinkPicture>(this, QString(), status);
    else
      picture = std::make_unique<MyPicture>(this, QString(), status);
  } else {
    picture = std::make_unique<MyPicture>(this, QString(), 0);
  }
  picture->load(ar, V, compressed, skipThumbnails);
  if (!ar.ok()) return nullptr;
  return picture;
}

void CQuirvelDoc::LinkReadEntry(MyPicture *entry, MyPicture **last) {
  // Linked in file order; the list is counted once at the end.
  entry->pPrev = *last;
  if (*last)
    (*last)->pNext = entry;
  else
    pFirstPicture = entry;
  *last = entry;
  m_idIndex.emplace(entry->m_id, entry);
  TellAdded(entry->m_id);
}

ArchiveError CQuirvelDoc::ReadTrailer(ArchiveReader &ar, std::uint32_t V) {
  listColumns.clear();
  if (V >= 280) {
    const std::uint32_t columns = ar.readU32();
    if (withinLimit(ar, columns, kMaxColumns, "columns") && ar.checkCount(columns, kMinColumnBytes, "columns")) {
      for (std::uint32_t i = 0; i < columns && ar.ok(); ++i) {
        ListViewColumn c;
        c.nWidth = ar.readI32();
        c.sHeader = ar.readString();
        c.sDisplayString = ar.readString();
        c.sEditDisplayString = ar.readString();
        c.nFormat = ar.readI32();
        if (ar.ok()) listColumns.append(c);
      }
    }
    sHtmlOutputFolder = ar.readString();
    nHtmlSubFolderLevel = ar.readI32();
    nHtmlRows = ar.readI32();
    nHtmlColumns = ar.readI32();
    nHtmlSpacing = ar.readI32();
    nHtmlSaveAs = ar.readI32();
    nHtmlAffixMode = ar.readI32();
    sHtmlThumbAffix = ar.readString();
    clrHtmlBack = ar.readU32();
    clrHtmlText = ar.readU32();
    for (QString *s : {&sHtmlDSTitle, &sHtmlDSSubTitle, &sHtmlDSFileName, &sHtmlDSInfo, &sHtmlDSTip, &sHtmlDSFooter})
      *s = ar.readString();
    nHtmlDisplayFlags = ar.readI32();
    sConvertText = ar.readString();
    if (!ar.ok()) return located(ar.error(), QStringLiteral("Columns and export settings"));
  } else {
    for (const ListViewColumn *column : theApp.m_listColumns)
      if (column) listColumns.append(*column);
  }
  return {};
}

// --- the rest of a large album, read on a worker ---

void CQuirvelDoc::StartReadingRest(std::unique_ptr<QFile> file, std::unique_ptr<ArchiveReader> reader, const QString &path) {
  m_rest = std::make_unique<RestRead>();
  RestRead *rest = m_rest.get();
  rest->file = std::move(file);
  rest->reader = std::move(reader);
  rest->path = path;
  rest->start = *m_restStart;
  m_restStart.reset();
  // The worker reads entries that nobody sees until the window thread takes them; it touches the
  // album only as the owner named in each new entry.
  rest->worker = std::thread([this, rest] {
    ArchiveReader &ar = *rest->reader;
    RestStart &s = rest->start;
    for (std::uint32_t i = s.next; i < s.count && !rest->cancel; ++i) {
      std::unique_ptr<MyPicture> picture = ReadEntry(ar, s.version, s.compressed, s.skipThumbnails);
      if (!picture) {
        rest->error = located(ar.error(), QStringLiteral("Picture %1 of %2").arg(i + 1).arg(s.count));
        break;
      }
      if (!withinBudget(ar, *picture, &s.spent, s.budget, i, s.count)) {
        rest->error = located(ar.error(), QStringLiteral("Pictures"));
        break;
      }
      rest->entries.push_back(picture.release());
    }
    if (!rest->cancel) QMetaObject::invokeMethod(this, [this] { FinishReadingRest(); }, Qt::QueuedConnection);
  });
}

void CQuirvelDoc::FinishReadingRest() {
  if (!m_rest) return;
  std::unique_ptr<RestRead> rest = std::move(m_rest);
  if (rest->worker.joinable()) rest->worker.join();
  ArchiveError error = rest->error;
  if (!error.isError()) {
    const bool modified = IsModified();
    {
      MyPicture *last = GetLastPicture();
      PictureChangeBatch batch(*this);
      for (MyPicture *entry : rest->entries) LinkReadEntry(entry, &last);
      rest->entries.clear();
      RecountPictures();
    }
    error = ReadTrailer(*rest->reader, rest->start.version);
    SetModifiedFlag(modified);
    // The windows lay the whole list out again.
    if (!error.isError()) UpdateAllViews(nullptr, UpdateHint::ListChanged);
  }
  if (!error.isError()) return;
  // As with any read that fails, no half-read album stays open: its show ends and it closes.
  ReportOpenError(rest->path, error);
  if (QObject *show = theApp.slideshow().pFullScreenWnd.data()) PostCommandMessage(show, ids::ID_QUIT_SLIDESHOW);
  QMetaObject::invokeMethod(this, [this] { OnCloseDocument(); }, Qt::QueuedConnection);
}

void CQuirvelDoc::FinishAllReadingRest() {
  for (CDocument *document : TheDocManager().GetAllDocuments())
    if (CQuirvelDoc *album = document->AsAlbum()) album->FinishReadingRest();
}
