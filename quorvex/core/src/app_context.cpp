/*
 * Keeps the program's settings in memory and in the "Parameters" section of an INI file. The
 * constructor reads the file and writes it straight back. Load takes each key with the current
 * value as its fallback, and Save writes every key in one replacement. The baud rate, parity, data
 * bits and stop bits live in the port's line state rather than in the context's own fields. The
 * port is built with the context in the initializer list, before Load runs in the body. The on/off
 * switches travel as one packed word, and GetAppContext hands out the one shared instance.
 */
#include "quorvex/app_context.h"

#include "quorvex/comm_errors.h"
#include "suite/message_box.h"
#include "suite/profile.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSection = "Parameters";
// The longest text read back for any string key.
constexpr std::size_t kTextLimit = 260;

// Every switch the word is rebuilt from when it is written.
constexpr std::uint32_t kListedSwitches =
    sysbit::TxHexEntry | sysbit::RealTimeSend | sysbit::CustomBaud | sysbit::HexDisplay |
    sysbit::ExportAddress | sysbit::ExportChars | sysbit::AddCrLf | sysbit::AutoSend | sysbit::AutoOpen |
    sysbit::MonitorAutoScroll | sysbit::Echo | sysbit::EnterToSend | sysbit::PromptSave | sysbit::Kept17 |
    sysbit::PredefShown | sysbit::RemindUpdate | sysbit::ReloadFile;

} // namespace

// Saving right after loading writes every key back. Keys missing from the file get their current
// values, and a baud rate that was clamped is stored as clamped; Save itself shows any failure.
CAppContext::CAppContext(std::filesystem::path settingsFile)
    : port(*this), settingsFile_(std::move(settingsFile)) {
    Load();
    Save();
}

CAppContext::~CAppContext() = default;

void CAppContext::SetFlag(std::uint32_t bit, bool on) {
    switches_ = on ? (switches_ | bit) : (switches_ & ~bit);
}

std::uint32_t CAppContext::PackSysParameter() const {
    // Bits that are neither listed nor in sysbit::CarriedOver are dropped on writing, though
    // UnpackSysParameter keeps them in memory until then.
    return (switches_ & kListedSwitches) | (switches_ & sysbit::CarriedOver);
}

void CAppContext::UnpackSysParameter(std::uint32_t word) {
    switches_ = word;
}

void CAppContext::Load() {
    suite::Profile ini(settingsFile_);
    // A key absent from the file falls back to the field's present value, so the defaults the
    // object was built with survive an incomplete file.
    auto number = [&](const char* key, long fallback) { return ini.readInt(kSection, key, fallback); };
    DeviceControlBlock& line = port.LineState();

    SerialPort = int(number("SerialPort", SerialPort));
    // A value above kMaxBaudRate is cut down to it before the narrowing cast.
    long baud = number("BaudRate", line.BaudRate);
    if (baud > long(kMaxBaudRate))
        baud = kMaxBaudRate;
    line.BaudRate = static_cast<std::uint32_t>(baud);
    // Only the first letter counts; a letter ParityCodeForLetter does not know (a negative code)
    // leaves the parity as it was.
    const std::string parity =
        ini.readString(kSection, "ParityBit", std::string(1, ParityLetterForCode(line.Parity)), kTextLimit);
    if (!parity.empty()) {
        if (int code = ParityCodeForLetter(parity[0]); code >= 0)
            line.Parity = static_cast<std::uint8_t>(code);
    }
    line.ByteSize = static_cast<std::uint8_t>(number("DataBit", line.ByteSize));
    line.StopBits = static_cast<std::uint8_t>(number("StopBit", line.StopBits));
    FlowControl = int(number("FlowControl", FlowControl));
    BufferSize = int(number("BufferSize", BufferSize));
    SendCycle = int(number("SendCycle", SendCycle));
    BytesPerLine = int(number("BytesPerLine", BytesPerLine));
    CopyHexDumpMode = int(number("CopyHexDumpMode", CopyHexDumpMode));
    SelectCharMode = int(number("SelectCharMode", SelectCharMode));
    MaxLogSize_MB = int(number("MaxLogSize_MB", MaxLogSize_MB));
    MonitorSupport = int(number("MonitorSupport", MonitorSupport));
    LineEndOnSend = int(number("LineEndOnSend", LineEndOnSend));
    Timestamps = int(number("Timestamps", Timestamps));
    LogContent = int(number("LogContent", LogContent));
    LogAppend = int(number("LogAppend", LogAppend));
    ReconnectAutomatically = int(number("ReconnectAutomatically", ReconnectAutomatically));
    LegacyCodePage = int(number("LegacyCodePage", LegacyCodePage));
    LogFile = ini.readString(kSection, "LogFile", LogFile, kTextLimit);
    TextColor = static_cast<std::uint32_t>(number("TextColor", TextColor));
    BgColor = static_cast<std::uint32_t>(number("BgColor", BgColor));
    UnpackSysParameter(static_cast<std::uint32_t>(number("SysParameter", long(switches_))));
    SendFile = ini.readString(kSection, "SendFile", SendFile, kTextLimit);
    PredefDataFile = ini.readString(kSection, "PredefDataFile", PredefDataFile, kTextLimit);
    AutoAckDataFile = ini.readString(kSection, "AutoAckDataFile", AutoAckDataFile, kTextLimit);
    // The font changes only when the description and the face name parse together; otherwise the
    // current font stays.
    const std::string desc = ini.readString(kSection, "Font_Desc", "", kTextLimit);
    const std::string name = ini.readString(kSection, "Font_Name", "", kTextLimit);
    if (auto parsed = ParseFont(desc, name))
        font = *parsed;
}

bool CAppContext::Save() {
    const DeviceControlBlock& line = port.LineState();
    std::vector<std::pair<std::string, std::string>> values;
    // Values are gathered first, in the order listed here, and written together below.
    auto number = [&](const char* key, long value) { values.emplace_back(key, std::to_string(value)); };
    auto text = [&](const char* key, const std::string& value) { values.emplace_back(key, value); };
    number("SerialPort", SerialPort);
    number("BaudRate", long(line.BaudRate));
    text("ParityBit", std::string(1, ParityLetterForCode(line.Parity)));
    number("DataBit", line.ByteSize);
    number("StopBit", line.StopBits);
    number("FlowControl", FlowControl);
    number("BufferSize", BufferSize);
    number("SendCycle", SendCycle);
    number("BytesPerLine", BytesPerLine);
    number("CopyHexDumpMode", CopyHexDumpMode);
    number("SelectCharMode", SelectCharMode);
    number("MaxLogSize_MB", MaxLogSize_MB);
    number("MonitorSupport", MonitorSupport);
    number("LineEndOnSend", LineEndOnSend);
    number("Timestamps", Timestamps);
    number("LogContent", LogContent);
    number("LogAppend", LogAppend);
    number("ReconnectAutomatically", ReconnectAutomatically);
    number("LegacyCodePage", LegacyCodePage);
    text("LogFile", LogFile);
    number("TextColor", long(TextColor));
    number("BgColor", long(BgColor));
    number("SysParameter", long(PackSysParameter()));
    text("SendFile", SendFile);
    text("PredefDataFile", PredefDataFile);
    text("AutoAckDataFile", AutoAckDataFile);
    text("Font_Desc", FormatFontDescription(font));
    text("Font_Name", font.faceName);
    // One replacement of the file for all keys: a crash leaves the old settings or the new, never a mix.
    suite::Profile ini(settingsFile_);
    if (ini.writeStrings(kSection, values)) {
        // Success clears the remembered error, so a later failure is shown again even if its
        // reason is the same as before.
        saveError_.clear();
        return true;
    }
    // Told once while saves keep failing for the same reason (a read-only folder fails every save).
    if (ini.lastError() != saveError_) {
        saveError_ = ini.lastError();
        suite::showMessage(saveError_, kProgramName, suite::MessageIcon::Error);
    }
    return false;
}

// A function-local static: it is built from "Quorvex.ini" on the first call, which loads and saves
// the settings at that moment, and every later call shares it.
CAppContext& GetAppContext() {
    static CAppContext context("Quorvex.ini");
    return context;
}
