#include "pondra/serial_link.h"

#include "pondra/link_messages.h"
#include "serial_port_config.h"
#include "suite/com_ports.h"
#include "suite/message_box.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>

#include <QObject>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pondra {

// The owner side of the link: lives as long as anyone may still post work to the owner, so work posted
// just before the link closes finds it cancelled instead of a destroyed link.
struct SerialLink::Channel {
    std::mutex mutex;
    std::condition_variable done;
    QPointer<QObject> owner;
    Handler handler;
    bool cancelled = false;
    std::uint64_t finished = 0; // number of deliveries the owner has completed
};

SerialLink::SerialLink() = default;

SerialLink::~SerialLink() {
    stopThread();
    cancelDeliveries();
    if (fd_ >= 0) {
        ::tcflush(fd_, TCIOFLUSH);
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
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
    channel_->owner = owner;
    channel_->handler = std::move(handler);
    if (wakeFd_ < 0)
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shutdown_ = false;
    suspended_ = false;
    writeRequested_ = false;
    writeCapacity_ = writeBufferSize > 0 ? static_cast<std::size_t>(writeBufferSize) : 1;
    writeBuffer_.clear();
    port_ = port;
    eventMask_ = eventMask;

    std::lock_guard guard(lock_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    lost_ = false;
    auto resolved = suite::resolveComPort(interfaceString.substr(0, 4));
    if (!resolved.ok())
        return false;
    int fd = ::open(resolved.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Exclusive use, as the system grants a COM port to one program only.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;

    // Time-outs and the event mask need no system call here: reads wait with poll and the mask is ours.
    // The remaining steps stop at the first failure, which is reported.
    termios current{};
    detail::LineSettings line;
    if (::tcgetattr(fd_, &current) != 0) {
        report("GetCommState()", errno);
    } else {
        int rts = TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIS, &rts); // lines without modem control (pseudo-terminals) just refuse this
        if (!detail::BuildLineSettings(interfaceString, line))
            report("BuildCommDCB()", EINVAL);
        else if (!detail::ApplyLineSettings(fd_, line))
            report("SetCommState()", errno);
    }
    ::tcflush(fd_, TCIOFLUSH);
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
    if (fd_ < 0)
        return false;
    ::tcflush(fd_, TCIOFLUSH);
    ::ioctl(fd_, TIOCNXCL); // the next program may open the line again
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

void SerialLink::cancelDeliveries() {
    // Bytes already posted to the owner but not yet handled belong to a connection that is gone.
    if (channel_) {
        std::lock_guard guard(channel_->mutex);
        channel_->cancelled = true;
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
    if (!channel || !channel->owner)
        return;
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(channel->mutex);
        ticket = channel->finished + 1;
    }
    bool posted = QMetaObject::invokeMethod(
        channel->owner.data(),
        [channel, work = std::move(work)] {
            bool run = false;
            {
                std::lock_guard guard(channel->mutex);
                run = !channel->cancelled;
            }
            if (run)
                work();
            std::lock_guard guard(channel->mutex);
            ++channel->finished;
            channel->done.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted)
        return;
    std::unique_lock wait(channel->mutex);
    channel->done.wait(wait, [&] { return channel->finished >= ticket || shutdown_ || channel->cancelled; });
}

void SerialLink::deliverMessage(int message, unsigned wParam) {
    auto channel = channel_;
    int port = port_;
    deliver([channel, message, wParam, port] {
        if (channel->handler)
            channel->handler(message, wParam, port);
    });
}

void SerialLink::report(std::string_view step, int error) {
    std::string text = ErrorText(step, std::strerror(error), port_);
    auto show = [text] { suite::showMessage(text, "Application Error", suite::MessageIcon::Error); };
    if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id())
        deliver(show);
    else
        show();
}

void SerialLink::deviceLost(std::string_view step, int error) {
    // Reported once; nothing more is written to the line and the owner closes the link.
    if (lost_.exchange(true) || shutdown_)
        return;
    report(step, error);
    deliverMessage(WM_LINK_LOST, 0);
}

void SerialLink::run() {
    {
        std::lock_guard guard(lock_);
        if (fd_ >= 0)
            ::tcflush(fd_, TCIOFLUSH);
    }
    bool watchPort = true;
    while (!shutdown_) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
        if (watchPort && !suspended_)
            fds[1].fd = fd_;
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
        if (events & (POLLHUP | POLLERR | POLLNVAL)) {
            // The device went away (adapter pulled, far end closed): report once and stop watching it.
            int queued = 0;
            {
                std::lock_guard guard(lock_);
                if (fd_ >= 0)
                    ::ioctl(fd_, FIONREAD, &queued);
            }
            if (queued <= 0 && !shutdown_) {
                watchPort = false;
                deviceLost("WaitCommEvent()", EIO);
            }
        }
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
        {
            std::lock_guard guard(lock_);
            int queued = 0;
            if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &queued) != 0 || queued <= 0)
                return;
            ssize_t n = ::read(fd_, &byte, 1);
            if (n != 1)
                return; // a failed read delivers nothing
        }
        deliverMessage(WM_LINK_RXCHAR, byte);
    }
}

void SerialLink::writePending() {
    std::unique_lock guard(lock_);
    if (fd_ < 0 || lost_)
        return;
    ::tcflush(fd_, TCIOFLUSH); // bytes that arrived since the last request belong to no reply
    std::string data = writeBuffer_;
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0)
                continue; // the write time-out of one second
            int error = errno == EINTR ? EINTR : ETIMEDOUT;
            guard.unlock();
            report("GetOverlappedResults() in WriteFile()", error);
            return;
        }
        int error = errno;
        guard.unlock();
        if (error == EIO || error == ENXIO || error == ENODEV)
            deviceLost("WriteFile()", error); // the device went away between two requests
        else
            report("WriteFile()", error);
        return;
    }
}

} // namespace pondra
