// One plug-in library in the program: loaded from the plug-in folder, checked through its texts,
// its entry points bound by name, and called through the wrappers the rest of the program uses
// (QuirvelXtension). A library that fails a check is unloaded at once and keeps its reason.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <optional>

#include "automation/pluginhost/qpx.h"
#include "core/services.h"
#include "core/xtensionextras.h"
#include "platform/dynlib.h"

class QpxLibrary : public QuirvelXtension, public XtensionExtras {
 public:
  // Loads and checks the library at `path`, which must lie in `folder` (the plug-in folder).
  // Afterwards IsLoaded tells whether it is usable; m_strLoadError says why not.
  QpxLibrary(const QString &path, const QString &folder);
  ~QpxLibrary() override;
  QpxLibrary(const QpxLibrary &) = delete;
  QpxLibrary &operator=(const QpxLibrary &) = delete;

  bool IsLoaded() const override { return m_library.isOpen(); }
  QString LoadText(int id) const override;
  QString MinVersion() const { return m_strMinVersion; }

  int PostLoadFile(CQuirvelDoc *album, MyPicture *picture, const QString &path) override;
  HDIB ProcessPicture(CQuirvelDoc *album, MyPicture *picture, const QString &storedPath, HDIB bits) override;
  int BeforeShow(CQuirvelDoc *album, MyPicture *picture, const QString &path, std::uint32_t flags) override;
  int Execute(const QString &command) override;
  std::optional<QString> GetResultText() override;
  int FilterMessage(QObject *receiver, QEvent *event) override;
  void ProcessIdle() override;
  int GetState() override;
  int Setup(QWidget *parent) override;
  bool HasSetup() const override { return IsLoaded() && m_setup; }

 private:
  bool Check(const QString &folder);
  void Refuse(const QString &reason);
  void BindExports();

  DynamicLibrary m_library;
  QString m_strMinVersion;
  QpxGetStringFn m_getString = nullptr;
  QpxSetupFn m_setup = nullptr;
  QpxPostLoadFileFn m_postLoadFile = nullptr;
  QpxExecuteFn m_execute = nullptr;
  QpxProcessPictureFn m_processPicture = nullptr;
  QpxBeforeShowFn m_beforeShow = nullptr;
  QpxGetStateFn m_getState = nullptr;
  QpxGetResultFn m_getResult = nullptr;
  QpxFilterMessageFn m_filterMessage = nullptr;
  QpxProcessIdleFn m_processIdle = nullptr;
};

// The handle of the program for the plug-ins' dlsym: the host instance QPX_Init and QPX_Setup get.
void *HostInstanceHandle();

// Whether the program's version text meets the lowest version a plug-in asks for: the versions
// are compared number by number ("10.0" is above "9.0"), a missing number counting as 0.
bool HostVersionMeets(const QString &hostVersion, const QString &minVersion);
