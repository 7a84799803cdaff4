#pragma once

#include <filesystem>
#include <string>

namespace suite {
class Profile;
}

namespace fenmark {

// The chart's colours (0x00BBGGRR) and curve width, section "chart".
struct ChartColours {
    long dataCursor = 65280;
    long backGround = 0;
    long font = 16777215;
    long channel0 = 65280;
    long limit0 = 255;
    long limit3 = 65535;
    long limit2 = 16777215;
    long gridLine = 4802889;
    long lineWidth = 2; // fc0height
};

// Everything the program keeps in system.ini.
struct Settings {
    std::string testfile;
    bool showToolbar = true;
    bool showStatusbar = true;
    bool showChartbar = false;
    double sd = 1;
    std::string sddw = "in/s";
    long readpl = 100; // poll interval in ms
    ChartColours chart;
};

// system.ini read and written with the Windows profile rules. Numbers are written with the system's
// decimal separator and read with either separator.
class SettingsFile {
public:
    SettingsFile(std::filesystem::path file, char decimalSeparator = '.');

    const std::filesystem::path& path() const { return file_; }

    Settings load() const;
    // Why an existing system.ini cannot be read (empty when it can, or is missing). Such a file gives
    // the defaults and is never saved over.
    std::string readProblem() const;

    // Each save returns false and keeps the reason in lastError() when the file is not written.
    // What is written at close: the bars' visibility and the open test library.
    bool saveOnClose(const Settings& settings);
    bool saveSpeed(double sd, const std::string& sddw);
    bool saveReadInterval(long readpl);
    bool saveChartColours(const ChartColours& colours);
    const std::string& lastError() const { return lastError_; }

    // The folder the last file of a kind was chosen in (section "folders", keys "library", "export",
    // "chart", "template"); empty when none was.
    std::string folder(const std::string& kind) const;
    bool saveFolder(const std::string& kind, const std::string& folder);

private:
    bool saved(const suite::Profile& ini, bool ok);

    std::filesystem::path file_;
    std::string lastError_;
    char separator_;
};

// A real number as decimal text with the given separator (up to 15 significant digits).
std::string formatReal(double value, char separator);
// A decimal text with "." or `separator` as the point; false when it is no number.
bool parseReal(const std::string& text, char separator, double& value);

} // namespace fenmark
