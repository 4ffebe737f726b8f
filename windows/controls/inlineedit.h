// CInlineEdit: a one-line editor laid over a thumbnail caption or a field of the picture
// information dialog. Enter takes the text (in rename mode it renames the picture's file), Esc
// drops it; both end the edit. Losing the focus hands the end to the owner, which gets command
// 32845 (ID_INLINE_EDIT_END) and removes the edit. While it is open the window under it may be
// disabled; it is enabled again whichever way the edit ends.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <functional>

class MyPicture;

class CInlineEdit : public QLineEdit {
  Q_OBJECT
 public:
  enum Mode { kModePlain = 0, kModeRename = 1, kModeField = 2 };
  // Renames a picture's file to newName (the old extension kept) and, on success, lets the
  // picture's album update its views. The album layer installs it; without one renaming fails.
  using RenameFunction = std::function<bool(MyPicture *picture, const QString &newName)>;
  static RenameFunction SetRenameFunction(RenameFunction function);

  explicit CInlineEdit(QWidget *parent = nullptr);

  // Clears the picture and the error, then places the edit with the text over rect in parent and
  // shows it. Callers then set the picture, the mode, the window to re-enable and the owner.
  bool Create(const QString &text, const QRect &rect, QWidget *parent, int controlId);

  void SetPicture(MyPicture *picture) { m_pPicture = picture; }
  MyPicture *Picture() const { return m_pPicture; }
  void SetMode(int mode) { m_nMode = mode; }
  int Mode() const { return m_nMode; }
  void SetEnableWindow(QWidget *window) { m_pEnableWnd = window; }
  void SetOwner(QObject *owner) { m_pOwner = owner; }
  // While set, losing the focus does nothing (the owner moves the focus itself).
  void SetNoKillFocus(bool on) { m_bNoKillFocus = on; }
  bool HasError() const { return m_bError; }
  bool IsClosing() const { return m_bClosing; }

  // Ends the edit: the status text becomes "OK" unless a rename failed; the edit is deleted.
  void DestroyWindow();

 signals:
  // The command sent to the owner when the edit lost the focus (32845).
  void ownerCommand(int commandId);
  // The edit ended with Enter (accepted true) or Esc.
  void editEnded(bool accepted);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  void ReenableWindow();

  MyPicture *m_pPicture = nullptr;
  int m_nMode = kModePlain;
  QPointer<QWidget> m_pEnableWnd;
  QPointer<QObject> m_pOwner;
  bool m_bError = false;
  bool m_bNoKillFocus = false;
  bool m_bClosing = false;
};
