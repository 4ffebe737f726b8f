// The functions exported to plug-ins: the profile through UTF-16 strings and the caller's buffer,
// and the context of the active window.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/exports.h"
#include "platform/profilestore.h"
#include "platform/scopedhook.h"
#include "tests/core/fakes.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::ScopedProfile;

// The return value is the length of the whole text without its closing zero, whatever the size
// given, while the buffer takes at most size - 1 units and then the zero.
TEST(Exports, ProfileStringsFollowTheBufferRule) {
  ScopedProfile profile;
  ASSERT_EQ(WriteMyProfileString(u"QPX_Test", u"Greeting", u"Grüß \U0001F600"), 1);
  char16_t buffer[16];
  // The '#' filling shows a closing zero that was not written and keeps the text of an earlier
  // call from passing for this one.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(GetMyProfileString(u"qpx_test", u"GREETING", u"none", buffer, 16), 7);  // names without case
  EXPECT_EQ(QString::fromUtf16(buffer), QString::fromUtf16(u"Grüß \U0001F600"));

  // The text is 5 units plus a surrogate pair, 7 in all. Size 7 leaves room for 6, which would end
  // on the first half of the pair, so 5 are kept; size 6 gives the same 5 without any pair to
  // split.
  struct Case { int size; const char16_t *expected; } cases[] = {
      {8, u"Grüß \U0001F600"},  // 7 characters and the zero
      {7, u"Grüß "},            // one short: never half a pair
      {6, u"Grüß "},
      {3, u"Gr"},
      {1, u""},
  };
  for (const Case &c : cases) {
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The result stays 7 even where two characters fit, so a caller can tell that the text was
    // cut.
    EXPECT_EQ(GetMyProfileString(u"QPX_Test", u"Greeting", nullptr, buffer, c.size), 7) << c.size;
    EXPECT_EQ(QString::fromUtf16(buffer), QString::fromUtf16(c.expected)) << c.size;
  }
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(GetMyProfileString(u"QPX_Test", u"Greeting", nullptr, buffer, 0), 7);
  EXPECT_EQ(buffer[0], u'#');  // a size of 0 writes nothing
  EXPECT_EQ(GetMyProfileString(u"QPX_Test", u"Missing", u"fallback", buffer, 16), 8);
  EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("fallback"));
  // A null default counts as an empty text: the result is 0, and the zero overwrites the
  // "fallback" of the call before.
  EXPECT_EQ(GetMyProfileString(u"QPX_Test", u"Missing", nullptr, buffer, 16), 0);
  EXPECT_EQ(buffer[0], 0);
}

TEST(Exports, ProfileNumbersAndRemoval) {
  ScopedProfile profile;
  WriteMyProfileString(u"QPX_Test", u"Count", u"42 apples");
  // The number is read from the leading digits and the rest of the text is ignored.
  EXPECT_EQ(GetMyProfileInt(u"QPX_Test", u"Count", 7), 42);
  EXPECT_EQ(GetMyProfileInt(u"QPX_Test", u"Absent", 7), 7);
  EXPECT_EQ(WriteMyProfileString(u"QPX_Test", u"Count", nullptr), 1);  // a null value removes the key
  EXPECT_EQ(GetMyProfileInt(u"QPX_Test", u"Count", 7), 7);
  // Gives the section a key again, so that removing the section has something to remove.
  WriteMyProfileString(u"QPX_Test", u"Other", u"1");
  EXPECT_EQ(WriteMyProfileString(u"QPX_Test", nullptr, nullptr), 1);   // a null key the section
  EXPECT_FALSE(ProfileStore::instance().sections().contains(QStringLiteral("QPX_Test"), Qt::CaseInsensitive));
  // Without a section a write is refused with 0, and a read falls back to its default.
  EXPECT_EQ(WriteMyProfileString(nullptr, u"k", u"v"), 0);
  EXPECT_EQ(GetMyProfileInt(nullptr, nullptr, 3), 3);
}

TEST(Exports, ContextOfTheActiveWindow) {
  fakes::ServicesScope services;
  // The four pointers start as non-null markers that are compared but not followed, so finding
  // null afterwards proves that GetContext wrote each output.
  void *window = reinterpret_cast<void *>(1);
  CQuirvelDoc *album = reinterpret_cast<CQuirvelDoc *>(1);
  CView *view = reinterpret_cast<CView *>(1);
  MyPicture *picture = reinterpret_cast<MyPicture *>(1);
  EXPECT_EQ(GetContext(&window, &album, &view, &picture), 1);
  EXPECT_EQ(window, nullptr);  // no main window yet: all none
  EXPECT_EQ(album, nullptr);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(picture, nullptr);

  fakes::FakeFrame frame;
  QList<CView *> views;
  // The list is still empty, so the frame has no active view until one is added below.
  frame.views = &views;
  {
    ScopedValue mainFrame(g_pMainFrame, &frame);
    fakes::FakeAlbum doc;
    fakes::FakeView active(doc);
    active.picture = reinterpret_cast<MyPicture *>(&doc);
    views << &active;
    EXPECT_EQ(GetContext(&window, &album, &view, &picture), 1);
    EXPECT_EQ(view, &active);
    EXPECT_EQ(album, doc.AsAlbum());
    EXPECT_EQ(picture, active.picture);
    EXPECT_EQ(GetContext(nullptr, nullptr, nullptr, nullptr), 1);  // every output may be left out
  }

  EXPECT_EQ(GetAppDispatch(1), nullptr);  // no automation server
  // Returns itself only when addRef is true, so the last check also proves that the argument 1 is
  // passed on.
  struct Server : AutomationServer {
    bool Connect() override { return true; }
    void *GetAppDispatch(bool addRef) override { return addRef ? this : nullptr; }
  } server;
  Services().automationServer = &server;
  EXPECT_EQ(GetAppDispatch(1), &server);
}

}  // namespace
