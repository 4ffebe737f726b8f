// The PrintScreen key held for protected albums: on an X server of the test's own (Xvfb, choosing
// a free display) the guard holds the key in every modifier combination, so that another client's
// grab of it is refused while the guard lives and taken once it is gone; a key another client
// already holds is reported. Without X11 the guard holds nothing and says why, and a show of a
// protected album writes that to the log.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <cstdlib>
#include <memory>

#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/x11keygrab.h"
#include "tests/slideshow/fullscreenshowfixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/testxserver.h"

namespace {

// The code of the Print key on that server.
xcb_keycode_t PrintKey(xcb_connection_t *c) {
  const xcb_setup_t *setup = xcb_get_setup(c);
  const int first = setup->min_keycode, count = setup->max_keycode - first + 1;
  xcb_get_keyboard_mapping_reply_t *map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
  xcb_keycode_t found = 0;
  if (!map) return 0;
  const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
  for (int code = 0; code < count && !found; ++code)
    for (int i = 0; i < map->keysyms_per_keycode; ++i)
      if (symbols[code * map->keysyms_per_keycode + i] == 0xff61) found = xcb_keycode_t(first + code);
  std::free(map);
  return found;
}

// Whether another client may grab the key with those modifiers now (the grab is given back at once).
bool OthersMayGrab(xcb_connection_t *c, xcb_keycode_t key, std::uint16_t modifiers) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_generic_error_t *error = xcb_request_check(
      c, xcb_grab_key_checked(c, 1, root, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  if (error) {
    std::free(error);
    return false;
  }
  xcb_ungrab_key(c, key, root, modifiers);
  xcb_flush(c);
  return true;
}

TEST(PrintScreenGuard, HoldsTheKeyInEveryCombinationOnX11) {
  TestXServer server;
  QUIRVEL_REQUIRE_TOOL(server.Running(), "Xvfb (xvfb)");
  xcb_connection_t *program = server.Connect(), *other = server.Connect();
  ASSERT_TRUE(program && other);
  const xcb_keycode_t key = PrintKey(other);
  ASSERT_NE(key, 0);
  const std::uint16_t combinations[] = {0, XCB_MOD_MASK_1, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                        XCB_MOD_MASK_4 | XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                        XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 | XCB_MOD_MASK_SHIFT};
  {
    PrintScreenGuard guard(program);
    EXPECT_TRUE(guard.Active()) << guard.Reason().toStdString();
    EXPECT_TRUE(guard.Reason().isEmpty());
    for (const std::uint16_t m : combinations) EXPECT_FALSE(OthersMayGrab(other, key, m)) << "modifiers " << m;
  }
  // Given back with the guard.
  for (const std::uint16_t m : combinations) EXPECT_TRUE(OthersMayGrab(other, key, m)) << "modifiers " << m;

  // Another program holding the key (here with Alt) is reported, and the rest is still held.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  ASSERT_EQ(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_1, key, XCB_GRAB_MODE_ASYNC,
                                                          XCB_GRAB_MODE_ASYNC)),
            nullptr);
  PrintScreenGuard refused(program);
  EXPECT_FALSE(refused.Active());
  EXPECT_TRUE(refused.Reason().contains(QStringLiteral("another program holds the key"))) << refused.Reason().toStdString();
}

TEST(PrintScreenGuard, WithoutX11NothingIsHeldAndTheReasonIsGiven) {
  PrintScreenGuard guard;  // the tests run on the offscreen platform
  EXPECT_FALSE(guard.Active());
  EXPECT_TRUE(guard.Reason().contains(QStringLiteral("offscreen"))) << guard.Reason().toStdString();
  EXPECT_FALSE(X11WindowExists(1));
}

using fs_test::FullScreenShow;

// A show of a protected album tries to hold the key, and writes why it could not into the log.
TEST_F(FullScreenShow, ProtectedAlbumsShowTriesToHoldPrintScreen) {
  const QString before = QDir::currentPath();
  testing_support::TempDir logs;
  QDir::setCurrent(logs.path());
  const int debug = theApp.settings().nDebug;
  theApp.settings().nDebug = 1;
  CQuirvelView *view = ThreePictures();
  for (const bool protect : {false, true}) {
    view->GetAlbum()->llAlbumFlags = protect ? (AlbumFlag::Default | 0x20000 | 0x20000000) : AlbumFlag::Default;
    CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->HoldsPrintScreen());
    w->OnQuitSlideshow();
    Flush();
    EXPECT_EQ(logs.read(QStringLiteral("Quirvel.log")).contains("PrintScreen"), protect);
  }
  theApp.settings().nDebug = debug;
  QDir::setCurrent(before);
}

}  // namespace
