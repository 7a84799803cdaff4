/*
 * Drives a tty as a serial port using two worker threads. InitPort ends any earlier threads,
 * resets the eventfds, opens and configures the device, publishes the descriptor and starts an
 * event thread and a writer thread. The event thread reads or holds input, watches the modem
 * lines, line conditions and transmit-empty, and calls the owner's callbacks. QueueWrite hands a
 * pointer and length to the writer thread through writeRequestEvent_. Threads are ended through
 * shutdownEvent_ and waited for with threadStateEvent_, and portLock_ keeps reads, writes and
 * queue queries from overlapping. On device loss fd_ is dropped at once, and the tty is closed at
 * the next InitPort, at ClosePort or in the destructor.
 */
#include "quorvex/serial_port.h"

#include "quorvex/app_context.h"
#include "quorvex/comm_errors.h"
#include "quorvex/serial_exception.h"
#include "quorvex/termios_port.h"
#include "suite/com_ports.h"
#include "suite/port_open_failure.h"
#include "suite/tty_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Events are eventfds: once signalled they stay readable until reset, like manual-reset events.
int NewEvent() {
    // Non-blocking, so that ResetEvent's read loop stops with EAGAIN once the counter has been
    // drained.
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void SetEvent(int fd) {
    if (fd < 0)
        return;
    std::uint64_t one = 1;
    // Adding 1 makes the counter nonzero, which poll reports as readable.
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void CloseEvent(int& fd) {
    if (fd >= 0)
        ::close(fd);
    // After this, -1 marks the event as closed, and SetEvent and CloseEvent do nothing on it.
    fd = -1;
}

constexpr std::uint32_t kModemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
// Events that only the received data shows: the input is read for them even while reception is off.
constexpr std::uint32_t kInputEvents = EV_RXCHAR | EV_RXFLAG | EV_BREAK | EV_ERR;

} // namespace

CSerialPort::CSerialPort(CAppContext& context)
    : context_(context), threadStateEvent_(NewEvent()), messagePostedEvent_(NewEvent()),
      writeAbortEvent_(NewEvent()) {}

CSerialPort::~CSerialPort() {
    // The threads end before the tty closes, so no worker can use the descriptor after it is gone.
    EndThreads();
    fd_ = -1;
    tty_.close();
    for (int* event : {&shutdownEvent_, &writeRequestEvent_, &writeDoneEvent_, &threadStateEvent_,
                       &messagePostedEvent_, &writeAbortEvent_})
        CloseEvent(*event);
}

void CSerialPort::ResetEvent(int eventFd) {
    std::uint64_t value = 0;
    // Each read returns the eventfd counter and zeroes it. The loop ends once a read fails, which
    // is EAGAIN on a drained event.
    while (::read(eventFd, &value, sizeof value) > 0) {
    }
}

void CSerialPort::SignalShutdown() {
    SetEvent(shutdownEvent_);
}

void CSerialPort::MessagePosted() {
    SetEvent(messagePostedEvent_);
}

void CSerialPort::ThreadStateChanged() {
    SetEvent(threadStateEvent_);
}

bool CSerialPort::OnWorkerThread() const {
    const std::thread::id self = std::this_thread::get_id();
    // These ids are set by the thread entry functions and cleared just before each thread ends.
    return self == eventThreadId_.load() || self == writerThreadId_.load();
}

void CSerialPort::EndThreads() {
    SignalShutdown();
    // A worker cannot wait for itself; it only tells both to end.
    if (OnWorkerThread())
        return;
    // A message posted before this point is delivered by the first pump; one posted later wakes the wait,
    // as does each thread that ends.
    ResetEvent(messagePostedEvent_);
    // The wait is on the alive flags, which are set false only as each entry function returns, not
    // on the running flags.
    const auto ended = [this] { return !eventThreadAlive_.load() && !writerAlive_.load(); };
    while (!ended()) {
        // When set, the pump runs on each pass, so that messages workers post can be handled while
        // this thread waits.
        if (waitPump_)
            waitPump_();
        if (ended())
            break;
        pollfd fds[2] = {{threadStateEvent_, POLLIN, 0}, {messagePostedEvent_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            DebugOutput(FormatCommError(errno, "WaitForMultipleObjects( threads )"));
        ResetEvent(threadStateEvent_);
        ResetEvent(messagePostedEvent_);
    }
    // Joining happens only after both threads have reported that they ended, so it does not block
    // for long.
    if (eventThread_.joinable())
        eventThread_.join();
    if (writerThread_.joinable())
        writerThread_.join();
}

void CSerialPort::Publish() {
    // The context holds the current descriptor, or -1 while the port is closed or lost.
    context_.handleCopy = fd_.load();
}

int CSerialPort::InitPort(CommOwner* owner, int portNumber, std::uint32_t baudRate, char parity, int dataBits,
                          int stopBitsCode, std::uint32_t eventMask, int queueSize) {
    // The old workers are gone before the events are reset and the descriptor is replaced.
    EndThreads();

    // ClosePort closes shutdownEvent_, so it is created again here. Events that still exist are
    // drained, so stale signals do not wake the new threads.
    for (int* event : {&shutdownEvent_, &writeRequestEvent_, &writeDoneEvent_}) {
        if (*event < 0)
            *event = NewEvent();
        else
            ResetEvent(*event);
    }
    // This re-arms loss reporting, so OnConnectionLost fires at most once per open.
    lossReported_ = false;
    ResumeWrites();

    owner_ = owner;
    portNumber_ = portNumber;
    queueSize_ = queueSize;
    eventMask_ = eventMask;
    std::unique_lock lock(portLock_);

    // A port lost earlier is closed only now that no thread can use it.
    fd_ = -1;
    tty_.close();
    receiveReady_ = false;

    const suite::ResolvedComPort device = suite::resolveComPort(portNumber);
    // A port number that cannot be resolved counts as ENOENT. Only this failure returns 0.
    openError_ = device.ok() ? tty_.open(device.device) : ENOENT;
    openFailureReason_.clear();
    if (openError_ != 0) {
        openFailureReason_ =
            suite::portOpenFailureReason("COM" + std::to_string(portNumber), device, openError_);
        return 0;
    }
    const int fd = tty_.fd();
    fd_ = fd;

    // The tty's queues have a fixed size; a request for none at all is the one the driver refuses.
    if (queueSize <= 0)
        context_.portUsable = false;

    tty_.setDtr(true);
    timeouts_ = CommTimeouts{10, 0, 0, 0, 0};
    // -1 means the lines are not known yet, so this first call only records them and reports no
    // change.
    lastModemLines_ = -1;
    ModemLinesChanged();

    // The stored state is the starting point, and ReadState then fills it from the device.
    DeviceControlBlock dcb = lineState_;
    if (int e = termios_port::ReadState(tty_, dcb); e != 0) {
        ShowSystemError("GetCommState()", e);
    } else {
        dcb.BaudRate = baudRate;
        dcb.ByteSize = static_cast<std::uint8_t>(dataBits);
        dcb.StopBits = static_cast<std::uint8_t>(stopBitsCode);
        const int code = ParityCodeForLetter(parity);
        // A parity letter that is not recognised maps to code 0.
        dcb.Parity = static_cast<std::uint8_t>(code < 0 ? 0 : code);
        dcb.fDsrSensitivity = false;
        // Setting 0 turns off all flow control, 1 uses RTS/CTS, 2 uses DTR/DSR, and 3 uses
        // XON/XOFF with the usual DC1 and DC3 characters. Any other value keeps the flags as they
        // were read.
        switch (context_.FlowControl) {
        case 0:
            dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = false;
            break;
        case 1:
            dcb.fOutxCtsFlow = true;
            dcb.fRtsControl = kRtsControlHandshake;
            dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = false;
            break;
        case 2:
            dcb.fOutxDsrFlow = true;
            dcb.fDtrControl = kDtrControlHandshake;
            dcb.fOutxCtsFlow = dcb.fOutX = dcb.fInX = false;
            break;
        case 3:
            dcb.fOutX = dcb.fInX = true;
            dcb.XonChar = 0x11;
            dcb.XoffChar = 0x13;
            dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = false;
            break;
        default:
            break;
        }
        lineState_ = dcb;
        eventChar_ = dcb.EvtChar;
        if (int setError = termios_port::WriteState(tty_, dcb); setError != 0) {
            ShowSystemError("SetCommState()", setError);
            // ClosePort runs without the lock held. It sets fd_ to -1, so the threads below are
            // not started and the call still returns 1.
            lock.unlock();
            ClosePort();
            lock.lock();
        }
    }
    lock.unlock();
    Publish();

    if (fd_.load() >= 0) {
        // The flags are set before the threads start, so an EndThreads that comes right after sees
        // them alive and waits for them.
        eventThreadRunning_ = true;
        writerRunning_ = true;
        eventThreadAlive_ = true;
        writerAlive_ = true;
        eventThread_ = std::thread(&CSerialPort::CommEventThread, this);
        writerThread_ = std::thread(&CSerialPort::WriterThread, this);
    }
    return 1;
}

void CSerialPort::ClosePort() {
    // This does nothing once fd_ is -1, including after a loss or KillThreads; in those cases the
    // tty is closed at the next InitPort.
    if (fd_.load() < 0)
        return;
    EndThreads();
    tty_.setDtr(false);
    Publish();
    // Timeouts are restored and the queues purged only when the context marks the port as usable.
    if (context_.portUsable) {
        timeouts_ = context_.savedTimeouts;
        if (int e = tty_.purge(); e != 0)
            ShowSystemError("PurgeComm", e);
    }
    fd_ = -1;
    tty_.close();
    // The event is closed here, and InitPort creates it again.
    CloseEvent(shutdownEvent_);
    Publish();
}

void CSerialPort::KillThreads() {
    // Threads cannot be killed safely: they are told to end, and the caller waits for them, because the
    // owner may be destroyed as soon as this returns and a worker that is still starting up or finishing
    // a block would call into it.
    eventThreadRunning_ = false;
    writerRunning_ = false;
    // The port stays open, unused, until the next open or close.
    fd_ = -1;
    EndThreads();
    Publish();
}

void CSerialPort::HandleConnectionLoss() {
    // exchange lets only the first thread to detect the loss report it, even when both threads
    // find it.
    if (!lossReported_.exchange(true) && owner_)
        owner_->OnConnectionLost();
    // The handle is given up (closed at the next open) before the running flags clear, so whoever waits
    // for the flags finds the port closed. Both loops end: this thread's, and the other one through the
    // shutdown event.
    fd_ = -1;
    context_.handleCopy = -1;
    SignalShutdown();
    eventThreadRunning_ = false;
    writerRunning_ = false;
}

bool CSerialPort::ModemLinesChanged() {
    const int fd = fd_.load();
    int lines = 0;
    if (fd < 0 || termios_port::ModemLines(fd, lines) != 0)
        return false;
    int relevant = 0;
    const std::uint32_t mask = eventMask_.load();
    if (mask & EV_CTS)
        relevant |= TIOCM_CTS;
    if (mask & EV_DSR)
        relevant |= TIOCM_DSR;
    if (mask & EV_RLSD)
        relevant |= TIOCM_CD;
    if (mask & EV_RING)
        relevant |= TIOCM_RI;
    lines &= relevant;
    // Only the lines the mask selects are compared. With just EV_CTS watched, a DSR change alone
    // reports nothing. The first call after the -1 reset never reports a change.
    const bool changed = lastModemLines_ >= 0 && lines != lastModemLines_;
    lastModemLines_ = lines;
    return changed;
}

void CSerialPort::CommEventThread() {
    // The id is published so that an EndThreads called from this thread returns at once instead of
    // waiting for itself.
    eventThreadId_ = std::this_thread::get_id();
    EventLoop();
    eventThreadId_ = std::thread::id();
    // alive is cleared before the state event is signalled, so the waiter that wakes sees it
    // false.
    eventThreadAlive_ = false;
    ThreadStateChanged();
}

void CSerialPort::EventLoop() {
    eventThreadRunning_ = true;
    // Decoder state, held input and condition counts left from an earlier thread are discarded.
    decoder_.Reset();
    heldInput_.clear();
    conditionsKnown_ = false;
    if (fd_.load() >= 0) {
        // The purge drops stale input. If it shows the device is gone, the thread ends at once.
        if (int e = tty_.purge(); suite::isDeviceLost(e)) {
            HandleConnectionLoss();
            return;
        }
    }
    receiveReady_ = true;
    // Since conditionsKnown_ is false, this call only records the first counts.
    LineConditionsChanged(eventMask_.load());
    if (owner_)
        owner_->OnCommPoll(0, 3);

    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(kPollIntervalMs);
    // Every communication event starts a new idle interval; only a whole interval without one ends in a poll.
    auto idleUntil = Clock::now() + interval;
    bool draining = false;
    while (eventThreadRunning_.load()) {
        const int fd = fd_.load();
        if (fd < 0)
            break;
        std::uint32_t mask = eventMask_.load();
        // Without any event that needs the data, readable input must not wake the wait; held input is
        // bounded like a driver queue.
        const std::size_t holdLimit =
            std::max<std::size_t>(static_cast<std::size_t>(std::max(queueSize_, 0)), kReadBlock);
        // holdLimit is at least kReadBlock: a queueSize_ of 0 gives kReadBlock. Once that much
        // input is held, input stops being polled unless EV_RXCHAR is watched.
        const bool wantInput = (mask & EV_RXCHAR) || ((mask & kInputEvents) && heldInput_.size() < holdLimit);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(idleUntil - Clock::now()).count();
        // The wait is whatever is left of the idle interval, clamped between 0 and one interval.
        int wait = static_cast<int>(std::clamp<long long>(left, 0, kPollIntervalMs));
        if (draining)
            wait = std::min(wait, kDrainCheckMs);
        pollfd fds[3] = {{shutdownEvent_, POLLIN, 0},
                         {fd, short(wantInput ? POLLIN : 0), 0},
                         {writeDoneEvent_, POLLIN, 0}};
        const int ready = ::poll(fds, 3, wait);
        if (ready < 0) {
            if (errno != EINTR)
                DebugOutput(FormatCommError(errno, "WaitCommEvent()"));
            continue;
        }
        if (fds[0].revents & POLLIN)
            break;
        // The mask may have changed during the wait; what woke the thread counts under the new one.
        mask = eventMask_.load();
        bool event = false;
        if (fds[2].revents & POLLIN) {
            ResetEvent(writeDoneEvent_);
            // A finished write starts checking the output queue only when EV_TXEMPTY is watched.
            draining = (mask & EV_TXEMPTY) != 0;
        }
        if (draining) {
            // The transmit buffer is empty once the driver has handed its last byte to the line.
            std::size_t queued = 0;
            if (termios_port::OutputQueue(fd, queued) != 0)
                draining = false;
            else if (queued == 0) {
                draining = false;
                event = true;
            }
        }
        const short events = fds[1].revents;
        // POLLNVAL means the descriptor is no longer valid, so the loop ends.
        if (events & POLLNVAL)
            break;
        const bool hangUp = (events & (POLLHUP | POLLERR)) != 0;
        // With EV_RXCHAR watched, held input is handed over even when nothing new is readable.
        if ((mask & EV_RXCHAR) && ((events & POLLIN) || hangUp || !heldInput_.empty())) {
            event = true;
            if (!ReadStep(hangUp))
                return;
        } else if ((events & POLLIN) || hangUp) {
            const int held = HoldInput(mask, hangUp);
            if (held < 0)
                return;
            event = event || held > 0;
        }
        if (!event && Clock::now() >= idleUntil) {
            // Modem lines and the driver's condition counts are seen only by asking; a change found now
            // is an event that postpones the poll.
            const bool modem = (mask & kModemEvents) && ModemLinesChanged();
            const bool conditions = LineConditionsChanged(mask);
            // The owner is polled only when a whole idle interval found nothing and the port is
            // still open.
            if (!modem && !conditions && fd_.load() >= 0 && owner_)
                owner_->OnCommPoll(0, 3);
            idleUntil = Clock::now() + interval;
        } else if (event) {
            // After an event, the modem and condition baselines are refreshed.
            if (mask & kModemEvents)
                ModemLinesChanged();
            LineConditionsChanged(mask);
            idleUntil = Clock::now() + interval;
        }
    }
    eventThreadRunning_ = false;
}

bool CSerialPort::LineConditionsChanged(std::uint32_t mask) {
    const int fd = fd_.load();
    termios_port::LineConditionCounts counts;
    if (fd < 0 || termios_port::LineConditions(fd, counts) != 0)
        return false;
    // Only the kinds of condition the mask watches count, and only once a baseline exists.
    const bool changed =
        conditionsKnown_ && (((mask & EV_BREAK) && counts.breaks != lastConditions_.breaks) ||
                             ((mask & EV_ERR) && counts.errors != lastConditions_.errors));
    lastConditions_ = counts;
    conditionsKnown_ = true;
    return changed;
}

long CSerialPort::ReadDecoded(std::size_t count, char* out, std::size_t& decoded,
                              LineInputDecoder::Seen& seen, int& error) {
    // A mark carried over from the last block can give one byte more than was read.
    const std::size_t room = kReadBlock - (decoder_.Pending() ? 1 : 0);
    std::lock_guard lock(portLock_);
    // The read runs under portLock_, so it cannot overlap a write or a queue query.
    const ssize_t n = ::read(fd_.load(), rawBuffer_, std::min(count, room));
    error = n < 0 ? errno : 0;
    decoded = n > 0 ? decoder_.Decode(rawBuffer_, static_cast<std::size_t>(n), out, seen) : 0;
    return static_cast<long>(n);
}

bool CSerialPort::ReadGaveNothing(long result, int error, bool probing) {
    const bool lost = suite::isDeviceLost(error);
    // EAGAIN, EINTR and device loss are not logged.
    if (result < 0 && error != EAGAIN && error != EINTR && !lost)
        DebugOutput(FormatCommError(error, "ReadFile()"));
    // Readable with nothing queued is how a vanished device or a closed far end of a pseudo-terminal
    // looks: a read that then gives nothing tells.
    if (probing || (result < 0 && lost)) {
        // probing means the queue was empty but poll reported hang-up or error; a read that gives
        // nothing in that case is taken as loss.
        HandleConnectionLoss();
        return true;
    }
    return false;
}

bool CSerialPort::ReadStep(bool hangUpSeen) {
    // Input held while character reception was off goes first, in order.
    for (std::size_t at = 0; at < heldInput_.size();) {
        // Held input goes out in blocks of at most kReadBlock through receiveBuffer_ and
        // bytesRead_, with one OnCommRxData call per block.
        bytesRead_ = std::min(kReadBlock, heldInput_.size() - at);
        std::memcpy(receiveBuffer_, heldInput_.data() + at, bytesRead_);
        at += bytesRead_;
        if (owner_)
            owner_->OnCommRxData(0, portNumber_);
    }
    heldInput_.clear();

    std::size_t count = 0;
    int error = 0;
    {
        std::lock_guard lock(portLock_);
        error = termios_port::InputQueue(fd_.load(), count);
    }
    if (suite::isDeviceLost(error)) {
        HandleConnectionLoss();
        return false;
    }
    // An empty queue with no hang-up means there is nothing to read. With a hang-up, one block is
    // read to test the device.
    const bool probing = count == 0;
    if (probing) {
        if (!hangUpSeen)
            return true;
        count = kReadBlock;
    }
    // Reading goes on while the driver reports queued bytes. If the query fails, the loop stops.
    while (count > 0) {
        std::size_t decoded = 0;
        int readError = 0;
        LineInputDecoder::Seen seen;
        const long n = ReadDecoded(count, receiveBuffer_, decoded, seen, readError);
        if (n <= 0)
            return !ReadGaveNothing(n, readError, probing);
        // A block of nothing but break marks carries no data for the owner.
        bytesRead_ = decoded;
        if (decoded > 0 && owner_)
            owner_->OnCommRxData(0, portNumber_);
        if (probing)
            return true;
        std::lock_guard lock(portLock_);
        if (int e = termios_port::InputQueue(fd_.load(), count); e != 0)
            count = 0;
    }
    return true;
}

int CSerialPort::HoldInput(std::uint32_t mask, bool hangUpSeen) {
    std::size_t count = 0;
    int error = 0;
    {
        std::lock_guard lock(portLock_);
        error = termios_port::InputQueue(fd_.load(), count);
    }
    if (suite::isDeviceLost(error)) {
        HandleConnectionLoss();
        return -1;
    }
    const bool probing = count == 0;
    if (probing) {
        if (!hangUpSeen)
            return 0;
        count = kReadBlock;
    }
    char block[kReadBlock];
    std::size_t decoded = 0;
    int readError = 0;
    LineInputDecoder::Seen seen;
    const long n = ReadDecoded(count, block, decoded, seen, readError);
    if (n <= 0)
        return ReadGaveNothing(n, readError, probing) ? -1 : 0;
    // The decoded bytes are held. The result is 1 when the flag character, a break or a line error
    // appears and its event is watched.
    heldInput_.insert(heldInput_.end(), block, block + decoded);
    const bool flag =
        (mask & EV_RXFLAG) && std::find(block, block + decoded, eventChar_.load()) != block + decoded;
    return flag || ((mask & EV_BREAK) && seen.breakCondition) || ((mask & EV_ERR) && seen.lineError) ? 1 : 0;
}

void CSerialPort::WriterThread() {
    writerThreadId_ = std::this_thread::get_id();
    WriterLoop();
    writerThreadId_ = std::thread::id();
    writerAlive_ = false;
    ThreadStateChanged();
}

void CSerialPort::WriterLoop() {
    writerRunning_ = true;
    while (writerRunning_.load()) {
        pollfd fds[2] = {{writeRequestEvent_, POLLIN, 0}, {shutdownEvent_, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno != EINTR)
                DebugOutput(FormatCommError(errno, "WaitForMultipleObjects( writer proc )"));
            continue;
        }
        // A request is checked before shutdown, so when both are ready the pending write is served
        // first.
        if (fds[0].revents & POLLIN) {
            WriteStep();
            continue;
        }
        if (fds[1].revents & POLLIN)
            break;
    }
    writerRunning_ = false;
}

std::size_t CSerialPort::WriteStep() {
    // The request is reset before the pointer is read, so a request posted during this write
    // signals the event again.
    ResetEvent(writeRequestEvent_);
    const char* data = nullptr;
    std::size_t length = 0;
    {
        std::lock_guard lock(portLock_);
        // Only the pointer is kept, not a copy, so the caller's buffer must stay valid until
        // OnCommTxDone.
        data = writePointer_;
        length = writeLength_;
    }
    transmitterIdle_ = false;
    std::size_t written = 0;
    bool lost = false;
    const auto total = std::chrono::milliseconds(
        std::uint64_t(timeouts_.WriteTotalTimeoutMultiplier) * length + timeouts_.WriteTotalTimeoutConstant);
    const bool timed = total.count() > 0;
    const auto deadline = std::chrono::steady_clock::now() + total;
    // The lock is held only for each write call, never while waiting for room: a peer that stops reading
    // must not stop reception.
    while (written < length) {
        const int fd = fd_.load();
        if (fd < 0)
            break;
        ssize_t n = 0;
        int e = 0;
        {
            std::lock_guard lock(portLock_);
            n = ::write(fd, data + written, length - written);
            // A write that returns 0 is treated like EAGAIN, so the loop waits for POLLOUT.
            e = n < 0 ? errno : EAGAIN;
        }
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (suite::isDeviceLost(e)) {
            lost = true;
            break;
        }
        if (e != EAGAIN && e != EINTR) {
            DebugOutput(FormatCommError(e, "WriteFile()"));
            break;
        }
        int wait = -1;
        if (timed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            wait = static_cast<int>(left.count());
        }
        pollfd fds[3] = {{fd, POLLOUT, 0}, {shutdownEvent_, POLLIN, 0}, {writeAbortEvent_, POLLIN, 0}};
        // Shutdown or abort ends the write, keeping the count written so far.
        if (::poll(fds, 3, wait) > 0 && ((fds[1].revents | fds[2].revents) & POLLIN))
            break;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            lost = true;
            break;
        }
    }
    if (lost) {
        transmitterIdle_ = true;
        HandleConnectionLoss();
        return written;
    }
    transmitterIdle_ = true;
    // writeDoneEvent_ feeds the event thread's transmit-empty check, and it is signalled only when
    // bytes went out.
    if (written > 0)
        SetEvent(writeDoneEvent_);
    // The owner gets the count even after a timeout or an abort.
    if (owner_)
        owner_->OnCommTxDone(0, static_cast<int>(written));
    return written;
}

void CSerialPort::AbortWrites() {
    SetEvent(writeAbortEvent_);
}

void CSerialPort::ResumeWrites() {
    ResetEvent(writeAbortEvent_);
}

void CSerialPort::QueueWrite(const char* data, std::size_t length) {
    // A write the user asks for afresh is not held by an earlier abort.
    ResumeWrites();
    {
        std::lock_guard lock(portLock_);
        writePointer_ = data;
        writeLength_ = length;
    }
    SetEvent(writeRequestEvent_);
}

std::size_t CSerialPort::WriteNow(const char* data, std::size_t length) {
    // This runs on the caller's thread and is refused with 0 while another write is in progress.
    // It shares the pointer fields with QueueWrite.
    if (!transmitterIdle_.load())
        return 0;
    {
        std::lock_guard lock(portLock_);
        writePointer_ = data;
        writeLength_ = length;
    }
    return WriteStep();
}

std::string CSerialPort::GetSettingsText() const {
    // Stop-bit codes 0, 1 and 2 read as 1, 1.5 and 2, and any other code as 1. BaudRate 9600,
    // ByteSize 8 and StopBits 2 give 9600,<parity letter>,8,2.
    static const char* const stopText[] = {"1", "1.5", "2"};
    char text[64];
    std::snprintf(text, sizeof text, "%u,%c,%d,%s", lineState_.BaudRate,
                  ParityLetterForCode(lineState_.Parity), int(lineState_.ByteSize),
                  lineState_.StopBits <= 2 ? stopText[lineState_.StopBits] : "1");
    return text;
}

void CSerialPort::GetState(DeviceControlBlock& dcb) {
    DeviceControlBlock state = lineState_;
    const int fd = fd_.load();
    // A closed port throws with EBADF, and any read failure throws too; dcb is changed only on
    // success.
    if (int e = fd < 0 ? EBADF : termios_port::ReadState(tty_, state); e != 0)
        throw CSerialException(e);
    dcb = state;
}

void CSerialPort::SetState(const DeviceControlBlock& dcb) {
    const int fd = fd_.load();
    if (int e = fd < 0 ? EBADF : termios_port::WriteState(tty_, dcb); e != 0)
        throw CSerialException(e);
    // The cache is updated only after the device has accepted the state.
    lineState_ = dcb;
    eventChar_ = dcb.EvtChar;
}

void CSerialPort::StoreLineSettings() {
    // The stored state is rebuilt from the context's line settings while keeping the current baud,
    // size, parity and stop bits. The device is not touched, and the event character is set only
    // when EV_RXFLAG is watched.
    Publish();
    const LineControlSettings& s = context_.lineControl;
    DeviceControlBlock dcb{};
    dcb.BaudRate = lineState_.BaudRate;
    dcb.ByteSize = lineState_.ByteSize;
    dcb.Parity = lineState_.Parity;
    dcb.StopBits = lineState_.StopBits;
    dcb.EvtChar = (s.eventMask & EV_RXFLAG) ? s.flagChar : 0;
    dcb.fDtrControl = static_cast<std::uint8_t>(s.dtrControl);
    dcb.fRtsControl = static_cast<std::uint8_t>(s.rtsControl);
    dcb.fOutxCtsFlow = s.ctsOutputFlow;
    dcb.fOutxDsrFlow = s.dsrOutputFlow;
    dcb.fDsrSensitivity = s.dsrSensitivity;
    dcb.fOutX = s.xonXoffOutput;
    dcb.fInX = s.xonXoffInput;
    dcb.fTXContinueOnXoff = s.continueAfterXoff;
    dcb.XonChar = s.xonChar;
    dcb.XoffChar = s.xoffChar;
    dcb.XonLim = s.xonLimit;
    dcb.XoffLim = s.xoffLimit;
    dcb.fParity = true;
    lineState_ = dcb;
    eventChar_ = dcb.EvtChar;
}

void CSerialPort::ApplyLineSettings() {
    StoreLineSettings();
    const DeviceControlBlock dcb = lineState_;
    const LineControlSettings& s = context_.lineControl;
    // The settings are stored even when the port is unusable, but then they are not written to the
    // device.
    if (!context_.portUsable)
        return;
    const int fd = fd_.load();
    if (int e = fd < 0 ? EBADF : termios_port::WriteState(tty_, dcb); e != 0)
        ReportCommError(context_, "SetCommState", e);
    // A failed state write is reported but does not stop the rest. Timeouts and the event mask,
    // which the event loop reads on each pass, change only while the port is open.
    if (fd_.load() < 0) {
        ReportCommError(context_, "SetCommTimeouts", EBADF);
        ReportCommError(context_, "SetCommMask()", EBADF);
        return;
    }
    timeouts_ = s.timeouts;
    eventMask_ = s.eventMask;
}
