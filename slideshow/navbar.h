// CNavBar, the small floating bar of the full-screen window: automatic advance, quit, previous,
// next and About. Its buttons send their commands to the window; the user drags it by its top
// edge. The window's picture drawing and transitions paint over it, so after being shown it
// repaints itself a few times.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>

class QToolButton;

class CNavBar : public QFrame {
  Q_OBJECT
 public:
  explicit CNavBar(QWidget *parent = nullptr);

  // Makes the bar a child of the full-screen window at (20, 20); shows it when show is set
  // (keeping the repaint count). True when the bar exists.
  static bool CreateNavBar(QWidget *owner, CNavBar &bar, bool show);

  // Shows or hides the bar. A repaint count other than -1 replaces the remaining repaints. Shown
  // while repaints remain, the bar counts one down and repaints at once, and 100 ms after the last
  // one once more; hidden when none remain, it will repaint on its next three showings.
  void Show(bool show, int repaints = -1);
  int RemainingRepaints() const { return m_nRepaints; }

  // The state of the buttons: automatic advance, previous and next only in a show of several
  // pictures (order 2 or more); the automatic button checked while automatic advance is on.
  void UpdateButtons(int showOrder, bool automatic);
  // The window's automatic-button update.
  void SetAutomaticChecked(bool checked);

  // The button of a command (32831, 32794, 32774, 32773, 57664), or null.
  QToolButton *Button(int commandId) const;
  // The tool tip of a command's button: the first line of its prompt, 79 characters at most.
  static QString ToolTipText(int commandId);

 signals:
  // A button was pressed: the full-screen window runs the command.
  void command(int id);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void RedrawAll();

  bool m_bDragBar = false;
  QPoint m_ptDragStart;  // the press in the bar's coordinates
  int m_nRepaints = 5;
  QTimer m_redraw;  // the repaint after a show or a drag
};
