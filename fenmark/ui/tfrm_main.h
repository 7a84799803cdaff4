#pragma once

#include "command_actions.h"
#include "fenmark/action_rules.h"
#include "fenmark/curve_text.h"
#include "fenmark/force_chart.h"
#include "fenmark/gauge_connection.h"
#include "fenmark/settings.h"
#include "fenmark/test_library.h"
#include "fenmark/test_run.h"
#include "report_designer.h"
#include "tfrm_newtest.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;

namespace suite {
class ProgramHelp;
}

namespace fenmark {

class ForceChartView;
class LedDisplay;
class ReportPreview;
struct ReportTemplate;
class ParameterInspector;
class SampleTableModel;
class TestTableModel;

// A file chosen in a save dialog with a filter list.
struct ChosenFile {
    QString path;
    int filter = 1;
};

// What the main window needs from outside: the gauge's transfer calls, the folder of the program's own
// files, and the first command-line argument.
struct MainWindowSetup {
    UsbTransfer transfer;
    std::filesystem::path programFolder;
    QString testfileArgument;
};

// The main window of the force gauge program: live connection, LED displays, parameter inspector,
// parameter write-back, and the frame the test library, test runs and the chart plug into.
class Tfrm_main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_main(MainWindowSetup setup, QWidget* parent = nullptr);
    ~Tfrm_main() override;

    // Asks for text like an input box; returns the preset text when cancelled. Replaceable for tests.
    using InputBox =
        std::function<QString(const QString& title, const QString& prompt, const QString& preset)>;
    void setInputBox(InputBox box) { inputBox_ = std::move(box); }

    // The questions the window asks through dialogs of its own; each can be replaced (tests).
    struct Prompts {
        // File dialogs: title and filter in, the chosen path out (empty when cancelled).
        std::function<QString(const QString& title, const QString& filter)> openFile;
        std::function<QString(const QString& title, const QString& filter)> saveFile;
        // The missing library dialog: a Tfrm_dialog::Choice.
        std::function<int()> missingLibrary;
        // The "New" dialog; nothing when cancelled.
        std::function<std::optional<NewTestInput>(const NewTestInput& preset)> newTest;
        // The export's save dialog: title, filter ("text|pattern|..."), preset name in; the chosen path
        // and the 1-based filter entry out (empty path when cancelled).
        std::function<ChosenFile(const QString& title, const QString& filter, const QString& preset)>
            exportFile;
        // "Save chart": the chosen path and the index of the chosen filter (empty path when cancelled).
        std::function<std::pair<QString, int>(const QString& title, const QString& filter)> saveImage;
        // The chart settings dialog: the colours chosen, nothing when cancelled.
        std::function<std::optional<ChartColours>(const ChartColours& current)> chartSettings;
    };
    Prompts& prompts() { return prompts_; }
    // Milliseconds of the clock that times samples. Replaceable for tests.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    // The single place that switches between online and offline.
    void linkstate(bool online);
    // Decodes one status frame reply and shows it.
    void datasplit(const std::string& reply);
    // One tick of the poll timer.
    void pollTick();
    void csenabled(bool editable);
    bool modifycs();
    // Writes the sectional area (mm²) to the gauge; false when it was not written.
    bool setxwjjmj(double area);
    // Sets the chart up for a mode and a pair of limits; decimals -1 keeps two label decimals.
    void chartinit(int decimals, int mode, double downLimit, double upLimit);
    // Opens the library named by testfile(), asking what to do when it is missing.
    bool checktestfile();
    // Writes the embedded template (resource `name` of `type`) to `file`, replacing it.
    // Writes the resource to `file` through a temporary file renamed over it; `error` gets the reason of
    // a failure.
    static bool ResToFile(const QString& name, const QString& type, const std::filesystem::path& file,
                          QString* error = nullptr);

    bool linked() const { return link_.online(); }
    bool newtest() const { return run_.has_value(); }
    bool testing() const { return run_ && run_->recording(); }
    const std::string& paramcache() const { return link_.paramcache(); }
    int pollInterval() const { return link_.pollInterval(); }
    bool pollActive() const { return pollTimer_.isActive(); }
    const QString& testfile() const { return testfile_; }
    const QString& unittext() const { return unittext_; }
    const QString& modeltext() const { return modeltext_; }
    const QString& decimals() const { return decimals_; }
    double uplimit() const { return uplimit_; }
    double downlimit() const { return downlimit_; }
    double gravity() const { return gravity_; }
    double area() const { return area_; }
    double speed() const { return speed_; }
    const std::filesystem::path& programFolder() const { return folder_; }
    bool startupFailed() const { return startupFailed_; }
    TestLibrary* library() const { return library_.get(); }
    std::int32_t currentSid() const;
    int tsmsmode() const { return tsmsmode_; }
    bool livechart() const { return livechart_; }
    // The test whose curve the chart shows: a stored test, or the new test while it records; 0 when
    // the chart shows none.
    std::int32_t chartSid() const { return chartSid_; }
    // The curve on the chart.
    const std::vector<CurvePoint>& curve() const;
    const std::vector<Sample>& pendingSamples() const;
    // The state the enable rules look at, as it stands now.
    WindowState state() const;
    // Exports a grid (grdeh1 or grdeh2) in the format of the chosen filter entry.
    void exportgrid(QTableView* grid);
    // The report template file beside the program.
    QString templatePath() const;
    ReportDesigner* designer() const { return designer_; }
    ParameterInspector* inspector() const { return inspector_; }
    ForceChartView* chart() const { return chart_; }

signals:
    // Each sample value of an accepted frame while a test records: sign ("-" or empty) and text.
    void sampleDecoded(const QString& sign, const QString& value);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Applies the enable rules to every command; runs after each change of state.
    void refreshActions();
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildCentre();
    void buildStatusBar();
    void showStep();
    void showFrame(const FrameUpdate& update);
    void readFailedBeforeWrite();
    void clearParameters();
    void applyParameters(const GaugeParameters& p);
    void onLink();
    void onRevise();
    void onZero();
    void onCloseGauge();
    void onReadFrequency();
    void onHomePage();
    void onAbout();
    void startPoll();
    void recordSample(const QString& sign, const QString& value);
    void buildLibraryActions();
    void reopenTests(std::int32_t selectSid = 0);
    void reloadSamples();
    // Reads a test's samples with the progress panel following the rows read, the window painting
    // between two batches. Without `fromStart` the panel shows only once a test proves long.
    std::vector<Sample> readSamples(std::int32_t sid, const QString& caption, bool fromStart);
    QString askRmdName(const QString& title);
    void onNewLibrary();
    void onOpenLibrary();
    void onSaveLibraryAs();
    void onViewData();
    void onDeleteData();
    void onRegisterFileType();
    void onNew();
    void cancelNewTest();
    void onStart();
    void onStop();
    void onSave();
    void buildChartActions();
    const TestRecord* currentTest() const;
    void setUpStoredChart(const TestRecord& row);
    // The chart now shows the test `sid` under `title` (0: no test).
    void showChartOf(std::int32_t sid, const QString& title);
    // The chart title says so when the selected row is not the test the chart shows.
    void markChartTitle();
    // Opening another library: its chart starts empty.
    void clearChart();
    // The stored curve of a test (chartdata); empty when it has none.
    std::vector<CurvePoint> storedCurve(std::int32_t sid) const;
    void showStoredCurve(std::vector<CurvePoint> curve);
    void openChart();
    void redrawChart();
    void upturnChart();
    void showCursor(bool visible);
    void moveCursorToSample(int row);
    void onChartSettings();
    void onSaveChart();
    void clearCurve();
    void addCurvePoint(double x, double y);
    void buildReportActions();
    void onPrintFormat();
    void onPrintData();
    void onPrintChart();
    // print.rmf, installed from the default the first time; a damaged one is reported and left empty.
    std::shared_ptr<const ReportTemplate> loadReportTemplate();
    // The picture of test `sid` for a report, in the print colours, through tmp.jpg: the chart as shown
    // when it shows that test, otherwise the test's stored curve drawn apart from the screen; null for
    // no test (sid 0). The shown chart is restored after.
    QImage chartPicture(std::int32_t sid);
    QImage storedChartImage(const TestRecord& test);
    ReportPreview* showReport(std::shared_ptr<const ReportTemplate> report, ReportData data,
                              std::map<QString, QImage> pictures, const QString& title);
    char decimalSeparator() const;
    // A failed save of system.ini is told once per reason; an unreadable file was told at start.
    void settingsSaved(bool saved);
    // File dialogs of a kind ("library", "export", "chart", "template") open in the folder the last
    // such file was chosen in, kept in system.ini; the current folder until there is one.
    QString dialogFolder(const char* kind) const;
    void rememberFolder(const char* kind, const QString& chosenFile);

    CommandActions commands_;
    GaugeConnection link_;
    std::filesystem::path folder_;
    suite::ProgramHelp* help_ = nullptr;
    SettingsFile settingsFile_;
    Settings settings_;
    bool settingsUnreadable_ = false;
    std::string settingsErrorShown_;
    InputBox inputBox_;
    QTimer pollTimer_;
    bool shown_ = false;
    bool startupFailed_ = false;
    Prompts prompts_;
    std::function<qint64()> clock_;
    std::unique_ptr<TestLibrary> library_;
    bool libraryReadOnly_ = false; // opened for reading only: its folder or file cannot be written
    std::optional<TestRun> run_;   // the pending test, from "New" to "Save" or "Cancel"
    ChartSetup chartSetup_;        // the chart as chartinit set it up last
    bool zeroPermitted_ = false;   // the last frame allowed zeroing

    // Window state.
    QString modeltext_, unittext_, decimals_;
    double uplimit_ = 30, downlimit_ = 10, gravity_ = 0, area_ = 0, speed_ = 1;
    int tsmsmode_ = 0;
    double tsmsvalue_ = 0;
    QString tsmsunit_;
    bool livechart_ = true;
    std::int32_t chartSid_ = 0;
    QString chartTitle_; // the shown test's name, without the mark of markChartTitle
    // A long read, redraw or upturn is under way: the window paints between its steps but must not close.
    bool longWork_ = false;
    QString testfile_;

    // Controls.
    QToolBar* toolbar_ = nullptr;
    QToolBar* chartToolbar_ = nullptr;
    QMenu* setMenu_ = nullptr;
    QWidget* leftTop_ = nullptr;
    LedDisplay* peakDisplay_ = nullptr;
    LedDisplay* valueDisplay_ = nullptr;
    QLabel* onlineLabel_ = nullptr;
    ParameterInspector* inspector_ = nullptr;
    QPushButton* reviseButton_ = nullptr;
    QPushButton* zeroButton_ = nullptr;
    QPushButton* closeGaugeButton_ = nullptr;
    QTableView* testGrid_ = nullptr;
    TestTableModel* tests_ = nullptr;
    QLabel* footer_ = nullptr;
    SampleTableModel* samples_ = nullptr;
    QMenu* gridMenu_ = nullptr;
    QWidget* samplePanel_ = nullptr;
    QTableView* sampleGrid_ = nullptr;
    ForceChartView* chart_ = nullptr;
    QMenu* chartMenu_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QLabel* pollIntervalLabel_ = nullptr;
    QLabel* libraryLabel_ = nullptr;
    QLabel* instrumentsLabel_ = nullptr;
    QLabel* statusVersion_ = nullptr;
    QAction* act_link_ = nullptr;
    QAction* act_new_ = nullptr;
    QAction* act_start_ = nullptr;
    QAction* act_stop_ = nullptr;
    QAction* act_save_ = nullptr;
    QAction* act_open_mdb_ = nullptr;
    QAction* act_save_mdb_ = nullptr;
    QAction* act_readpl_ = nullptr;
    QAction* act_newrmd_ = nullptr;
    QAction* act_viewdata_ = nullptr;
    QAction* act_deletedata_ = nullptr;
    QAction* act_view_toolbar_ = nullptr;
    QAction* act_view_chartbar_ = nullptr;
    QAction* act_view_statusbar_ = nullptr;
    QPointer<ReportDesigner> designer_;
};

} // namespace fenmark
