#pragma once

#include <stdexcept>
#include <string>

namespace jet {

// Why an engine call failed. Every failure is reported by throwing `jet::Error`; the engine never
// aborts on a bad file and never leaves a half-written operation behind it when it throws.
enum class ErrorKind {
    Io,              // the operating system refused a read, write or sync
    Corrupt,         // the file breaks the format (the message names the page and what is wrong)
    NotJet4,         // not a Jet 4.0 database at all
    PasswordNeeded,  // the file has a database password and none or a wrong one was given
    NotFound,        // no such table, column or index
    InvalidArgument, // a value does not fit its column, a definition is malformed
    DuplicateKey,    // a unique index already holds the key; nothing was written
    Unsupported,     // valid data the engine cannot write yet (for example a text key it cannot encode)
    ReadOnly,        // a write on a database opened for reading
    InUse,           // another process has the file open for writing (the message names it)
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

} // namespace jet
