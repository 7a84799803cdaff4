#pragma once

#include <initializer_list>
#include <string>

// The program's string table: English texts by number, translated through the language file when used.
namespace ids {
constexpr int kPortStatusPane = 61204;
constexpr int kTxCountPane = 61205;
constexpr int kRxCountPane = 61206;
constexpr int kNotFoundOrUsed = 61210;
constexpr int kStopSendingFirst = 61214;
constexpr int kTxFormat = 61220;
constexpr int kRxFormat = 61221;
constexpr int kOptions = 61237;
constexpr int kPageGeneral = 61238;
constexpr int kPageEvents = 61239;
constexpr int kPageFlow = 61240;
constexpr int kPageTimeouts = 61241;
constexpr int kLanguageMenu = 61243;
constexpr int kCheckingVersion = 61245;
constexpr int kCantDownloadVersion = 61246;
constexpr int kDownloadNewest = 61247;
constexpr int kBetaSuffix = 61248;
constexpr int kCurrentVersion = 61249;
constexpr int kHexdumpCaption = 61250;
constexpr int kCantHexdumpEmpty = 61251;
constexpr int kNoClipboardMemory = 61252;
constexpr int kHexdumpSaved = 61253;
constexpr int kHexdumpNotSaved = 61254;
constexpr int kPageMonitor = 61257;
constexpr int kClipboardLimit = 61258;
constexpr int kMonitorNumber = 61231;
constexpr int kMonitorFunction = 61232;
constexpr int kMonitorData = 61233;
constexpr int kMonitorNote = 61234;
constexpr int kPortsMenu = 61242;
constexpr int kRefreshPorts = 61256;
constexpr int kInstallMonitorFailed = 61263;
constexpr int kCannotStartMonitor = 61264;
constexpr int kSelectPortFirst = 61265;
constexpr int kSystemVersion = 61266;
constexpr int kComputerName = 61267;
constexpr int kCreateTime = 61268;
constexpr int kMonitorLabel = 61270;
constexpr int kMonitorTime = 61271;
constexpr int kBuildSuffix = 61272;
constexpr int kUpdateUrl = 61273;
constexpr int kHomePageUrl = 61274;
constexpr int kOpenPortFirst = 61228;
constexpr int kIntegerBetween = 61714;
} // namespace ids

// Fills "%d", "%02d" and "%%" of a (translated) text with the numbers in order. Any other "%" sequence
// stays as it is: a language file can change the words, never what the formatting does.
std::string FormatNumbers(const std::string& pattern, std::initializer_list<long> values);

// Fills "%1" and "%2" of a (translated) range message with the two limits; nothing else in the text is
// read as a format.
std::string FormatRange(const std::string& pattern, long low, long high);

// The English text of a string id (a command id gives its status-bar prompt and, after "\n", its tooltip);
// empty for an unknown id.
std::string EnglishString(int id);
