// The keyword tab bar.
#include "windows/keywordtabbar.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStyle>

#include "resources/ids.h"
#include "windows/childframe.h"
#include "windows/ctrlid.h"
#include "windows/toolbaricons.h"

namespace {
constexpr int kEdge = 2;  // the width of a sunken window edge
}

CKeywordTabBar::CKeywordTabBar(CChildFrame *frame) : QTabBar(frame ? frame->Client() : nullptr) {
  SetCtrlId(this, ids::IDC_KEYWORD_TABBAR);
  setObjectName(QStringLiteral("KeywordTabBar"));
  // Tabs drawn as buttons below the pictures, never taking the focus from the view, as wide as
  // their texts.
  setShape(QTabBar::RoundedSouth);
  setExpanding(false);
  setDrawBase(false);
  setUsesScrollButtons(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  // QTabBar emits currentChanged for changes made by code as well as by clicks, and with -1 when
  // the last tab goes. The flag and the index test let through only the user's own choice.
  connect(this, &QTabBar::currentChanged, this, [this](int index) {
    if (!m_bSettingUp && index >= 0) emit keywordSelected(KeywordIdAt(index));
  });
  if (frame) {
    show();
    frame->RecalcLayout();
  }
}

int CKeywordTabBar::BarHeight() {
  // Measured on the first call and kept for the life of the program. The probe is a widget, so the
  // application object must exist by then.
  static const int height = [] {
    QMenuBar probe;
    probe.addMenu(QStringLiteral("X"));
    return probe.sizeHint().height() + 2 * kEdge + 2;
  }();
  return height;
}

int CKeywordTabBar::AddKeywordTab(const QString &text, int keywordId, bool computed) {
  // The first tab added to an empty bar becomes current at once, before setTabData has given it an
  // id. The flag keeps that change from being reported as a choice.
  m_bSettingUp = true;
  const int index = computed ? addTab(ComputedKeywordIcon(), text) : addTab(text);
  setTabData(index, keywordId);
  m_bSettingUp = false;
  return index;
}

int CKeywordTabBar::KeywordIdAt(int index) const {
  if (index < 0 || index >= count()) return -1;
  // A tab without data, or with data that is no number, gives -1 like an index out of range.
  bool ok = false;
  const int id = tabData(index).toInt(&ok);
  return ok ? id : -1;
}

bool CKeywordTabBar::SelectKeyword(int keywordId) {
  for (int i = 0; i < count(); ++i) {
    if (KeywordIdAt(i) != keywordId) continue;
    m_bSettingUp = true;
    setCurrentIndex(i);
    m_bSettingUp = false;
    return true;
  }
  return false;
}

// Only the height is fixed; the width still follows the tabs.
QSize CKeywordTabBar::sizeHint() const { return QSize(QTabBar::sizeHint().width(), BarHeight()); }
QSize CKeywordTabBar::minimumSizeHint() const { return QSize(QTabBar::minimumSizeHint().width(), BarHeight()); }
