// The preview control and the engine's previews into it: a transition between the two inputs
// played in the control, and the transition selected in a dialog's list.
#include "slideshow/transitionpreview.h"

#include <QtCore/QPointer>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <cstdlib>

#include "slideshow/transitionengine.h"

CTransitionPreview::CTransitionPreview(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  Clear();
}

void CTransitionPreview::Clear() {
  m_shown = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  m_shown.fill(palette().color(QPalette::Button));
  update();
}

void CTransitionPreview::ShowFrame(const QImage &frame, const QRect &target) {
  if (m_shown.size() != size().expandedTo(QSize(1, 1))) Clear();
  {
    QPainter painter(&m_shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target.topLeft(), frame, QRect(QPoint(0, 0), target.size()));
  }
  repaint(target);
}

void CTransitionPreview::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), m_shown, event->rect());
}

void CTransitionPreview::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  Clear();
}

// --- previews of the engine ---

namespace {

// The entry of the selected item; for the random-transition entry (an item without data at index
// 0) that of a random item after it.
const TransitionInfo *SelectedEntry(int current, int count, const std::function<QVariant(int)> &dataAt) {
  if (current < 0 || current >= count) return nullptr;
  if (const TransitionInfo *entry = TransitionFromItemData(dataAt(current))) return entry;
  if (current != 0 || count < 2) return nullptr;
  return TransitionFromItemData(dataAt(std::rand() % (count - 1) + 1));
}

}  // namespace

bool CTransitionEngine::PlayInControl(const CLSID &classId, CTransitionPreview *control, double duration,
                                      bool forward, const QString &parameters) {
  if (!control) return false;
  if (!CreateTransform(classId, parameters)) return false;
  if (duration != 0) SetDuration(duration);
  if (m_input[0].isNull() || m_input[1].isNull()) return Fail(TransitionStatus::MissingInput);
  const QSize client = control->size();
  const int width = std::min(std::max(m_input[0].width(), m_input[1].width()), client.width());
  const int height = std::min(std::max(m_input[0].height(), m_input[1].height()), client.height());
  if (!CreateOutputSurface(width, height)) return false;
  m_rcTarget = QRect((client.width() - width) / 2, (client.height() - height) / 2, width, height);
  control->Clear();
  // The control may go while a frame is shown (a dialog closed from its own repaint).
  FrameSink saved = std::move(m_frameSink);
  m_frameSink = [target = QPointer<CTransitionPreview>(control)](const QImage &frame, const QRect &rect) {
    if (target) target->ShowFrame(frame, rect);
  };
  const bool played = forward ? PlayForward() : PlayBackward();
  m_frameSink = std::move(saved);
  return played;
}

bool CTransitionEngine::PlaySelected(QComboBox *combo, CTransitionPreview *control, double duration, bool forward) {
  if (!combo) return false;
  const TransitionInfo *entry =
      SelectedEntry(combo->currentIndex(), combo->count(), [combo](int i) { return combo->itemData(i); });
  return entry && PlayInControl(entry->classId, control, duration, forward);
}

bool CTransitionEngine::PlaySelected(QListWidget *list, CTransitionPreview *control, double duration, bool forward) {
  if (!list) return false;
  const TransitionInfo *entry = SelectedEntry(list->currentRow(), list->count(), [list](int i) {
    return list->item(i)->data(Qt::UserRole);
  });
  return entry && PlayInControl(entry->classId, control, duration, forward);
}
