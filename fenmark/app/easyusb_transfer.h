#pragma once

#include "fenmark/usb_transfer.h"

namespace fenmark {

// The transfer calls bound to the gauge's USB library.
UsbTransfer easyUsbTransfer();

} // namespace fenmark
