#pragma once

#include <string>
#include <string_view>

namespace pondra {

// Turns text that must be typed literally (a value or unit an instrument sent) into a key string that
// types exactly that text: every character the key notation gives a meaning (^ % ( ) { } ~) is written
// in braces, and control characters, which would press Enter, Tab, Esc or Backspace, are left out.
// Macros are key strings already and are not passed through here.
std::string EscapeKeyText(std::string_view text);

} // namespace pondra
