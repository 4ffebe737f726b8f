// The stereo display client: its codes, the opens it counts per thread and per process, and what
// it passes to the driver and back.
#include <gtest/gtest.h>

#include <QtWidgets/QWidget>
#include <thread>

#include "slideshow/stereodisplay.h"
#include "tests/slideshow/fakestereodriver.h"

namespace {

using stereo_test::FakeStereoBackEnd;
using stereo_test::ScopedStereoBackEnd;

class StereoClient : public ::testing::Test {
 protected:
  void TearDown() override {
    // Whatever a test left open is closed, so that the next one starts with none.
    while (CheckStereoDisplay() == stereo::kOk) CloseStereoDisplay();
  }
  FakeStereoBackEnd fake;
  ScopedStereoBackEnd scope{fake};
};

TEST(StereoClientAbsent, NothingOpensWithoutADriver) {
  SetStereoDriverBackEnd(nullptr);
  EXPECT_EQ(OpenStereoDisplay(), stereo::kClassNotRegistered);
  EXPECT_EQ(CheckStereoDisplay(), stereo::kNotOpen);
  std::uint32_t value = 7;
  EXPECT_EQ(QueryStereoDisplay(&value), stereo::kNotOpen);
  EXPECT_EQ(value, 7u);
  StereoDisplayService service;
  EXPECT_NE(service.Open(), 0);
  EXPECT_EQ(service.Query(), 0u);
}

TEST_F(StereoClient, EveryCallButOpenNeedsAnOpenClient) {
  QWidget window;
  StereoAttachHandle handle = nullptr;
  StereoDriverObject *object = nullptr;
  std::uint32_t value = 0;
  for (std::int32_t code : {CloseStereoDisplay(), QueryStereoDisplay(&value), AttachStereoDisplay(&window, 1, &handle),
                            DetachStereoDisplay(handle), StereoDisplayOn(handle), StereoDisplayOff(handle),
                            GetStereoDriverObject(handle, stereo::kWindowObjectInterface, &object)})
    EXPECT_EQ(code, stereo::kNotOpen);
  EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(StereoClient, OpensNestPerThreadAndTheLastCloseEndsTheDriver) {
  ASSERT_EQ(OpenStereoDisplay(), stereo::kOk);
  ASSERT_EQ(OpenStereoDisplay(), stereo::kOk);
  // One driver for the thread, told at once that nothing is attached.
  EXPECT_EQ(fake.calls, (QStringList{"create driver", "detach 0"}));
  // Another thread that did not open has no driver of its own.
  std::int32_t other = 0;
  std::thread([&] { other = CheckStereoDisplay(); }).join();
  EXPECT_EQ(other, stereo::kNotOpenOnThread);
  fake.calls.clear();
  EXPECT_EQ(CloseStereoDisplay(), stereo::kOk);
  EXPECT_TRUE(fake.calls.isEmpty());
  EXPECT_EQ(CheckStereoDisplay(), stereo::kOk);
  EXPECT_EQ(CloseStereoDisplay(), stereo::kOk);
  EXPECT_EQ(fake.calls, (QStringList{"process closing", "released"}));
  EXPECT_EQ(CheckStereoDisplay(), stereo::kNotOpen);
}

TEST_F(StereoClient, AFailedCreationOpensNothing) {
  fake.create = stereo::kClassNotRegistered;
  EXPECT_EQ(OpenStereoDisplay(), stereo::kClassNotRegistered);
  EXPECT_EQ(CheckStereoDisplay(), stereo::kNotOpen);
}

TEST_F(StereoClient, DriverAnswersBecomeTheClientsCodes) {
  ASSERT_EQ(OpenStereoDisplay(), stereo::kOk);
  QWidget window;
  StereoAttachHandle handle = nullptr;
  EXPECT_EQ(AttachStereoDisplay(nullptr, 1, &handle), stereo::kNotAWindow);
  std::uint32_t value = 0;
  EXPECT_EQ(QueryStereoDisplay(nullptr), stereo::kNotWritable);
  EXPECT_EQ(QueryStereoDisplay(&value), stereo::kOk);
  EXPECT_EQ(value, fake.value);

  const struct {
    std::int32_t driver, client;
  } attaches[] = {{0, 0},
                  {5, 0},  // a positive answer is success
                  {stereo::kDriverAttachBusy, stereo::kAttachRefused},
                  {std::int32_t(0x80004005u), std::int32_t(0x80004005u)}};
  for (const auto &c : attaches) {
    fake.attach = c.driver;
    EXPECT_EQ(AttachStereoDisplay(&window, 1, &handle), c.client) << std::hex << c.driver;
  }
  EXPECT_TRUE(fake.calls.contains(QStringLiteral("attach 1 1000100")));
  fake.on = 3;
  fake.off = std::int32_t(0x80070005u);
  EXPECT_EQ(StereoDisplayOn(handle), stereo::kOk);
  EXPECT_EQ(StereoDisplayOff(handle), std::int32_t(0x80070005u));
  fake.query = std::int32_t(0x8000FFFFu);
  EXPECT_EQ(QueryStereoDisplay(&value), std::int32_t(0x8000FFFFu));
}

TEST_F(StereoClient, TheSubObjectComesFromTheClassTheDriverNames) {
  ASSERT_EQ(OpenStereoDisplay(), stereo::kOk);
  QWidget window;
  StereoAttachHandle handle = nullptr;
  ASSERT_EQ(AttachStereoDisplay(&window, 1, &handle), stereo::kOk);
  StereoDriverObject *object = nullptr;
  EXPECT_EQ(GetStereoDriverObject(handle, stereo::kWindowObjectInterface, &object), stereo::kOk);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(fake.calls.contains(QStringLiteral("create object 1")));
  object->Release();

  // No class from the driver: success, and the pointer as it was.
  fake.objectClass = std::int32_t(0x80004001u);
  auto *before = reinterpret_cast<StereoDriverObject *>(&fake);
  object = before;
  EXPECT_EQ(GetStereoDriverObject(handle, stereo::kWindowObjectInterface, &object), stereo::kOk);
  EXPECT_EQ(object, before);
  // The class cannot be created: its code.
  fake.objectClass = 0;
  fake.createObject = stereo::kClassNotRegistered;
  object = nullptr;
  EXPECT_EQ(GetStereoDriverObject(handle, stereo::kWindowObjectInterface, &object), stereo::kClassNotRegistered);
  // Created without an object counts as a failure.
  fake.createObject = 0;
  fake.giveObject = false;
  EXPECT_LT(GetStereoDriverObject(handle, stereo::kWindowObjectInterface, &object), 0);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(fake.liveObjects, 0);
}

}  // namespace
