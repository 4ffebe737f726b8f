// The resizable dialog bar.
#include "windows/controls/mydialogbar.h"

#include <QtGui/QResizeEvent>

#include "windows/ctrlid.h"

CmyDialogBar::CmyDialogBar(QWidget *parent) : QWidget(parent) {}

bool CmyDialogBar::Create(QWidget *parentFrame, int templateId, int controlId, bool changeDockedSize) {
  if (!parentFrame) return false;
  if (parentWidget() != parentFrame) setParent(parentFrame);
  m_nTemplateId = templateId;
  SetCtrlId(this, controlId);
  // The default size is the box around the controls as they were placed, with the same margin
  // right and below as they keep left and above.
  QRect box = childrenRect();
  const QSize defaultSize = box.isValid() ? QSize(box.right() + 1 + box.left(), box.bottom() + 1 + box.top())
                                          : QSize(100, 20);
  m_sizeDocked = defaultSize;
  m_sizeFloating = QSize(defaultSize.width(), defaultSize.height() * 2);
  m_bChangeDockedSize = changeDockedSize;
  resize(defaultSize);
  return true;
}

QSize CmyDialogBar::sizeHint() const {
  if (m_sizeDocked.isEmpty()) return QWidget::sizeHint();
  return m_bFloating ? m_sizeFloating : m_sizeDocked;
}

QSize CmyDialogBar::CalcDynamicLayout(int length, unsigned mode) {
  if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
    if (mode & LM_STRETCH)
      return (mode & LM_HORZ) ? QSize(kStretchExtent, m_sizeDocked.height()) : QSize(m_sizeDocked.width(), kStretchExtent);
    return m_sizeDocked;
  }
  if (mode & LM_MRUWIDTH) return m_sizeFloating;
  if (mode & LM_LENGTHY) {
    m_sizeFloating.setHeight(length);
    if (m_bChangeDockedSize) m_sizeDocked.setHeight(length);
    return QSize(m_sizeFloating.width(), length);
  }
  m_sizeFloating.setWidth(length);
  if (m_bChangeDockedSize) m_sizeDocked.setWidth(length);
  return QSize(length, m_sizeFloating.height());
}

void CmyDialogBar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (m_nStretchId == -1) return;
  QWidget *control = FindControl(this, m_nStretchId);
  if (!control) return;
  const QRect r = control->geometry();
  if (m_bFirstSize) {
    m_nStretchHeight = r.height();
    m_bFirstSize = false;
  }
  const int cx = event->size().width();
  const int cy = event->size().height();
  control->resize(std::max(0, cx - r.left() - 2), m_bFloating ? std::max(0, cy - 8) : m_nStretchHeight);
  control->update();
  if (m_bFloating && !m_bRedocking) m_sizeFloating = QSize(cx, cy);
}
