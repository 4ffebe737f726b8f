// The in-place editor.
#include "windows/controls/inlineedit.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include "core/app.h"
#include "platform/progress.h"
#include "resources/ids.h"
#include "windows/commands/commandrouter.h"
#include "windows/ctrlid.h"

namespace {

CInlineEdit::RenameFunction &RenameHook() {
  static CInlineEdit::RenameFunction hook;
  return hook;
}

}  // namespace

CInlineEdit::RenameFunction CInlineEdit::SetRenameFunction(RenameFunction function) {
  std::swap(RenameHook(), function);
  return function;
}

CInlineEdit::CInlineEdit(QWidget *parent) : QLineEdit(parent) {}

bool CInlineEdit::Create(const QString &text, const QRect &rect, QWidget *parent, int controlId) {
  m_pPicture = nullptr;
  m_bError = false;
  if (!parent) return false;
  setParent(parent);
  SetCtrlId(this, controlId);
  setGeometry(rect);
  setText(text);
  show();
  return true;
}

void CInlineEdit::ReenableWindow() {
  if (m_pEnableWnd) m_pEnableWnd->setEnabled(true);
}

void CInlineEdit::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (m_nMode == kModeRename && m_pPicture) {
      const RenameFunction &rename = RenameHook();
      // A message the rename shows takes the focus for a moment: that is no end of the edit, which
      // must not be removed while this key is still being handled.
      const QPointer<CInlineEdit> self(this);
      const bool suppressed = m_bNoKillFocus;
      m_bNoKillFocus = true;
      const bool renamed = rename && rename(m_pPicture, text());
      if (!self) return;
      m_bNoKillFocus = suppressed;
      if (!renamed) {
        SetStatusMessageText(theApp.LoadString(ids::IDS_RENAME_FAILED));
        QApplication::beep();
        m_bError = true;
      }
    }
    event->accept();
    emit editEnded(true);
    ReenableWindow();
    DestroyWindow();
    return;
  }
  if (key == Qt::Key_Escape) {
    event->accept();
    emit editEnded(false);
    ReenableWindow();
    DestroyWindow();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CInlineEdit::DestroyWindow() {
  if (m_bClosing) return;
  // Set first: hiding the edit takes its focus away, which must not reach the owner as well.
  m_bClosing = true;
  if (!m_bError) SetStatusMessageText(QStringLiteral("OK"));
  hide();
  deleteLater();
}

void CInlineEdit::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  if (m_bNoKillFocus) return;
  ReenableWindow();
  if (m_pOwner && !m_bClosing) {
    emit ownerCommand(ids::ID_INLINE_EDIT_END);
    SendCommandMessage(m_pOwner, ids::ID_INLINE_EDIT_END);
  }
}
