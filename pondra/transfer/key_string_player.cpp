#include "key_string_player.h"

#include "keyboard_layout.h"
#include "virtual_keys.h"

#include <chrono>
#include <utility>

namespace pondra {
namespace {

// The name between braces is held in a buffer of this many characters; no key name comes close.
constexpr std::size_t kNameBufferSize = 15;

// Larger counts only matter in that they overflow the queue.
constexpr long kCountLimit = 1'000'000;

std::uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The character starting at `text[at]` and its length in bytes: a UTF-8 sequence when the bytes form a
// valid one, otherwise the single byte as a Latin-1 character (the older key strings' encoding).
std::pair<char32_t, std::size_t> characterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {lead, 1};
    }
    if (at + length > text.size())
        return {lead, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {lead, 1};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {lead, 1};
    return {value, length};
}

bool isOrdinaryKey(int code) {
    return code != 0 && !vk::isModifier(code);
}

} // namespace

CKeyStringPlayer::CKeyStringPlayer(CKeyboardLayout& layout, CKeyPlaybackHook& hook)
    : layout_(layout), hook_(hook), keyNames_(layout) {}

CKeyStringPlayer::~CKeyStringPlayer() {
    // The hook must not ask a player that is gone for its next event.
    if (hookInstalled_)
        RemoveHook();
}

int CKeyStringPlayer::Play(std::string_view keys) {
    // A second key string would overwrite the queue under the running playback.
    if (hookInstalled_)
        return HookFailed;
    layout_.Refresh();
    readPosition_ = 0;
    count_ = 0;
    parsePosition_ = 0;
    keys_ = keys;
    // Nothing to type: stay idle rather than offer the system a leftover event.
    if (At(0) == '\0') {
        keys_ = {};
        return Started;
    }
    while (At(parsePosition_) != '\0') {
        const int result = ParseElement();
        if (result != Started) {
            keys_ = {};
            return result;
        }
    }
    keys_ = {};

    state_.currentCode = 0;
    state_.keyUpPending = false;
    state_.shift = false;
    state_.ctrl = false;
    state_.alt = false;
    state_.keySinceAlt = false;
    readPosition_ = 0;
    firstFetch_ = true;

    hookInstalled_ = true;
    if (!hook_.Install(*this)) {
        hookInstalled_ = false;
        return HookFailed;
    }
    return Started;
}

bool CKeyStringPlayer::Append(int code) {
    if (count_ >= kQueueSize)
        return false;
    queue_[static_cast<std::size_t>(count_++)] = code;
    return true;
}

// A key from the layout: Shift around it when it needs Shift.
bool CKeyStringPlayer::AppendKey(int key) {
    if (key == vk::NoKey)
        return true;
    if ((key & vk::ShiftFlag) == 0)
        return Append(key & 0xFF);
    return Append(vk::Shift) && Append(key & 0xFF) && Append(vk::Shift);
}

int CKeyStringPlayer::ParseElement() {
    const char c = At(parsePosition_);
    switch (c) {
    case '\0':
        return Started;
    case '^':
    case '%': {
        const int modifier = c == '^' ? vk::Control : vk::Menu;
        ++parsePosition_;
        if (!Append(modifier))
            return QueueFull;
        if (const int result = ParseElement(); result != Started)
            return result;
        return Append(modifier) ? Started : QueueFull;
    }
    case '(':
        ++parsePosition_;
        if (At(parsePosition_) == '\0')
            return NoClosingParenthesis;
        while (At(parsePosition_) != ')') {
            if (const int result = ParseElement(); result != Started)
                return result;
            if (At(parsePosition_) == '\0')
                break;
        }
        if (At(parsePosition_) == '\0')
            return NoClosingParenthesis;
        ++parsePosition_;
        return Started;
    case '{':
        return ParseBraces();
    case '~':
        ++parsePosition_;
        return Append(vk::Return) ? Started : QueueFull;
    default: {
        // A character the layout types with a key (and Shift) goes as that key; any other, in any
        // script, goes as the character itself.
        const auto [character, length] = characterAt(keys_, parsePosition_);
        parsePosition_ += length;
        const int key = character < 0x100 ? layout_.KeyForChar(static_cast<char>(character)) : vk::NoKey;
        if (key != vk::NoKey)
            return AppendKey(key) ? Started : QueueFull;
        return Append(vk::characterEntry(character)) ? Started : QueueFull;
    }
    }
}

int CKeyStringPlayer::ParseBraces() {
    const std::size_t nameStart = parsePosition_ + 1;
    std::size_t stop = nameStart;
    bool keyKnown = false;
    int key = 0;
    if (At(nameStart) == '}') { // {}} is the closing brace key itself
        key = layout_.KeyForChar('}');
        keyKnown = true;
        ++stop;
    }
    while (At(stop) != '\0' && At(stop) != ' ' && At(stop) != '}')
        ++stop;
    if (At(stop) == '\0')
        return NoClosingBrace;

    std::size_t close = stop;
    if (At(stop) == ' ') {
        while (At(close) != '\0' && At(close) != '}')
            ++close;
        if (At(close) == '\0')
            return NoClosingBrace;
    }

    if (!keyKnown) {
        const std::string_view name = keys_.substr(nameStart, stop - nameStart);
        if (name.size() > kNameBufferSize)
            return UnknownKeyName;
        key = keyNames_.LookupKey(name);
        if (key == 0)
            return UnknownKeyName;
    }

    // The count reads like the C library's atoi: optional blanks and sign, then digits.
    long count = 1;
    if (At(stop) == ' ') {
        std::size_t p = stop + 1;
        while (At(p) == ' ' || At(p) == '\t')
            ++p;
        bool negative = false;
        if (At(p) == '+' || At(p) == '-')
            negative = At(p++) == '-';
        count = 0;
        while (At(p) >= '0' && At(p) <= '9') {
            if (count < kCountLimit)
                count = count * 10 + (At(p) - '0');
            ++p;
        }
        if (negative)
            count = -count;
    }
    if (count == 0)
        return ZeroCount;

    if (key != vk::NoKey) {
        const bool shifted = (key & vk::ShiftFlag) != 0;
        if (shifted && !Append(vk::Shift))
            return QueueFull;
        // A negative count never reaches its end: it fills the queue and fails there.
        for (long i = 0; i != count; ++i) {
            if (!Append(key & 0xFF))
                return QueueFull;
        }
        if (shifted && !Append(vk::Shift))
            return QueueFull;
    }
    parsePosition_ = close + 1;
    return Started;
}

bool CKeyStringPlayer::ProduceNextEvent() {
    PlaybackState& s = state_;
    if (isOrdinaryKey(s.currentCode) && s.keyUpPending) {
        s.event = {s.currentCode, false, s.alt && !s.ctrl};
        s.currentCode = 0;
        s.keyUpPending = false;
        s.keySinceAlt = true;
        return true;
    }
    if (readPosition_ == count_)
        return false;

    s.currentCode = queue_[static_cast<std::size_t>(readPosition_++)];
    bool down = true;
    bool systemKey = false;
    switch (s.currentCode) {
    case vk::Shift:
        down = s.shift = !s.shift;
        systemKey = s.alt && !s.ctrl;
        break;
    case vk::Control:
        down = s.ctrl = !s.ctrl;
        systemKey = s.alt && !s.ctrl;
        break;
    case vk::Menu:
        down = s.alt = !s.alt;
        if (s.alt)
            s.keySinceAlt = false;
        // Alt alone is a system key; Alt released right after a key went by is not.
        systemKey = s.alt ? !s.ctrl : (!s.keySinceAlt && !s.ctrl);
        break;
    default:
        s.keyUpPending = true;
        s.keySinceAlt = true;
        systemKey = s.alt && !s.ctrl;
        break;
    }
    s.event = {s.currentCode, down, systemKey};
    return true;
}

long CKeyStringPlayer::PlaybackProc(int code, std::uintptr_t wParam, EventMsg* event) {
    if (firstFetch_) {
        ProduceNextEvent();
        firstFetch_ = false;
    }
    switch (code) {
    case HC_GETNEXT: {
        const KeyEvent& e = state_.event;
        if (e.systemKey)
            event->message = e.down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
        else
            event->message = e.down ? WM_KEYDOWN : WM_KEYUP;
        if (vk::isCharacter(e.virtualKey)) {
            event->paramL = static_cast<std::uint32_t>(e.virtualKey); // no key, no scan code
        } else {
            const auto scan = static_cast<std::uint32_t>(layout_.ScanCode(e.virtualKey)) & 0xFF;
            event->paramL = (scan << 8) | static_cast<std::uint32_t>(e.virtualKey);
        }
        event->paramH = 1;
        if (state_.stampDue) {
            event->time = tickCount();
            state_.stampDue = false;
        }
        return 0;
    }
    case HC_SKIP:
        state_.stampDue = true;
        if (!ProduceNextEvent())
            RemoveHook();
        return 0;
    case HC_SYSMODALOFF:
        RemoveHook();
        return hook_.CallNext(code, wParam, event);
    default:
        return hook_.CallNext(code, wParam, event);
    }
}

void CKeyStringPlayer::CancelPlayback() {
    if (hookInstalled_)
        RemoveHook();
}

bool CKeyStringPlayer::RemoveHook() {
    if (!hook_.Remove())
        return false;
    hookInstalled_ = false;
    return true;
}

} // namespace pondra
