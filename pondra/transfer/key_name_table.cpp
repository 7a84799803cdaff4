/*
 * Maps key names from key strings, such as ENTER or F5, to virtual-key codes. The constructor
 * fills a fixed table with the named keys and then F1 to F16. LookupKey searches that table
 * without regard to ASCII case, and hands single characters it doesn't find to the keyboard
 * layout.
 */
#include "key_name_table.h"

#include "keyboard_layout.h"
#include "virtual_keys.h"

namespace pondra {
namespace {

// Only A to Z are folded, so letters outside ASCII must match exactly; a length mismatch is
// rejected before any character is compared.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

constexpr std::array<std::string_view, 16> kFunctionKeyNames{
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16"};

} // namespace

CKeyNameTable::CKeyNameTable(const CKeyboardLayout& layout)
    : layout_(layout), entries_{{
                           {"CAPSLOCK", vk::Capital},
                           {"NUMLOCK", vk::NumLock},
                           {"SCROLLOCK", vk::Scroll},
                           {"ESCAPE", vk::Escape},
                           {"ESC", vk::Escape},
                           {"ENTER", vk::Return},
                           {"HELP", vk::Help},
                           {"PRTSC", vk::Snapshot},
                           {"TAB", vk::Tab},
                           {"BREAK", vk::Control}, // the Ctrl key itself, so {BREAK} leaves Ctrl held
                           {"CLEAR", vk::Clear},
                           {"BACKSPACE", vk::Back},
                           {"BS", vk::Back},
                           {"BKSP", vk::Back},
                           {"DELETE", vk::Delete},
                           {"DEL", vk::Delete},
                           {"INSERT", vk::Insert},
                           {"LEFT", vk::Left},
                           {"RIGHT", vk::Right},
                           {"UP", vk::Up},
                           {"DOWN", vk::Down},
                           {"PGUP", vk::Prior},
                           {"PGDN", vk::Next},
                           {"HOME", vk::Home},
                           {"END", vk::End},
                       }} {
    // The function keys start at index 25, right after the 25 named entries, so adding or removing
    // a name means changing 25; the codes rely on vk::F1 to F16 being consecutive.
    for (std::size_t i = 0; i < kFunctionKeyNames.size(); ++i)
        entries_[25 + i] = {kFunctionKeyNames[i], vk::F1 + static_cast<int>(i)};
}

// The search is linear and returns the first match, and aliases such as ESC and ESCAPE share one
// code; an unknown one-character name goes to the layout, and any other unknown name returns 0.
int CKeyNameTable::LookupKey(std::string_view name) const {
    for (const Entry& entry : entries_) {
        if (equalNoCase(entry.name, name))
            return entry.virtualKey;
    }
    if (name.size() == 1)
        return layout_.KeyForChar(name[0]);
    return 0;
}

} // namespace pondra
