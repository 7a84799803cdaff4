// Key strings (the transfer's macros) are typed by users and stored in the settings; any text must be
// parsed, played through to its end and the hook removed, without a crash. A value escaped for typing
// literally must always be accepted.
#include "../transfer/tests/system_hook.h"
#include "key_string_player.h"
#include "key_text_escape.h"
#include "us_keyboard_layout.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int play(std::string_view keys) {
    pondra::CUsKeyboardLayout layout;
    pondra::testing::SystemHook hook;
    pondra::CKeyStringPlayer player(layout, hook);
    const int result = player.Play(keys);
    if (result == pondra::CKeyStringPlayer::Started) {
        hook.Run(8 * pondra::CKeyStringPlayer::kQueueSize);
        if (hook.installed())
            std::abort(); // the events ran out but the player never finished
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    play(text);
    const std::string escaped = pondra::EscapeKeyText(text);
    const int result = play(escaped);
    if (!escaped.empty() && result != pondra::CKeyStringPlayer::Started &&
        result != pondra::CKeyStringPlayer::QueueFull)
        std::abort();
    return 0;
}
