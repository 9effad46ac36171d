// X11 key grabs through xcb, with application shortcuts where there is no X11 session.
#include "app/GlobalHotKeys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Delivers two key combinations to one callback, by a route chosen in the constructor. On the xcb
// platform it opens its own X connection, grabs the keys on the root window, and lets a socket
// notifier call readX11, which turns key presses into callback calls. On another platform, or when
// the connection fails, application shortcuts make the same calls. A non-null m_connection marks
// the X11 route, the only one the destructor has to undo.
constexpr uint32_t KeysymF6 = 0xFFC3;
constexpr uint32_t KeysymF8 = 0xFFC5;
constexpr uint16_t HotKeyModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
// Caps Lock and Num Lock must not stop the key: grab with each of their combinations.
constexpr uint16_t LockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The reply is one flat array with perCode keysyms per key, so the index divided by perCode gives
// the key: with first 8 and perCode 7, index 415 is 8 + 59 = 67. Returns 0 when there is no reply
// or no match; Grab refuses that value.
uint8_t KeycodeOf(xcb_connection_t* c, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
    uint8_t found = 0;
    for (int i = 0; i < total && perCode > 0; ++i) {
        if (syms[i] == keysym) {
            found = static_cast<uint8_t>(first + i / perCode);
            break;
        }
    }
    std::free(reply);
    return found;
}

// All or nothing: if one lock combination is refused, all four are released, so the key never
// works in only some lock states.
bool Grab(xcb_connection_t* c, uint32_t root, uint8_t keycode)
{
    if (keycode == 0)
        return false;
    bool ok = true;
    for (uint16_t lock : LockVariants) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root, HotKeyModifiers | lock, keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer, so a refusal shows up here and not later as an event in
        // readX11.
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            ok = false;
        }
    }
    if (!ok)
        for (uint16_t lock : LockVariants)
            xcb_ungrab_key(c, keycode, root, HotKeyModifiers | lock);
    return ok;
}

} // namespace

GlobalHotKeys::GlobalHotKeys(QWidget* mainWindow, std::function<void(HotKey)> onKey)
    : QObject(mainWindow), m_onKey(std::move(onKey))
{
    if (QGuiApplication::platformName() == QLatin1String("xcb") && grabX11())
        return;
    auto add = [&](int key, HotKey which) {
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | key), mainWindow);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, which] { m_onKey(which); });
    };
    add(Qt::Key_F8, HotKey::Capture);
    add(Qt::Key_F6, HotKey::VideoWindow);
    m_capture = m_video = true;
}

GlobalHotKeys::~GlobalHotKeys()
{
    if (!m_connection)
        return;
    for (uint16_t lock : LockVariants) {
        if (m_capture)
            xcb_ungrab_key(m_connection, m_f8, m_root, HotKeyModifiers | lock);
        if (m_video)
            xcb_ungrab_key(m_connection, m_f6, m_root, HotKeyModifiers | lock);
    }
    xcb_flush(m_connection);
    delete m_notifier;
    xcb_disconnect(m_connection);
}

bool GlobalHotKeys::grabX11()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error must be asked for, and the
    // object still has to be released.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) {
        xcb_disconnect(c);
        return false;
    }
    m_connection = c;
    m_root = screen->root;
    m_f8 = KeycodeOf(c, KeysymF8);
    m_f6 = KeycodeOf(c, KeysymF6);
    // A refused key only leaves its flag false; the function still returns true, so that key gets
    // no shortcut instead.
    m_capture = Grab(c, m_root, m_f8);
    m_video = Grab(c, m_root, m_f6);
    xcb_flush(c);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readX11(); });
    return true;
}

void GlobalHotKeys::readX11()
{
    // Drains the queue, because xcb may read several events at once and the notifier does not fire
    // for those already in memory.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client and is not part of the type.
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (m_capture && key->detail == m_f8)
                m_onKey(HotKey::Capture);
            else if (m_video && key->detail == m_f6)
                m_onKey(HotKey::VideoWindow);
        }
        std::free(event);
    }
}
