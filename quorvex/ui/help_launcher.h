#pragma once

#include <string>
#include <vector>

// The program and arguments that a desktop entry's Exec line gives for opening `page`: field codes such
// as %u or %f are dropped and the page is appended as one argument. Empty when the line names nothing.
std::vector<std::string> HandlerCommand(const std::string& execLine, const std::string& page);

// Opens a local page or an address with the desktop's handler; when that fails, runs the handler
// registered for `extension` (".html", ".htm") with the page as argument, never through a shell.
void OpenWithDesktop(const std::string& target, const std::string& extension);
