// The up-down arrows of the dialogs that move through an album window's pictures.
#include "windows/controls/updownctrl.h"

#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

// Stacks two small tool buttons without a gap and turns each click into a deltaPos signal of +1 or
// -1. The widget holds no position or range, so the receiver has to keep the result within bounds.
CUpDownCtrl::CUpDownCtrl(QWidget *parent) : QWidget(parent), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this)) {
  m_pUp->setArrowType(Qt::UpArrow);
  m_pUp->setObjectName(QStringLiteral("spinUp"));
  m_pUp->setToolTip(tr("Next picture"));
  m_pDown->setArrowType(Qt::DownArrow);
  m_pDown->setObjectName(QStringLiteral("spinDown"));
  m_pDown->setToolTip(tr("Previous picture"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton *b : {m_pUp, m_pDown}) {
    // A held button emits clicked repeatedly, so one press can send many deltaPos signals.
    b->setAutoRepeat(true);
    b->setFixedSize(18, 12);
    layout->addWidget(b);
  }
  connect(m_pUp, &QToolButton::clicked, this, [this] { emit deltaPos(+1); });
  connect(m_pDown, &QToolButton::clicked, this, [this] { emit deltaPos(-1); });
}
