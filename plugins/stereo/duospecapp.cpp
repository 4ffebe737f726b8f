// The stereo plug-in's application object: settings, commands, the calls around pictures, and
// the user-interface thread's side of Cut and Send.
#include "plugins/stereo/duospecapp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtWidgets/QWidget>

#include "plugins/stereo/displayforms.h"
#include "plugins/stereo/duospechost.h"
#include "plugins/stereo/setupdlg.h"

using namespace duospec;

// Made on first use and destroyed at program exit, when the Qt application object may already be
// gone; the destructor checks for that.
CDuospecApp &CDuospecApp::Instance() {
  static CDuospecApp app;
  return app;
}

// The link calls both handlers on its own threads, so they only queue a task with its own copy of
// the data; the work is done in RunPosted on the user-interface thread.
CDuospecApp::CDuospecApp() : dubois(BuiltInDuboisMatrix()), m_eventType(QEvent::registerEventType()) {
  // What the link's threads hand over reaches this thread as the plug-in's own event, which the
  // program passes to FilterDllMsg.
  link.SetDeliver([this](CasMessage message) { PostToUi([this, message] { OnCasReceived(message); }); });
  link.SetLog([this](int, const QString &text) {
    PostToUi([text] { HostTrace(QStringLiteral("Cut and Send: ") + text); });
  });
}

CDuospecApp::~CDuospecApp() {
  // The link's threads end before anything they post to is gone.
  link.SetDeliver({});
  link.SetLog({});
  link.SetNotify({});
  // Stopped only after the callbacks are cleared, so the ending threads post nothing more; the
  // events already posted are removed after that.
  link.Stop();
  if (QCoreApplication *app = QCoreApplication::instance()) QCoreApplication::removePostedEvents(app, m_eventType);
  FreeLayerTables();
}

void CDuospecApp::Init(const std::function<void *(const char *)> &resolve) {
  BindDuospecHost(resolve);
  host.attach(HostApplication());
  InitSettings();
}

void CDuospecApp::applyCasSettings() {
  link.SetPortText(QString::number(cas.port));
  link.SetOnlyFrom(cas.onlyFrom);
}

// Everything derived from the settings is renewed here in order: the link's port and peer, then
// the colour parameters, whose saturation offset must be set before Build takes them.
void CDuospecApp::InitSettings() {
  dubois = BuiltInDuboisMatrix();
  ReadSettings(settings, dubois, cas);
  applyCasSettings();
  colors = ColorMatrixParams();
  colors.saturationOffset = SaturationOffsetFor(settings.desat);
  ColorMatrix::Build(colors);
}

// The context points at this object's dubois and colors rather than copying them, and its callback
// captures this, so it must not outlive the application object.
ProcessingContext CDuospecApp::Context() {
  ProcessingContext context;
  context.dubois = &dubois;
  context.colors = &colors;
  context.preview = preview;
  context.lastPath = m_lastPath;
  // True means the link has taken the half and will free it; on false it is still the caller's.
  context.sendHalf = [this](const QString &name, HDIB half) {
    if (!link.IsSourceMode() || !link.IsStarted()) return false;
    link.Queue(QStringLiteral("IMG %1\r\n").arg(name), half);
    return true;
  };
  return context;
}

// Either test is enough. With ratio 2.5, a 2560 x 960 picture (2.67) is a pair whatever its
// extension; height 0 skips the division.
bool CDuospecApp::IsStereoPair(int width, int height, const QString &path) const {
  if (settings.useRatio && height > 0 && double(width) / double(height) >= settings.ratio) return true;
  if (!settings.useExtension) return false;
  // The text from the path's last ".", wherever it lies.
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // mid(dot) keeps the dot, so settings.extension must begin with one, as in ".jps".
  return dot >= 0 && path.mid(dot).compare(settings.extension, Qt::CaseInsensitive) == 0;
}

// Null means that the picture cannot be read, is not a stereo pair, or that StereoProcessor gave
// no result. The inner block releases the lock before StereoProcessor gets the picture.
HDIB CDuospecApp::ProcessPicture(MyPicture *picture, const QString &path, HDIB dib) {
  int width = 0, height = 0;
  {
    const LockedDIB in(dib);
    if (!in.valid()) return nullptr;
    width = in.width();
    height = in.height();
  }
  m_lastPath = path;
  if (!IsStereoPair(width, height, path)) return nullptr;
  ProcessingContext context = Context();
  return StereoProcessor(picture, dib, settings, true, context);
}

void CDuospecApp::BeforeShow(MyPicture *, const QString &path, std::uint32_t flags) {
  if (settings.processType != kCutAndSendSource || !link.IsSourceMode() || !link.IsStarted()) return;
  const QString name = PictureNameOf(path);
  QString transition = QStringLiteral("-");
  long number = 0;
  // The picture the show lays out is the view's: its transition is read through its object.
  AutoVariant shown;
  const AutoObject view = host.fullScreenView();
  if (hostauto::Call(view.get(), hostauto::view::kPicture, autoinvoke::kPropertyGet, {}, &shown) && shown.isObject()) {
    AutoDispatch *picture = shown.objectValue();
    // The view may hold another picture; then the defaults "-" and 0 are sent.
    if (PictureNameOf(hostauto::GetText(picture, hostauto::picture::kFileName)) == name) {
      // The time is the upper 16 bits: 0x05DC0003 gives 1500. The cast to unsigned keeps a set top
      // bit from being carried down as a sign.
      number = long(std::uint32_t(hostauto::GetLong(picture, hostauto::picture::kTransitionWord)) >> 16);
      if ((flags & 0xFFFFu) != 1 && (flags & 0x80000000u)) {
        const QString id = hostauto::GetText(picture, hostauto::picture::kTransitionId);
        if (!id.isEmpty()) transition = id;
      }
    }
  }
  // For example "PIC a.jps|-|1500"; receiveSelection splits it at the bars.
  link.Queue(QStringLiteral("PIC %1|%2|%3\r\n").arg(name, transition).arg(number), nullptr);
}

// Takes "name=value" to set, "name=?" to ask and a bare "reset". The name is made lower case, so
// the names in the tables must be lower case too. Unknown names change nothing.
void CDuospecApp::Execute(const QString &command, QString *answer) {
  const qsizetype equals = command.indexOf(QLatin1Char('='));
  if (equals < 0) {
    if (command.compare(QLatin1String("reset"), Qt::CaseInsensitive) == 0) ResetOptions(settings);
    return;
  }
  const QString name = command.left(equals).toLower();
  const QString value = command.mid(equals + 1);
  if (name == QLatin1String("cas")) {
    if (value == QLatin1String("?")) {
      m_result.clear();
      return;
    }
    const QStringList parts = value.split(QLatin1Char(','));
    const QString what = parts.value(0).trimmed();
    // The value is "server,computer,port": the last two may be left out, in which case cas.client
    // and the link's present port serve. Each mode starts only if processType is already set to
    // it.
    if (what.compare(QLatin1String("server"), Qt::CaseInsensitive) == 0) {
      if (settings.processType != kCutAndSendSource) return;
      if (parts.size() > 2) link.SetPortText(parts[2].trimmed());
      const QString computer = parts.value(1).trimmed();
      StartSource(computer.isEmpty() ? cas.client : computer, false);
      m_result = link.StatusText();
    } else if (what.compare(QLatin1String("client"), Qt::CaseInsensitive) == 0) {
      if (settings.processType != kCutAndSendDisplay) return;
      if (parts.size() > 1) link.SetPortText(parts[1].trimmed());
      StartDisplay();
      m_result = link.StatusText();
    } else if (what.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
      link.Stop();
      m_result = link.StatusText();
    }
    return;
  }

  DuospecSettings &s = settings;
  struct Whole {
    const char *name;
    int *field;
  };
  struct Flag {
    const char *name;
    bool *field;
  };
  const Whole wholes[] = {{"mode", &s.processType},         {"anaxoffset", &s.offset},
                          {"imredubleftredadj", &s.imreDubAdjust}, {"resizejps_w", &s.resizeWidth},
                          {"resizejps_h", &s.resizeHeight}};
  const Flag flags[] = {{"swap", &s.swapLeftRight},      {"swapoutput", &s.swapOutput},   {"mirror1", &s.mirrorFirst},
                        {"mirror2", &s.mirrorSecond},    {"flip1", &s.flipFirst},         {"flip2", &s.flipSecond},
                        {"usejpsextension", &s.useExtension}, {"usejpsratio", &s.useRatio}, {"cropanag", &s.crop},
                        {"resizejps", &s.resize},        {"centerjps", &s.center}};
  const bool query = value == QLatin1String("?");
  QString reply;
  bool known = false;
  for (const Whole &w : wholes) {
    if (name != QLatin1String(w.name)) continue;
    known = true;
    if (query) reply = QString::number(*w.field);
    else *w.field = LeadingInt(value);
  }
  // Any leading number but 0 sets a flag, and the answer is 0 or 1: after "swap=2" it is 1.
  for (const Flag &f : flags) {
    if (name != QLatin1String(f.name)) continue;
    known = true;
    if (query) reply = QString::number(int(*f.field));
    else *f.field = LeadingInt(value) != 0;
  }
  if (name == QLatin1String("jpsratio") || name == QLatin1String("desat")) {
    known = true;
    double &field = name == QLatin1String("jpsratio") ? s.ratio : s.desat;
    if (query) reply = FormatReal(field);
    else field = LeadingReal(value);
  } else if (name == QLatin1String("jpsextension")) {
    known = true;
    if (query) reply = s.extension;
    else s.extension = value;
  }
  if (known && query) {
    m_result = reply;
    if (answer) *answer = reply;
  }
}

int CDuospecApp::Setup(QWidget *parent) {
  CDuospecSetupDlg dialog(parent);
  // Valid only while the dialog runs, as it lives on this stack frame.
  setupDialog = &dialog;
  dialog.exec();
  setupDialog = nullptr;
  return 0;
}

bool CDuospecApp::StartSource(const QString &computer, bool greet) {
  const bool ok = link.StartSource(computer);
  // Sent with a limit of 10 seconds instead of the default, which waits until the link stops.
  if (ok && greet) link.Send(QStringLiteral("VER\r\n"), 10000);
  HostTrace(QStringLiteral("Cut and Send: ") + link.StatusText());
  return ok;
}

bool CDuospecApp::StartDisplay() {
  // Received pictures are written only into the folder the user chose: without one nothing
  // listens.
  if (cas.receiveFolder.isEmpty() || !QFileInfo(cas.receiveFolder).isDir()) {
    link.SetStatusText(QStringLiteral("Choose the folder for received pictures first (Cut and Send parameters)."));
    HostTrace(QStringLiteral("Cut and Send: ") + link.StatusText());
    return false;
  }
  link.SetOnlyFrom(cas.onlyFrom);
  const bool ok = link.StartDisplay();
  HostTrace(QStringLiteral("Cut and Send: ") + link.StatusText());
  return ok;
}

// Callable from any thread. One event serves all tasks queued until RunPosted empties the queue,
// so m_eventPending holds back further ones; the flag and the queue change under one lock. Without
// an application object the task just waits in the queue for Idle.
void CDuospecApp::PostToUi(std::function<void()> task) {
  std::lock_guard lock(m_postLock);
  m_posted.push_back(std::move(task));
  if (m_eventPending) return;
  if (QCoreApplication *app = QCoreApplication::instance()) {
    m_eventPending = true;
    QCoreApplication::postEvent(app, new QEvent(QEvent::Type(m_eventType)));
  }
}

void CDuospecApp::RunPosted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(m_postLock);
    // The tasks run outside the lock, because a task may itself call PostToUi, which takes the
    // same lock. Clearing m_eventPending here lets such a task post a new event.
    tasks.swap(m_posted);
    m_eventPending = false;
  }
  for (auto &task : tasks) task();
}

bool CDuospecApp::FilterEvent(int eventType, bool toApplication) {
  if (eventType != m_eventType || !toApplication) return false;
  RunPosted();
  return true;
}

// A fallback for tasks whose event never reached FilterEvent, for instance those queued before the
// application object existed. An event that arrives afterwards finds an empty queue and does
// nothing.
void CDuospecApp::Idle() {
  bool pending;
  {
    std::lock_guard lock(m_postLock);
    pending = !m_posted.empty();
  }
  if (pending) RunPosted();
}

void CDuospecApp::OnCasReceived(CasMessage message) {
  if (message.kind == CasMessage::kPicture) receivePicture(message);
  else if (message.kind == CasMessage::kSelection) receiveSelection(message);
  // Handled or dropped, every message is answered.
  link.Acknowledge();
}

// A name keeps the file it was first given, so a picture sent again overwrites its own earlier
// file. A new name gets a free one: "a.jps" becomes "a.jps.bmp", or "a.jps (2).bmp" if that is
// taken.
QString CDuospecApp::receivedFileName(const QString &name, const QString &folder) {
  if (const QString known = m_receivedFiles.value(name); !known.isEmpty()) return known;
  // Written as a bitmap file under the name it came with; a file of the folder that this link did
  // not write is never replaced.
  const QString file = name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".bmp");
  const QString stem = file.left(file.size() - 4);
  QString candidate = file;
  const QDir dir(folder);
  // The map is searched too, because a name can have been given out without its file being on
  // disk, as after a failed write.
  for (int n = 2; QFileInfo::exists(dir.filePath(candidate)) || m_receivedFiles.key(candidate, QString()) != QString(); ++n)
    candidate = QStringLiteral("%1 (%2).bmp").arg(stem).arg(n);
  m_receivedFiles.insert(name, candidate);
  return candidate;
}

// The name, the bytes, the album and the folder are checked before receivedFileName, so a picture
// refused for one of them leaves no file and no entry in m_receivedFiles.
void CDuospecApp::receivePicture(const CasMessage &message) {
  auto drop = [&](const QString &why) {
    HostTrace(QStringLiteral("Cut and Send: the picture \"%1\" was not taken: %2").arg(message.name, why));
  };
  if (message.name.isEmpty()) return drop(QStringLiteral("it came without a name"));
  if (!message.complete) return drop(QStringLiteral("its text ended before the picture did"));
  DIBLayout layout;
  if (const char *why = FindDIBLayout(message.bytes.constData(), std::size_t(message.bytes.size()), 0, &layout))
    return drop(QString::fromLatin1(why));
  const AutoObject album = host.currentAlbum();
  if (!album) return drop(QStringLiteral("no album is open"));
  const QString folder = cas.receiveFolder;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return drop(QStringLiteral("no folder was chosen for received pictures"));

  const QString file = receivedFileName(message.name, folder);
  const QString path = QDir(folder).filePath(file);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfSize = DWORD(sizeof header + std::size_t(message.bytes.size()));
  // The message holds the picture without a file header: with bitsOffset 40 the bits start at 14 +
  // 40 = 54.
  header.bfOffBits = DWORD(sizeof header + layout.bitsOffset);
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
  // keeps the earlier picture.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(reinterpret_cast<const char *>(&header), sizeof header) != sizeof header ||
      out.write(message.bytes) != message.bytes.size() || !out.commit())
    return drop(QStringLiteral("%1 could not be written (%2)").arg(QDir::toNativeSeparators(path), out.errorString()));

  using namespace hostauto;
  AutoObject picture = CallForObject(album.get(), album::kGetPictureByFileName, {AutoVariant(path), AutoVariant(1)});
  const bool added = !picture;
  if (picture) {
    // The album holds it already: its bits and thumbnail come from the new file.
    Call(picture.get(), picture::kLoad, autoinvoke::kMethod, {AutoVariant(false)});
    Call(picture.get(), picture::kUpdateThumbnail, autoinvoke::kMethod, {AutoVariant(true)});
  } else {
    picture = CallForObject(album.get(), album::kAddPicture, {AutoVariant(path)});
    if (!picture) return drop(QStringLiteral("the album did not take %1").arg(QDir::toNativeSeparators(path)));
  }
  if (added && !host.fullScreenView()) Call(album.get(), album::kReDraw, autoinvoke::kMethod, {});
  HostTrace(QStringLiteral("Cut and Send: received \"%1\" into %2").arg(message.name, QDir::toNativeSeparators(path)));
}

void CDuospecApp::receiveSelection(const CasMessage &message) {
  using namespace hostauto;
  auto drop = [&](const QString &why) {
    HostTrace(QStringLiteral("Cut and Send: the selection of \"%1\" was not shown: %2").arg(message.name, why));
  };
  if (message.name.isEmpty()) return drop(QStringLiteral("it came without a name"));
  // mid(4) drops "PIC "; value() gives an empty string for a field that is not there.
  const QStringList fields = message.line.mid(4).split(QLatin1Char('|'));
  const QString transition = fields.value(1).trimmed();
  const long number = LeadingInt(fields.value(2));
  const AutoObject album = host.currentAlbum();
  if (!album) return drop(QStringLiteral("no album is open"));
  AutoObject picture;
  // A received picture was stored under a name chosen on this side, so its file is tried first by
  // full path; otherwise the album is searched by the name that was sent.
  if (const QString file = m_receivedFiles.value(message.name); !file.isEmpty() && !cas.receiveFolder.isEmpty())
    picture = CallForObject(album.get(), album::kGetPictureByFileName,
                            {AutoVariant(QDir(cas.receiveFolder).filePath(file)), AutoVariant(1)});
  if (!picture) picture = CallForObject(album.get(), album::kGetPictureByFileName, {AutoVariant(message.name), AutoVariant(0)});
  if (!picture) return drop(QStringLiteral("the album has no such picture"));
  const int num = int(GetLong(picture.get(), picture::kNumber, -1));
  HostTrace(QStringLiteral("Cut and Send: showing \"%1\"").arg(message.name));
  const AutoObject view = host.fullScreenView();
  if (!transition.isEmpty() && transition != QLatin1String("-")) {
    Put(picture.get(), picture::kTransitionId, AutoVariant(transition));
    // The number is the transition's time, the upper half of the word: the picture keeps its delay.
    const std::uint32_t word = std::uint32_t(GetLong(picture.get(), picture::kTransitionWord));
    // With number 1500 and a word of 0x00000003 the result is 0x05DC0003.
    Put(picture.get(), picture::kTransitionWord, AutoVariant(int((std::uint32_t(number) << 16) | (word & 0xFFFFu))));
    // Only a running show that reports true has played the transition; then the album and the view
    // are set to the picture and the rest is skipped. In every other case the picture is shown
    // plainly below.
    AutoVariant played;
    if (view &&
        Call(view.get(), view::kPlayTransition, autoinvoke::kMethod,
             {AutoVariant(picture), AutoVariant(transition), AutoVariant(int(number)), AutoVariant(false), AutoVariant(QString())},
             &played) &&
        played.type() == VarType::Boolean && played.boolValue()) {
      Put(album.get(), album::kCurrentPicture, AutoVariant(num));
      Put(view.get(), view::kPicture, AutoVariant(picture));
      return;
    }
  }
  // The album's current picture is set first, since the call that opens a show is not given num.
  Put(album.get(), album::kCurrentPicture, AutoVariant(num));
  // A running show takes its next picture through its own window; otherwise the show opens on it.
  if (view) Call(view.get(), view::kGotoPicture, autoinvoke::kMethod, {AutoVariant(num)});
  else Call(album.get(), album::kDisplayPicture, autoinvoke::kMethod, {AutoVariant(0)});
  Call(album.get(), album::kReDrawFullScreen, autoinvoke::kMethod, {});
}
