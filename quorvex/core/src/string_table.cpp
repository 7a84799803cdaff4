/*
 * Holds the program's built-in English texts and two small formatters that fill numbers into such
 * texts. EnglishString looks an id up in a fixed table. When the id is not there, it uses the
 * prompt of the command with that number, so a table entry wins over a command prompt.
 * FormatNumbers fills printf-style %d and %02d markers in order from a list of longs; FormatRange
 * fills the positional markers %1 and %2.
 */
#include "quorvex/string_table.h"

#include "quorvex/commands.h"

#include <cstdio>
#include <map>
#include <vector>

// Markers take values from left to right. Once the list runs out, a %d or %02d is copied as it
// stands, and so is any other % sequence. For example, "%d.%02d" with {1, 5} gives "1.05", "Tx %d"
// with {} gives "Tx %d", and "%s" stays "%s".
std::string FormatNumbers(const std::string& pattern, std::initializer_list<long> values) {
    std::vector<long> numbers(values);
    std::size_t next = 0;
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (pattern.compare(i, 2, "%%") == 0) {
            out += '%';
            ++i;
        } else if (pattern.compare(i, 2, "%d") == 0 && next < numbers.size()) {
            out += std::to_string(numbers[next++]);
            ++i;
        } else if (pattern.compare(i, 4, "%02d") == 0 && next < numbers.size()) {
            char text[32];
            // snprintf pads to at least two digits and cannot overrun the 32-byte buffer; i then
            // moves past the other three marker characters.
            std::snprintf(text, sizeof text, "%02ld", numbers[next++]);
            out += text;
            i += 3;
        } else {
            out += '%';
        }
    }
    return out;
}

// A % followed by 1 or 2 becomes low or high. Any other %, including one at the very end, stays as
// it is. For example, "between %1 and %2" with 1 and 255 gives "between 1 and 255".
std::string FormatRange(const std::string& pattern, long low, long high) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            out += std::to_string(pattern[i + 1] == '1' ? low : high);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string EnglishString(int id) {
    // Built once on first use and never changed, so later calls only look up.
    static const std::map<int, const char*> table = {
        {128, "Quorvex\n\nQuorvex\n\n\nTamsel.Document\nQX Document"},
        {ids::kPortStatusPane, "COM1(115200,N,8,1) Closed"},
        {ids::kTxCountPane, "Tx 0000000000"},
        {ids::kRxCountPane, "Rx 0000000000"},
        {ids::kNotFoundOrUsed, "Not found or it has been used!"},
        {ids::kStopSendingFirst, "Please stop sending firstly!"},
        {ids::kTxFormat, "Tx %d"},
        {ids::kRxFormat, "Rx %d"},
        {ids::kOptions, "Options"},
        {ids::kPageGeneral, "General"},
        {ids::kPageEvents, "Event Control"},
        {ids::kPageFlow, "Flow Control"},
        {ids::kPageTimeouts, "Timeout Control"},
        {ids::kPageMonitor, "Monitor Control"},
        {ids::kLanguageMenu, "&Language"},
        {ids::kCheckingVersion, "Checking the newest version of software..."},
        {ids::kCantDownloadVersion, "Can't download version information..."},
        {ids::kDownloadNewest, "Please download the newest version %d.%02d"},
        {ids::kBetaSuffix, " Beta %d"},
        {ids::kCurrentVersion, "Current version %d.%02d"},
        {ids::kHexdumpCaption, "Export hexdump"},
        {ids::kCantHexdumpEmpty, "Can't hexdump empty file."},
        {ids::kNoClipboardMemory, "Not enough memory for clipboard."},
        {ids::kHexdumpSaved, "Hexdump saved."},
        {ids::kHexdumpNotSaved, "Could not save Hexdump."},
        {ids::kClipboardLimit,
         "Max buffer size of clipboard is %dK bytes, redundant data will be discarded."},
        {ids::kMonitorNumber, "#"},
        {ids::kMonitorFunction, "Function"},
        {ids::kMonitorData, "Data"},
        {ids::kMonitorNote, "Note"},
        {ids::kPortsMenu, "&Ports"},
        {ids::kRefreshPorts, "Refresh"},
        {ids::kInstallMonitorFailed, "Install monitor driver failed! Please restart %s."},
        {ids::kCannotStartMonitor, "Cannot start monitor for COM%d. Port maybe already opened"},
        {ids::kSelectPortFirst, "Please select COM port first!"},
        {ids::kSystemVersion, "System version"},
        {ids::kComputerName, "Computer Name"},
        {ids::kCreateTime, "Create Time"},
        {ids::kMonitorLabel, "Monitor"},
        {ids::kMonitorTime, "Time"},
        {ids::kBuildSuffix, " Build %d"},
        {ids::kUpdateUrl, "UpdateUrl"},
        {ids::kHomePageUrl, "HomePageUrl"},
        {ids::kIntegerBetween, "Please enter an integer between %1 and %2."},
        {61212, "Send"},
        {61219, "Please input the data which to be sent!"},
        {61222, "AutoSend"},
        {61223, "StopSend"},
        {61224, "&Resume"},
        {61225, "&Pause"},
        {61226, "C&omplete"},
        {61227, "Load file failure!"},
        {ids::kOpenPortFirst, "Please open port first!"},
        {61259, "New a data item"},
        {61260, "Edit a data item"},
        {61261, "Predefine Data List"},
        {61262, "Auto Ack Data List"},
    };
    if (auto it = table.find(id); it != table.end())
        return it->second;
    // A command's prompt has the command's number.
    const CommandInfo* command = FindCommand(id);
    // An id found in neither the table nor the commands gives an empty string.
    return command ? command->prompt : std::string();
}
