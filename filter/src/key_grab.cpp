/*
 * Implements KeyGrab. grab() turns a keysym into the keycodes that type it and pairs each keycode
 * with every mix of Caps Lock, Num Lock and Scroll Lock. It then passively grabs each pair on the
 * root window. grabs_ records the pairs the server accepted; holds() answers from it, and
 * release() and the destructor undo them. Moving the grab adds the new pairs before it drops stale
 * ones, and a refusal leaves nothing held. Each change ends with sync(), so the server has applied
 * it before the call returns.
 */
#include "key_grab.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <X11/keysym.h>

namespace filter {
namespace {

// xcb replies and errors are malloc'd and must be released with free().
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

// Reads the whole keyboard mapping in one request. The result is empty when the request fails or
// when no key carries the keysym.
std::vector<xcb_keycode_t> KeyGrab::keycodesOf(std::uint32_t keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int first = setup->min_keycode;
    // Keycodes are 8-bit and min_keycode is at least 8, so count never exceeds 248 and fits the
    // 8-bit length field.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    std::vector<xcb_keycode_t> keycodes;
    if (!mapping)
        return keycodes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    // The key that types it unshifted; any key that has it somewhere when none does.
    for (int column : {0, -1}) {
        for (int i = 0; i < count; ++i) {
            // Each keycode has a row of perKey keysyms. Example: with min_keycode 8 and perKey 4,
            // keycode 10 is i = 2, so its row starts at syms + 8.
            const xcb_keysym_t* row = syms + i * perKey;
            const bool match =
                column == 0 ? row[0] == keysym : std::find(row, row + perKey, keysym) != row + perKey;
            if (match)
                keycodes.push_back(static_cast<xcb_keycode_t>(first + i));
        }
        // The whole-row pass (-1) runs only when column 0 matched nothing, so unshifted matches
        // always win. Every matching keycode is kept, not just the first.
        if (!keycodes.empty())
            break;
    }
    return keycodes;
}

// Returns the distinct modifier masks built from the Lock bit for Caps Lock plus whichever bits
// Num Lock and Scroll Lock occupy. There are at most eight masks.
std::vector<std::uint16_t> KeyGrab::lockCombinations() const {
    // Num Lock and Scroll Lock sit on whichever modifier bits the keyboard mapping gives them.
    const auto numLock = keycodesOf(XK_Num_Lock);
    const auto scrollLock = keycodesOf(XK_Scroll_Lock);
    std::uint16_t numMask = 0;
    std::uint16_t scrollMask = 0;
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (modifiers) {
        const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        // The modifier map has 8 modifiers with keycodes_per_modifier slots each, and bit mod of a
        // mask stands for modifier mod. Example: Num Lock on Mod2 (index 4) gives numMask 0x10.
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t kc = keys[mod * perModifier + i];
                // A zero keycode marks an unused slot.
                if (kc == 0)
                    continue;
                if (std::find(numLock.begin(), numLock.end(), kc) != numLock.end())
                    numMask |= static_cast<std::uint16_t>(1u << mod);
                if (std::find(scrollLock.begin(), scrollLock.end(), kc) != scrollLock.end())
                    scrollMask |= static_cast<std::uint16_t>(1u << mod);
            }
        }
    }
    std::vector<std::uint16_t> combinations;
    for (const std::uint16_t caps : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}}) {
        for (const std::uint16_t num : {std::uint16_t{0}, numMask}) {
            for (const std::uint16_t scroll : {std::uint16_t{0}, scrollMask}) {
                const auto mask = static_cast<std::uint16_t>(caps | num | scroll);
                // Duplicates are dropped. If neither Num Lock nor Scroll Lock has a modifier, only
                // masks 0 and Lock remain, giving two grabs per key instead of eight.
                if (std::find(combinations.begin(), combinations.end(), mask) == combinations.end())
                    combinations.push_back(mask);
            }
        }
    }
    return combinations;
}

KeyGrab::Result KeyGrab::grab(std::uint32_t keysym) {
    std::vector<Grab> wanted;
    // A keysym of 0 yields no keycodes, so grab() takes the NoSuchKey path and releases
    // everything.
    for (const xcb_keycode_t kc : keysym == 0 ? std::vector<xcb_keycode_t>{} : keycodesOf(keysym)) {
        for (const std::uint16_t mods : lockCombinations())
            wanted.push_back({kc, mods});
    }
    if (wanted.empty()) {
        release();
        return Result::NoSuchKey;
    }
    // Grabs already held stay in place, so the key is never free for a moment while the grab moves.
    auto held = [](const std::vector<Grab>& grabs, const Grab& g) {
        return std::any_of(grabs.begin(), grabs.end(), [&](const Grab& h) {
            return h.keycode == g.keycode && h.modifiers == g.modifiers;
        });
    };
    // Every checked request is sent before any error is awaited.
    std::vector<std::pair<Grab, xcb_void_cookie_t>> requests;
    for (const Grab& g : wanted) {
        if (!held(grabs_, g))
            requests.push_back({g, xcb_grab_key_checked(connection_, 0, root_, g.modifiers, g.keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    }
    bool refused = false;
    std::vector<Grab> added;
    for (const auto& [g, cookie] : requests) {
        Reply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        // BadAccess (another client holds the key) is the usual refusal; any error leaves it ungrabbed.
        if (error)
            refused = true;
        else
            added.push_back(g);
    }
    // The new grabs that did succeed are added to grabs_ only so that release() ungrabs them
    // together with the old ones.
    if (refused) {
        grabs_.insert(grabs_.end(), added.begin(), added.end());
        release();
        return Result::Refused;
    }
    // Stale pairs are ungrabbed only after every wanted pair is held.
    for (const Grab& g : grabs_) {
        if (!held(wanted, g))
            xcb_ungrab_key(connection_, g.keycode, root_, g.modifiers);
    }
    grabs_ = std::move(wanted);
    sync();
    return Result::Grabbed;
}

// Ungrabs every recorded pair and empties grabs_. With nothing held, it only costs the round trip.
void KeyGrab::release() {
    for (const Grab& grab : grabs_)
        xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers);
    grabs_.clear();
    sync();
}

// A round trip: once it returns, the server has applied every grab change made before it.
void KeyGrab::sync() const {
    // The reply is freed at once; only waiting for it matters.
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

// The keycode matches under any modifier mask, so a press counts whatever locks are on.
bool KeyGrab::holds(xcb_keycode_t keycode) const {
    return std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.keycode == keycode; });
}

} // namespace filter
