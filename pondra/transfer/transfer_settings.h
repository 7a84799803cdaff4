#pragma once

#include <array>
#include <string>

namespace pondra {

class CSettingsStore;

// Everything the transfer dialog works with, as kept in the settings store (section "Settings"). The
// settings sheet's pages edit these fields in place.
struct TransferSettings {
    std::string serial = "COM1: baud=9600 parity=N data=8 stop=1"; // interface string
    std::string balance;                                           // device name, selects the parser
    std::string command;                                           // request command
    int triggerMode = 0;                                           // "Ausloesung": 0 key, 1 interval
    int triggerKey = 0;                                            // "Taste": index after F2
    int timerH = 0;
    int timerM = 0;
    int timerS = 1;
    bool beep = false;
    bool bigView = false;
    bool value = true;
    bool unit = false;
    bool time = false;
    bool date = false;
    std::array<bool, 4> macro{false, false, false, false};
    std::array<std::string, 4> macroString{"{ENTER}", "", "", ""};
    int decimalFormat = 0; // 1: decimal comma
    int timeFormat = 0;    // 1: 12-hour clock
    int dateFormat = 0;    // 1: month first

    static constexpr int kTriggerByKey = 0;
    static constexpr int kTriggerByInterval = 1;
    static constexpr int kFirstTriggerKey = 0x71; // F2

    int IntervalSeconds() const { return timerS + 60 * timerM + 3600 * timerH; }
    int TriggerVirtualKey() const { return kFirstTriggerKey + triggerKey; }

    // Reads every key (missing ones take their defaults) and writes every key back.
    static TransferSettings Read(const CSettingsStore& store);
    void Write(CSettingsStore& store) const;

    bool operator==(const TransferSettings&) const = default;
};

} // namespace pondra
