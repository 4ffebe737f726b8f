// The stereo plug-in's application object: the one object behind the entry points, holding the
// live settings, the current Dubois matrix, the colour matrix, the result text of the last
// command, the program's application object (held from QPX_Init to the unloading), and the
// Cut-and-Send link with what its threads hand to the user-interface thread.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "imaging/dib.h"
#include "plugins/stereo/colormatrix.h"
#include "plugins/stereo/cutandsendlink.h"
#include "plugins/stereo/duospecsettings.h"
#include "plugins/stereo/hostautomation.h"
#include "plugins/stereo/stereoprocessor.h"

class MyPicture;
class QWidget;
class CDuospecSetupDlg;

class CDuospecApp {
 public:
  // The one object of the library, made when first asked for.
  static CDuospecApp &Instance();

  CDuospecApp();
  ~CDuospecApp();
  CDuospecApp(const CDuospecApp &) = delete;
  CDuospecApp &operator=(const CDuospecApp &) = delete;

  // QPX_Init: binds the program's functions through the resolver, holds the program's application
  // object and reads the settings.
  void Init(const std::function<void *(const char *name)> &resolve);
  // Reads the settings and builds the colour matrix.
  void InitSettings();

  // The entry points' work.
  HDIB ProcessPicture(MyPicture *picture, const QString &path, HDIB dib);
  void BeforeShow(MyPicture *picture, const QString &path, std::uint32_t flags);
  // A command of the plug-in's language; the answer of a query goes to `answer`.
  void Execute(const QString &command, QString *answer);
  const QString &ResultText() const { return m_result; }
  int Setup(QWidget *parent);
  // Whether the event is the plug-in's own (its threads' work for this thread), which is then done.
  bool FilterEvent(int eventType, bool toApplication);
  void Idle();

  // Whether a picture counts as a stereo pair by its size or its path.
  bool IsStereoPair(int width, int height, const QString &path) const;

  // State the dialogs and the processing share.
  duospec::DuospecSettings settings;
  duospec::DuboisMatrix dubois;
  duospec::ColorMatrixParams colors;
  duospec::CasSettings cas;
  bool preview = false;  // set while the set-up dialog processes its sample
  duospec::CutAndSendLink link;
  hostauto::Application host;
  CDuospecSetupDlg *setupDialog = nullptr;

  // The processing context of the live state (`forSetup`: the set-up dialog's preview).
  duospec::ProcessingContext Context();

  // Cut and Send as the commands and the dialog start it: the link's port and rules from the
  // settings first. A display needs the folder for received pictures. The result tells whether
  // the link stands; its status text says how it went.
  bool StartSource(const QString &host, bool greet);
  bool StartDisplay();
  // Runs the function on the user-interface thread (from any thread).
  void PostToUi(std::function<void()> task);
  // Runs what the threads posted.
  void RunPosted();

 private:
  void OnCasReceived(duospec::CasMessage message);
  void receivePicture(const duospec::CasMessage &message);
  void receiveSelection(const duospec::CasMessage &message);
  // The file a received picture of that name is written to, inside the receive folder.
  QString receivedFileName(const QString &name, const QString &folder);
  void applyCasSettings();

  QString m_result;
  QString m_lastPath;
  int m_eventType = 0;
  std::mutex m_postLock;
  std::deque<std::function<void()>> m_posted;
  bool m_eventPending = false;
  // Received names and the files this link wrote for them.
  QHash<QString, QString> m_receivedFiles;
};
