/*
 * Decodes a gauge status reply: parameters are re-decoded only when the leading parameter block
 * differs from the cached copy, and readings use the decimal count from the last decode.
 */
#include "fenmark/frame_tracker.h"

namespace fenmark {

FrameUpdate FrameTracker::datasplit(std::string_view reply, char decimalSeparator) {
    FrameUpdate update;
    if (!hasStatusHeader(reply))
        return update;
    update.accepted = true;
    const std::string_view block = reply.substr(0, kParameterBlockHexLength);
    if (block != paramcache_) {
        paramcache_.assign(block);
        update.parameters = decodeParameters(reply, decimalSeparator);
        decimals_ = update.parameters->decimalCount;
    }
    update.readings = decodeReadings(reply, decimals_, decimalSeparator);
    return update;
}

} // namespace fenmark
