// CSaverWnd, the one window of the screen saver. In the saver mode it covers the whole screen in
// black, below the main program's show, runs the slideshow through the main program (or, when no
// slideshow can run, a bouncing logo on top) and ends on the user's first key, click, wheel turn
// or move of the mouse; on ending it puts the main program back as it was and says so (ended()).
// In the preview it draws the logo inside another program's window and takes no input.
#pragma once

#include <QtCore/QBasicTimer>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <memory>
#include <optional>

#include "screensaver/saverlogo.h"
#include "screensaver/saverslideshow.h"

class CSaverWnd : public QWidget {
  Q_OBJECT
 public:
  enum Mode { kSaverMode = 1, kPreviewMode = 2, kLogoMode = 3 };
  struct Options {
    // Takes the keyboard and the mouse while it runs (X11), so that no input reaches the main
    // program's show; not while the desktop's own screen saver may want them (its lock screen).
    bool grabInput = true;
    // The main program's bus name (tests); empty for the program's own.
    QString serviceName;
    // The random generator's draws (tests); empty for one seeded from the clock.
    PictureOrder::Draw draw;
  };

  CSaverWnd(int mode, const SaverSettings &settings, Options options);
  ~CSaverWnd() override;

  // Covers the rectangle (the virtual screen) and starts: the show in the saver mode, else the logo.
  void Run(const QRect &screen);
  // Draws the preview inside another program's window; false when there is no such window.
  bool RunPreview(quint64 parentWindow);

  int mode() const { return m_mode; }
  const SaverSlideshow *slideshow() const { return m_show.get(); }
  // Ends the saver as input does.
  void RequestClose();

 signals:
  // The window closed and the main program is as it was: the saver's run is over.
  void ended();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void timerEvent(QTimerEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void StartShow();
  void LogoFallback();
  void GrabInput();
  void StopShow();

  int m_mode;
  SaverSettings m_settings;
  Options m_options;
  QRect m_screen;
  std::unique_ptr<SaverSlideshow> m_show;
  QBasicTimer m_timer;       // timer 1: the next picture, or the logo's next step
  QBasicTimer m_grabTimer;   // tries the grab again until the window can take it
  int m_grabTries = 0;
  QBasicTimer m_parentTimer; // the preview's check that its window is still there
  quint64 m_parentWindow = 0;
  SaverLogo m_logo;
  std::optional<QPoint> m_firstMouse;
  bool m_wasActive = false;
  bool m_closing = false;
  bool m_ended = false;
};
