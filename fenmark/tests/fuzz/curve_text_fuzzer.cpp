// The curve text stored with each test is read back when the chart opens; a library file from
// elsewhere can hold any text there. Reading must not crash, and what was read must write and read back
// to the same points.
#include "fenmark/curve_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto channels = fenmark::readCurveText(text);
    if (channels.empty())
        return 0;
    const std::string once = fenmark::writeCurveText(channels.front());
    const auto reread = fenmark::readCurveText(once);
    if (reread.empty() || fenmark::writeCurveText(reread.front()) != once)
        std::abort();
    return 0;
}
