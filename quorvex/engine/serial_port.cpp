/*
 * Drives one serial port with two worker threads that share the atomic descriptor fd_, the buffers
 * and portLock_. InitPort stops and joins any earlier threads, opens and configures the device,
 * and starts both threads. The event thread polls for input and hands each chunk to the owner; the
 * writer thread serves requests signalled by QueueWrite. ClosePort, KillThreads and
 * HandleConnectionLoss end the threads through shutdownEvent_. The latter two park the descriptor
 * in lostFd_ until the next InitPort or the destructor closes it.
 */
#include "serial_port.h"

#include "app_context.h"
#include "comm_errors.h"
#include "serial_exception.h"
#include "termios_port.h"
#include "suite/com_ports.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Events are eventfds: once signalled they stay readable until reset, like manual-reset events.
int NewEvent()
{
    // Starts at zero and is nonblocking, so ResetEvent's read loop ends on EAGAIN instead of
    // blocking.
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void SetEvent(int fd)
{
    // Does nothing on a closed event, such as shutdownEvent_ between ClosePort and the next
    // InitPort.
    if (fd < 0)
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void CloseEvent(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

constexpr std::uint32_t kModemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;

} // namespace

CSerialPort::CSerialPort(CAppContext& context) : context_(context) {}

CSerialPort::~CSerialPort()
{
    StopThreads();
    JoinThreads();
    termios_port::Close(fd_.exchange(-1));
    termios_port::Close(lostFd_.exchange(-1));
    CloseEvent(shutdownEvent_);
    CloseEvent(writeRequestEvent_);
}

void CSerialPort::ResetEvent(int eventFd)
{
    std::uint64_t value = 0;
    while (::read(eventFd, &value, sizeof value) > 0) {
    }
}

void CSerialPort::SignalShutdown()
{
    SetEvent(shutdownEvent_);
}

void CSerialPort::StopThreads()
{
    // Keep asking until both threads have left their loops; a thread blocked handing a message to this
    // thread gets it delivered by the pump.
    while (eventThreadRunning_.load() || writerRunning_.load()) {
        SignalShutdown();
        if (waitPump_)
            waitPump_();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Alive flags clear only after a thread function has returned, unlike the running flags that
// KillThreads clears at once, so the joins below never wait on a loop that is still running.
void CSerialPort::JoinThreads()
{
    while (eventThreadAlive_.load() || writerAlive_.load()) {
        SignalShutdown();
        if (waitPump_)
            waitPump_();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (eventThread_.joinable())
        eventThread_.join();
    if (writerThread_.joinable())
        writerThread_.join();
}

void CSerialPort::Publish()
{
    context_.handleCopy = fd_.load();
}

int CSerialPort::InitPort(CommOwner* owner, int portNumber, std::uint32_t baudRate, char parity, int dataBits,
                          int stopBitsCode, std::uint32_t eventMask, int queueSize)
{
    StopThreads();
    JoinThreads();
    // A descriptor parked by an earlier connection loss or KillThreads is closed here, now that no
    // thread can still be using it.
    termios_port::Close(lostFd_.exchange(-1));

    // Events are created when not yet open and reused afterwards. Resetting them keeps a shutdown
    // or write request left over from the previous threads from ending or waking the new ones at
    // once.
    for (int* event : {&shutdownEvent_, &writeRequestEvent_}) {
        if (*event < 0)
            *event = NewEvent();
        else
            ResetEvent(*event);
    }
    lossReported_ = false;

    owner_ = owner;
    portNumber_ = portNumber;
    queueSize_ = queueSize;
    eventMask_ = eventMask;
    std::unique_lock lock(portLock_);

    if (int old = fd_.exchange(-1); old >= 0)
        termios_port::Close(old);

    const suite::ResolvedComPort device = suite::resolveComPort(portNumber);
    if (!device.ok())
        return 0;
    int error = 0;
    const int fd = termios_port::OpenExclusive(device.device, error);
    if (fd < 0)
        return 0;
    fd_ = fd;

    // The tty's queues have a fixed size; a request for none at all is the one the driver refuses.
    if (queueSize <= 0)
        context_.portUsable = false;

    termios_port::SetDtr(fd, true);
    timeouts_ = CommTimeouts{10, 0, 0, 0, 0};
    // With -1, the call below only records the current lines as the baseline and reports no
    // change.
    lastModemLines_ = -1;
    ModemLinesChanged();

    // Starts from the last stored state, so any fields that ReadState does not fill keep their
    // earlier values.
    DeviceControlBlock dcb = lineState_;
    if (int e = termios_port::ReadState(fd, dcb); e != 0) {
        ShowSystemError("GetCommState()", e);
    } else {
        dcb.BaudRate = baudRate;
        dcb.ByteSize = static_cast<std::uint8_t>(dataBits);
        dcb.StopBits = static_cast<std::uint8_t>(stopBitsCode);
        const int code = ParityCodeForLetter(parity);
        dcb.Parity = static_cast<std::uint8_t>(code < 0 ? 0 : code);
        dcb.fDsrSensitivity = false;
        // Modes 1 to 3 select RTS/CTS, DTR/DSR and XON/XOFF handshaking. Mode 0 turns all of them
        // off, and any other value keeps the flow settings read from the port.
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
        if (int setError = termios_port::WriteState(fd, dcb); setError != 0) {
            ShowSystemError("SetCommState()", setError);
            lock.unlock();
            ClosePort();
            lock.lock();
        }
    }
    lock.unlock();
    Publish();

    // Threads start only if the port is still open after configuration. The flags are set before
    // the threads are created, so a StopThreads right afterwards sees them.
    if (fd_.load() >= 0) {
        eventThreadRunning_ = true;
        writerRunning_ = true;
        eventThreadAlive_ = true;
        writerAlive_ = true;
        eventThread_ = std::thread(&CSerialPort::CommEventThread, this);
        writerThread_ = std::thread(&CSerialPort::WriterThread, this);
    }
    return 1;
}

void CSerialPort::ClosePort()
{
    // Nothing to do when already closed. A lost or killed port also has fd_ at -1 here, so its
    // threads and parked descriptor wait for the next InitPort or the destructor.
    const int fd = fd_.load();
    if (fd < 0)
        return;
    StopThreads();
    JoinThreads();
    termios_port::SetDtr(fd, false);
    Publish();
    if (context_.portUsable) {
        timeouts_ = context_.savedTimeouts;
        if (int e = termios_port::Purge(fd); e != 0)
            ShowSystemError("PurgeComm", e);
    }
    termios_port::Close(fd_.exchange(-1));
    CloseEvent(shutdownEvent_);
    Publish();
}

void CSerialPort::KillThreads()
{
    // Threads cannot be killed safely; they are told to end, and are joined at the next open or close.
    if (eventThreadRunning_.load() || writerRunning_.load())
        SignalShutdown();
    eventThreadRunning_ = false;
    writerRunning_ = false;
    if (int fd = fd_.exchange(-1); fd >= 0) {
        // Any descriptor parked earlier is closed. This one stays open, so its number cannot be
        // reused while the unjoined threads may still hold it.
        termios_port::Close(lostFd_.exchange(fd));
    }
    Publish();
}

void CSerialPort::HandleConnectionLoss()
{
    // Either thread may get here; the exchange lets only the first call per opening reach the
    // owner.
    if (!lossReported_.exchange(true) && owner_)
        owner_->OnConnectionLost();
    // The handle is given up (closed at the next open) before the running flags clear, so whoever waits
    // for the flags finds the port closed. Both loops end: this thread's, and the other one through the
    // shutdown event.
    if (int fd = fd_.exchange(-1); fd >= 0)
        termios_port::Close(lostFd_.exchange(fd));
    context_.handleCopy = -1;
    SignalShutdown();
    eventThreadRunning_ = false;
    writerRunning_ = false;
}

// Returns whether the watched lines differ from the last sample, where only lines whose event is
// in eventMask_ count. With only EV_CTS set, a change of DSR gives false. A closed port or a
// failed query gives false and keeps the old baseline.
bool CSerialPort::ModemLinesChanged()
{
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
    const bool changed = lastModemLines_ >= 0 && lines != lastModemLines_;
    lastModemLines_ = lines;
    return changed;
}

void CSerialPort::CommEventThread()
{
    EventLoop();
    eventThreadAlive_ = false;
}

void CSerialPort::EventLoop()
{
    eventThreadRunning_ = true;
    if (int fd = fd_.load(); fd >= 0) {
        // The port is purged before the first wait; a connection already lost at this point ends
        // the thread.
        if (int e = termios_port::Purge(fd); termios_port::IsConnectionLoss(e)) {
            HandleConnectionLoss();
            return;
        }
    }
    if (owner_)
        owner_->OnCommPoll(0, 3);

    while (eventThreadRunning_.load()) {
        const int fd = fd_.load();
        if (fd < 0)
            break;
        const std::uint32_t mask = eventMask_.load();
        // Without the receive-character event nothing is read, so readable data must not wake the wait.
        pollfd fds[2] = {{shutdownEvent_, POLLIN, 0}, {fd, short((mask & EV_RXCHAR) ? POLLIN : 0), 0}};
        // Times out every kPollIntervalMs, and each timeout counts as an idle tick.
        const int ready = ::poll(fds, 2, kPollIntervalMs);
        if (ready < 0) {
            if (errno != EINTR)
                DebugOutput(FormatCommError(errno, "WaitCommEvent()"));
            continue;
        }
        // Shutdown wins over pending data. The event is not reset, so the writer thread sees it
        // too.
        if (fds[0].revents & POLLIN)
            break;
        if (ready == 0) {
            // Modem line changes in the mask count as events, which postpone the idle poll as well.
            if ((mask & kModemEvents) && ModemLinesChanged())
                continue;
            if (fd_.load() >= 0 && owner_)
                owner_->OnCommPoll(0, 3);
            continue;
        }
        const short events = fds[1].revents;
        if (events & POLLNVAL)
            break;
        const bool hangUp = (events & (POLLHUP | POLLERR)) != 0;
        if ((events & POLLIN) || hangUp) {
            // False means the connection loss has already been handled, which also cleared the
            // running flag.
            if (!ReadStep(hangUp))
                return;
        }
        // Sampled after every wake so the baseline stays current; the result only matters on idle
        // ticks.
        if (mask & kModemEvents)
            ModemLinesChanged();
    }
    eventThreadRunning_ = false;
}

// Drains the input queue in reads of at most kReadBlock bytes into receiveBuffer_. After each read
// it calls OnCommRxData, so the owner takes bytesRead_ bytes before the next read overwrites them.
// portLock_ is held only around each system call. Returns false once a connection loss has been
// handled.
bool CSerialPort::ReadStep(bool hangUpSeen)
{
    std::size_t count = 0;
    int error = 0;
    {
        std::lock_guard lock(portLock_);
        error = termios_port::InputQueue(fd_.load(), count);
    }
    if (termios_port::IsConnectionLoss(error)) {
        HandleConnectionLoss();
        return false;
    }
    if (count == 0) {
        // Readable with nothing queued is how a vanished device or a closed far end of a pseudo-terminal
        // looks: one read tells.
        if (!hangUpSeen)
            return true;
        char probe;
        ssize_t n = ::read(fd_.load(), &probe, 1);
        if (n < 0 && errno != EAGAIN && errno != EINTR && !termios_port::IsConnectionLoss(errno))
            DebugOutput(FormatCommError(errno, "ReadFile()"));
        if (n <= 0) {
            HandleConnectionLoss();
            return false;
        }
        bytesRead_ = 1;
        receiveBuffer_[0] = probe;
        if (owner_)
            owner_->OnCommRxData(0, portNumber_);
        return true;
    }
    while (count > 0) {
        ssize_t n = 0;
        int readError = 0;
        {
            std::lock_guard lock(portLock_);
            n = ::read(fd_.load(), receiveBuffer_, std::min(count, kReadBlock));
            readError = n < 0 ? errno : 0;
        }
        if (n < 0) {
            if (termios_port::IsConnectionLoss(readError)) {
                HandleConnectionLoss();
                return false;
            }
            if (readError != EAGAIN && readError != EINTR)
                DebugOutput(FormatCommError(readError, "ReadFile()"));
            // A transient error ends this round; the next wake of the poll tries again.
            return true;
        }
        bytesRead_ = static_cast<std::size_t>(n);
        if (owner_)
            owner_->OnCommRxData(0, portNumber_);
        if (n == 0)
            return true;
        std::lock_guard lock(portLock_);
        if (int e = termios_port::InputQueue(fd_.load(), count); e != 0)
            count = 0;
    }
    return true;
}

void CSerialPort::WriterThread()
{
    WriterLoop();
    writerAlive_ = false;
}

// Blocks with no timeout. When a write request and shutdown arrive together, the request is served
// first and shutdown is seen on the next pass.
void CSerialPort::WriterLoop()
{
    writerRunning_ = true;
    while (writerRunning_.load()) {
        pollfd fds[2] = {{writeRequestEvent_, POLLIN, 0}, {shutdownEvent_, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno != EINTR)
                DebugOutput(FormatCommError(errno, "WaitForMultipleObjects( writer proc )"));
            continue;
        }
        if (fds[0].revents & POLLIN) {
            WriteStep();
            continue;
        }
        if (fds[1].revents & POLLIN)
            break;
    }
    writerRunning_ = false;
}

// Writes writeLength_ bytes from writePointer_ with portLock_ held for the whole write, waits
// included. Unless the connection was lost, it then reports the count written, which may be short,
// through OnCommTxDone.
void CSerialPort::WriteStep()
{
    // Reset first, so a request queued while this write runs signals the event again and is served
    // next.
    ResetEvent(writeRequestEvent_);
    std::size_t written = 0;
    bool lost = false;
    {
        std::lock_guard lock(portLock_);
        transmitterIdle_ = false;
        const int fd = fd_.load();
        // The limit is the multiplier times the length plus the constant, in milliseconds: a
        // multiplier of 2 with 100 bytes and a constant of 50 gives 250 ms. A total of 0 means
        // waiting without limit.
        const auto total = std::chrono::milliseconds(std::uint64_t(timeouts_.WriteTotalTimeoutMultiplier) *
                                                         writeLength_ +
                                                     timeouts_.WriteTotalTimeoutConstant);
        const bool timed = total.count() > 0;
        const auto deadline = std::chrono::steady_clock::now() + total;
        while (fd >= 0 && written < writeLength_) {
            ssize_t n = ::write(fd, writePointer_ + written, writeLength_ - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                continue;
            }
            const int e = n < 0 ? errno : EAGAIN;
            if (termios_port::IsConnectionLoss(e)) {
                lost = true;
                break;
            }
            if (e != EAGAIN && e != EINTR) {
                DebugOutput(FormatCommError(e, "WriteFile()"));
                break;
            }
            int wait = -1;
            if (timed) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    break;
                wait = static_cast<int>(left.count());
            }
            pollfd fds[2] = {{fd, POLLOUT, 0}, {shutdownEvent_, POLLIN, 0}};
            // Shutdown ends the write early; after a timeout, the deadline check above ends it on
            // the next pass.
            if (::poll(fds, 2, wait) > 0 && (fds[1].revents & POLLIN))
                break;
            if (fds[0].revents & (POLLHUP | POLLERR)) {
                lost = true;
                break;
            }
        }
    }
    if (lost) {
        transmitterIdle_ = true;
        HandleConnectionLoss();
        return;
    }
    transmitterIdle_ = true;
    if (owner_)
        owner_->OnCommTxDone(0, static_cast<int>(written));
}

// Only the pointer and length are stored, so the data must stay valid until the writer thread has
// finished with it.
void CSerialPort::QueueWrite(const char* data, std::size_t length)
{
    {
        std::lock_guard lock(portLock_);
        writePointer_ = data;
        writeLength_ = length;
    }
    SetEvent(writeRequestEvent_);
}

void CSerialPort::WriteNow(const char* data, std::size_t length)
{
    // Runs the write on the calling thread and blocks until it ends; the call is ignored while
    // another write is in progress.
    if (!transmitterIdle_.load())
        return;
    {
        std::lock_guard lock(portLock_);
        writePointer_ = data;
        writeLength_ = length;
    }
    WriteStep();
}

std::string CSerialPort::GetSettingsText() const
{
    static const char* const stopText[] = {"1", "1.5", "2"};
    char text[64];
    // Stop-bit codes 0, 1 and 2 print as 1, 1.5 and 2, and any larger code prints as 1. For
    // example, 9600 baud, 7 data bits and code 2 print as "9600,<letter>,7,2".
    std::snprintf(text, sizeof text, "%u,%c,%d,%s", lineState_.BaudRate, ParityLetterForCode(lineState_.Parity),
                  int(lineState_.ByteSize), lineState_.StopBits <= 2 ? stopText[lineState_.StopBits] : "1");
    return text;
}

void CSerialPort::GetState(DeviceControlBlock& dcb)
{
    // Reads into a copy seeded with the stored state, so dcb and lineState_ stay unchanged when
    // this throws; a closed port throws with EBADF.
    DeviceControlBlock state = lineState_;
    const int fd = fd_.load();
    if (int e = fd < 0 ? EBADF : termios_port::ReadState(fd, state); e != 0)
        throw CSerialException(e);
    dcb = state;
}

void CSerialPort::SetState(const DeviceControlBlock& dcb)
{
    const int fd = fd_.load();
    if (int e = fd < 0 ? EBADF : termios_port::WriteState(fd, dcb); e != 0)
        throw CSerialException(e);
    lineState_ = dcb;
}

void CSerialPort::ApplyLineSettings()
{
    Publish();
    const LineControlSettings& s = context_.lineControl;
    // Built from scratch: only baud rate, data bits, parity and stop bits carry over from the
    // stored state, and everything else comes from the line-control settings.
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
    // Stored even when the port is unusable or rejects it, so lineState_ reflects the requested
    // settings.
    lineState_ = dcb;

    if (!context_.portUsable)
        return;
    const int fd = fd_.load();
    if (int e = fd < 0 ? EBADF : termios_port::WriteState(fd, dcb); e != 0)
        ReportCommError(context_, "SetCommState", e);
    // A closed port gets errors reported for all three steps and keeps its old timeouts and mask.
    if (fd_.load() < 0) {
        ReportCommError(context_, "SetCommTimeouts", EBADF);
        ReportCommError(context_, "SetCommMask()", EBADF);
        return;
    }
    timeouts_ = s.timeouts;
    eventMask_ = s.eventMask;
}
