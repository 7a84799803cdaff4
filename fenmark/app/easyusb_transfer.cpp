#include "easyusb_transfer.h"

#include "easyusb23xx.h"

#include <thread>

namespace fenmark {

UsbTransfer easyUsbTransfer() {
    UsbTransfer t;
    t.write = [](int channel, const unsigned char* bytes, int count, int timeout) {
        return WriteData23xx(channel, bytes, count, timeout);
    };
    t.read = [](int channel, unsigned char* buffer, int max, int timeout) {
        return ReadData23xx(channel, buffer, max, timeout);
    };
    t.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    return t;
}

} // namespace fenmark
