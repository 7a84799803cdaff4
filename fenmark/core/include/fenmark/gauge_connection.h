#pragma once

#include "fenmark/frame_tracker.h"
#include "fenmark/gauge_exchange.h"

#include <optional>
#include <string>
#include <string_view>

namespace fenmark {

// Offline; online and polled; or online while the user edits the gauge's parameters (not polled, so
// the values being typed are not overwritten).
enum class LinkState { Offline, Online, Editing };

enum class LimitsWrite {
    Written,
    BadUpLimit, // the text is no number the gauge's field can hold; nothing sent
    BadDownLimit,
    ReadFailed, // the status read before the write failed: the gauge is gone
    AckReadFailed,
    AckRefused,
    Unconfirmed,
};

enum class AreaWrite { Written, NotEncodable, ReadFailed, Unconfirmed };

// The live connection to the gauge: its state, the poll interval, the frame decoding with its parameter
// cache, and the commands and parameter writes. Every call blocks for its exchange.
class GaugeConnection {
public:
    explicit GaugeConnection(UsbTransfer transfer);

    LinkState state() const { return state_; }
    bool online() const { return state_ != LinkState::Offline; }
    bool editing() const { return state_ == LinkState::Editing; }

    // Polling happens only online, not while editing, and never with an interval of 0.
    int pollInterval() const { return pollInterval_; }
    void setPollInterval(int ms) { pollInterval_ = ms; }
    bool polls() const { return state_ == LinkState::Online && pollInterval_ > 0; }

    // The read-status exchange of going online: the reply when it carries the status header. The state
    // does not change; the caller switches with setOnline.
    std::optional<std::string> probe();
    // Why the last exchange failed, as the transfer library tells it (an errno value), 0 when unknown.
    int lastError() const { return gauge_.lastError(); }
    // The single switch between online and offline; both ways start decoding afresh.
    void setOnline(bool online);

    // One poll: the decoded frame, or nothing when the exchange failed.
    std::optional<FrameUpdate> poll(char decimalSeparator);
    FrameUpdate decode(std::string_view reply, char decimalSeparator) {
        return tracker_.datasplit(reply, decimalSeparator);
    }
    const std::string& paramcache() const { return tracker_.paramcache(); }

    void beginEditing();
    // Back to polling; the next frame's parameters are shown again whatever the cache held.
    void endEditing();

    // Unit and both limits as typed; limits with "." or `systemSeparator` as the point.
    LimitsWrite writeLimits(std::string_view unitText, std::string_view upLimit, std::string_view downLimit,
                            char systemSeparator);
    AreaWrite writeArea(double areaMm2);
    void zero();
    void switchOff();

private:
    GaugeExchange gauge_;
    FrameTracker tracker_;
    LinkState state_ = LinkState::Offline;
    int pollInterval_ = 100;
};

} // namespace fenmark
