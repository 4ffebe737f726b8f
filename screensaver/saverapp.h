// CSaverApp, the screen saver program: it reads its settings, takes the main program's language
// file for its texts (Quirvel.lang beside it) and runs the one mode its command line asks for: the
// settings dialog, the show (until input), the preview, or the watch that runs the show each time
// the desktop goes idle and ends it when the desktop is used again.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <memory>

#include "screensaver/savercommand.h"
#include "screensaver/saversettings.h"
#include "screensaver/saverwnd.h"

class IdleWatcher;

class CSaverApp : public QObject {
  Q_OBJECT
 public:
  CSaverApp();
  ~CSaverApp() override;

  // Runs the mode of the arguments (without the program's name): true when a window or the watch
  // now runs in the message loop, false when the program is done (the settings dialog, a preview
  // with no window to draw in, a second watch).
  bool InitInstance(const QStringList &arguments);
  // The settings dialog, owned by the desktop's window of that number when there is one; OK stores
  // the settings.
  bool DoConfigure(std::optional<quint64> owner = std::nullopt);
  // Closes what runs (a signal asking the program to end): the main program is put back first.
  void Close();

  const SaverSettings &settings() const { return m_settings; }
  CSaverWnd *window() const { return m_window; }
  // The virtual screen: all monitors, or the primary one when the system reports no such area.
  static QRect VirtualScreen();
  // What the windows are given (tests point them at a program of their own).
  CSaverWnd::Options &windowOptions() { return m_options; }

 private:
  void LoadLanguageFile();
  bool RunShow();
  bool RunPreview(std::optional<quint64> parent);
  bool RunWatch();
  void Install();
  void StartIdleShow();
  void EndIdleShow();

  SaverSettings m_settings;
  CSaverWnd::Options m_options;
  QPointer<CSaverWnd> m_window;
  std::unique_ptr<IdleWatcher> m_watcher;
  bool m_watching = false;
  bool m_closing = false;
};
