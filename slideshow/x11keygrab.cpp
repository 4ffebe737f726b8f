// The PrintScreen grab of protected albums and the window check on X11.
#include "slideshow/x11keygrab.h"

#include <xcb/xcb.h>

#include <QtCore/QList>
#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>

namespace {

// The key symbols that PrintScreen gives: Print, and Sys_Req, which many keyboards send for it
// while Alt is held.
constexpr std::uint32_t kPrintSymbols[] = {0xff61, 0xff15};

// The connection belongs to Qt, so callers borrow it and must not close it. Null means that there
// is no X11 display to ask, and each caller has its own answer for that.
xcb_connection_t *ProgramConnection() {
  if (!OnX11()) return nullptr;
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The modifier states the grab covers: every combination of Shift, Control, Alt (Mod1) and
// Super (Mod4), each with and without Caps Lock and Num Lock (Mod2).
QList<std::uint16_t> ModifierStates() {
  // X11 matches a key grab against the exact modifier state, so each state needs a grab of its
  // own: 16 combinations times 4 lock states give 64.
  QList<std::uint16_t> states;
  const std::uint16_t keys[] = {XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_1, XCB_MOD_MASK_4};
  for (int combination = 0; combination < 16; ++combination) {
    std::uint16_t held = 0;
    // Each bit of the counter stands for one key of the array: combination 5 (binary 0101) holds
    // Shift and Mod1.
    for (int bit = 0; bit < 4; ++bit)
      if (combination & (1 << bit)) held |= keys[bit];
    for (const int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
      states << std::uint16_t(held | locks);
  }
  return states;
}

}  // namespace

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool X11WindowExists(std::uint32_t window) {
  xcb_connection_t *connection = ProgramConnection();
  if (!connection || window == 0) return false;
  xcb_generic_error_t *error = nullptr;
  // Waits for the server's answer. A window that is gone gives an error and no reply; both
  // pointers are freed below, which is harmless for the null one.
  xcb_get_window_attributes_reply_t *reply =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), &error);
  const bool exists = reply != nullptr;
  std::free(reply);
  std::free(error);
  return exists;
}

std::optional<QSize> X11WindowSize(std::uint32_t window) {
  xcb_connection_t *connection = ProgramConnection();
  if (!connection || window == 0) return std::nullopt;
  xcb_generic_error_t *error = nullptr;
  xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error);
  // Stays empty when the server does not know the window, which keeps a failed query distinct from
  // any real size.
  std::optional<QSize> size;
  if (reply) size = QSize(reply->width, reply->height);
  std::free(reply);
  std::free(error);
  return size;
}

// An owner of 0 is refused, so this function can set or replace an owner but not remove one.
bool X11SetOwner(std::uint32_t window, std::uint32_t owner) {
  xcb_connection_t *connection = ProgramConnection();
  if (!connection || window == 0 || owner == 0) return false;
  const xcb_void_cookie_t cookie = xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window,
                                                               XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
  // The checked request keeps its error for this call, which waits until the server has handled
  // the change. Null means that it was accepted.
  xcb_generic_error_t *error = xcb_request_check(connection, cookie);
  std::free(error);
  return error == nullptr;
}

std::uint32_t X11OwnerOf(std::uint32_t window) {
  xcb_connection_t *connection = ProgramConnection();
  if (!connection || window == 0) return 0;
  xcb_get_property_reply_t *reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
  std::uint32_t owner = 0;
  // A window without the property still gives a reply, but with an empty value, so the length is
  // tested before the id is read; the result is then 0.
  if (reply && xcb_get_property_value_length(reply) >= 4)
    owner = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
  std::free(reply);
  return owner;
}

// Without an X11 connection no grab is tried, and m_reason tells which case applies.
PrintScreenGuard::PrintScreenGuard() {
  if (xcb_connection_t *connection = ProgramConnection()) {
    Grab(connection);
    return;
  }
  const QString platform = QGuiApplication::platformName();
  m_reason = platform.startsWith(QLatin1String("wayland"))
                 ? QStringLiteral("Wayland lets no program hold the PrintScreen key: screenshots of this album stay possible.")
                 : QStringLiteral("No X11 display (the window system is \"%1\"): the PrintScreen key is not held.").arg(platform);
}

PrintScreenGuard::PrintScreenGuard(xcb_connection_t *connection) { Grab(connection); }

// Finds the root window and the key codes, then asks for every grab. Each early return leaves its
// explanation in m_reason.
void PrintScreenGuard::Grab(xcb_connection_t *connection) {
  if (!connection || xcb_connection_has_error(connection)) {
    m_reason = QStringLiteral("The X11 connection is broken: the PrintScreen key is not held.");
    return;
  }
  const xcb_setup_t *setup = xcb_get_setup(connection);
  const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
  if (!screen.rem) {
    m_reason = QStringLiteral("The X11 display has no screen: the PrintScreen key is not held.");
    return;
  }
  // Stored before any grab is made, so that the destructor can release whatever is granted, even
  // if other grabs are refused.
  m_connection = connection;
  m_root = screen.data->root;
  // The key codes that carry the key's symbols, from the keyboard's own map.
  const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
  // The request takes a first code and a count: codes 8 to 255 give a count of 248, which fits its
  // single byte.
  xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
  if (map) {
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
    const int perCode = map->keysyms_per_keycode;
    // The map is one flat array with perCode symbols for each key: with 7 per key, symbol 2 of the
    // fourth key is at 3 * 7 + 2 = 23. The scan ends once four key codes are stored.
    for (int code = 0; code < count && m_keycodeCount < 4; ++code)
      for (int i = 0; i < perCode; ++i) {
        const xcb_keysym_t symbol = symbols[code * perCode + i];
        if (symbol != kPrintSymbols[0] && symbol != kPrintSymbols[1]) continue;
        m_keycodes[m_keycodeCount++] = std::uint8_t(first + code);
        // One match is enough; a key that carries both symbols must not be stored twice.
        break;
      }
    std::free(map);
  }
  if (m_keycodeCount == 0) {
    m_reason = QStringLiteral("The keyboard has no PrintScreen key: nothing is held.");
    // With no such key there is nothing left to hold, so the guard counts as active although
    // m_reason is filled. A filled reason alone therefore does not mean failure.
    m_active = true;
    return;
  }
  // All grabs are sent before the first answer is awaited, which avoids a separate round trip for
  // each of the 64 states per key code.
  QList<xcb_void_cookie_t> cookies;
  for (int k = 0; k < m_keycodeCount; ++k)
    for (const std::uint16_t state : ModifierStates())
      cookies << xcb_grab_key_checked(connection, 1, m_root, state, m_keycodes[k], XCB_GRAB_MODE_ASYNC,
                                      XCB_GRAB_MODE_ASYNC);
  int refused = 0;
  for (const xcb_void_cookie_t &cookie : cookies)
    if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
      ++refused;
      std::free(error);
    }
  // A single refusal makes the guard inactive, since PrintScreen with that modifier state is not
  // covered. The grabs that were granted stay until the destructor.
  m_active = refused == 0;
  if (refused)
    m_reason = QStringLiteral("The X server refused %1 of the %2 PrintScreen key grabs: another program holds the key.")
                   .arg(refused)
                   .arg(cookies.size());
}

PrintScreenGuard::~PrintScreenGuard() {
  // On a broken connection nothing can be sent, and the server drops a client's grabs when its
  // connection closes.
  if (!m_connection || xcb_connection_has_error(m_connection)) return;
  // Only grabs of this connection go; another program's grabs of the key stay.
  for (int k = 0; k < m_keycodeCount; ++k)
    for (const std::uint16_t state : ModifierStates()) xcb_ungrab_key(m_connection, m_keycodes[k], m_root, state);
  // The ungrab requests only wait in the output buffer until this sends them; without it the key
  // could stay held for a while.
  xcb_flush(m_connection);
}
