#pragma once

#include "fenmark/status_frame.h"

#include <optional>
#include <string>
#include <string_view>

namespace fenmark {

// What one status frame changes in the main window.
struct FrameUpdate {
    bool accepted = false;                     // false: wrong header, nothing changes
    std::optional<GaugeParameters> parameters; // set when the parameter block differs from the cache
    LiveReadings readings;
};

// The decoding step of the poll: keeps the parameter cache so an unchanged parameter block is not decoded
// again (and values being edited are not overwritten), and the decimals the live fields use.
class FrameTracker {
public:
    FrameUpdate datasplit(std::string_view reply, char decimalSeparator = '.');

    void clearCache() { paramcache_.clear(); }
    const std::string& paramcache() const { return paramcache_; }

private:
    std::string paramcache_;
    int decimals_ = 0;
};

} // namespace fenmark
