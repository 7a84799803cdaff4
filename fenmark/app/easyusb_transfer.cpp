#include "easyusb_transfer.h"

#include "easyusb23xx.h"

#include <cerrno>
#include <memory>
#include <thread>

namespace fenmark {

UsbTransfer easyUsbTransfer() {
    UsbTransfer t;
    // The library tells why it could not open the gauge through errno, read straight after the call.
    auto lastError = std::make_shared<int>(0);
    t.write = [lastError](int channel, const unsigned char* bytes, int count, int timeout) {
        errno = 0;
        const int written = WriteData23xx(channel, bytes, count, timeout);
        *lastError = written > 0 ? 0 : errno;
        return written;
    };
    t.read = [lastError](int channel, unsigned char* buffer, int max, int timeout) {
        errno = 0;
        const int read = ReadData23xx(channel, buffer, max, timeout);
        *lastError = read >= 0 ? 0 : errno;
        return read;
    };
    t.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    t.lastError = [lastError] { return *lastError; };
    return t;
}

} // namespace fenmark
