#include "xtest_playback.h"

#include "key_string_player.h"
#include "virtual_keys.h"
#include "x11_keyboard_layout.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace pondra {
namespace {

// Longest stretch spent delivering before the event loop gets a turn.
constexpr auto kSlice = std::chrono::milliseconds(10);

} // namespace

CXTestPlayback::CXTestPlayback(_XDisplay* display, const CX11KeyboardLayout& layout)
    : display_(display), layout_(layout), spare_(display) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { DeliverSlice(); });
    restoreTimer_.setSingleShot(true);
    restoreTimer_.setInterval(kRestoreDelay);
    QObject::connect(&restoreTimer_, &QTimer::timeout, [this] {
        if (!player_)
            spare_.Restore();
    });
}

CXTestPlayback::~CXTestPlayback() {
    if (player_)
        Cancel();
}

bool CXTestPlayback::Install(CKeyStringPlayer& player) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor))
        return false;
    player_ = &player;
    held_.clear();
    restoreTimer_.stop();
    timer_.start();
    return true;
}

bool CXTestPlayback::Remove() {
    // Removed other than by the player running out of events: the playback was cut short, and keys it
    // pressed (a modifier held around a group) must not stay down in the server.
    if (!advancing_)
        ReleaseHeldKeys();
    timer_.stop();
    player_ = nullptr;
    if (!spare_.Empty())
        restoreTimer_.start();
    return true;
}

void CXTestPlayback::Cancel() {
    if (player_)
        player_->CancelPlayback();
}

void CXTestPlayback::DeliverSlice() {
    const auto end = std::chrono::steady_clock::now() + kSlice;
    while (player_ && std::chrono::steady_clock::now() < end) {
        EventMsg event;
        player_->PlaybackProc(HC_GETNEXT, 0, &event);
        if (!Deliver(event)) {
            Cancel();
            return;
        }
        advancing_ = true;
        player_->PlaybackProc(HC_SKIP, 0, nullptr);
        advancing_ = false;
    }
}

unsigned CXTestPlayback::keycodeOf(std::uint32_t paramL) {
    const auto code = static_cast<int>(paramL);
    if (vk::isCharacter(code))
        return spare_.KeycodeFor(vk::characterOf(code));
    return layout_.Keycode(code & 0xFF);
}

bool CXTestPlayback::Deliver(const EventMsg& event) {
    const bool down = event.message == WM_KEYDOWN || event.message == WM_SYSKEYDOWN;
    // A character's key is bound when it goes down; its release uses the keycode it went down on.
    const unsigned keycode = down || !vk::isCharacter(static_cast<int>(event.paramL))
                                 ? keycodeOf(event.paramL)
                                 : lastCharacterKeycode_;
    if (keycode == 0) // a key this keyboard does not have is not typed
        return true;
    if (down && vk::isCharacter(static_cast<int>(event.paramL)))
        lastCharacterKeycode_ = keycode;
    if (!XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime))
        return false;
    // The round trip makes sure the server has taken this event before the next one is offered.
    XSync(display_, False);
    if (down)
        held_.insert(keycode);
    else
        held_.erase(keycode);
    return true;
}

void CXTestPlayback::ReleaseHeldKeys() {
    for (const unsigned keycode : held_)
        XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    held_.clear();
    XSync(display_, False);
}

} // namespace pondra
