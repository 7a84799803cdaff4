/*
 * Turns system error codes into messages: FormatCommError builds a header plus the system's text
 * wrapped at 80 columns, and ReportCommError either treats a lost device as a connection failure
 * and gives the port up, or prints the report to stderr and shows it when the context asks.
 */
#include "quorvex/comm_errors.h"

#include "quorvex/app_context.h"
#include "suite/message_box.h"
#include "suite/tty_port.h"

#include <cstdio>

namespace {

std::string WrapAt80(const std::string& text) {
    std::string out;
    std::size_t column = 0;
    std::size_t lineStart = 0;
    for (char c : text) {
        out += c;
        ++column;
        // On the 80th character, the last blank of the current line becomes the break, and column
        // counts what lies past it. For example, a blank at index 70 with lineStart 0 leaves
        // column 80 - 71 = 9. With no such blank, the line breaks right after the character.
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
    return head + WrapAt80(suite::systemErrorText(error)) + "\r\n";
}

void DebugOutput(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void ShowSystemError(const char* /*operation*/, int error) {
    suite::showMessage(suite::systemErrorText(error), kProgramName, suite::MessageIcon::Error);
}

void ReportCommError(CAppContext& context, const char* operation, int error) {
    // A lost device skips both the formatted report and the displayErrors check.
    if (suite::isDeviceLost(error)) {
        suite::showMessage(kConnectionFailureText, kProgramName, suite::MessageIcon::Warning);
        context.port.KillThreads();
        return;
    }
    const std::string text = FormatCommError(error, operation);
    DebugOutput(text);
    if (context.displayErrors)
        suite::showMessage(text, "Error", suite::MessageIcon::Error);
}
