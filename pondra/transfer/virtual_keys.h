#pragma once

// Windows virtual-key codes. The key queue and every key string keep these codes on every platform, so a
// queue means the same thing whatever keyboard layout or key injection facility plays it.
namespace vk {

inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Clear = 0x0C;
inline constexpr int Return = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Menu = 0x12; // Alt
inline constexpr int Pause = 0x13;
inline constexpr int Capital = 0x14;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int Prior = 0x21;
inline constexpr int Next = 0x22;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Snapshot = 0x2C;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int Help = 0x2F;
inline constexpr int Numpad0 = 0x60;
inline constexpr int Multiply = 0x6A;
inline constexpr int Add = 0x6B;
inline constexpr int Subtract = 0x6D;
inline constexpr int Decimal = 0x6E;
inline constexpr int Divide = 0x6F;
inline constexpr int F1 = 0x70;
inline constexpr int NumLock = 0x90;
inline constexpr int Scroll = 0x91;
inline constexpr int Oem1 = 0xBA;      // ;:
inline constexpr int OemPlus = 0xBB;   // =+
inline constexpr int OemComma = 0xBC;  // ,<
inline constexpr int OemMinus = 0xBD;  // -_
inline constexpr int OemPeriod = 0xBE; // .>
inline constexpr int Oem2 = 0xBF;      // /?
inline constexpr int Oem3 = 0xC0;      // `~
inline constexpr int Oem4 = 0xDB;      // [{
inline constexpr int Oem5 = 0xDC;      // \|
inline constexpr int Oem6 = 0xDD;      // ]}
inline constexpr int Oem7 = 0xDE;      // '"
inline constexpr int Oem102 = 0xE2;    // the extra key beside left Shift

// Bit 8 of a character-to-key lookup: the character needs Shift.
inline constexpr int ShiftFlag = 0x100;
// A character-to-key lookup that found no key for the character.
inline constexpr int NoKey = -1;

// A queue entry that is a character to type as itself rather than a key of the layout: the flag with
// the character's Unicode code point below it. The player offers it like a key (press, then release);
// the injection facility makes a key for it for the moment it is typed.
inline constexpr int CharFlag = 0x40000000;

inline constexpr bool isCharacter(int code) {
    return code > 0 && (code & CharFlag) != 0;
}
inline constexpr char32_t characterOf(int code) {
    return static_cast<char32_t>(code & ~CharFlag);
}
inline constexpr int characterEntry(char32_t character) {
    return CharFlag | static_cast<int>(character);
}

inline constexpr bool isModifier(int code) {
    return code == Shift || code == Control || code == Menu;
}

} // namespace vk
