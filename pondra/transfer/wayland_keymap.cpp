#include "wayland_keymap.h"

#include "keyboard_layout.h"
#include "virtual_keys.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace pondra {
namespace {

// Keys named by their function: the keysym names xkb knows them by.
constexpr std::array<std::pair<int, const char*>, 32> kNamedKeys{{
    {vk::Back, "BackSpace"},
    {vk::Tab, "Tab"},
    {vk::Clear, "Clear"},
    {vk::Return, "Return"},
    {vk::Shift, "Shift_L"},
    {vk::Control, "Control_L"},
    {vk::Menu, "Alt_L"},
    {vk::Pause, "Pause"},
    {vk::Capital, "Caps_Lock"},
    {vk::Escape, "Escape"},
    {vk::Space, "space"},
    {vk::Prior, "Prior"},
    {vk::Next, "Next"},
    {vk::End, "End"},
    {vk::Home, "Home"},
    {vk::Left, "Left"},
    {vk::Up, "Up"},
    {vk::Right, "Right"},
    {vk::Down, "Down"},
    {vk::Snapshot, "Print"},
    {vk::Insert, "Insert"},
    {vk::Delete, "Delete"},
    {vk::Help, "Help"},
    {vk::Multiply, "KP_Multiply"},
    {vk::Add, "KP_Add"},
    {vk::Subtract, "KP_Subtract"},
    {vk::Decimal, "KP_Decimal"},
    {vk::Divide, "KP_Divide"},
    {vk::NumLock, "Num_Lock"},
    {vk::Scroll, "Scroll_Lock"},
    {vk::Numpad0, "KP_0"},
    {vk::F1, "F1"},
}};

// A character as an xkb keysym: Latin-1 keysyms are the characters, every other has the Unicode keysym.
constexpr std::uint32_t kLastKeycode = 255;

std::string keysymOf(char32_t character) {
    const unsigned long keysym =
        (character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF)
            ? character
            : 0x01000000UL | character;
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", keysym);
    return text;
}

char32_t lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The keysyms of a virtual key: its name, or what the layout types with it plain and with Shift.
std::vector<std::string> keysymsOf(int code, const CKeyboardLayout& layout) {
    if (vk::isCharacter(code))
        return {keysymOf(vk::characterOf(code))};
    for (const auto& [key, name] : kNamedKeys) {
        if (key == code)
            return {name};
    }
    if (code > vk::Numpad0 && code <= vk::Numpad0 + 9)
        return {"KP_" + std::to_string(code - vk::Numpad0)};
    if (code > vk::F1 && code < vk::F1 + 24)
        return {"F" + std::to_string(code - vk::F1 + 1)};
    const int plain = layout.UnshiftedChar(code);
    if (plain == 0)
        return {};
    int shifted = 0;
    for (int c = 0x20; c <= 0xFF && shifted == 0; ++c) {
        if (layout.KeyForChar(static_cast<char>(c)) == (code | vk::ShiftFlag))
            shifted = c;
    }
    std::vector<std::string> syms{keysymOf(lower(static_cast<char32_t>(plain)))};
    if (shifted != 0)
        syms.push_back(keysymOf(static_cast<char32_t>(shifted)));
    return syms;
}

} // namespace

WaylandKeymap BuildWaylandKeymap(std::span<const int> queue, const CKeyboardLayout& layout) {
    WaylandKeymap keymap;
    std::string keycodes;
    std::string symbols;
    std::uint32_t next = 8;
    auto add = [&](int code) {
        if (keymap.keycodeOfCode.contains(code))
            return;
        const std::vector<std::string> syms = keysymsOf(code, layout);
        // A key nothing can be typed with stays out, as a key the keyboard lacks; so does any key past
        // the 255 keycodes X11 programs (XWayland) can take.
        if (syms.empty() || next > kLastKeycode)
            return;
        const std::uint32_t keycode = next++;
        keymap.keycodeOfCode[code] = keycode;
        const std::string name = "<K" + std::to_string(keycode) + ">";
        keycodes += "    " + name + " = " + std::to_string(keycode) + ";\n";
        symbols += "    key " + name + " { [ ";
        for (std::size_t i = 0; i < syms.size(); ++i)
            symbols += (i ? ", " : "") + syms[i];
        symbols += " ] };\n";
        if (code == vk::Shift)
            symbols += "    modifier_map Shift { " + name + " };\n";
        else if (code == vk::Control)
            symbols += "    modifier_map Control { " + name + " };\n";
        else if (code == vk::Menu)
            symbols += "    modifier_map Mod1 { " + name + " };\n";
    };
    // The modifiers always have their keys, so a keymap is never empty.
    for (int code : {vk::Shift, vk::Control, vk::Menu})
        add(code);
    for (int code : queue)
        add(code);
    keymap.text = "xkb_keymap {\n"
                  "  xkb_keycodes \"pondra\" {\n    minimum = 8;\n    maximum = " +
                  std::to_string(kLastKeycode) + ";\n" + keycodes +
                  "  };\n"
                  "  xkb_types \"pondra\" { include \"complete\" };\n"
                  "  xkb_compatibility \"pondra\" { include \"complete\" };\n"
                  "  xkb_symbols \"pondra\" {\n" +
                  symbols + "  };\n};\n";
    return keymap;
}

} // namespace pondra
