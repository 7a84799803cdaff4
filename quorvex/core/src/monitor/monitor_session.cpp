/*
 * Runs the monitoring of one COM port through the helper. CMonitorSession keeps a control
 * connection from loadHelper and asks the helper to start monitoring a listed port, which yields a
 * monitor id. It then gives a second connection and that id to a CMonitorCapture. The capture's
 * thread loops WaitRecord then ReadRecord and passes each record to the handler while
 * captureEvents is set. Stop ends the monitor on the helper, drops the control connection, clears
 * the busy mark and destroys the capture. Destroying the capture signals its eventfd, which wakes
 * the blocked request, and then joins the thread.
 */
#include "quorvex/monitor/monitor_session.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace monitor {

CMonitorCapture::CMonitorCapture(std::unique_ptr<HelperConnection> connection, std::uint32_t monitorId,
                                 RecordHandler handler, const std::atomic<bool>& captureEvents,
                                 EndHandler onEnd)
    : connection_(std::move(connection)), id_(monitorId), handler_(std::move(handler)),
      onEnd_(std::move(onEnd)), captureEvents_(captureEvents), stopEvent_(::eventfd(0, EFD_CLOEXEC)) {
    // The thread starts in the body, after every member it reads has been initialised.
    thread_ = std::thread(&CMonitorCapture::Run, this);
}

CMonitorCapture::~CMonitorCapture() {
    // The eventfd is closed only after the join, so the thread never polls a closed descriptor.
    Stop();
    ::close(stopEvent_);
}

void CMonitorCapture::Stop() {
    std::uint64_t one = 1;
    (void)!::write(stopEvent_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
}

std::size_t CMonitorCapture::SpareBuffers() const {
    std::lock_guard lock(spareMutex_);
    return spare_.size();
}

std::vector<std::uint8_t> CMonitorCapture::TakeBuffer() {
    std::lock_guard lock(spareMutex_);
    // With no spare buffer a fresh one of kMaxRecordSize bytes is made.
    if (spare_.empty())
        return std::vector<std::uint8_t>(kMaxRecordSize);
    auto buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void CMonitorCapture::ReturnBuffer(std::vector<std::uint8_t> buffer) {
    std::lock_guard lock(spareMutex_);
    // A buffer is kept only when the spare list is empty; otherwise it is freed here.
    if (spare_.empty())
        spare_.push_back(std::move(buffer));
}

void CMonitorCapture::Run() {
    const auto id = encodeWord(id_);
    HelperConnection::Reply reply;
    for (;;) {
        // A capture built without a connection ends at once; Lost and Stopped end the loop too.
        if (!connection_ || connection_->request(ControlCode::WaitRecord, id, reply, stopEvent_) !=
                                HelperConnection::Outcome::Replied)
            break;
        // A nonzero status means the helper ended this monitor, and onEnd receives that status.
        if (reply.status != 0) {
            if (onEnd_)
                onEnd_(reply.status);
            break;
        }
        const auto size = decodeWord(reply.output);
        // A malformed or zero-size wait reply carries no record, so the loop waits again.
        if (!size || *size == 0)
            continue;
        std::vector<std::uint8_t> buffer = TakeBuffer();
        if (connection_->request(ControlCode::ReadRecord, id, reply, stopEvent_) !=
                HelperConnection::Outcome::Replied ||
            reply.status != 0 || reply.output.size() > buffer.size()) {
            ReturnBuffer(std::move(buffer));
            break;
        }
        std::copy(reply.output.begin(), reply.output.end(), buffer.begin());
        ++recordsRead_;
        // Records are still read and counted while captureEvents is off; only the handler call is
        // skipped.
        if (captureEvents_)
            handler_(buffer.data(), reply.output.size());
        ReturnBuffer(std::move(buffer));
    }
    running_ = false;
}

CMonitorSession::CMonitorSession(std::filesystem::path helperProgram, std::filesystem::path socket)
    : helperProgram_(std::move(helperProgram)), socket_(std::move(socket)) {}

CMonitorSession::~CMonitorSession() {
    // Stop resets connection_, so Shutdown then returns at once.
    if (monitoring_)
        Stop();
    Shutdown();
}

bool CMonitorSession::Busy(int comNumber) const {
    // Ports are 1-based and busy_ is 0-based; numbers outside busy_ read as not busy.
    return comNumber >= 1 && comNumber <= static_cast<int>(busy_.size()) && busy_[comNumber - 1];
}

CMonitorSession::StartResult CMonitorSession::Start(int comNumber, const std::vector<MonitorPort>& ports,
                                                    RecordHandler handler, EndHandler onEnd) {
    if (comNumber < 1 || comNumber > 255)
        return StartResult::NoPortChosen;
    if (!connection_) {
        // Busy marks are reset whenever a new control connection is made.
        busy_.fill(false);
        connection_ = loadHelper(helperProgram_, socket_);
        if (!connection_)
            return StartResult::HelperNotLoaded;
    }
    if (Busy(comNumber))
        return StartResult::AlreadyBusy;
    const std::string name = "COM" + std::to_string(comNumber);
    const MonitorPort* port = nullptr;
    // If several ports share the name, the last one is used.
    for (const auto& p : ports)
        if (p.name == name)
            port = &p;
    if (!port)
        return StartResult::NotListed;
    std::uint32_t id = 0;
    // The reply word is the helper's id for this monitor; a nonzero status or a short reply gives
    // Refused.
    if (!connection_->requestWord(ControlCode::StartMonitor,
                                  encodeStart({static_cast<std::uint32_t>(comNumber), port->device}), id))
        return StartResult::Refused;
    if (comNumber <= static_cast<int>(busy_.size()))
        busy_[comNumber - 1] = true;
    monitorId_ = id;
    port_ = comNumber;
    // The capture gets its own connection, so its blocking WaitRecord does not hold the control
    // connection that Stop uses.
    capture_ = std::make_unique<CMonitorCapture>(HelperConnection::connect(socket_), id, std::move(handler),
                                                 captureEvents, std::move(onEnd));
    monitoring_ = true;
    return StartResult::Started;
}

void CMonitorSession::Stop() {
    // The status starts nonzero, so used_ is set only when the helper actually answers 0.
    std::uint32_t status = 1;
    if (connection_ && connection_->requestWord(ControlCode::StopMonitor, encodeWord(monitorId_), status) &&
        status == 0)
        used_ = true;
    // The handle is closed either way; the next start connects (or starts the helper) again.
    connection_.reset();
    monitorId_ = 0;
    if (Busy(port_))
        busy_[port_ - 1] = false;
    // Destroying the capture signals and joins its thread.
    capture_.reset();
    monitoring_ = false;
}

void CMonitorSession::Shutdown() {
    if (!connection_)
        return;
    std::uint32_t idle = 0;
    // The idle answer is not used.
    connection_->requestWord(ControlCode::IdleQuery, {}, idle);
    // Whether used or idle, the helper is let go: once no connection is left it gives every port back and
    // ends by itself.
    connection_.reset();
}

} // namespace monitor
