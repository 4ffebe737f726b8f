// CTearOffReBar: the band row at the top of the main window that holds the toolbar and the "Quick
// Info" dialog bar. Each band is a tool bar of the main window with a gripper: the user drags it
// to another place in the row or another edge, or out of the window, where it goes on as a small
// floating window without a close box, and back again to dock it. The dialog bar takes the rest of
// the row. Where the bands are is kept in the profile (section "MainFrame", value "BarState") when
// the window goes, and restored when the next one is made.
#pragma once

#include <QtCore/QObject>

class CmyDialogBar;
class QMainWindow;
class QSizeGrip;
class QToolBar;

class CTearOffReBar : public QObject {
  Q_OBJECT
 public:
  explicit CTearOffReBar(QMainWindow *frame);

  // Adds a band: a tool bar that is already a child of the frame, placed after the others.
  void AddBand(QToolBar *bar);
  // Adds the dialog bar as the band that fills the rest of the row.
  QToolBar *AddDialogBarBand(CmyDialogBar *dialogBar, const QString &title);

  // Writes the bands' placement to the profile; restores it (false when the profile holds none or
  // holds one that does not fit these bands, which then stay where they are).
  bool SaveBarState() const;
  bool RestoreBarState();

  static constexpr int kStateVersion = 1;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void OnDialogBarFloating(bool floating);

  QMainWindow *m_frame;
  QToolBar *m_dialogBand = nullptr;
  CmyDialogBar *m_dialogBar = nullptr;
  QSizeGrip *m_grip = nullptr;
};
