// The gauge's status frame and parameter block arrive over USB as bytes and are handled as hex text.
// Any reply, of any length and with any digits (also not hex), must decode or be refused without a
// crash, and so must the edits built on it (limits, sectional area).
#include "fenmark/parameter_encoding.h"
#include "fenmark/status_frame.h"
#include "suite/hex.h"

#include <cstdint>
#include <span>
#include <string>

namespace {

void decode(const std::string& reply, int decimals) {
    (void)fenmark::hasStatusHeader(reply);
    (void)fenmark::decodeParameters(reply);
    (void)fenmark::decodeParameters(reply, ',');
    (void)fenmark::decodeReadings(reply, decimals);
    (void)fenmark::buildLimitsFrame(reply, "N", "100.5", "-3");
    (void)fenmark::buildLimitsFrame(reply, "kgf", "1,5", "");
    (void)fenmark::buildAreaFrame(reply, 12.75);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int decimals = data[0] % 12 - 1; // also out of the gauge's range
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    // The bytes as the transfer library's reader turns them into hex, and as raw text.
    decode(suite::hex::text(bytes), decimals);
    decode(std::string(bytes.begin(), bytes.end()), decimals);
    // The edit fields the user types into.
    const std::string typed(bytes.begin(), bytes.end());
    (void)fenmark::encodevalue(typed);
    (void)fenmark::normaliseDecimalText(typed, ',');
    (void)fenmark::unitCode(typed);
    return 0;
}
