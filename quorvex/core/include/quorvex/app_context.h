#pragma once

#include "quorvex/device_control_block.h"
#include "quorvex/line_control_settings.h"
#include "quorvex/log_font.h"
#include "quorvex/serial_port.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

// SysParameter bits: the packed switch word of the settings file.
namespace sysbit {
constexpr std::uint32_t TxHexEntry = 1u << 0;
constexpr std::uint32_t RealTimeSend = 1u << 1;
constexpr std::uint32_t CustomBaud = 1u << 2;
constexpr std::uint32_t HexDisplay = 1u << 4;
constexpr std::uint32_t ExportAddress = 1u << 5;
constexpr std::uint32_t ExportChars = 1u << 6;
constexpr std::uint32_t AddCrLf = 1u << 7;
constexpr std::uint32_t AutoSend = 1u << 8;
constexpr std::uint32_t TerminalMode = 1u << 9;
constexpr std::uint32_t MonitorMode = 1u << 10;
constexpr std::uint32_t MonitorShowHex = 1u << 11;
constexpr std::uint32_t AutoOpen = 1u << 12;
constexpr std::uint32_t MonitorAutoScroll = 1u << 13;
constexpr std::uint32_t Echo = 1u << 14;
constexpr std::uint32_t EnterToSend = 1u << 15;
constexpr std::uint32_t PromptSave = 1u << 16;
constexpr std::uint32_t Kept17 = 1u << 17;
constexpr std::uint32_t PredefShown = 1u << 18;
constexpr std::uint32_t MonitorLogHeader = 1u << 19;
constexpr std::uint32_t RemindUpdate = 1u << 20;
constexpr std::uint32_t SendingBar = 1u << 24;
constexpr std::uint32_t ReloadFile = 1u << 28;
// Bits written back exactly as they were stored.
constexpr std::uint32_t CarriedOver =
    TerminalMode | MonitorMode | MonitorShowHex | MonitorLogHeader | SendingBar;
constexpr std::uint32_t Default = 18352744;
} // namespace sysbit

// Everything the terminal keeps about itself: the persisted settings, the one serial port, the counters
// and the switches the windows share.
class CAppContext {
public:
    // Any rate the driver takes is allowed (termios2 sets it as a number); the cap only keeps it a
    // positive int.
    static constexpr std::uint32_t kMaxBaudRate = 2147483647;

    // Loads the settings file (missing keys keep their defaults) and writes it back at once.
    explicit CAppContext(std::filesystem::path settingsFile);
    ~CAppContext();
    CAppContext(const CAppContext&) = delete;
    CAppContext& operator=(const CAppContext&) = delete;

    void Load();
    // Writes every persisted key in one replacement of the settings file. On failure the old file stays
    // and the user is told the reason (once, while later saves fail the same way).
    bool Save();
    // Why the last save failed; empty after a save that worked.
    const std::string& SaveError() const { return saveError_; }

    std::uint32_t PackSysParameter() const;
    void UnpackSysParameter(std::uint32_t word);
    // Sets or clears one of the switches that live in SysParameter.
    bool Flag(std::uint32_t bit) const { return (switches_ & bit) != 0; }
    void SetFlag(std::uint32_t bit, bool on);

    const std::filesystem::path& SettingsFile() const { return settingsFile_; }

    // Persisted keys (baud rate, parity, data and stop bits live in the port's line state).
    int SerialPort = 1;
    int FlowControl = 0;
    int BufferSize = 8192;
    int SendCycle = 1000;
    int BytesPerLine = 16;
    int CopyHexDumpMode = 0;
    int SelectCharMode = 0;
    int MaxLogSize_MB = 6;
    // Monitor support: off as delivered; "MonitorSupport=1" or the Monitor Control page turns it on (from
    // the next start).
    int MonitorSupport = 0;
    // The line end of sent text: 0 as before, 1 CR, 2 LF, 3 CR LF, 4 none (see SendLineEnd).
    int LineEndOnSend = 0;
    // Times before received lines: 0 none, 1 time of day, 2 since the first line (see TimestampMode).
    int Timestamps = 0;
    // The live log: its file name (with {port}, {date}, {time}), 0 raw or 1 stamped text, 1 append.
    std::string LogFile = "{port}_{date}.log";
    int LogContent = 0;
    int LogAppend = 1;
    // 1: a port whose device went away is opened again when the device returns.
    int ReconnectAutomatically = 0;
    // The code page for received bytes that are not UTF-8: 0 Windows-1252, 1 GB18030, 2 Big5; -1 (until
    // the user chooses) follows the interface language.
    int LegacyCodePage = -1;
    std::uint32_t TextColor = 0;
    std::uint32_t BgColor = 0xFFFFFF;
    std::string SendFile;
    std::string PredefDataFile;
    std::string AutoAckDataFile;
    LogFont font;

    // Memory only.
    bool displayData = true;
    bool displayErrors = true;
    std::atomic<bool> portUsable{true};
    std::atomic<int> handleCopy{-1};
    CommTimeouts savedTimeouts{};
    LineControlSettings lineControl;
    std::atomic<std::uint32_t> txCount{0};
    std::atomic<std::uint32_t> rxCount{0};
    // Transmit hold flags and queue counts as the line status pane last read them.
    std::atomic<std::uint32_t> holdFlags{0};
    std::size_t inQueue = 0;
    std::size_t outQueue = 0;
    std::uint32_t exportStart = 0;
    std::uint32_t exportEnd = 0;

    CSerialPort port;

private:
    std::filesystem::path settingsFile_;
    std::string saveError_;
    std::uint32_t switches_ = sysbit::Default;
};

// The program's one context, created on first use from "Quorvex.ini" in the current folder.
CAppContext& GetAppContext();
