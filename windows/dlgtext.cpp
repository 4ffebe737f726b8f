// Localisation of dialog texts from the language file.
#include "windows/dlgtext.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include "core/app.h"
#include "platform/langfile.h"
#include "windows/ctrlid.h"

namespace {

// Shared by every dialog: the last one initialised sets it. Only the user-interface thread uses it.
int g_runningNumber = 0;

constexpr int kFirstNumberedId = 2001;
constexpr int kLastNumberedId = 2099;

// The controls that held their texts in the dialog template: push buttons, check and radio boxes,
// group boxes and labels.
bool IsButtonOrStatic(const QWidget *w) {
  return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QGroupBox *>(w) ||
         qobject_cast<const QLabel *>(w);
}

void SetControlText(QWidget *w, const QString &text) {
  if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(text);
  else if (auto *l = qobject_cast<QLabel *>(w)) l->setText(text);
  else if (auto *g = qobject_cast<QGroupBox *>(w)) g->setTitle(text);
  else w->setProperty("text", text);
}

// The child controls in the order the window holds them, depth first; windows of their own (child
// dialogs, popups) are not part of this window.
void CollectControls(QWidget *parent, QList<QWidget *> &out) {
  for (QObject *o : parent->children()) {
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || w->isWindow()) continue;
    if (GetCtrlId(w)) out.append(w);
    CollectControls(w, out);
  }
}

std::optional<QString> SectionText(const LanguageTable &lib, int dialogId, int controlId) {
  if (dialogId < 0 || controlId < 0) return std::nullopt;
  return lib.dialogText(dialogId, controlId);
}

}  // namespace

void ApplyDialogTexts(QWidget *window, int dialogId, const LanguageTable &lib) {
  if (!window) return;
  // 65535 is how a 16-bit dialog id says "none".
  if ((dialogId & 0xFFFF) == 0xFFFF) dialogId = -1;
  const bool numbered = dialogId != -1;
  if (numbered) {
    std::optional<QString> caption = SectionText(lib, dialogId, 0);
    if (!caption) caption = lib.string(dialogId);
    if (!caption) caption = lib.string(dialogId * 100);
    if (caption) window->setWindowTitle(*caption);
    g_runningNumber = dialogId * 100 + 1;
  } else {
    g_runningNumber = -1;
  }
  QList<QWidget *> controls;
  CollectControls(window, controls);
  for (QWidget *w : controls) {
    const int id = *GetCtrlId(w);
    if (numbered && (id == -1 || (id >= kFirstNumberedId && id <= kLastNumberedId))) {
      // Every such control uses up its number, whether or not a text exists for it.
      const int number = g_runningNumber++;
      std::optional<QString> text = SectionText(lib, dialogId, id);
      if (!text) text = lib.string(number);
      if (text) SetControlText(w, *text);
      continue;
    }
    if (!IsButtonOrStatic(w)) continue;
    std::optional<QString> text = SectionText(lib, dialogId, id);
    if (!text && id > 0) text = lib.string(id);
    if (text) SetControlText(w, *text);
  }
}

void InitDlgBoxText(QWidget *window, int dialogId) {
  if (!theApp.m_hLangDll) return;
  ApplyDialogTexts(window, dialogId, *theApp.m_hLangDll);
}

int LastDialogTextNumber() { return g_runningNumber; }

extern "C" void InitDlgBoxText(void *hWnd, int id) {
  // A plug-in hands over a bare pointer: use it only when it names a live window of the program.
  if (!hWnd || !qApp) return;
  const QWidgetList all = QApplication::allWidgets();
  for (QWidget *w : all) {
    if (static_cast<void *>(w) == hWnd) {
      InitDlgBoxText(w, id);
      return;
    }
  }
}
