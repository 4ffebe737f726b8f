// CFullCommentPopup: the small borderless window that the full-screen window opens over its
// bottom-left corner to show the current picture's full comment (the album's full-comment display
// string, in its Comment font and full-comment colours). It holds the mouse while it is open and
// closes on Esc, Space or C, on a left click, on the second right click, or when it loses the
// focus. At most one is open; theApp.slideshow().pInfoPopup points to it, so that the full-screen
// window can close it when the show ends.
#pragma once

#include <QtWidgets/QWidget>

#include "core/picturehandle.h"

class MyPicture;

class CFullCommentPopup : public QWidget {
  Q_OBJECT
 public:
  // Opens over the parent window's bottom-left corner; the caller shows it and gives it the focus.
  // The third argument has no effect. The popup deletes itself when it closes.
  CFullCommentPopup(QWidget *parent, MyPicture *picture, int unused = 0);
  ~CFullCommentPopup() override;

  // The picture, or null once it left its album.
  MyPicture *Picture() const { return m_pPicture.get(); }
  // The comment as shown.
  QString Text() const;
  // The full comment of a picture as the popup would show it (empty: nothing to show).
  static QString TextFor(MyPicture *picture);
  bool RightPending() const { return m_bRightPending; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  // Releases the mouse and closes once the current event is handled.
  void CloseLater();

  int m_nWidth = 0;
  int m_nHeight = 0;
  PictureHandle m_pPicture;
  QWidget *m_pParent;
  bool m_bRightPending = false;
};
