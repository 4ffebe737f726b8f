// The transition engine: the transform, its two inputs and its output, the frames drawn at a
// progress, and the timed forward and backward runs.
#include "slideshow/transitionengine.h"

#include <QtGui/QPainter>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "imaging/qimagebridge.h"
#include "slideshow/transitiontable.h"

namespace {

// A run's progress from the clock; a transition without duration is at its end at once.
double Elapsed(TransitionClock &clock, double duration) {
  // Milliseconds become a fraction of the run: 500 ms of a 2 second duration is 0.25. Infinity
  // passes the end test of either play loop at its first reading.
  return duration > 0 ? double(clock.ElapsedMs()) * 0.001 / duration : std::numeric_limits<double>::infinity();
}

#if defined(__x86_64__) || defined(__i386__)
// The target attribute allows AVX in this one function while the rest of the file is built without
// it. Call it only after the processor check.
__attribute__((target("avx"))) void ZeroUpperHalves() { _mm256_zeroupper(); }
#endif

// Qt's AVX2 routines (QImage::fill, the painter's blends) may return with the upper halves of the
// 256-bit registers still in use. The effects are built for SSE2, and while those halves are in
// use every SSE instruction waits on them: a cross-fade drawn after a fill or a paint took three
// times as long until something else happened to clear them. So each frame clears them first.
void ClearUpperVectorHalves() {
#if defined(__x86_64__) || defined(__i386__)
  // The processor is asked once, at the first frame; the init call has to come before the query.
  static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
  if (avx) ZeroUpperHalves();
#endif
}

}  // namespace

CTransitionEngine::CTransitionEngine() = default;

CTransitionEngine::~CTransitionEngine() { ClearTransitionList(); }

bool CTransitionEngine::Fail(TransitionStatus status) {
  // Success is recorded too, so each successful call clears an earlier error. Since only Ok
  // returns true, callers can end with return Fail(...) in both cases.
  m_hrLast = status;
  return status == TransitionStatus::Ok;
}

QString CTransitionEngine::LastErrorText() const {
  switch (m_hrLast) {
    case TransitionStatus::Ok: return QString();
    case TransitionStatus::UnknownTransition: return QStringLiteral("There is no transition with this class id.");
    case TransitionStatus::NoTransform: return QStringLiteral("No transition was chosen.");
    case TransitionStatus::MissingInput: return QStringLiteral("The transition lacks one of its two pictures.");
    case TransitionStatus::BadPicture: return QStringLiteral("A picture of the transition cannot be read.");
    case TransitionStatus::BadSize: return QStringLiteral("A picture or the output of the transition has no size or is too large.");
    case TransitionStatus::OutOfMemory: return QStringLiteral("There is not enough memory for the transition.");
    case TransitionStatus::NotSetUp:
      return QStringLiteral("The transition was not set up: create the transition, give both pictures, then create the output.");
    case TransitionStatus::Busy: return QStringLiteral("A transition is already playing.");
  }
  return QString();
}

// --- building ---

bool CTransitionEngine::CreateTransform(const CLSID &classId, const QString &parameters) {
  // Everything a run reads must stay fixed while it plays, and the frame sink is called in the
  // middle of one. Hence the builders refuse with Busy.
  if (m_bRunning) return Fail(TransitionStatus::Busy);
  m_pEffect = nullptr;
  // The prepared data belongs to the old effect, so the output has to be created again after a new
  // choice. An unknown class id leaves no effect chosen at all.
  m_bSetUp = false;
  m_dDuration = 0;
  const TransitionEffect *effect = FindBuiltInTransition(classId);
  if (!effect) return Fail(TransitionStatus::UnknownTransition);
  m_pEffect = effect;
  m_params = ParseTransitionParameters(parameters, effect->acceptedParams, effect->defaults);
  m_dDuration = effect->defaultDuration;
  m_dProgress = 0;
  return Fail(TransitionStatus::Ok);
}

CLSID CTransitionEngine::TransformClassId() const { return m_pEffect ? m_pEffect->classId : CLSID(); }

double CTransitionEngine::Duration() const { return m_pEffect ? m_dDuration : 0.0; }

void CTransitionEngine::SetDuration(double seconds) {
  // Zero, negative, infinite and NaN durations are ignored and the old one stays. CreateTransform
  // resets the duration to the effect's default, so set it afterwards.
  if (!m_pEffect || !std::isfinite(seconds) || seconds <= 0) return;
  m_dDuration = std::min(seconds, kMaxDuration);
}

void CTransitionEngine::SetProgress(double progress) {
  // NaN needs its own case: std::clamp would pass it through, and ExecuteStep would then match
  // neither end and hand it to the effect.
  m_dProgress = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
}

bool CTransitionEngine::SetInputPicture(bool first, HDIB dib) {
  if (m_bRunning) return Fail(TransitionStatus::Busy);
  // The slot is emptied before the conversion, so a failed read cannot leave the previous picture
  // in use.
  m_input[first ? 0 : 1] = QImage();
  m_bSetUp = false;
  const QImage picture = dib ? DIBToQImage(dib) : QImage();
  if (picture.isNull()) return Fail(TransitionStatus::BadPicture);
  return SetInputPicture(first, picture);
}

bool CTransitionEngine::SetInputPicture(bool first, const QImage &picture) {
  if (m_bRunning) return Fail(TransitionStatus::Busy);
  QImage &input = m_input[first ? 0 : 1];
  input = QImage();
  m_bSetUp = false;
  if (picture.isNull()) return Fail(TransitionStatus::BadPicture);
  if (picture.width() > kMaxSide || picture.height() > kMaxSide) return Fail(TransitionStatus::BadSize);
  // One fixed format with 32 bits a pixel lets BuildCanvas read the rows as 32-bit integers.
  input = picture.convertToFormat(QImage::Format_RGB32);
  if (input.isNull()) return Fail(TransitionStatus::OutOfMemory);
  return Fail(TransitionStatus::Ok);
}

std::uint32_t CTransitionEngine::Background() const {
  // A premultiplied colour has no channel above its alpha.
  const std::uint32_t a = m_argbBackground >> 24;
  // For example 0x80FF4020 has alpha 0x80, so red drops from 0xFF to 0x80 and the result is
  // 0x80804020.
  const std::uint32_t r = std::min((m_argbBackground >> 16) & 0xFF, a);
  const std::uint32_t g = std::min((m_argbBackground >> 8) & 0xFF, a);
  const std::uint32_t b = std::min(m_argbBackground & 0xFF, a);
  return a << 24 | r << 16 | g << 8 | b;
}

void CTransitionEngine::BuildCanvas(int index) {
  const QImage &input = m_input[index];
  QImage &canvas = m_canvas[index];
  if (canvas.size() != m_output.size() || canvas.format() != m_output.format())
    canvas = QImage(m_output.size(), m_output.format());
  if (canvas.isNull()) return;
  // The picture goes unscaled to the top left, so the fill must come first. An 800 x 600 picture
  // on a 1024 x 768 output leaves background right of column 799 and below row 599; a larger
  // picture is cut off.
  canvas.fill(Background());
  const int w = std::min(input.width(), canvas.width()), h = std::min(input.height(), canvas.height());
  for (int y = 0; y < h; ++y) {
    const auto *src = reinterpret_cast<const std::uint32_t *>(input.constScanLine(y));
    auto *dst = reinterpret_cast<std::uint32_t *>(canvas.scanLine(y));
    // The inputs are opaque whatever their fourth byte holds.
    for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
  }
}

bool CTransitionEngine::CreateOutputSurface(int width, int height) {
  if (m_bRunning) return Fail(TransitionStatus::Busy);
  m_bSetUp = false;
  // The product is computed in 64 bits so that it cannot overflow before the comparison.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || qint64(width) * height > kMaxPixels) {
    m_output = QImage();
    return Fail(TransitionStatus::BadSize);
  }
  if (m_output.size() != QSize(width, height)) m_output = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  if (m_output.isNull()) return Fail(TransitionStatus::OutOfMemory);
  m_output.fill(Background());
  // Without an effect or a picture the call still succeeds and leaves a plain background, but
  // m_bSetUp stays false. To play, choose the effect and give both pictures first, then call this.
  if (m_pEffect && !m_input[0].isNull() && !m_input[1].isNull()) {
    BuildCanvas(0);
    BuildCanvas(1);
    if (m_canvas[0].isNull() || m_canvas[1].isNull()) {
      m_canvas[0] = m_canvas[1] = QImage();
      return Fail(TransitionStatus::OutOfMemory);
    }
    m_scratch.assign(std::size_t(2 * (width + height) + 8), 0);
    // Swapping with an empty vector frees the memory, which clear() would keep, and prepare starts
    // without the ranks of an earlier effect.
    std::vector<std::uint16_t>().swap(m_ranks);
    if (m_pEffect->prepare) {
      TransitionFrame frame = Frame();
      m_pEffect->prepare(frame);
    }
    m_bSetUp = true;
  }
  return Fail(TransitionStatus::Ok);
}

// --- playing ---

TransitionFrame CTransitionEngine::Frame() {
  // The frame holds references to the members, so what prepare writes to ranks is there for every
  // later frame.
  return TransitionFrame{m_canvas[0], m_canvas[1], m_output, m_params, m_scratch, m_ranks};
}

bool CTransitionEngine::ReadyToRun() {
  // The first thing lacking decides the status: pictures, then effect, then set-up. Success leaves
  // the last status alone.
  if (m_input[0].isNull() || m_input[1].isNull()) return Fail(TransitionStatus::MissingInput);
  if (!m_pEffect) return Fail(TransitionStatus::NoTransform);
  if (!m_bSetUp || m_output.isNull()) return Fail(TransitionStatus::NotSetUp);
  return true;
}

bool CTransitionEngine::ExecuteStep() {
  if (!ReadyToRun()) return false;
  // The two ends are the canvases themselves, so that a run starts and ends exactly on them.
  if (m_dProgress <= 0.0 || m_dProgress >= 1.0) {
    const QImage &end = m_canvas[m_dProgress <= 0.0 ? 0 : 1];
    // One copy of the whole block is enough because BuildCanvas gives the canvases the output's
    // size and format, hence the same row length.
    std::memcpy(m_output.bits(), end.constBits(), std::size_t(m_output.sizeInBytes()));
  } else {
    ClearUpperVectorHalves();
    TransitionFrame frame = Frame();
    m_pEffect->render(frame, m_dProgress);
  }
  return Fail(TransitionStatus::Ok);
}

bool CTransitionEngine::DrawOutput(QPainter &painter, int x, int y, int cx, int cy) const {
  if (m_output.isNull()) return false;
  // The size is limited to the output, so a larger target is only partly covered, never stretched.
  cx = std::min(cx, m_output.width());
  cy = std::min(cy, m_output.height());
  if (cx <= 0 || cy <= 0) return false;
  painter.save();
  // Source mode replaces the target's pixels; blending would let the previous frame show through a
  // translucent background.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(x, y), m_output, QRect(0, 0, cx, cy));
  painter.restore();
  return true;
}

void CTransitionEngine::Deliver() {
  if (m_frameSink) m_frameSink(m_output, m_rcTarget);
}

bool CTransitionEngine::BeginRun() {
  // This check precedes the clock start, so a second play call made from the frame sink cannot
  // restart the time of the active run.
  if (m_bRunning) return Fail(TransitionStatus::Busy);
  m_pClock->Start();
  if (!ReadyToRun()) return false;
  m_bRunning = true;
  m_bStopped = false;
  // A stop requested before the run is forgotten here; only one that arrives later counts.
  m_bStop.store(false);
  return true;
}

void CTransitionEngine::DrawAt(double progress) {
  SetProgress(progress);
  ExecuteStep();
  Deliver();
}

void CTransitionEngine::EndRun(int frames, double duration) {
  if (m_bStopped) {
    // The rate of an interrupted run counts the time it really ran.
    const qint64 elapsedMs = m_pClock->ElapsedMs();
    // The division is skipped when the clock still reads 0 ms.
    if (elapsedMs > 0) m_dFrameRate = frames / (double(elapsedMs) * 0.001);
  } else if (duration != 0) {
    m_dFrameRate = frames / duration;
  }
  m_bRunning = false;
}

bool CTransitionEngine::PlayForward() {
  // A call that will be refused as Busy must not wipe the rate.
  if (!m_bRunning) m_dFrameRate = 0;
  if (!BeginRun()) return false;
  // The copy keeps the timing steady: SetDuration during a run affects only the next one.
  const double duration = m_dDuration;
  int frames = 0;
  double progress = 0;
  bool endDrawn = false;
  for (;;) {
    DrawAt(progress);
    if (m_bStop.load()) {
      // Jump to the end: the new picture, drawn once.
      m_bStopped = true;
      // When endDrawn is set, the frame drawn just above was already the one at 1.0.
      if (!endDrawn) DrawAt(1.0);
      break;
    }
    progress = Elapsed(*m_pClock, duration);
    // Progress past the end is cut to 1.0 for one last frame, and the next reading leaves the
    // loop. With a duration of 1 s and readings of 0.4, 0.8, 1.2 and 1.6 s, the frames are 0, 0.4,
    // 0.8 and 1.0. The first is not counted, so the rate is 3.
    if (progress >= 1.0) {
      if (endDrawn) break;
      progress = 1.0;
      endDrawn = true;
    }
    ++frames;
  }
  EndRun(frames, duration);
  return true;
}

bool CTransitionEngine::PlayBackward() {
  if (!BeginRun()) return false;
  const double duration = m_dDuration;
  int frames = 0;
  double progress = 1.0;
  do {
    DrawAt(progress);
    ++frames;
    if (m_bStop.load()) {
      // Leaving the loop is enough for a stop, since the final frame below is drawn either way.
      m_bStopped = true;
      break;
    }
    // With a duration of 1 s and readings of 0.4, 0.8 and 1.2 s, the loop draws 1.0, 0.6 and 0.2,
    // then ends at -0.2 with three frames counted.
    progress = 1.0 - Elapsed(*m_pClock, duration);
  } while (progress >= 0.0);
  // The last frame, not counted: input 1, which a backward run is given as the new picture.
  DrawAt(0.0);
  EndRun(frames, duration);
  return true;
}

// --- names for the display strings ---

QString CTransitionEngine::ProgIdFromClassId(const GUID &classId) const {
  const TransitionEffect *effect = FindBuiltInTransition(classId);
  // An unknown class id gives an empty string.
  return effect ? kTransitionProgIdPrefix + QLatin1String(effect->registryName) : QString();
}

bool CTransitionEngine::ClassIdFromProgId(const QString &progId, GUID *classId) const {
  for (const TransitionEffect &effect : BuiltInTransitions()) {
    if (progId.compare(kTransitionProgIdPrefix + QLatin1String(effect.registryName), Qt::CaseInsensitive) == 0) {
      // Pass null to ask only whether the name exists. When nothing matches, the caller's variable
      // stays unchanged.
      if (classId) *classId = effect.classId;
      return true;
    }
  }
  return false;
}
