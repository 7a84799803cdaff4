#pragma once

#include <cstddef>
#include <exception>
#include <string>

// Raised by the port-state wrappers; carries the system error code.
class CSerialException : public std::exception {
public:
    explicit CSerialException(int error);

    int error() const { return error_; }
    // Fills `buffer` with the system's text for the code; false and an empty text when there is none.
    bool GetErrorMessage(char* buffer, std::size_t size) const;
    const char* what() const noexcept override { return text_.c_str(); }

private:
    int error_;
    std::string text_;
};
