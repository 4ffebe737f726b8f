// The band row of the main window.
#include "windows/rebar.h"

#include <QtCore/QEvent>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QToolBar>

#include "platform/profilestore.h"
#include "windows/controls/mydialogbar.h"

namespace {
const QString kSection = QStringLiteral("MainFrame");
const QString kKey = QStringLiteral("BarState");
// A placement is a few hundred bytes; anything far larger is not one of ours.
constexpr int kMaxStateText = 64 * 1024;
}  // namespace

CTearOffReBar::CTearOffReBar(QMainWindow *frame) : QObject(frame), m_frame(frame) {}

void CTearOffReBar::AddBand(QToolBar *bar) {
  // A band lives in the row at the top or floats on its own; it docks nowhere else.
  bar->setMovable(true);
  bar->setFloatable(true);
  bar->setAllowedAreas(Qt::TopToolBarArea);
  m_frame->addToolBar(Qt::TopToolBarArea, bar);
}

QToolBar *CTearOffReBar::AddDialogBarBand(CmyDialogBar *dialogBar, const QString &title) {
  m_dialogBar = dialogBar;
  m_dialogBand = new QToolBar(title, m_frame);
  m_dialogBand->setObjectName(QStringLiteral("QuickInfoBand"));
  dialogBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_dialogBand->addWidget(dialogBar);
  // Floating, the bar can be made wider and taller with a grip in its corner; docked it takes the
  // rest of the row.
  m_grip = new QSizeGrip(dialogBar);
  m_grip->hide();
  dialogBar->installEventFilter(this);
  connect(m_dialogBand, &QToolBar::topLevelChanged, this, &CTearOffReBar::OnDialogBarFloating);
  AddBand(m_dialogBand);
  return m_dialogBand;
}

void CTearOffReBar::OnDialogBarFloating(bool floating) {
  if (!m_dialogBar) return;
  m_dialogBar->SetFloating(floating);
  m_dialogBar->setSizePolicy(QSizePolicy::Expanding, floating ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  m_grip->setVisible(floating);
  m_dialogBar->updateGeometry();
}

bool CTearOffReBar::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_dialogBar && event->type() == QEvent::Resize && m_grip) {
    const QSize size = m_grip->sizeHint();
    m_grip->setGeometry(m_dialogBar->width() - size.width(), m_dialogBar->height() - size.height(), size.width(),
                        size.height());
    m_grip->raise();
  }
  return QObject::eventFilter(watched, event);
}

bool CTearOffReBar::SaveBarState() const {
  const QByteArray state = m_frame->saveState(kStateVersion);
  return ProfileStore::instance().writeString(kSection, kKey, QString::fromLatin1(state.toBase64()));
}

bool CTearOffReBar::RestoreBarState() {
  const QString text = ProfileStore::instance().readString(kSection, kKey);
  if (text.isEmpty() || text.size() > kMaxStateText) return false;
  const QByteArray state = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (state.isEmpty()) return false;
  return m_frame->restoreState(state, kStateVersion);
}
