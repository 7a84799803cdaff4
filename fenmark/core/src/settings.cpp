/*
 * Reads and writes the program's settings in a profile file through suite::Profile, under the
 * sections system, chart and folders. load opens the file and falls back to a default for each
 * missing key. Each save method opens the file again, writes its keys in one call and records the
 * profile's error through saved. Real numbers are stored with the configured decimal separator,
 * and parseReal reads back either that separator or a comma.
 */
#include "fenmark/settings.h"

#include "suite/profile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace fenmark {
namespace {

constexpr char kSystem[] = "system";
constexpr char kChart[] = "chart";
constexpr char kFolders[] = "folders";

bool readBool(const suite::Profile& ini, const char* key, bool fallback) {
    // Booleans are stored as integers: any nonzero value reads as true, and the fallback is passed
    // as 1 or 0.
    return ini.readInt(kSystem, key, fallback ? 1 : 0) != 0;
}

} // namespace

std::string formatReal(double value, char separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string text = buf;
    // Every '.' becomes the separator, so with ',' the value 2.5 is written "2,5". %.15g may also
    // yield exponent text such as "1e+20", which parseReal's from_chars reads back.
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

// Accepts the configured separator or a comma as the decimal point and ignores surrounding spaces
// and one leading '+'. The whole remaining text must parse, so " +1,5 " gives 1.5. On failure
// value is left as it was.
bool parseReal(const std::string& text, char separator, double& value) {
    std::string s = text;
    std::replace(s.begin(), s.end(), separator, '.');
    std::replace(s.begin(), s.end(), ',', '.');
    // Only spaces are trimmed, so a tab makes the parse fail.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    const char* begin = s.data() + first;
    const char* end = s.data() + s.find_last_not_of(' ') + 1;
    // std::from_chars rejects a leading '+', so it is skipped here.
    if (*begin == '+')
        ++begin;
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, parsed);
    if (ec != std::errc{} || ptr != end)
        return false;
    value = parsed;
    return true;
}

SettingsFile::SettingsFile(std::filesystem::path file, char decimalSeparator)
    : file_(std::move(file)), separator_(decimalSeparator) {}

Settings SettingsFile::load() const {
    const suite::Profile ini(file_);
    Settings s;
    s.testfile = ini.readString(kSystem, "testfile");
    s.showToolbar = readBool(ini, "showtoolbar", true);
    s.showStatusbar = readBool(ini, "showstatusbar", true);
    s.showChartbar = readBool(ini, "showchartbar", false);
    // sd keeps its default unless the stored text parses completely.
    double sd = s.sd;
    if (parseReal(ini.readString(kSystem, "sd", ""), separator_, sd))
        s.sd = sd;
    s.sddw = ini.readString(kSystem, "sddw", "in/s");
    s.readpl = ini.readInt(kSystem, "readpl", 100);

    ChartColours& c = s.chart;
    // Each chart value falls back to the member's own default, so a partial chart section leaves
    // the other colours unchanged.
    c.dataCursor = ini.readInt(kChart, "DataCursor", c.dataCursor);
    c.backGround = ini.readInt(kChart, "BackGroundColor", c.backGround);
    c.font = ini.readInt(kChart, "FontColor", c.font);
    c.channel0 = ini.readInt(kChart, "Channel0", c.channel0);
    c.limit0 = ini.readInt(kChart, "Limit0", c.limit0);
    c.limit3 = ini.readInt(kChart, "Limit3", c.limit3);
    c.limit2 = ini.readInt(kChart, "Limit2", c.limit2);
    c.gridLine = ini.readInt(kChart, "GridLineColor", c.gridLine);
    // The line width is stored under the key fc0height.
    c.lineWidth = ini.readInt(kChart, "fc0height", c.lineWidth);
    return s;
}

std::string SettingsFile::readProblem() const {
    return suite::Profile(file_).readProblem();
}

bool SettingsFile::saved(const suite::Profile& ini, bool ok) {
    // A successful save clears lastError_, and a failed one keeps the profile's error text.
    lastError_ = ok ? std::string{} : ini.lastError();
    return ok;
}

bool SettingsFile::saveOnClose(const Settings& s) {
    suite::Profile ini(file_);
    // One replacement of the file: the bars and the library are saved together or not at all.
    return saved(ini, ini.writeStrings(kSystem, {{"showtoolbar", s.showToolbar ? "1" : "0"},
                                                 {"showstatusbar", s.showStatusbar ? "1" : "0"},
                                                 {"showchartbar", s.showChartbar ? "1" : "0"},
                                                 {"testfile", s.testfile}}));
}

bool SettingsFile::saveSpeed(double sd, const std::string& sddw) {
    suite::Profile ini(file_);
    // sd is written with the configured separator, the form load parses back.
    return saved(ini, ini.writeStrings(kSystem, {{"sd", formatReal(sd, separator_)}, {"sddw", sddw}}));
}

bool SettingsFile::saveReadInterval(long readpl) {
    suite::Profile ini(file_);
    return saved(ini, ini.writeInt(kSystem, "readpl", readpl));
}

bool SettingsFile::saveChartColours(const ChartColours& c) {
    suite::Profile ini(file_);
    auto n = [](long v) { return std::to_string(v); };
    return saved(ini, ini.writeStrings(kChart, {{"DataCursor", n(c.dataCursor)},
                                                {"BackGroundColor", n(c.backGround)},
                                                {"FontColor", n(c.font)},
                                                {"Channel0", n(c.channel0)},
                                                {"Limit0", n(c.limit0)},
                                                {"Limit3", n(c.limit3)},
                                                {"Limit2", n(c.limit2)},
                                                {"GridLineColor", n(c.gridLine)},
                                                {"fc0height", n(c.lineWidth)}}));
}

// Returns the folder stored under kind in the folders section.
std::string SettingsFile::folder(const std::string& kind) const {
    return suite::Profile(file_).readString(kFolders, kind);
}

bool SettingsFile::saveFolder(const std::string& kind, const std::string& folder) {
    suite::Profile ini(file_);
    return saved(ini, ini.writeString(kFolders, kind, folder));
}

} // namespace fenmark
