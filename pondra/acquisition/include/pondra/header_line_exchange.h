#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace pondra {

// The port choices of the header lines dialog (list indices; port index n opens COMn).
struct HeaderPortSettings {
    int port = 1;
    int baud = 6;      // 9600
    int data = 4;      // 8 bits
    int parity = 0;    // none
    int stop = 0;      // 1
    int handshake = 1; // XON/XOFF
};

using HeaderLines = std::array<std::string, 5>;

// How an exchange ended, and the message the dialog shows for it.
enum class HeaderResult {
    Done,       // 17110: all five lines exchanged
    OpenFailed, // 17100: the port could not be opened
    Failed,     // 17111: the port could not be configured, or an exchange failed
};
int MessageFor(HeaderResult result);

// An instrument's five header lines hold at most 24 characters each.
inline constexpr std::size_t kHeaderLineLength = 24;
std::string CutHeaderLine(std::string_view text);

// The "I4"/"I31" exchange of the header lines dialog, blocking, on a port opened for the exchange only.
// `step` is called after each line (1 to 5) so the dialog can move its progress bar and keep painting.
class HeaderLineExchange {
public:
    using Step = std::function<void(int line)>;

    HeaderResult Read(const HeaderPortSettings& settings, HeaderLines& lines, const Step& step = {});
    HeaderResult Write(const HeaderPortSettings& settings, const HeaderLines& lines, const Step& step = {});
    // After OpenFailed: why the port could not be opened, in words for the user.
    const std::string& OpenFailureReason() const { return openFailureReason_; }

private:
    HeaderResult run(const HeaderPortSettings& settings, HeaderLines& lines, bool writing, const Step& step);

    std::string openFailureReason_;
};

} // namespace pondra
