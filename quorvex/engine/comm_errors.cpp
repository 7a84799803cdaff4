/*
 * Turns errno values into message text and reports port errors to stderr and to message boxes.
 * ReportCommError handles a lost connection on its own path: it warns and stops the port threads
 * instead of printing the numbered error.
 */
#include "comm_errors.h"

#include "app_context.h"
#include "suite/message_box.h"
#include "termios_port.h"

#include <cstdio>
#include <cstring>

// Zero, and codes whose library text starts with "Unknown error", give an empty string.
std::string SystemErrorText(int error) {
    if (error == 0)
        return {};
    char buffer[256];
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    std::string out = text ? text : "";
    if (out.rfind("Unknown error", 0) == 0)
        return {};
    return out;
}

namespace {

// When a line reaches 80 characters, the last blank after the line's start becomes a newline and
// counting resumes after it. With no such blank, a newline is inserted right there.
std::string WrapAt80(const std::string& text) {
    std::string out;
    std::size_t column = 0;
    std::size_t lineStart = 0;
    for (char c : text) {
        out += c;
        ++column;
        if (column >= 80) {
            // Break at the last blank of the line when there is one.
            std::size_t blank = out.find_last_of(' ');
            if (blank != std::string::npos && blank > lineStart) {
                out[blank] = '\n';
                lineStart = blank + 1;
                column = out.size() - lineStart;
            } else {
                out += '\n';
                lineStart = out.size();
                column = 0;
            }
        }
    }
    return out;
}

} // namespace

std::string FormatCommError(int error, const char* operation) {
    char head[128];
    std::snprintf(head, sizeof head, "Error %d: %s.\n\r", error, operation);
    return head + WrapAt80(SystemErrorText(error)) + "\r\n";
}

void DebugOutput(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void ShowSystemError(const char* /*operation*/, int error) {
    suite::showMessage(SystemErrorText(error), kProgramName, suite::MessageIcon::Error);
}

void ReportCommError(CAppContext& context, const char* operation, int error) {
    if (termios_port::IsConnectionLoss(error)) {
        suite::showMessage(kConnectionFailureText, kProgramName, suite::MessageIcon::Warning);
        context.port.KillThreads();
        return;
    }
    const std::string text = FormatCommError(error, operation);
    DebugOutput(text);
    // The text always goes to stderr; a message box follows only when displayErrors is set.
    if (context.displayErrors)
        suite::showMessage(text, "Error", suite::MessageIcon::Error);
}
