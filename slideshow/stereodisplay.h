// The client of a stereo display driver: a monitor that switches between normal and 3-D display
// under the control of a driver outside the program. The client opens the driver once per thread,
// and forwards attaching a window, detaching it, 3-D on and off, a value query (the id of the
// message with which the driver asks attached windows to repaint) and the creation of a driver
// sub-object. Every function returns a code: 0 for success, the codes below, or a negative result
// of the driver passed on; callers take any other code than 0 as "no stereo display".
//
// No such driver exists on Linux: the program runs with the absent back end, whose driver cannot
// be created, so that the client never opens and the stereo steps of the full-screen window are
// skipped. Tests install a fake back end.
#pragma once

#include <QtCore/QUuid>
#include <cstdint>
#include <memory>

#include "core/services.h"

class QWidget;

namespace stereo {

// The codes of the client.
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kNotAWindow = 1400;                         // the window is none
constexpr std::int32_t kNotWritable = 122;                         // the value pointer is none
constexpr std::int32_t kNotOpen = std::int32_t(0xE0000001u);       // no open in the process
constexpr std::int32_t kNotOpenOnThread = std::int32_t(0xE0000002u);  // no open on this thread
constexpr std::int32_t kAttachRefused = std::int32_t(0xE0001001u); // attach answered kDriverAttachBusy
// What the driver and its back end may answer.
constexpr std::int32_t kDriverAttachBusy = std::int32_t(0x80070071u);
constexpr std::int32_t kClassNotRegistered = std::int32_t(0x80040154u);
constexpr std::int32_t kNoInterface = std::int32_t(0x80004002u);

// The options attach passes to the driver.
constexpr std::uint32_t kAttachOptions = 0x1000100;
// The driver class, and the interface the full-screen window asks of its sub-object.
inline const QUuid kDriverClass{QStringLiteral("{05B622B9-563E-4F0D-BE2C-C68EBC262EC3}")};
inline const QUuid kDriverInterface{QStringLiteral("{5A64E3B2-7F22-4DE0-AA96-795320F2EB83}")};
inline const QUuid kWindowObjectInterface{QStringLiteral("{27F635EA-1B91-48E4-82FF-5A583E2C2611}")};

}  // namespace stereo

// The attach handle the driver gives a window.
using StereoAttachHandle = void *;

// A driver sub-object; the holder releases it.
class StereoDriverObject {
 public:
  virtual void Release() = 0;

 protected:
  virtual ~StereoDriverObject() = default;
};

// The driver object of one thread.
class StereoDriver {
 public:
  virtual ~StereoDriver() = default;
  virtual std::int32_t Attach(QWidget *window, int flag, StereoAttachHandle *handle, std::uint32_t options) = 0;
  virtual std::int32_t Detach(StereoAttachHandle handle) = 0;
  virtual std::int32_t On(StereoAttachHandle handle) = 0;
  virtual std::int32_t Off(StereoAttachHandle handle) = 0;
  virtual std::int32_t QueryValue(std::uint32_t *value) = 0;
  // Told at the process's last close.
  virtual std::int32_t ProcessClosing(std::int64_t processId) = 0;
  // The class of the sub-object for an attached window.
  virtual std::int32_t GetObjectClass(StereoAttachHandle handle, QUuid *classId) = 0;
};

// What stands for the driver's installation: it creates the driver and objects of its classes.
class StereoDriverBackEnd {
 public:
  virtual ~StereoDriverBackEnd() = default;
  virtual std::int32_t CreateDriver(std::unique_ptr<StereoDriver> *driver) = 0;
  virtual std::int32_t CreateObject(const QUuid &classId, const QUuid &interfaceId, StereoDriverObject **object) = 0;
};

// No driver: nothing can be created.
class AbsentStereoBackEnd : public StereoDriverBackEnd {
 public:
  std::int32_t CreateDriver(std::unique_ptr<StereoDriver> *) override { return stereo::kClassNotRegistered; }
  std::int32_t CreateObject(const QUuid &, const QUuid &, StereoDriverObject **) override {
    return stereo::kClassNotRegistered;
  }
};

// The back end the client creates drivers through (not owned); null restores the absent one.
// Install it while no open is outstanding.
void SetStereoDriverBackEnd(StereoDriverBackEnd *backEnd);

std::int32_t OpenStereoDisplay();
std::int32_t CloseStereoDisplay();
std::int32_t CheckStereoDisplay();
std::int32_t QueryStereoDisplay(std::uint32_t *value);
std::int32_t AttachStereoDisplay(QWidget *window, int flag, StereoAttachHandle *handle);
std::int32_t DetachStereoDisplay(StereoAttachHandle handle);
std::int32_t StereoDisplayOn(StereoAttachHandle handle);
std::int32_t StereoDisplayOff(StereoAttachHandle handle);
// The sub-object of an attached window with that interface; 0 leaves `object` as it was when the
// driver names no class for it.
std::int32_t GetStereoDriverObject(StereoAttachHandle handle, const QUuid &interfaceId, StereoDriverObject **object);

// The client as the application's start-up and exit use it (core/services.h).
class StereoDisplayService : public StereoDisplayClient {
 public:
  int Open() override;
  std::uint32_t Query() override;
  void Close() override;
};

// Installs the client for the program, with the absent back end.
void InstallStereoDisplay();
