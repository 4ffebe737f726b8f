// Lock-key states from the keyboard LEDs, the status bar's panes that show them, and its message
// pane.
#include "windows/keyindicators.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>

#include "core/app.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"

namespace {

LockKeyReader &installedReader() {
  static LockKeyReader reader;
  return reader;
}

// Every LED of a keyboard is a folder "input<N>::capslock" (or numlock, scrolllock) holding its
// "brightness"; the key counts as on when any keyboard shows it lit.
std::optional<bool> readLeds(LockKey key) {
  const char *suffix = key == LockKey::Caps ? "::capslock" : key == LockKey::Num ? "::numlock" : "::scrolllock";
  const QDir leds(QStringLiteral("/sys/class/leds"));
  std::optional<bool> state;
  for (const QString &name : leds.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    if (!name.endsWith(QLatin1String(suffix))) continue;
    QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
    if (!brightness.open(QIODevice::ReadOnly)) continue;
    const QByteArray value = brightness.read(16).trimmed();
    bool ok = false;
    const int level = value.toInt(&ok);
    if (!ok) continue;
    state = state.value_or(false) || level > 0;
  }
  return state;
}

}  // namespace

std::optional<bool> LockKeyState(LockKey key) {
  if (installedReader()) return installedReader()(key);
  return readLeds(key);
}

LockKeyReader SetLockKeyReader(LockKeyReader reader) {
  LockKeyReader previous = std::move(installedReader());
  installedReader() = std::move(reader);
  return previous;
}

QLabel *AddIdleMessagePane(QStatusBar *bar) {
  auto *idle = new QLabel(theApp.LoadString(ids::IDS_IDLE_MESSAGE), bar);
  bar->addWidget(idle, 1);
  // One pane, one text: the idle text hides whenever a message stands in the pane. The bar hides
  // it only when it is on the screen at that moment, so a message that comes before the window
  // shows (an album opened at start-up) would otherwise be drawn over it.
  QObject::connect(bar, &QStatusBar::messageChanged, idle,
                   [idle](const QString &message) { idle->setVisible(message.isEmpty()); });
  return idle;
}

std::array<QLabel *, 3> AddKeyIndicatorPanes(QStatusBar *bar) {
  std::array<QLabel *, 3> panes{};
  const int ids[] = {ids::ID_INDICATOR_CAPS, ids::ID_INDICATOR_NUM, ids::ID_INDICATOR_SCRL};
  for (std::size_t i = 0; i < panes.size(); ++i) {
    auto *pane = new QLabel(theApp.LoadString(ids[i]), bar);
    SetCtrlId(pane, ids[i]);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 12);
    bar->addPermanentWidget(pane);
    panes[i] = pane;
  }
  UpdateKeyIndicatorPanes(panes);
  return panes;
}

void UpdateKeyIndicatorPanes(const std::array<QLabel *, 3> &panes) {
  const LockKey keys[] = {LockKey::Caps, LockKey::Num, LockKey::Scroll};
  for (std::size_t i = 0; i < panes.size(); ++i)
    if (panes[i]) panes[i]->setEnabled(LockKeyState(keys[i]).value_or(false));
}
