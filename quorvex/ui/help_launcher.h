#pragma once

#include <string>

#include <QUrl>

// The address the desktop opens for `target`: an existing file as a file URL with its absolute path,
// anything else as an address.
QUrl DesktopUrl(const std::string& target);

// Opens a local page or an address with the desktop's handler for its type.
void OpenWithDesktop(const std::string& target);
