/*
 * Holds the fixed command table and the layouts of the menu bar, toolbars and pop-up menus as
 * compile-time arrays, and returns them as spans over static storage that stay valid for the
 * program's life. Layout entries name commands rather than copy their rows, and commandInfo finds
 * a command's row by scanning the table. commandEnabled recomputes the whole set of flags through
 * enabledActions on every call and picks the one a command maps to, keeping no state between
 * calls.
 */
#include "fenmark/commands.h"

#include "fenmark/action_rules.h"

#include <array>
#include <stdexcept>

namespace fenmark {
namespace {

using C = Command;

// Each row gives a command's object name, default text, shortcut and icon name, with empty strings
// where there is none. A few rows set the trailing flags explicitly and the rest leave them at
// their defaults. A command looked up through commandInfo needs a row here, or the lookup throws.
constexpr CommandInfo kCommands[] = {
    {C::NewLibrary, "act_newrmd", "New test library", "", "document-new"},
    {C::OpenLibrary, "act_open_mdb", "Open", "Ctrl+O", "document-open"},
    {C::SaveLibraryAs, "act_save_mdb", "Save As", "", "document-save-as"},
    {C::ExportData, "act_exportdata", "Export test data", "", "export"},
    {C::PrintChart, "act_print_chart", "Print chart", "Ctrl+P", "print"},
    {C::PrintData, "act_printdata", "Print out the test report", "", "", false, false},
    {C::PrintFormat, "act_printformat", "Print format definition", "", "report-design"},
    {C::RegisterFileType, "act_regfiletype", "Parallel file", "", ""},
    {C::Exit, "act_exit", "Exit", "Ctrl+Q", "exit"},
    {C::ChartSetting, "act_setting", "Chart setting", "", "chart-settings"},
    {C::ReadFrequency, "act_readpl", "Read the frequency settings", "", ""},
    {C::IconMode, "act_iconmode", "Icon mode", "", "", false, false},
    {C::NewTest, "act_new", "New", "", "document-new"},
    {C::StartTest, "act_start", "Run", "", "run"},
    {C::StopTest, "act_stop", "Stop", "", "stop"},
    {C::SaveTest, "act_save", "Save", "", "document-save"},
    {C::SaveChart, "act_saveas_chart", "Save chart", "", "chart-save"},
    {C::Upturn, "act_reversal", "Upturn", "", "chart-upturn"},
    {C::ShowAll, "act_chart_showall", "Show all", "", "zoom-fit"},
    {C::XEnlarge, "act_chart_xzommout", "X-axis enlarge", "", "zoom-x-enlarge"},
    {C::XReduce, "act_chart_xzoomin", "X-axis reduce", "", "zoom-x-reduce"},
    {C::YEnlarge, "act_chart_yzoomout", "Y-axis enlarge", "", "zoom-y-enlarge"},
    {C::YReduce, "act_chart_yzoomin", "Y-axis reduce", "", "zoom-y-reduce"},
    {C::ShowCursor, "act_chart_showcurs", "Display value line", "", "chart-cursor", true},
    {C::Link, "act_link", "Online", "", "connect"},
    {C::ViewToolbar, "act_view_toolbar", "Toolbar", "", "", true},
    {C::ViewChartbar, "act_view_chartbar", "Chart toolbar", "", "", true},
    {C::ViewStatusbar, "act_view_statusbar", "Status bar", "", "", true},
    {C::HomePage, "act_homepage", " Home page", "", "", false, false},
    {C::Help, "act_help", "Help...", "F1", "help"},
    {C::WhatsThis, "act_whatsthis", "What's This?", "Shift+F1", ""},
    {C::About, "act_about", "About...", "", "about"},
    {C::OpenChart, "act_openchart", "Open chart", "", ""},
    {C::RedrawChart, "act_redraw", "Redraw chart", "", ""},
    {C::ViewData, "act_viewdata", "Check data", "", "", true},
    {C::DeleteData, "act_deletedata", "Delete test data", "", ""},
    {C::PrintTestChart, "act_printtestchart", "Print test chart", "", ""},
};

// The default-constructed entry that the layouts place between groups of commands.
constexpr LayoutEntry kSeparator{};

// An entry's text belongs to its place, so one command can read differently by place: PrintChart
// is "Print chart" in the table but "Print out the test data" in this menu.
constexpr LayoutEntry kFileMenu[] = {{C::NewLibrary, "New test library"},
                                     {C::OpenLibrary, "Open test library"},
                                     {C::SaveLibraryAs, "Save test library"},
                                     {C::ExportData, "Export test data"},
                                     {C::PrintChart, "Print out the test data"},
                                     {C::PrintData, "Print out the test report"},
                                     {C::PrintFormat, "Print format definition"},
                                     {C::RegisterFileType, "Parallel file"},
                                     kSeparator,
                                     {C::Exit, "Exit"}};
constexpr LayoutEntry kSetMenu[] = {{C::ChartSetting, "Chart Settings"}, {C::ReadFrequency}, {C::IconMode}};
constexpr LayoutEntry kTestMenu[] = {{C::NewTest, "New test"},
                                     {C::StartTest, "Start test"},
                                     {C::StopTest, "Stop test"},
                                     {C::SaveTest, "Save test"}};
constexpr LayoutEntry kChartMenu[] = {{C::SaveChart}, {C::PrintChart}, kSeparator,     {C::Upturn},
                                      kSeparator,     {C::ShowAll},    {C::XEnlarge},  {C::XReduce},
                                      {C::YEnlarge},  {C::YReduce},    {C::ShowCursor}};
constexpr LayoutEntry kViewMenu[] = {{C::ViewToolbar}, {C::ViewChartbar}, {C::ViewStatusbar}};
constexpr LayoutEntry kHelpMenu[] = {{C::HomePage}, {C::Help}, {C::WhatsThis}, {C::About}};

// Each menu pairs an object name and a title with one of the entry arrays above; the returned span
// keeps this menu order.
constexpr MenuLayout kMenuBar[] = {
    {"mnu_file", "File(&F)", kFileMenu}, {"mnu_set", "Set(&S)", kSetMenu},
    {"mnu_test", "Test(&T)", kTestMenu}, {"mnu_chart", "Chart(&C)", kChartMenu},
    {"mnu_view", "View(&V)", kViewMenu}, {"mnu_help", "Help(&H)", kHelpMenu}};

// The main toolbar reuses file and test commands from the menus; separators split it into library,
// link, test, chart and exit groups.
constexpr LayoutEntry kToolbar[] = {{C::OpenLibrary, "OPen"},
                                    {C::SaveLibraryAs, "Save As"},
                                    kSeparator,
                                    {C::Link},
                                    kSeparator,
                                    {C::NewTest},
                                    {C::StartTest},
                                    {C::StopTest},
                                    {C::SaveTest},
                                    kSeparator,
                                    {C::PrintChart},
                                    {C::SaveChart},
                                    kSeparator,
                                    {C::Exit}};
constexpr LayoutEntry kChartToolbar[] = {{C::ShowAll}, kSeparator, {C::XEnlarge},
                                         {C::XReduce}, kSeparator, {C::YEnlarge},
                                         {C::YReduce}, kSeparator, {C::ShowCursor, nullptr, true}};
// In the test grid's menu, OpenChart, RedrawChart and DeleteData get their state from
// commandEnabled, while ViewData and PrintTestChart get none.
constexpr LayoutEntry kGridMenu[] = {
    {C::OpenChart}, {C::RedrawChart}, {C::ViewData}, {C::PrintTestChart}, {C::DeleteData}};
// Repeats the chart toolbar's zoom and cursor commands without separators and gives XReduce its
// own text.
constexpr LayoutEntry kChartPopup[] = {{C::ShowAll},  {C::XEnlarge}, {C::XReduce, "X-axis  reduce"},
                                       {C::YEnlarge}, {C::YReduce},  {C::ShowCursor, nullptr, true}};

} // namespace

std::span<const CommandInfo> commandTable() {
    return kCommands;
}

// Scans the rows in order and returns the first one whose command matches. A command with no row
// throws std::logic_error instead of returning a reference to nothing.
const CommandInfo& commandInfo(Command command) {
    for (const CommandInfo& info : kCommands) {
        if (info.command == command)
            return info;
    }
    throw std::logic_error("a command without a row in the command table");
}

std::span<const MenuLayout> menuBarLayout() {
    return kMenuBar;
}
std::span<const LayoutEntry> toolbarLayout() {
    return kToolbar;
}
std::span<const LayoutEntry> chartToolbarLayout() {
    return kChartToolbar;
}
std::span<const LayoutEntry> gridMenuLayout() {
    return kGridMenu;
}
std::span<const LayoutEntry> chartMenuLayout() {
    return kChartPopup;
}

// Returns a value for the twelve commands with a case below and nullopt for every other command.
// Example: with a test pending, idle is false, so OpenChart and DeleteData both give false
// whatever the library holds, while StopTest follows only whether a test is running.
std::optional<bool> commandEnabled(Command command, const WindowState& state) {
    const ActionEnables e = enabledActions(state);
    switch (command) {
    case C::NewTest:
        return e.newTest;
    case C::StartTest:
        return e.start;
    case C::StopTest:
        return e.stop;
    case C::SaveTest:
        return e.save;
    case C::NewLibrary:
        return e.newLibrary;
    case C::OpenLibrary:
        return e.openLibrary;
    case C::SaveLibraryAs:
        return e.saveLibraryAs;
    case C::ReadFrequency:
        return e.readFrequency;
    case C::OpenChart:
        return e.openChart;
    case C::RedrawChart:
        return e.redrawChart;
    // deleteTest already requires OpenChart's conditions plus a writable library.
    case C::DeleteData:
        return e.deleteTest;
    case C::Upturn:
        return e.upturn;
    default:
        return std::nullopt;
    }
}

} // namespace fenmark
