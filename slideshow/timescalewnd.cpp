// The time-scale control: its points, range, zoom and scrolling, the running cursor, and drawing.
// The mouse, the keyboard and the tooltips are in timescalewnd_input.cpp.
#include "slideshow/timescalewnd.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QFontMetrics>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPolygon>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <algorithm>
#include <map>

#include "core/app.h"
#include "core/valueforms.h"
#include "platform/appevents.h"
#include "platform/logfont.h"
#include "windows/ctrlid.h"

// The scroll positions, for whoever debugs the scrolling (QT_LOGGING_RULES="quirvel.timescale=true").
Q_LOGGING_CATEGORY(lcTimeScale, "quirvel.timescale", QtWarningMsg)

namespace {

struct ColorKey {
  const char *key;
  const char *def;
};
// In the order of the colour slots.
constexpr ColorKey kColorKeys[] = {
    {"ColorScale0", "180,0,0"},       {"ColorScale1", "64,64,64"},        {"ColorScale2", "128,128,128"},
    {"ColorIndex", "255,0,0"},        {"ColorPtLabel", "0,0,0"},          {"ColorPtLabelSel", "255,255,255"},
    {"ColorPtLabelBk", "192,192,192"}, {"ColorPtLabelBkSel", "0,0,255"},
};

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QString Profile(const char *key, const char *def) {
  return theApp.GetProfileString(QString::fromLatin1(CTimeScaleWnd::kProfileSection), QString::fromLatin1(key),
                                 QString::fromLatin1(def));
}

// Labels are measured in a box this wide, centred on their point.
constexpr int kLabelBoxWidth = 400;
// Tick labels are centred in a box this wide.
constexpr int kTickLabelWidth = 40;

}  // namespace

CTimeScaleWnd::CTimeScaleWnd(QWidget *parent) : QFrame(parent), m_pClock(std::make_unique<SystemTimeScaleClock>()) {
  qRegisterMetaType<TimeScaleNotify>();
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
  m_pScrollBar->hide();
  connect(m_pScrollBar, &QScrollBar::valueChanged, this, &CTimeScaleWnd::OnScroll);
  connect(m_pClock.get(), &TimeScaleClock::wake, this, &CTimeScaleWnd::OnCursorTick);
  LoadSettings();
}

CTimeScaleWnd::~CTimeScaleWnd() {
  m_bPlaying = false;
  if (m_pClock) m_pClock->CancelWake();
}

bool CTimeScaleWnd::Create(const QRect &rect, QWidget *parent, int id) {
  if (!parent) return false;
  if (parentWidget() != parent) setParent(parent);
  m_nCtrlId = id;
  setProperty(kCtrlIdProperty, id);
  setGeometry(rect);
  show();
  return true;
}

void CTimeScaleWnd::LoadSettings() {
  for (int i = 0; i < kColorCount; ++i) m_colors[i] = ToColor(StringToColor(Profile(kColorKeys[i].key, kColorKeys[i].def)));
  m_fontScale[0] = LogFontToQFont(StringToLogFont(Profile("ScaleFont0", "Arial,18,0,700,0,0,0")));
  m_fontScale[1] = LogFontToQFont(StringToLogFont(Profile("ScaleFont1", "Small Fonts,-9,0,400,0,0,0")));
  m_fontLabel = LogFontToQFont(StringToLogFont(Profile("LabelFont", "Arial,14,0,400,0,0,0")));
  // The first scale font gives the height of the bands above and below the axis.
  m_nTextHeight = std::max(1, QFontMetrics(m_fontScale[0]).boundingRect(QStringLiteral("MJjW")).height());
  m_nScaleHeight = 2 * m_nTextHeight;
  MarkDirty();
}

// --- points ---

TimeScalePoint *CTimeScaleWnd::AddPoint(const QString &label, const QString &info, int time, int value, void *data) {
  auto point = std::make_unique<TimeScalePoint>();
  point->pOwner = this;
  point->nTime = time;
  point->nValue = value;
  point->sLabel = label;
  point->sInfo = info;
  point->pData = data;
  m_points.push_back(std::move(point));
  MarkDirty();
  return m_points.back().get();
}

void CTimeScaleWnd::RemoveAllPoints() {
  m_points.clear();
  m_nSelectedIndex = -1;
  CancelPress();
  MarkDirty();
}

TimeScalePoint *CTimeScaleWnd::GetPoint(int index) const {
  return index >= 0 && index < GetPointCount() ? m_points[size_t(index)].get() : nullptr;
}

int CTimeScaleWnd::IndexOf(const TimeScalePoint *point) const {
  for (int i = 0; i < GetPointCount(); ++i)
    if (m_points[size_t(i)].get() == point) return i;
  return -1;
}

TimeScalePoint *CTimeScaleWnd::FindPoint(int time, int mode) const {
  if (mode < 0) {
    for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
      if ((*it)->nTime <= time) return it->get();
    return nullptr;
  }
  for (const auto &p : m_points)
    if (mode == 0 ? p->nTime == time : p->nTime >= time) return p.get();
  return nullptr;
}

TimeScalePoint *CTimeScaleWnd::GetSelectedPoint() const {
  for (const auto &p : m_points)
    if (p->bSelected) return p.get();
  return nullptr;
}

void *CTimeScaleWnd::GetSelectedData() const {
  const TimeScalePoint *p = GetSelectedPoint();
  return p ? p->pData : nullptr;
}

// --- range, zoom and scrolling ---

void CTimeScaleWnd::SetRange(int startTime, int endTime) {
  m_nStartTime = startTime;
  m_nEndTime = endTime;
  MarkDirty();
}

void CTimeScaleWnd::SetCursorTime(int time) {
  m_nCursorTime = time;
  MarkDirty();
}

double CTimeScaleWnd::SetZoom(double factor, bool multiply) {
  const double wanted = multiply ? m_dZoom * factor : factor;
  m_dZoom = Geometry().ClampZoom(wanted);
  if (m_dZoom == 1.0) {
    m_nScrollOffset = 0;
    const QSignalBlocker block(m_pScrollBar);
    m_pScrollBar->setValue(0);
  }
  UpdateScrollBar();
  MarkDirty();
  return m_dZoom;
}

int CTimeScaleWnd::GetScrollPos() const { return m_pScrollBar->value(); }
int CTimeScaleWnd::GetScrollMaximum() const { return m_pScrollBar->maximum(); }
void CTimeScaleWnd::SetScrollPos(int position) { m_pScrollBar->setValue(position); }

void CTimeScaleWnd::UpdateScrollBar() {
  m_bDirty = true;
  const int max = Geometry().ScrollMaximum();
  const int width = ClientRect().width();
  {
    const QSignalBlocker block(m_pScrollBar);
    m_pScrollBar->setRange(0, max);
    // Line arrows move a tenth of the width, page clicks nine tenths.
    m_pScrollBar->setSingleStep(std::max(1, width / 10));
    m_pScrollBar->setPageStep(std::max(1, 9 * width / 10));
  }
  const bool shown = max > 0;
  if (shown != m_pScrollBar->isVisible()) {
    m_pScrollBar->setVisible(shown);
    MarkDirty();
  }
  m_nScrollOffset = -m_pScrollBar->value();
  MarkDirty();
}

void CTimeScaleWnd::OnScroll(int position) {
  qCDebug(lcTimeScale, "Pos=%d", -m_nScrollOffset);
  if (-m_nScrollOffset == position) return;
  m_nScrollOffset = -position;
  MarkDirty();
}

void CTimeScaleWnd::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  const QRect contents = contentsRect();
  const int barHeight = m_pScrollBar->sizeHint().height();
  m_pScrollBar->setGeometry(contents.left(), contents.bottom() + 1 - barHeight, contents.width(), barHeight);
  SetZoom(1.0, true);
}

// --- layout ---

QRect CTimeScaleWnd::ClientRect() const {
  QRect r = contentsRect();
  if (m_pScrollBar->isVisible()) r.setBottom(m_pScrollBar->geometry().top() - 1);
  return r;
}

void CTimeScaleWnd::MarkDirty() {
  m_bDirty = true;
  update();
}

const TimeScaleGeometry &CTimeScaleWnd::Geometry() {
  if (m_bDirty) Relayout();
  return m_geometry;
}

QRect CTimeScaleWnd::LabelRectAt(const TimeScalePoint &point, int x) const {
  const QFontMetrics fm(m_fontLabel);
  const int top = m_geometry.AxisY() + m_nTextHeight + 2;
  const QRect box(x - kLabelBoxWidth / 2, top + 2, kLabelBoxWidth, 1 << 16);
  QRect text = fm.boundingRect(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, point.sLabel);
  if (point.sLabel.isEmpty()) text = QRect(x, top + 2, 0, fm.height());
  // Framed two pixels wider on each side.
  return text.adjusted(-2, -2, 2, 2);
}

void CTimeScaleWnd::Relayout() {
  m_bDirty = false;
  const QRect client = ClientRect();
  TimeScaleGeometry &g = m_geometry;
  g.nStartTime = m_nStartTime;
  g.nEndTime = m_nEndTime;
  g.dZoom = m_dZoom;
  g.nClientLeft = client.left();
  g.nClientTop = client.top();
  g.nClientWidth = client.width();
  g.nClientHeight = client.height();
  g.nScrollOffset = m_nScrollOffset;
  g.nTextHeight = m_nTextHeight;
  g.nScaleHeight = m_nScaleHeight;
  for (const auto &p : m_points) p->rcLabel = LabelRectAt(*p, g.TimeToX(p->nTime));
}

QRect CTimeScaleWnd::CursorRect(int time) {
  const TimeScaleGeometry &g = Geometry();
  const int x = g.TimeToX(time);
  const int half = m_nTextHeight / 3;
  return QRect(QPoint(x - half, g.AxisY() + 1), QPoint(x + half, g.AxisY() + m_nTextHeight));
}

// --- drawing ---

void CTimeScaleWnd::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  const TimeScaleGeometry &g = Geometry();
  const QRect client = ClientRect();
  QPainter p(this);
  p.setClipRect(client & event->rect());
  p.fillRect(client, palette().color(QPalette::Base));

  // The axis, only where it is in sight.
  const int axisY = g.AxisY();
  const int axisLeft = g.AreaLeft() + g.nScrollOffset;
  const int axisRight = axisLeft + g.AxisPixels();
  p.setPen(QPen(m_colors[kColorScale0], 1));
  if (axisRight >= client.left() && axisLeft <= client.right())
    p.drawLine(std::max(axisLeft, client.left() - 1), axisY, std::min(axisRight, client.right() + 1), axisY);

  // Graduations: minutes, major and minor steps, with their labels above the ticks.
  for (const GraduationTick &tick : g.Ticks(client.left() - kTickLabelWidth, client.right() + kTickLabelWidth)) {
    const int top = axisY - (3 - tick.nLevel) * m_nScaleHeight / 3;
    p.setPen(QPen(m_colors[kColorScale0 + tick.nLevel], 1));
    p.drawLine(tick.x, axisY, tick.x, top);
    if (tick.sLabel.isEmpty()) continue;
    p.setFont(m_fontScale[tick.nLevel == 0 ? 0 : 1]);
    p.drawText(QRect(tick.x - kTickLabelWidth / 2, top - m_nTextHeight, kTickLabelWidth, m_nTextHeight),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, tick.sLabel);
  }

  // The points: a line down from the axis and the label under it.
  p.setFont(m_fontLabel);
  for (const auto &point : m_points) {
    const QRect &r = point->rcLabel;
    if (r.right() < client.left() || r.left() > client.right()) continue;
    const int x = g.TimeToX(point->nTime);
    const bool sel = point->bSelected != 0;
    p.setPen(m_colors[kColorPtLabel]);
    p.drawLine(x, axisY, x, axisY + m_nTextHeight + 2);
    p.fillRect(r, m_colors[sel ? kColorPtLabelBkSel : kColorPtLabelBk]);
    p.setPen(m_colors[sel ? kColorPtLabelSel : kColorPtLabel]);
    p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, point->sLabel);
  }

  // The outline of a label being dragged, at the place it would go.
  if (m_bGhost) {
    if (const TimeScalePoint *point = GetPoint(m_nSelectedIndex)) {
      const QRect r = point->rcLabel.translated(g.TimeToX(m_nGhostTime) - g.TimeToX(point->nTime), 0);
      p.setPen(QPen(m_colors[kColorPtLabel], 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }

  // The play cursor: a small triangle under the axis with its tip on it.
  m_bCursorDrawn = false;
  if (m_nCursorTime >= m_nStartTime && m_nCursorTime <= m_nEndTime) {
    const int x = g.TimeToX(m_nCursorTime);
    const int half = m_nTextHeight / 3;
    const QPolygon triangle({QPoint(x, axisY + 1), QPoint(x - half, axisY + m_nTextHeight),
                             QPoint(x + half, axisY + m_nTextHeight)});
    p.setPen(Qt::NoPen);
    p.setBrush(m_colors[kColorIndex]);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawPolygon(triangle);
    m_nCursorX = x;
    m_bCursorDrawn = true;
  }
}

// --- the running cursor ---

void CTimeScaleWnd::SetClock(std::unique_ptr<TimeScaleClock> clock) {
  if (!clock) return;
  if (m_pClock) m_pClock->CancelWake();
  m_pClock = std::move(clock);
  connect(m_pClock.get(), &TimeScaleClock::wake, this, &CTimeScaleWnd::OnCursorTick);
  if (m_bPlaying) {
    m_nPlayBase = m_pClock->Now();
    m_nStepsDone = 0;
    ScheduleNextStep();
  }
}

int CTimeScaleWnd::Play() {
  if (m_bPlaying) return 1;
  m_bPlaying = true;
  m_nPlayBase = m_pClock->Now();
  m_nStepsDone = 0;
  ScheduleNextStep();
  return 1;
}

int CTimeScaleWnd::Pause() {
  m_bPlaying = false;
  m_pClock->CancelWake();
  return 1;
}

int CTimeScaleWnd::Stop() {
  Pause();
  m_nCursorTime = m_nStartTime;
  MarkDirty();
  return 1;
}

void CTimeScaleWnd::ScheduleNextStep() {
  // Each step is due at a fixed distance from the start of the run, whatever the lateness of the
  // steps before: a late wake-up shortens the next wait, so lateness never adds up.
  const qint64 due = m_nPlayBase + (m_nStepsDone + 1) * TimeScaleGeometry::kStep;
  const qint64 wait = std::clamp<qint64>(due - m_pClock->Now(), 0, TimeScaleGeometry::kStep);
  m_pClock->WakeAfter(int(wait));
}

void CTimeScaleWnd::OnCursorTick() {
  if (!m_bPlaying) return;
  const QPointer<CTimeScaleWnd> self(this);
  // Every step due by now is taken, so that the cursor keeps to the clock (and to the music the
  // owner plays along) even after the program was busy for a while.
  const qint64 due = (m_pClock->Now() - m_nPlayBase) / TimeScaleGeometry::kStep;
  while (m_bPlaying && m_nStepsDone < due)
    if (!StepCursor() || !self) return;
  if (m_bPlaying) ScheduleNextStep();
}

bool CTimeScaleWnd::StepCursor() {
  ++m_nStepsDone;
  const int old = m_nCursorTime;
  if (old >= m_nEndTime) {
    m_bPlaying = false;
    return true;
  }
  const int now = int(std::min<qint64>(qint64(old) + TimeScaleGeometry::kStep, m_nEndTime));
  m_nCursorTime = now;
  if (now >= m_nEndTime) m_bPlaying = false;
  MoveCursorDrawing();

  // The points passed in this step, each time once, with the first point at that time.
  std::map<int, int> reached;
  for (int i = 0; i < GetPointCount(); ++i) {
    const int t = m_points[size_t(i)]->nTime;
    if (t > old && t <= now) reached.emplace(t, i);
  }
  const QPointer<CTimeScaleWnd> self(this);
  for (const auto &[time, index] : reached) {
    PostNotify(std::uintptr_t(m_nCtrlId & 0xFFFF) | (std::uintptr_t(kNotifyReached) << 16), msg::WM_COMMAND, index, time);
    emit pointReached(index, time);
    if (!self) return false;
  }
  return true;
}

void CTimeScaleWnd::MoveCursorDrawing() {
  const TimeScaleGeometry &g = Geometry();
  const QRect client = ClientRect();
  // A cursor running out of sight takes the view one page on.
  while (g.TimeToX(m_nCursorTime) > client.right() && GetScrollPos() < GetScrollMaximum()) {
    m_pScrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    Relayout();
  }
  // Only a new pixel column is drawn, and only the cursor's two places.
  const int x = g.TimeToX(m_nCursorTime);
  if (m_bCursorDrawn && x == m_nCursorX) return;
  const QRect now = CursorRect(m_nCursorTime);
  if (m_bCursorDrawn) update(now.translated(m_nCursorX - x, 0).adjusted(-1, -1, 1, 1));
  update(now.adjusted(-1, -1, 1, 1));
  m_nCursorX = x;
  m_bCursorDrawn = true;
}

void CTimeScaleWnd::PostNotify(std::uintptr_t wParam, std::uint32_t message, int index, int time) {
  if (!m_pMessageTarget) return;
  TimeScaleNotify notify{this, index, time};
  PostAppMessage(m_pMessageTarget, message, wParam, message == msg::WM_TIMESCALEPOINT ? index : 0,
                 QVariant::fromValue(notify));
}
