// CUpDownCtrl: the two small arrow buttons beside a position ("3 of 12") with which a dialog moves
// through the pictures of an album window. Up is the next picture, down the previous one; holding a
// button repeats. The buttons are named "spinUp" and "spinDown".
#pragma once

#include <QtWidgets/QWidget>

class QToolButton;

class CUpDownCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CUpDownCtrl(QWidget *parent = nullptr);
  QToolButton *UpButton() const { return m_pUp; }
  QToolButton *DownButton() const { return m_pDown; }

 signals:
  // +1 for up, -1 for down.
  void deltaPos(int delta);

 private:
  QToolButton *m_pUp;
  QToolButton *m_pDown;
};
