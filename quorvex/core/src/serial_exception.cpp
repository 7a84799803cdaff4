/*
 * An exception that holds a system error number, with that error's text captured when it is built;
 * GetErrorMessage copies the text into a buffer the caller supplies.
 */
#include "quorvex/serial_exception.h"

#include "suite/tty_port.h"

#include <cstring>

CSerialException::CSerialException(int error) : error_(error), text_(suite::systemErrorText(error)) {}

bool CSerialException::GetErrorMessage(char* buffer, std::size_t size) const {
    if (!buffer || size == 0)
        return false;
    if (text_.empty()) {
        buffer[0] = '\0';
        return false;
    }
    // The copy is cut at size - 1 characters and always ends with a terminator; a size of 1 gives
    // an empty string but still returns true.
    std::strncpy(buffer, text_.c_str(), size - 1);
    buffer[size - 1] = '\0';
    return true;
}
