/*
 * Holds the English text for string ids and a small formatter that fills numeric placeholders.
 * EnglishString looks an id up in a table built on the first call and returns an empty string for
 * an unknown id. FormatNumbers walks a pattern once, replacing %d and %02d with the given numbers
 * in order and %% with one percent sign, and copies every other character through.
 */
#include "string_table.h"

#include <cstdio>
#include <map>
#include <vector>

// Example: "version %d.%02d" with {2, 5} gives "version 2.05"; with no values left a placeholder
// is copied as written, so "Tx %d" with {} stays "Tx %d".
std::string FormatNumbers(const std::string& pattern, std::initializer_list<long> values) {
    std::vector<long> numbers(values);
    // Index of the next unused value; each %d or %02d takes one.
    std::size_t next = 0;
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        // compare with a count past the end compares only the remaining characters, so a trailing
        // '%' matches none of the forms and is copied.
        if (pattern.compare(i, 2, "%%") == 0) {
            out += '%';
            // i now points at the second '%', and the loop's increment moves past it.
            ++i;
        } else if (pattern.compare(i, 2, "%d") == 0 && next < numbers.size()) {
            // std::to_string prints the long with no padding: 7 gives "7", -3 gives "-3".
            out += std::to_string(numbers[next++]);
            ++i;
        } else if (pattern.compare(i, 4, "%02d") == 0 && next < numbers.size()) {
            char text[32];
            // %02ld pads to two digits: 5 gives "05", 12 stays "12", -5 gives "-5".
            std::snprintf(text, sizeof text, "%02ld", numbers[next++]);
            out += text;
            // Together with the loop's increment, this moves past all four characters of %02d.
            i += 3;
        } else {
            // Any other form, such as %1 or %s, keeps its '%', and the next character is copied on
            // the next pass, so "%1 and %2" comes out unchanged.
            out += '%';
        }
    }
    return out;
}

std::string EnglishString(int id) {
    // A function-local static is built once, on the first call, and shared by later calls; C++
    // makes that initialisation thread-safe.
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
        {ids::kBuildSuffix, " Build %d"},
        {ids::kUpdateUrl, "UpdateUrl"},
        {ids::kHomePageUrl, "HomePageUrl"},
        {ids::kIntegerBetween, "Please enter an integer between %1 and %2."},
        // Command prompts: the status-bar text, then the tooltip after the line break.
        {57603, "Save the received data to a file\nSave"},
        {57604, "Save the received data to a new file\nSave As"},
        {32779, "Export the received data as a hex dump\nExport As HexDump"},
        {57665, "Quit the application\nExit"},
        {57643, "Undo the last action\nUndo"},
        {57635, "Cut the selection to the clipboard\nCut"},
        {57634, "Copy the selection to the clipboard\nCopy"},
        {57637, "Insert the clipboard contents\nPaste"},
        {32837, "Delete the received data\nDelete"},
        {57642, "Select the entire content\nSelect All"},
        {59392, "Show or hide the toolbar\nToggle ToolBar"},
        {59393, "Show or hide the status bar\nToggle StatusBar"},
        {32805, "Show or hide the sending bar\nSending Bar"},
        {32773, "Show received data or only store it\nDisplay Data"},
        {32786, "Show received data as a hex dump\nHex Format"},
        {32788, "Show received data as characters\nCharacter Format"},
        {32789, "Clear the received data\nClear"},
        {32782, "Add CR/LF after every received block\nAdd CR/LF"},
        {32774, "Open or close the serial port\nPort Switch"},
        {32775, "Send a file through the serial port\nTransfer File"},
        {32772, "Configure the serial port and the program\nConfiguration"},
        {32809, "Predefined data and auto-acknowledge lists\nPredefine Mode"},
        {32777, "Set the transmit and receive counters to 0\nReset Counter"},
        {57664, "Open the user manual\nAbout"},
        {32792, "Choose the working mode\nWork Mode"},
        {32793, "Terminal mode\nTerminal"},
        {32794, "Port monitor mode\nMonitor"},
        {32798, "Check for a newer version of the program\nCheck Newest Version"},
        {32852, "Open the home page\nHome Page"},
        {32853, "Open the user manual\nUser manual"},
        {32778, "Choose the font and text colour of the receive area\nSelect Font"},
        {32811, "Choose the background colour of the receive area\nBackground Color"},
        {32797, "Switch between hex and character display\nDisplay Format"},
        {1023, "Send input to special port\nSend Data"},
        {61212, "Send"},
        {61219, "Please input the data which to be sent!"},
        {61222, "AutoSend"},
        {61223, "StopSend"},
        {61224, "&Resume"},
        {61225, "&Pause"},
        {61226, "C&omplete"},
        {61227, "Load file failure!"},
        {61228, "Please open port first!"},
        {61259, "New a data item"},
        {61260, "Edit a data item"},
        {61261, "Predefine Data List"},
        {61262, "Auto Ack Data List"},
        {32824, "Show the predefined data list\nPredefine Data List"},
        {32827, "Show the auto-acknowledge list\nAuto Ack Data List"},
        {32826, "Echo sent data in the receive area\nEcho in Rx pane"},
        {32828, "Hide the data list\nHide Data List"},
        {32821, "Send the selected item and select the next one\nStep Next"},
        {1029, "Clear the sending bar\nClear Output"},
        {32796, "Switch between text and hex entry\nOutput Format"},
    };
    // Lookup only: the returned text keeps placeholders such as %d exactly as written.
    auto it = table.find(id);
    // The const char* is copied into a new std::string, so the result does not refer to the table.
    return it == table.end() ? std::string() : it->second;
}
