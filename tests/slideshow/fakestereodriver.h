// A stereo display driver for the tests: it records every call it gets in order, answers with the
// codes a test sets, and posts its repaint message to an attached window on request.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>
#include <functional>

#include "platform/appevents.h"
#include "slideshow/stereodisplay.h"

namespace stereo_test {

// The class the fake driver names for a window's sub-object.
inline const QUuid kFakeObjectClass{QStringLiteral("{8E5D3C0A-4B6F-4E11-9A2B-2F6C1D7E9A10}")};

struct FakeStereoBackEnd : StereoDriverBackEnd {
  // What the driver answers, by call.
  std::int32_t create = 0, attach = 0, detach = 0, on = 0, off = 0, query = 0, objectClass = 0, createObject = 0;
  std::uint32_t value = 0xC123;  // the repaint message's id
  bool giveObject = true;
  // Runs inside Attach (a test makes it throw).
  std::function<void()> duringAttach;
  QStringList calls;
  int liveObjects = 0;
  QPointer<QWidget> attached;

  struct Driver : StereoDriver {
    explicit Driver(FakeStereoBackEnd &owner) : b(owner) {}
    std::int32_t Attach(QWidget *window, int flag, StereoAttachHandle *handle, std::uint32_t options) override {
      b.calls << QStringLiteral("attach %1 %2").arg(flag).arg(options, 0, 16);
      if (b.duringAttach) b.duringAttach();
      if (b.attach >= 0) {
        *handle = &b;
        b.attached = window;
      }
      return b.attach;
    }
    std::int32_t Detach(StereoAttachHandle handle) override {
      b.calls << (handle ? QStringLiteral("detach") : QStringLiteral("detach 0"));
      return b.detach;
    }
    std::int32_t On(StereoAttachHandle) override { return b.calls << QStringLiteral("on"), b.on; }
    std::int32_t Off(StereoAttachHandle) override { return b.calls << QStringLiteral("off"), b.off; }
    std::int32_t QueryValue(std::uint32_t *v) override {
      b.calls << QStringLiteral("query");
      *v = b.value;
      return b.query;
    }
    std::int32_t ProcessClosing(std::int64_t) override { return b.calls << QStringLiteral("process closing"), 0; }
    std::int32_t GetObjectClass(StereoAttachHandle, QUuid *classId) override {
      b.calls << QStringLiteral("object class");
      *classId = kFakeObjectClass;
      return b.objectClass;
    }
    ~Driver() override { b.calls << QStringLiteral("released"); }
    FakeStereoBackEnd &b;
  };

  struct Object : StereoDriverObject {
    explicit Object(FakeStereoBackEnd &owner) : b(owner) { ++b.liveObjects; }
    void Release() override {
      b.calls << QStringLiteral("object released");
      --b.liveObjects;
      delete this;
    }
    FakeStereoBackEnd &b;
  };

  std::int32_t CreateDriver(std::unique_ptr<StereoDriver> *driver) override {
    calls << QStringLiteral("create driver");
    if (create >= 0) *driver = std::make_unique<Driver>(*this);
    return create;
  }
  std::int32_t CreateObject(const QUuid &classId, const QUuid &interfaceId, StereoDriverObject **object) override {
    calls << QStringLiteral("create object %1").arg(interfaceId == stereo::kWindowObjectInterface && classId == kFakeObjectClass);
    if (createObject >= 0 && giveObject) *object = new Object(*this);
    return createObject;
  }

  // The driver asks the attached window to repaint.
  bool PostRepaint(std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
    return PostAppMessage(attached, value, wParam, lParam);
  }
};

// Installs a fake back end for the length of a scope.
class ScopedStereoBackEnd {
 public:
  explicit ScopedStereoBackEnd(FakeStereoBackEnd &fake) { SetStereoDriverBackEnd(&fake); }
  ~ScopedStereoBackEnd() { SetStereoDriverBackEnd(nullptr); }
  ScopedStereoBackEnd(const ScopedStereoBackEnd &) = delete;
  ScopedStereoBackEnd &operator=(const ScopedStereoBackEnd &) = delete;
};

}  // namespace stereo_test
