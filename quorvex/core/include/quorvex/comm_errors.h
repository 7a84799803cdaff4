#pragma once

#include <string>

class CAppContext;

// Shows the system's text for `error` alone, with the program's name as caption and an error icon.
void ShowSystemError(const char* operation, int error);

// Reports a failed port call: a lost device shows "Error, connection failure!" and ends the worker
// threads; anything else goes to the debug output and, while error display is on, to a message box.
void ReportCommError(CAppContext& context, const char* operation, int error);

// "Error %d: %s.\n\r%s\r\n" with the system text wrapped at 80 columns.
std::string FormatCommError(int error, const char* operation);
void DebugOutput(const std::string& text);

inline constexpr const char* kConnectionFailureText = "Error, connection failure!";
inline constexpr const char* kProgramName = "Quorvex";
