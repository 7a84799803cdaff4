#pragma once

#include "pondra/tcp_link.h"

#include <string>
#include <string_view>

namespace pondra {

// One request and its reply over `link`, waited for on a thread of its own while the calling thread's
// event loop turns: windows repaint and timers and other links go on during the reply wait of a silent
// instrument. Input to the windows waits until the exchange is over, so no command can close or reuse
// the link while it is in use. Without an application object it is the plain exchange.
std::string ExchangeWhileWindowsRun(TcpLink& link, std::string_view command);

} // namespace pondra
