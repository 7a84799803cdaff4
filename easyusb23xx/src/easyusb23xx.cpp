// The two entry points. The only state kept between calls is the open connection and the target it was
// opened for; EASYUSB23XX is read on every call, so a changed variable takes effect on the next call.

#include "easyusb23xx.h"

#include "sim_link.h"
#include "target.h"
#include "usb_link.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>

namespace easyusb23xx {
namespace {

struct OpenLink {
    std::mutex mutex;
    std::optional<Target> target;
    std::unique_ptr<Link> link;
    int openError = 0; // why the last USB open failed (an errno value)
};

OpenLink& openLink() {
    static OpenLink instance;
    return instance;
}

// The link for the current target, opened (or re-opened after a failure) when needed.
Link* currentLink(OpenLink& open, Clock::time_point deadline) {
    open.openError = 0;
    const auto target = targetFromEnvironment();
    if (!target) {
        open.link.reset();
        open.target.reset();
        return nullptr;
    }
    if (open.link && (open.link->broken() || open.target != target))
        open.link.reset();
    if (!open.link) {
        if (const auto* sim = std::get_if<SimTarget>(&*target))
            open.link = SimLink::connect(sim->socketPath, deadline);
        else
            open.link = UsbLink::open(std::get<UsbTarget>(*target), &open.openError);
        open.target = target;
    }
    return open.link.get();
}

Clock::time_point deadlineAfter(int timeoutMs) {
    return Clock::now() + std::chrono::milliseconds{timeoutMs > 0 ? timeoutMs : 0};
}

// Channels 1 and 3 go out to the gauge, 0 and 2 come in.
bool isOutChannel(int channel) {
    return channel == 1 || channel == 3;
}
bool isInChannel(int channel) {
    return channel == 0 || channel == 2;
}

} // namespace
} // namespace easyusb23xx

extern "C" int WriteData23xx(int channel, const unsigned char* bytes, int count, int timeout_ms) {
    using namespace easyusb23xx;
    const auto deadline = deadlineAfter(timeout_ms);
    if (!isOutChannel(channel) || !bytes || count <= 0)
        return 0;
    OpenLink& open = openLink();
    std::lock_guard lock(open.mutex);
    Link* link = currentLink(open, deadline);
    if (!link) {
        if (open.openError)
            errno = open.openError;
        return 0;
    }
    const int written = link->write(channel, bytes, count, deadline);
    if (link->broken())
        open.link.reset();
    return written;
}

extern "C" int ReadData23xx(int channel, unsigned char* buffer, int max, int timeout_ms) {
    using namespace easyusb23xx;
    const auto deadline = deadlineAfter(timeout_ms);
    if (!isInChannel(channel) || !buffer || max <= 0)
        return -1;
    OpenLink& open = openLink();
    std::lock_guard lock(open.mutex);
    Link* link = currentLink(open, deadline);
    if (!link) {
        if (open.openError)
            errno = open.openError;
        return -1;
    }
    const int read = link->read(channel, buffer, max, deadline);
    if (link->broken())
        open.link.reset();
    return read;
}
