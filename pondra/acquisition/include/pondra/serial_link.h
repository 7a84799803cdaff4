#pragma once

#include "suite/tty_port.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <QPointer>

class QObject;
class QSocketNotifier;

namespace pondra {

// One serial connection of one owner window, with its reader thread. The thread performs every read and
// write on the port and hands each received byte to the owner on the owner's thread, waiting until the
// owner has processed it before reading the next byte (the link messages of link_messages.h).
class SerialLink {
public:
    // Called on the owner's thread: message, wParam (the byte for WM_LINK_RXCHAR), port number.
    using Handler = std::function<void(int message, unsigned wParam, int port)>;

    SerialLink();
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Opens "COMn" from the interface string and configures it from the whole string. True when the
    // port could be opened, even when a later configuration step failed (that step is reported in an
    // error box). False for an empty string or a port that cannot be opened or is in use.
    bool Open(QObject* owner, Handler handler, std::string_view interfaceString, unsigned eventMask,
              int writeBufferSize);
    bool StartMonitoring();
    // Stops delivering until the next Open; used right before Close.
    void Suspend();
    // Hands the text to the reader thread, which purges pending input and writes it.
    void Send(std::string_view text);
    // Ends the reader thread and closes the port; false when nothing was open.
    bool Close();

    bool IsOpen() const { return port_.isOpen(); }
    bool IsMonitoring() const { return alive_; }
    // True once the device has gone (adapter pulled, far end closed): reported once with an error box and
    // WM_LINK_LOST, and no longer read or written until the next Open.
    bool DeviceLost() const { return lost_; }
    int PortNumber() const { return portNumber_; }
    // Why the last Open could not open the port, in words for the user (the device and the system's
    // reason); empty after a successful open.
    const std::string& OpenFailureReason() const { return openFailureReason_; }

    // The text of the error box a failing step shows.
    static std::string ErrorText(std::string_view step, std::string_view systemText, int port);
    // The caption of the links' error boxes.
    static constexpr const char* kErrorCaption = "Application Error";

private:
    struct Channel;

    void run();
    void stopThread();
    void cancelDeliveries();
    void wake();
    void drainInput();
    void writePending();
    void report(std::string_view step, int error);
    void deviceLost(std::string_view step, int error);
    // Runs `work` on the owner's thread and waits for it, or until the link shuts down.
    void deliver(std::function<void()> work);
    // On the owner's thread: runs the work handed over so far.
    void runDeliveries();
    void deliverMessage(int message, unsigned wParam);

    suite::TtyPort port_;
    int portNumber_ = 0;
    std::string openFailureReason_;
    int wakeFd_ = -1;      // wakes the reader thread
    int ownerWakeFd_ = -1; // wakes the owner's thread for handed-over work
    std::unique_ptr<QSocketNotifier> ownerWake_;
    QPointer<QObject> owner_;
    Handler handler_;
    unsigned eventMask_ = 0;
    std::string writeBuffer_;
    std::size_t writeCapacity_ = 0;
    std::mutex lock_; // guards the port handle and the write buffer between the owner and the thread
    std::thread thread_;
    std::atomic<bool> alive_{false};
    std::atomic<bool> shutdown_{false};
    std::atomic<bool> suspended_{false};
    std::atomic<bool> writeRequested_{false};
    std::atomic<bool> lost_{false};
    std::shared_ptr<Channel> channel_;
};

} // namespace pondra
