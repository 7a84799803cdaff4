#include "pondra/serial_link.h"

#include "pondra/link_messages.h"
#include "serial_port_config.h"
#include "suite/com_ports.h"
#include "suite/message_box.h"
#include "suite/port_open_failure.h"
#include "suite/tty_port.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>

#include <QObject>
#include <QSocketNotifier>

#include <asm/termbits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pondra {

// The hand-off from the reader thread to the owner's thread: work waits in this queue, guarded by our own
// mutex, and an eventfd watched by a socket notifier on the owner's thread says that some is waiting.
// Nothing passes through Qt's event queue, so every hand-over is one a thread checker can see.
struct SerialLink::Channel {
    std::mutex mutex;
    std::condition_variable done;
    std::deque<std::function<void()>> pending;
    bool cancelled = false;
    std::uint64_t queued = 0;   // number of deliveries handed over
    std::uint64_t finished = 0; // number of deliveries the owner has completed
};

SerialLink::SerialLink() = default;

SerialLink::~SerialLink() {
    stopThread();
    cancelDeliveries();
    if (port_.isOpen())
        port_.purge();
    port_.close();
    ownerWake_.reset();
    for (int fd : {wakeFd_, ownerWakeFd_})
        if (fd >= 0)
            ::close(fd);
}

std::string SerialLink::ErrorText(std::string_view step, std::string_view systemText, int port) {
    std::string text = "WARNUNG:  ";
    text += step;
    text += " folgender Fehler trat auf: \n";
    text += systemText;
    text += "\nPort: " + std::to_string(port) + "\n";
    return text;
}

bool SerialLink::Open(QObject* owner, Handler handler, std::string_view interfaceString, unsigned eventMask,
                      int writeBufferSize) {
    if (interfaceString.empty())
        return false;
    int port = interfaceString.size() > 3 ? interfaceString[3] - '0' : 0;

    // A thread still running from an earlier Open is ended first.
    stopThread();

    cancelDeliveries();
    channel_ = std::make_shared<Channel>();
    owner_ = owner;
    handler_ = std::move(handler);
    if (wakeFd_ < 0)
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ownerWakeFd_ < 0)
        ownerWakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Open runs on the owner's thread: the notifier lives there and runs the handed-over work there.
    ownerWake_.reset();
    if (owner && ownerWakeFd_ >= 0) {
        ownerWake_ = std::make_unique<QSocketNotifier>(ownerWakeFd_, QSocketNotifier::Read);
        QObject::connect(ownerWake_.get(), &QSocketNotifier::activated, owner, [this] { runDeliveries(); });
    }
    shutdown_ = false;
    suspended_ = false;
    writeRequested_ = false;
    writeCapacity_ = writeBufferSize > 0 ? static_cast<std::size_t>(writeBufferSize) : 1;
    writeBuffer_.clear();
    portNumber_ = port;
    eventMask_ = eventMask;

    std::lock_guard guard(lock_);
    port_.close();
    lost_ = false;
    const std::string portName(interfaceString.substr(0, 4));
    auto resolved = suite::resolveComPort(portName);
    // Exclusive use, as the system grants a COM port to one program only.
    const int refused = resolved.ok() ? port_.open(resolved.device) : ENOENT;
    openFailureReason_ =
        refused == 0 ? std::string() : suite::portOpenFailureReason(portName, resolved, refused);
    if (refused != 0)
        return false;

    // Time-outs and the event mask need no system call here: reads wait with poll and the mask is ours.
    // The remaining steps stop at the first failure, which is reported.
    termios2 current{};
    detail::LineSettings line;
    if (int error = port_.settings(current); error != 0) {
        report("GetCommState()", error);
    } else {
        port_.setRts(true); // lines without modem control (pseudo-terminals) just refuse this
        if (!detail::BuildLineSettings(interfaceString, line))
            report("BuildCommDCB()", EINVAL);
        else if (int refused = detail::ApplyLineSettings(port_, line); refused != 0)
            report("SetCommState()", refused);
    }
    port_.purge();
    return true;
}

bool SerialLink::StartMonitoring() {
    if (thread_.joinable())
        return true;
    shutdown_ = false;
    alive_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void SerialLink::Suspend() {
    if (thread_.joinable())
        suspended_ = true;
}

void SerialLink::Send(std::string_view text) {
    {
        std::lock_guard guard(lock_);
        writeBuffer_.assign(text.substr(0, writeCapacity_ > 0 ? writeCapacity_ - 1 : 0));
    }
    writeRequested_ = true;
    wake();
}

bool SerialLink::Close() {
    stopThread();
    cancelDeliveries();
    std::lock_guard guard(lock_);
    if (!port_.isOpen())
        return false;
    port_.purge();
    port_.close(); // the next program may open the line again
    return true;
}

void SerialLink::cancelDeliveries() {
    // Bytes already posted to the owner but not yet handled belong to a connection that is gone.
    if (channel_) {
        std::lock_guard guard(channel_->mutex);
        channel_->cancelled = true;
        channel_->pending.clear();
        channel_->done.notify_all();
    }
}

void SerialLink::wake() {
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
}

void SerialLink::stopThread() {
    shutdown_ = true;
    if (channel_) {
        std::lock_guard guard(channel_->mutex);
        channel_->done.notify_all();
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    alive_ = false;
}

void SerialLink::deliver(std::function<void()> work) {
    auto channel = channel_;
    if (!channel || !ownerWake_)
        return;
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(channel->mutex);
        if (channel->cancelled)
            return;
        channel->pending.push_back(std::move(work));
        ticket = ++channel->queued;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(ownerWakeFd_, &one, sizeof one);
    std::unique_lock wait(channel->mutex);
    channel->done.wait(wait, [&] { return channel->finished >= ticket || shutdown_ || channel->cancelled; });
}

void SerialLink::runDeliveries() {
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = ::read(ownerWakeFd_, &count, sizeof count);
    auto channel = channel_;
    if (!channel)
        return;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard guard(channel->mutex);
            if (channel->pending.empty())
                return;
            work = std::move(channel->pending.front());
            channel->pending.pop_front();
        }
        // The owner may be gone while its link still closes down; its work is then skipped.
        if (owner_)
            work();
        std::lock_guard guard(channel->mutex);
        ++channel->finished;
        channel->done.notify_all();
    }
}

void SerialLink::deliverMessage(int message, unsigned wParam) {
    int port = portNumber_;
    deliver([this, message, wParam, port] {
        if (handler_)
            handler_(message, wParam, port);
    });
}

void SerialLink::report(std::string_view step, int error) {
    std::string text = ErrorText(step, suite::systemErrorText(error), portNumber_);
    auto show = [text] { suite::showMessage(text, kErrorCaption, suite::MessageIcon::Error); };
    if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id())
        deliver(show);
    else
        show();
}

void SerialLink::deviceLost(std::string_view step, int error) {
    // Reported once; the port stays open, unwatched, until the owner closes it.
    if (lost_.exchange(true) || shutdown_)
        return;
    report(step, error);
    deliverMessage(WM_LINK_LOST, 0);
}

void SerialLink::run() {
    {
        std::lock_guard guard(lock_);
        if (port_.isOpen())
            port_.purge();
    }
    while (!shutdown_) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
        if (!lost_ && !suspended_)
            fds[1].fd = port_.fd();
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (shutdown_)
            break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
        }
        if (suspended_)
            continue;
        short events = fds[1].revents;
        if (events & POLLIN) {
            // Like the system's comm event: every configured bit is announced, then the input drained.
            if (eventMask_ & EV_CTS)
                deliverMessage(WM_LINK_CTS, 0);
            if (eventMask_ & EV_RXFLAG)
                deliverMessage(WM_LINK_RXFLAG, 0);
            if (eventMask_ & EV_BREAK)
                deliverMessage(WM_LINK_BREAK, 0);
            if (eventMask_ & EV_ERR)
                deliverMessage(WM_LINK_ERR, 0);
            if (eventMask_ & EV_RING)
                deliverMessage(WM_LINK_RING, 0);
            if (eventMask_ & EV_RXCHAR)
                drainInput();
        }
        bool hungUp = false;
        {
            std::lock_guard guard(lock_);
            hungUp = port_.hungUp(events);
        }
        if (hungUp)
            deviceLost("WaitCommEvent()", EIO);
        if (shutdown_)
            break;
        if (writeRequested_.exchange(false))
            writePending();
    }
    alive_ = false;
}

void SerialLink::drainInput() {
    while (!shutdown_ && !suspended_) {
        unsigned char byte = 0;
        int error = 0;
        {
            std::lock_guard guard(lock_);
            std::size_t queued = 0;
            if (!port_.isOpen() || port_.inputQueue(queued) != 0 || queued == 0)
                return;
            if (::read(port_.fd(), &byte, 1) != 1)
                error = errno;
        }
        if (error != 0) {
            // A failed read delivers nothing; one that finds the device gone ends the watch.
            if (suite::isDeviceLost(error))
                deviceLost("ReadFile()", error);
            return;
        }
        deliverMessage(WM_LINK_RXCHAR, byte);
    }
}

void SerialLink::writePending() {
    std::unique_lock guard(lock_);
    if (!port_.isOpen() || lost_)
        return;
    port_.purge(); // bytes that arrived since the last request belong to no reply
    const int fd = port_.fd();
    std::string data = writeBuffer_;
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0)
                continue; // the write time-out of one second
            int error = errno == EINTR ? EINTR : ETIMEDOUT;
            guard.unlock();
            report("GetOverlappedResults() in WriteFile()", error);
            return;
        }
        int error = errno;
        guard.unlock();
        if (suite::isDeviceLost(error))
            deviceLost("WriteFile()", error);
        else
            report("WriteFile()", error);
        return;
    }
}

} // namespace pondra
