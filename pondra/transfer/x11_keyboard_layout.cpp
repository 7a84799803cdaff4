#include "x11_keyboard_layout.h"

#include "virtual_keys.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace pondra {
namespace {

struct KeySyms {
    KeySym plain = NoSymbol;
    KeySym shifted = NoSymbol;
};

// Keys named by what they do, whatever layout is active.
constexpr std::pair<KeySym, int> kNamedKeys[] = {
    {XK_Shift_L, vk::Shift},
    {XK_Control_L, vk::Control},
    {XK_Alt_L, vk::Menu},
    {XK_Meta_L, vk::Menu},
    {XK_Shift_R, vk::Shift},
    {XK_Control_R, vk::Control},
    {XK_Caps_Lock, vk::Capital},
    {XK_Num_Lock, vk::NumLock},
    {XK_Scroll_Lock, vk::Scroll},
    {XK_Escape, vk::Escape},
    {XK_Return, vk::Return},
    {XK_Help, vk::Help},
    {XK_Print, vk::Snapshot},
    {XK_Tab, vk::Tab},
    {XK_Clear, vk::Clear},
    {XK_BackSpace, vk::Back},
    {XK_Delete, vk::Delete},
    {XK_Insert, vk::Insert},
    {XK_Left, vk::Left},
    {XK_Right, vk::Right},
    {XK_Up, vk::Up},
    {XK_Down, vk::Down},
    {XK_Prior, vk::Prior},
    {XK_Next, vk::Next},
    {XK_Home, vk::Home},
    {XK_End, vk::End},
    {XK_Pause, vk::Pause},
    {XK_space, vk::Space},
    {XK_KP_Multiply, vk::Multiply},
    {XK_KP_Add, vk::Add},
    {XK_KP_Subtract, vk::Subtract},
    {XK_KP_Divide, vk::Divide},
};

// Punctuation keys carry the codes of the US keys that type the same character...
constexpr std::pair<KeySym, int> kPunctuation[] = {
    {XK_semicolon, vk::Oem1},    {XK_equal, vk::OemPlus},    {XK_comma, vk::OemComma},
    {XK_minus, vk::OemMinus},    {XK_period, vk::OemPeriod}, {XK_slash, vk::Oem2},
    {XK_grave, vk::Oem3},        {XK_bracketleft, vk::Oem4}, {XK_backslash, vk::Oem5},
    {XK_bracketright, vk::Oem6}, {XK_apostrophe, vk::Oem7},
};

// ...or, failing that, the codes of the US keys in the same place (by the key's scan code).
constexpr std::pair<int, int> kPunctuationPlaces[] = {
    {12, vk::OemMinus}, {13, vk::OemPlus},   {26, vk::Oem4}, {27, vk::Oem6},
    {39, vk::Oem1},     {40, vk::Oem7},      {41, vk::Oem3}, {43, vk::Oem5},
    {51, vk::OemComma}, {52, vk::OemPeriod}, {53, vk::Oem2}, {86, vk::Oem102},
};

// Codes Windows leaves unassigned or to the keyboard maker, handed to keys that have no other name.
constexpr std::pair<int, int> kSpareRanges[] = {
    {0x88, 0x8F}, {0x97, 0x9F}, {0xC1, 0xDA}, {0xE3, 0xE4}, {0xE9, 0xF5}};

constexpr int kNumberOfFunctionKeys = 24;

// The keysym a character of a key string stands for (Latin-1 characters are their own keysyms).
KeySym keysymOfChar(unsigned char c) {
    switch (c) {
    case '\t':
        return XK_Tab;
    case '\r':
    case '\n': // a line feed is Enter (with Ctrl, which the player ignores)
        return XK_Return;
    case '\b':
        return XK_BackSpace;
    case 0x1B:
        return XK_Escape;
    default:
        if ((c >= 0x20 && c <= 0x7E) || c >= 0xA0)
            return c;
        return NoSymbol;
    }
}

int charOfKeysym(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<int>(sym - XK_a + 'A');
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        return static_cast<int>(sym);
    switch (sym) {
    case XK_Tab:
        return '\t';
    case XK_Return:
        return '\r';
    case XK_BackSpace:
        return '\b';
    case XK_Escape:
        return 0x1B;
    default:
        return 0;
    }
}

// The shift level the key's type gives to Shift alone (0 when Shift does not change the key).
int shiftLevel(const XkbKeyTypeRec& type) {
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        if (entry.active && entry.mods.mask == ShiftMask)
            return entry.level;
    }
    return 0;
}

struct XkbDescDeleter {
    void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
};

} // namespace

CX11KeyboardLayout::CX11KeyboardLayout(_XDisplay* display) : display_(display) {
    Refresh();
}

void CX11KeyboardLayout::Refresh() {
    keycodeOfKey_.fill(0);
    charKey_.fill(vk::NoKey);
    plainChar_.fill(0);

    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success)
        return;
    const std::unique_ptr<XkbDescRec, XkbDescDeleter> xkb(
        XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    if (!xkb)
        return;

    // What each key types in the active group, at its plain and its Shift level.
    std::array<KeySyms, 256> syms{};
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
        const int groups = XkbKeyNumGroups(xkb.get(), kc);
        if (groups == 0)
            continue;
        const int group = state.group < groups ? state.group : state.group % groups;
        const int width = XkbKeyGroupWidth(xkb.get(), kc, group);
        const int level = shiftLevel(*XkbKeyKeyType(xkb.get(), kc, group));
        syms[kc].plain = XkbKeySymEntry(xkb.get(), kc, 0, group);
        syms[kc].shifted = level < width ? XkbKeySymEntry(xkb.get(), kc, level, group) : NoSymbol;
        plainChar_[kc] = charOfKeysym(syms[kc].plain);
    }

    std::array<int, 256> keyOfKeycode{};
    auto assign = [&](int kc, int key) {
        if (key <= 0 || key > 0xFF || keycodeOfKey_[key] != 0 || keyOfKeycode[kc] != 0)
            return false;
        keycodeOfKey_[key] = static_cast<std::uint8_t>(kc);
        keyOfKeycode[kc] = key;
        return true;
    };
    const int first = xkb->min_key_code;
    const int last = xkb->max_key_code;

    for (const auto& [sym, key] : kNamedKeys) {
        for (int kc = first; kc <= last; ++kc) {
            if (syms[kc].plain == sym && assign(kc, key))
                break;
        }
    }
    for (int kc = first; kc <= last; ++kc) {
        const KeySym plain = syms[kc].plain;
        if (plain >= XK_F1 && plain < XK_F1 + kNumberOfFunctionKeys)
            assign(kc, vk::F1 + static_cast<int>(plain - XK_F1));
        else if (syms[kc].shifted >= XK_KP_0 && syms[kc].shifted <= XK_KP_9)
            assign(kc, vk::Numpad0 + static_cast<int>(syms[kc].shifted - XK_KP_0));
        else if (syms[kc].shifted == XK_KP_Decimal)
            assign(kc, vk::Decimal);
    }
    // Letters and digits are named by what they type; a digit on the Shift level counts too.
    for (int kc = first; kc <= last; ++kc) {
        const KeySym plain = syms[kc].plain;
        const KeySym shifted = syms[kc].shifted;
        if (plain >= XK_a && plain <= XK_z)
            assign(kc, static_cast<int>('A' + (plain - XK_a)));
        else if (plain >= XK_0 && plain <= XK_9)
            assign(kc, static_cast<int>(plain));
        else if (shifted >= XK_0 && shifted <= XK_9 && plain != NoSymbol)
            assign(kc, static_cast<int>(shifted));
    }
    auto spare = [&]() {
        for (const auto& [low, high] : kSpareRanges) {
            for (int key = low; key <= high; ++key) {
                if (keycodeOfKey_[key] == 0)
                    return key;
            }
        }
        return 0;
    };
    for (int kc = first; kc <= last; ++kc) {
        if (keyOfKeycode[kc] != 0 ||
            (charOfKeysym(syms[kc].plain) == 0 && charOfKeysym(syms[kc].shifted) == 0))
            continue;
        bool done = false;
        for (const auto& [sym, key] : kPunctuation) {
            if (syms[kc].plain == sym) {
                done = assign(kc, key);
                break;
            }
        }
        for (const auto& [scan, key] : kPunctuationPlaces) {
            if (!done && kc - 8 == scan)
                done = assign(kc, key);
        }
        if (!done)
            assign(kc, spare());
    }

    // Like the Windows lookup, keys are searched in order and each key's plain level before its Shift level.
    for (int kc = last; kc >= first; --kc) {
        if (keyOfKeycode[kc] == 0)
            continue;
        for (int c = 0; c < 256; ++c) {
            const KeySym sym = keysymOfChar(static_cast<unsigned char>(c));
            if (sym == NoSymbol)
                continue;
            if (syms[kc].plain == sym)
                charKey_[c] = keyOfKeycode[kc];
            else if (syms[kc].shifted == sym)
                charKey_[c] = keyOfKeycode[kc] | vk::ShiftFlag;
        }
    }
}

int CX11KeyboardLayout::KeyForChar(char c) const {
    return charKey_[static_cast<unsigned char>(c)];
}

unsigned CX11KeyboardLayout::Keycode(int virtualKey) const {
    return virtualKey > 0 && virtualKey <= 0xFF ? keycodeOfKey_[virtualKey] : 0;
}

int CX11KeyboardLayout::ScanCode(int virtualKey) const {
    // X keycodes are the kernel's key numbers plus 8, and for the main block those are the scan codes.
    const unsigned kc = Keycode(virtualKey);
    return kc >= 8 ? static_cast<int>(kc - 8) : 0;
}

int CX11KeyboardLayout::UnshiftedChar(int virtualKey) const {
    const unsigned kc = Keycode(virtualKey);
    return kc != 0 ? plainChar_[kc] : 0;
}

int CX11KeyboardLayout::VirtualKeyOf(unsigned keycode) const {
    for (int key = 1; key <= 0xFF; ++key) {
        if (keycode != 0 && keycodeOfKey_[static_cast<std::size_t>(key)] == keycode)
            return key;
    }
    return 0;
}

} // namespace pondra
