#pragma once

#include <cstdint>

namespace filter {

inline constexpr unsigned kF1 = 0x70;

// The X keysym of a Windows virtual-key code that can serve as a trigger key; 0 when there is none.
std::uint32_t keysymForVirtualKey(unsigned virtualKey);

} // namespace filter
