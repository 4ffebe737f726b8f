// The stereo display client: one driver object per thread, the opens counted per thread and per
// process, each call forwarded with the driver's answer turned into the client's codes.
#include "slideshow/stereodisplay.h"

#include <atomic>
#include <unistd.h>

#include "core/app.h"

namespace {

AbsentStereoBackEnd g_absent;
// Never null, so the calls through it need no test.
StereoDriverBackEnd *g_backEnd = &g_absent;
// Shared by all threads and therefore atomic, whereas t_client belongs to one thread and needs no
// lock.
std::atomic<int> g_processOpens{0};

// The calling thread's driver and how often the thread opened the client.
struct ThreadClient {
  std::unique_ptr<StereoDriver> driver;
  int opens = 0;
};
thread_local ThreadClient t_client;

// A negative answer of the driver passes; any other is success.
std::int32_t forward(std::int32_t result) { return result < 0 ? result : stereo::kOk; }

}  // namespace

void SetStereoDriverBackEnd(StereoDriverBackEnd *backEnd) { g_backEnd = backEnd ? backEnd : &g_absent; }

// The thread's first open creates its driver; further ones only count. The counts rise after
// success alone, so a failed open must not be paired with a close.
std::int32_t OpenStereoDisplay() {
  if (!t_client.driver && t_client.opens == 0) {
    std::unique_ptr<StereoDriver> driver;
    const std::int32_t created = g_backEnd->CreateDriver(&driver);
    if (created < 0) return created;
    // A back end that answers success without a driver has opened nothing.
    if (!driver) return stereo::kNoInterface;
    // The answer is ignored: a refusal here doesn't fail the open.
    driver->Detach(nullptr);
    t_client.driver = std::move(driver);
  }
  ++g_processOpens;
  ++t_client.opens;
  return stereo::kOk;
}

// The process is tested before the thread. While only thread A has the client open, thread B gets
// kNotOpenOnThread; after A's last close both get kNotOpen. Both codes differ from 0, so callers
// can test the result as a condition.
std::int32_t CheckStereoDisplay() {
  if (g_processOpens.load() <= 0) return stereo::kNotOpen;
  if (t_client.opens <= 0 || !t_client.driver) return stereo::kNotOpenOnThread;
  return stereo::kOk;
}

std::int32_t CloseStereoDisplay() {
  if (const std::int32_t check = CheckStereoDisplay()) return check;
  // Has to precede the reset below, which destroys the driver being told. After two opens on a
  // single thread, the first close only counts down; the second reaches both steps.
  if (g_processOpens.load() == 1) t_client.driver->ProcessClosing(std::int64_t(getpid()));
  if (t_client.opens == 1) t_client.driver.reset();
  --g_processOpens;
  --t_client.opens;
  return stereo::kOk;
}

std::int32_t QueryStereoDisplay(std::uint32_t *value) {
  if (const std::int32_t check = CheckStereoDisplay()) return check;
  if (!value) return stereo::kNotWritable;
  return forward(t_client.driver->QueryValue(value));
}

std::int32_t AttachStereoDisplay(QWidget *window, int flag, StereoAttachHandle *handle) {
  if (const std::int32_t check = CheckStereoDisplay()) return check;
  if (!window) return stereo::kNotAWindow;
  if (!handle) return stereo::kNotWritable;
  const std::int32_t result = t_client.driver->Attach(window, flag, handle, stereo::kAttachOptions);
  // Tested before forward(), which would pass this negative answer on unchanged.
  if (result == stereo::kDriverAttachBusy) return stereo::kAttachRefused;
  return forward(result);
}

std::int32_t DetachStereoDisplay(StereoAttachHandle handle) {
  if (const std::int32_t check = CheckStereoDisplay()) return check;
  return forward(t_client.driver->Detach(handle));
}

std::int32_t StereoDisplayOn(StereoAttachHandle handle) {
  if (const std::int32_t check = CheckStereoDisplay()) return check;
  return forward(t_client.driver->On(handle));
}

std::int32_t StereoDisplayOff(StereoAttachHandle handle) {
  if (const std::int32_t check = CheckStereoDisplay()) return check;
  return forward(t_client.driver->Off(handle));
}

std::int32_t GetStereoDriverObject(StereoAttachHandle handle, const QUuid &interfaceId, StereoDriverObject **object) {
  if (const std::int32_t check = CheckStereoDisplay()) return check;
  if (!object) return stereo::kNotWritable;
  QUuid classId;
  // No class for the handle counts as success with `object` untouched, so a caller must set it to
  // null beforehand to notice.
  if (t_client.driver->GetObjectClass(handle, &classId) < 0) return stereo::kOk;
  // A local receives the result, so a failed creation never writes to the caller's pointer.
  StereoDriverObject *created = nullptr;
  const std::int32_t result = g_backEnd->CreateObject(classId, interfaceId, &created);
  if (result < 0) return result;
  if (!created) return stereo::kNoInterface;
  *object = created;
  return stereo::kOk;
}

int StereoDisplayService::Open() { return OpenStereoDisplay(); }

std::uint32_t StereoDisplayService::Query() {
  std::uint32_t value = 0;
  // Any failure reads as 0, even if the driver had already written a value.
  return QueryStereoDisplay(&value) == stereo::kOk ? value : 0;
}

// The code is dropped; without an open on this thread the call changes nothing.
void StereoDisplayService::Close() { CloseStereoDisplay(); }

void InstallStereoDisplay() {
  // Static, because Services() keeps its address after this function returns.
  static StereoDisplayService service;
  SetStereoDriverBackEnd(nullptr);
  Services().stereoDisplay = &service;
}
