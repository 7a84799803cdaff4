#pragma once

#include <array>
#include <string_view>

namespace pondra {

class CKeyboardLayout;

// The names a key string may put between braces, with their virtual-key codes.
class CKeyNameTable {
public:
    struct Entry {
        std::string_view name;
        int virtualKey;
    };
    static constexpr std::size_t kEntryCount = 41;

    explicit CKeyNameTable(const CKeyboardLayout& layout);

    // The code of the first entry whose name matches regardless of case. A one-character name that is not
    // in the table is the layout's key for that character, Shift flag included. Anything else is 0.
    int LookupKey(std::string_view name) const;

    const std::array<Entry, kEntryCount>& Entries() const { return entries_; }

private:
    const CKeyboardLayout& layout_;
    std::array<Entry, kEntryCount> entries_;
};

} // namespace pondra
