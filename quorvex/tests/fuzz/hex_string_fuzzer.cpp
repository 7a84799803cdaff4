// Hex strings and float items are typed into the sending bar and stored in data lists. Any text must
// turn into bytes without a crash; hex digits written back as a hex string must give the same bytes.
#include "quorvex/send_data.h"
#include "suite/hex.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)HexValue(text);
    const std::string bytes = HexStringBytes(text);
    for (const int type : {int(kPlainText), int(kHexString), int(kFloatType), int(kEmptyType), -1, 7})
        (void)ItemBytes(text, type);
    (void)EndsWithEnter(text);

    // What came out, written as spaced hex pairs, reads back to exactly those bytes.
    std::string spaced;
    for (const char c : bytes) {
        suite::hex::appendByte(spaced, static_cast<std::uint8_t>(c));
        spaced += ' ';
    }
    if (HexStringBytes(spaced) != bytes)
        std::abort();

    std::size_t mark = size / 2;
    (void)TypingStep(text, mark, true, true);
    mark = size;
    (void)TypingStep(text, mark, false, true);
    return 0;
}
