#include "us_keyboard_layout.h"

#include "virtual_keys.h"

#include <array>

namespace pondra {
namespace {

struct UsKey {
    int virtualKey;
    int scanCode;
    char plain;   // character without Shift, 0 for none
    char shifted; // character with Shift, 0 for none
};

// Scan codes are those of the PC keyboard's first scan code set.
constexpr std::array<UsKey, 75> kUsKeys{{
    {'1', 0x02, '1', '!'},           {'2', 0x03, '2', '@'},          {'3', 0x04, '3', '#'},
    {'4', 0x05, '4', '$'},           {'5', 0x06, '5', '%'},          {'6', 0x07, '6', '^'},
    {'7', 0x08, '7', '&'},           {'8', 0x09, '8', '*'},          {'9', 0x0A, '9', '('},
    {'0', 0x0B, '0', ')'},           {vk::OemMinus, 0x0C, '-', '_'}, {vk::OemPlus, 0x0D, '=', '+'},
    {'Q', 0x10, 'q', 'Q'},           {'W', 0x11, 'w', 'W'},          {'E', 0x12, 'e', 'E'},
    {'R', 0x13, 'r', 'R'},           {'T', 0x14, 't', 'T'},          {'Y', 0x15, 'y', 'Y'},
    {'U', 0x16, 'u', 'U'},           {'I', 0x17, 'i', 'I'},          {'O', 0x18, 'o', 'O'},
    {'P', 0x19, 'p', 'P'},           {vk::Oem4, 0x1A, '[', '{'},     {vk::Oem6, 0x1B, ']', '}'},
    {'A', 0x1E, 'a', 'A'},           {'S', 0x1F, 's', 'S'},          {'D', 0x20, 'd', 'D'},
    {'F', 0x21, 'f', 'F'},           {'G', 0x22, 'g', 'G'},          {'H', 0x23, 'h', 'H'},
    {'J', 0x24, 'j', 'J'},           {'K', 0x25, 'k', 'K'},          {'L', 0x26, 'l', 'L'},
    {vk::Oem1, 0x27, ';', ':'},      {vk::Oem7, 0x28, '\'', '"'},    {vk::Oem3, 0x29, '`', '~'},
    {vk::Oem5, 0x2B, '\\', '|'},     {'Z', 0x2C, 'z', 'Z'},          {'X', 0x2D, 'x', 'X'},
    {'C', 0x2E, 'c', 'C'},           {'V', 0x2F, 'v', 'V'},          {'B', 0x30, 'b', 'B'},
    {'N', 0x31, 'n', 'N'},           {'M', 0x32, 'm', 'M'},          {vk::OemComma, 0x33, ',', '<'},
    {vk::OemPeriod, 0x34, '.', '>'}, {vk::Oem2, 0x35, '/', '?'},     {vk::Space, 0x39, ' ', 0},
    {vk::Tab, 0x0F, '\t', 0},        {vk::Return, 0x1C, '\r', 0},    {vk::Back, 0x0E, '\b', 0},
    {vk::Escape, 0x01, '\x1b', 0},   {vk::Shift, 0x2A, 0, 0},        {vk::Control, 0x1D, 0, 0},
    {vk::Menu, 0x38, 0, 0},          {vk::Capital, 0x3A, 0, 0},      {vk::NumLock, 0x45, 0, 0},
    {vk::Scroll, 0x46, 0, 0},        {vk::Home, 0x47, 0, 0},         {vk::Up, 0x48, 0, 0},
    {vk::Prior, 0x49, 0, 0},         {vk::Left, 0x4B, 0, 0},         {vk::Clear, 0x4C, 0, 0},
    {vk::Right, 0x4D, 0, 0},         {vk::End, 0x4F, 0, 0},          {vk::Down, 0x50, 0, 0},
    {vk::Next, 0x51, 0, 0},          {vk::Insert, 0x52, 0, 0},       {vk::Delete, 0x53, 0, 0},
    {vk::Snapshot, 0x54, 0, 0},      {vk::Help, 0x63, 0, 0},         {vk::Multiply, 0x37, 0, 0},
    {vk::Subtract, 0x4A, 0, 0},      {vk::Add, 0x4E, 0, 0},          {vk::Oem102, 0x56, 0, 0},
}};

} // namespace

int CUsKeyboardLayout::KeyForChar(char c) const {
    if (c == '\n') // a line feed is Enter (with Ctrl, which the player ignores)
        c = '\r';
    for (const UsKey& key : kUsKeys) {
        if (c != 0 && key.plain == c)
            return key.virtualKey;
        if (c != 0 && key.shifted == c)
            return key.virtualKey | vk::ShiftFlag;
    }
    return vk::NoKey;
}

int CUsKeyboardLayout::ScanCode(int virtualKey) const {
    if (virtualKey >= vk::F1 && virtualKey < vk::F1 + 10)
        return 0x3B + (virtualKey - vk::F1);
    if (virtualKey == vk::F1 + 10 || virtualKey == vk::F1 + 11)
        return 0x57 + (virtualKey - vk::F1 - 10);
    if (virtualKey >= vk::F1 + 12 && virtualKey < vk::F1 + 16)
        return 0x64 + (virtualKey - vk::F1 - 12);
    for (const UsKey& key : kUsKeys) {
        if (key.virtualKey == virtualKey)
            return key.scanCode;
    }
    return 0;
}

int CUsKeyboardLayout::UnshiftedChar(int virtualKey) const {
    for (const UsKey& key : kUsKeys) {
        if (key.virtualKey == virtualKey && key.plain != 0) {
            const char c = key.plain;
            return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : static_cast<unsigned char>(c);
        }
    }
    return 0;
}

} // namespace pondra
