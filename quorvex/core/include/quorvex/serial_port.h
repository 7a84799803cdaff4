#pragma once

#include "quorvex/comm_owner.h"
#include "quorvex/device_control_block.h"
#include "quorvex/line_input_decoder.h"
#include "quorvex/termios_port.h"
#include "suite/tty_port.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CAppContext;

// Owns the one serial port of the terminal: opens and configures it, and runs the event/reader thread and
// the writer thread, which hand every received block and every finished write to the owner window.
class CSerialPort {
public:
    static constexpr std::size_t kReadBlock = 8192;
    static constexpr int kPollIntervalMs = 500;
    static constexpr int kThreadExitCode = 100;
    // How often the event thread looks at the output queue while it waits for a finished write to drain.
    static constexpr int kDrainCheckMs = 10;

    explicit CSerialPort(CAppContext& context);
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // 1 when the port was opened (even if a later configuration step failed), 0 when the device cannot
    // be opened (OpenError() tells why).
    int InitPort(CommOwner* owner, int portNumber, std::uint32_t baudRate, char parity, int dataBits,
                 int stopBitsCode, std::uint32_t eventMask, int queueSize);
    void ClosePort();
    // The errno value of the last failed open; 0 after a successful one, ENOENT when the COM name leads
    // to no device.
    int OpenError() const { return openError_; }
    // Why the last open failed, in words for the user (the device and the system's reason, with advice
    // when permission was refused); empty after a successful open.
    const std::string& OpenFailureReason() const { return openFailureReason_; }

    // The block is not copied: it must stay valid until the write-finished message arrives.
    void QueueWrite(const char* data, std::size_t length);
    // Writes in the caller's thread when no write is running; otherwise the block is dropped. Returns the
    // bytes the driver took.
    std::size_t WriteNow(const char* data, std::size_t length);
    // Ends the write under way at once, and every later WriteNow() at once, until ResumeWrites() or the
    // next QueueWrite(): a peer that stopped reading must not hold a transfer, or whoever waits for it.
    void AbortWrites();
    void ResumeWrites();

    std::string GetSettingsText() const;
    void GetState(DeviceControlBlock& dcb);
    void SetState(const DeviceControlBlock& dcb);
    // Gives the port up after a connection failure. From any other thread it returns only once both
    // worker threads have ended (delivering what they post meanwhile), so the owner may go away right
    // after; from a worker thread it only tells them to end.
    void KillThreads();

    // Pushes the context's line control settings into the port and the line state.
    void ApplyLineSettings();
    // Takes the context's line control settings into the line state only, for the next open: a port that
    // could not be opened has nothing to apply them to, and its open failure was already reported.
    void StoreLineSettings();

    bool IsOpen() const { return fd_.load() >= 0; }
    int Handle() const { return fd_.load(); }
    int PortNumber() const { return portNumber_; }
    std::uint32_t EventMask() const { return eventMask_.load(); }
    const CommTimeouts& Timeouts() const { return timeouts_; }
    bool EventThreadRunning() const { return eventThreadRunning_.load(); }
    // True once the event thread has emptied the queues it found at the open: from then on what arrives
    // is kept.
    bool ReceiveReady() const { return receiveReady_.load(); }
    bool WriterRunning() const { return writerRunning_.load(); }
    bool TransmitterIdle() const { return transmitterIdle_.load(); }

    // The block most recently read and its length; valid while the owner handles WM_COMM_RXDATA.
    const char* ReceiveBuffer() const { return receiveBuffer_; }
    std::size_t BytesRead() const { return bytesRead_; }
    // The block of the last write (for the echo of sent data).
    const char* WriteBuffer() const { return writePointer_; }
    std::size_t WriteLength() const { return writeLength_; }

    // The line state: baud rate, data bits, parity and stop bits are read and written here by the settings.
    DeviceControlBlock& LineState() { return lineState_; }
    const DeviceControlBlock& LineState() const { return lineState_; }

    // While the owner's thread waits for the worker threads to end, a worker may be waiting for a message
    // it posted to that very thread. The owner calls MessagePosted() (from the worker's thread) after each
    // such post; the waiting thread wakes and runs the pump, which delivers what was posted.
    void SetWaitPump(std::function<void()> pump) { waitPump_ = std::move(pump); }
    void MessagePosted();

private:
    void CommEventThread();
    void WriterThread();
    bool ReadStep(bool hangUpSeen);
    int HoldInput(std::uint32_t mask, bool hangUpSeen);
    long ReadDecoded(std::size_t count, char* out, std::size_t& decoded, LineInputDecoder::Seen& seen,
                     int& error);
    bool ReadGaveNothing(long result, int error, bool probing);
    bool LineConditionsChanged(std::uint32_t mask);
    std::size_t WriteStep();
    void EventLoop();
    void WriterLoop();
    void HandleConnectionLoss();
    // Asks both threads to end and waits, without spinning, until they have, delivering what they post
    // to the owner meanwhile.
    void EndThreads();
    void ThreadStateChanged();
    bool OnWorkerThread() const;
    void SignalShutdown();
    void ResetEvent(int eventFd);
    bool ModemLinesChanged();
    void Publish();

    CAppContext& context_;
    // Open from InitPort to ClosePort; after a connection loss it stays open, unused, until the next open,
    // close or destruction, so no thread can find its descriptor reused.
    suite::TtyPort tty_;
    // The descriptor the threads use: the port's while it is usable, -1 once it is closed or lost.
    std::atomic<int> fd_{-1};
    int openError_ = 0;
    std::string openFailureReason_;
    char receiveBuffer_[kReadBlock]{};
    // The tty's marked input before decoding into the receive buffer.
    char rawBuffer_[kReadBlock]{};
    LineInputDecoder decoder_;
    // Input read only to watch for the flag character, breaks or errors while character reception is off;
    // handed to the owner ahead of newer data once it is on again.
    std::vector<char> heldInput_;
    std::size_t bytesRead_ = 0;
    int queueSize_ = 0;
    int shutdownEvent_ = -1;
    // Signalled when a thread leaves its loop or ends, and when a worker posted a message to the owner.
    int threadStateEvent_ = -1;
    int messagePostedEvent_ = -1;
    int writeRequestEvent_ = -1;
    // Signalled by AbortWrites(): a write waiting for room in the driver gives up.
    int writeAbortEvent_ = -1;
    // Set after each write so the event thread watches the output queue for the transmit-empty event.
    int writeDoneEvent_ = -1;
    const char* writePointer_ = nullptr;
    std::size_t writeLength_ = 0;
    std::atomic<bool> transmitterIdle_{true};
    std::thread eventThread_;
    std::thread writerThread_;
    std::mutex portLock_;
    std::atomic<bool> eventThreadRunning_{false};
    std::atomic<bool> writerRunning_{false};
    std::atomic<bool> lossReported_{false};
    // Set while a thread function runs at all; the running flags above only say it is in its loop.
    std::atomic<bool> eventThreadAlive_{false};
    std::atomic<bool> writerAlive_{false};
    // Set by each worker as it starts: a worker must never wait for itself to end.
    std::atomic<std::thread::id> eventThreadId_{};
    std::atomic<std::thread::id> writerThreadId_{};
    std::atomic<bool> receiveReady_{false};
    CommTimeouts timeouts_{};
    DeviceControlBlock lineState_{};
    CommOwner* owner_ = nullptr;
    int portNumber_ = 0;
    std::atomic<std::uint32_t> eventMask_{0};
    int lastModemLines_ = -1;
    std::atomic<char> eventChar_{0};
    termios_port::LineConditionCounts lastConditions_{};
    bool conditionsKnown_ = false;
    std::function<void()> waitPump_;
};
