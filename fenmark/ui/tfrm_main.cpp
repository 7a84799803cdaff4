/*
 * Runs the program's main window: it builds the actions, menus, toolbars, the left panel with the
 * LED readouts, parameter inspector and test grid, the right panel with the sample grid and chart,
 * and the status bar. The gauge is reached through link_: onLink probes it and goes online, then
 * pollTimer_ calls pollTick, whose frames pass through showFrame to the inspector, the LED
 * displays and, while a test records, the samples. linkstate, refreshActions and startPoll keep
 * the buttons, labels and timer in step with the link and with the pending test run_. Startup work
 * runs once, on the first show, in showStep; closeEvent cleans up the library and saves the
 * settings.
 */
#include "tfrm_main.h"

#include "command_actions.h"
#include "fenmark/parameter_encoding.h"
#include "fenmark/test_modes.h"
#include "force_chart_view.h"
#include "led_display.h"
#include "parameter_inspector.h"
#include "suite/manual_files.h"
#include "suite/message_box.h"
#include "suite/program_help.h"
#include "test_grids.h"
#include "tfrm_about.h"
#include "tfrm_chartsetting.h"
#include "tfrm_dialog.h"
#include "whats_this_texts.h"

#include <cerrno>
#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace fenmark {
namespace {

constexpr char kCaptionError[] = "Error";
constexpr char kCaptionNote[] = "Note";
constexpr char kHomePage[] = "https://www.kolmar-instruments.example/";

// Inspector items that show the decoded parameter block, in the inspector's order.
const char* const kParameterItems[] = {"v_xh",     "v_kj",   "v_dw",   "v_xsws",  "v_cgqxh",
                                       "v_sxz",    "v_xxz",  "v_gyz",  "v_bjz",   "v_cjsj",
                                       "v_zdgjsj", "v_jkms", "v_clqd", "v_zljsd", "v_cljmj"};

} // namespace

// settingsFile_ reads and writes system.ini in the program folder, using the locale's decimal
// separator for numbers.
Tfrm_main::Tfrm_main(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent), commands_(this), link_(std::move(setup.transfer)),
      folder_(std::move(setup.programFolder)),
      settingsFile_(folder_ / "system.ini", QLocale().decimalPoint().at(0).toLatin1()),
      testfile_(std::move(setup.testfileArgument)) {
    setObjectName("frm_main");
    setWindowTitle("Graphic force gauge softwere");
    // Gives back the preset when the box is cancelled, so a caller cannot tell a cancel from an
    // unchanged answer.
    inputBox_ = [this](const QString& title, const QString& prompt, const QString& preset) {
        QInputDialog box(this);
        box.setObjectName("dlg_input");
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setTextValue(preset);
        // Wide enough for its title beside the title bar's buttons, which a window manager would cut. The
        // dialog's layout sets its size from its fields, so the text field carries the width; title bars
        // mostly draw in bold.
        constexpr int kTitleBarButtons = 140;
        QFont titleFont = box.font();
        titleFont.setBold(true);
        if (auto* field = box.findChild<QLineEdit*>())
            field->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarButtons);
        return box.exec() == QDialog::Accepted ? box.textValue() : preset;
    };
    // Opens in the folder a library was last picked from and remembers the new one; a cancelled
    // dialog returns an empty path and changes nothing.
    prompts_.openFile = [this](const QString& title, const QString& filter) {
        QString chosen = QFileDialog::getOpenFileName(this, title, dialogFolder("library"), filter);
        rememberFolder("library", chosen);
        return chosen;
    };
    prompts_.saveFile = [this](const QString& title, const QString& filter) {
        // The program asks its own replace question after adding the extension.
        QString chosen = QFileDialog::getSaveFileName(this, title, dialogFolder("library"), filter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
        rememberFolder("library", chosen);
        return chosen;
    };
    // Returns the Choice as an int; closing the dialog without a button gives Cancel.
    prompts_.missingLibrary = [this] {
        Tfrm_dialog dialog(this);
        dialog.exec();
        return int(dialog.choice());
    };
    // nullopt when the dialog is cancelled, otherwise the values entered; the speed, speed suffix
    // and area come from the current gauge state.
    prompts_.newTest = [this](const NewTestInput& preset) -> std::optional<NewTestInput> {
        Tfrm_newtest dialog(preset, speed_, inspector_->suffix("v_sd"), area_, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.input();
    };
    // Returns the path and the index of the chosen filter in the ";;"-separated list, or -1 when
    // it matches none; for "PNG (*.png);;BMP (*.bmp)" with BMP chosen the index is 1.
    prompts_.saveImage = [this](const QString& title, const QString& filter) -> std::pair<QString, int> {
        QString chosenFilter;
        const QString path = QFileDialog::getSaveFileName(this, title, dialogFolder("chart"), filter,
                                                          &chosenFilter, QFileDialog::DontConfirmOverwrite);
        rememberFolder("chart", path);
        return {path, int(filter.split(";;").indexOf(chosenFilter))};
    };
    prompts_.chartSettings = [this](const ChartColours& current) -> std::optional<ChartColours> {
        Tfrm_chartsetting dialog(current, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.colours();
    };
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    pollTimer_.setObjectName("tmr1");
    // showStep later replaces this interval with the stored reading interval.
    pollTimer_.setInterval(50);
    connect(&pollTimer_, &QTimer::timeout, this, &Tfrm_main::pollTick);

    // Order matters: the actions exist before the menus and toolbars are filled from commands_ and
    // before buildStatusBar connects the status bar's View action, and buildCentre creates the
    // grids, inspector and chart the later steps use.
    buildActions();
    buildMenus();
    buildToolbar();
    buildCentre();
    buildChartActions();
    buildStatusBar();
    buildReportActions();
    // The windows are in English; the manual and the explanations follow the desktop's language.
    help_ = new suite::ProgramHelp("fenmark", "Fenmark", suite::desktopHelpLanguage,
                                   suite::manualFolders(QCoreApplication::applicationDirPath().toStdString()),
                                   this);
    suite::applyWhatsThis(this, whatsThisTexts(), suite::desktopHelpLanguage());
    resize(1024, 700);
}

Tfrm_main::~Tfrm_main() = default;

// The first character of the locale's decimal point, for example ',' in a German locale and '.' in
// an English one; it is read again on each call.
char Tfrm_main::decimalSeparator() const {
    return QLocale().decimalPoint().at(0).toLatin1();
}

// The remembered folder of this kind, or the current directory when none is stored or the stored
// one is no longer a directory.
QString Tfrm_main::dialogFolder(const char* kind) const {
    const QString folder = QString::fromStdString(settingsFile_.folder(kind));
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void Tfrm_main::rememberFolder(const char* kind, const QString& chosenFile) {
    // Stores the absolute folder of the chosen file; an empty path means the dialog was cancelled.
    // A failed save is reported through settingsSaved.
    if (!chosenFile.isEmpty())
        settingsSaved(settingsFile_.saveFolder(kind, QFileInfo(chosenFile).absolutePath().toStdString()));
}

void Tfrm_main::buildActions() {
    // Actions whose behaviour lives in the library, chart and report parts are connected there.
    act_newrmd_ = commands_[Command::NewLibrary];
    act_open_mdb_ = commands_[Command::OpenLibrary];
    act_save_mdb_ = commands_[Command::SaveLibraryAs];
    act_readpl_ = commands_[Command::ReadFrequency];
    act_new_ = commands_[Command::NewTest];
    act_start_ = commands_[Command::StartTest];
    act_stop_ = commands_[Command::StopTest];
    act_save_ = commands_[Command::SaveTest];
    act_link_ = commands_[Command::Link];
    act_viewdata_ = commands_[Command::ViewData];
    act_deletedata_ = commands_[Command::DeleteData];
    act_view_toolbar_ = commands_[Command::ViewToolbar];
    act_view_chartbar_ = commands_[Command::ViewChartbar];
    act_view_statusbar_ = commands_[Command::ViewStatusbar];
    // The toolbar and status bar start checked and the chart bar does not; showStep then sets all
    // three from the settings.
    act_view_toolbar_->setChecked(true);
    act_view_statusbar_->setChecked(true);

    // close() goes through closeEvent, so Exit also asks for confirmation.
    connect(commands_[Command::Exit], &QAction::triggered, this, &QWidget::close);
    connect(act_readpl_, &QAction::triggered, this, &Tfrm_main::onReadFrequency);
    connect(act_link_, &QAction::triggered, this, &Tfrm_main::onLink);
    connect(commands_[Command::HomePage], &QAction::triggered, this, &Tfrm_main::onHomePage);
    connect(commands_[Command::Help], &QAction::triggered, this, [this] { help_->showContents(this); });
    connect(commands_[Command::WhatsThis], &QAction::triggered, this,
            &suite::ProgramHelp::enterWhatsThisMode);
    connect(commands_[Command::About], &QAction::triggered, this, &Tfrm_main::onAbout);
    buildLibraryActions();
}

void Tfrm_main::buildMenus() {
    for (const MenuLayout& layout : menuBarLayout()) {
        QMenu* menu = menuBar()->addMenu(layout.title);
        menu->setObjectName(layout.name);
        commands_.fill(menu, layout.entries, "mi_");
        if (qstrcmp(layout.name, "mnu_set") == 0)
            setMenu_ = menu;
    }
}

void Tfrm_main::buildToolbar() {
    toolbar_ = addToolBar("Toolbar");
    toolbar_->setObjectName("tlb_main");
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);
    commands_.fill(toolbar_, toolbarLayout(), "tb_");
    // The View action shows and hides the toolbar; showStep sets both from the settings and
    // closeEvent stores the toolbar's visibility.
    connect(act_view_toolbar_, &QAction::toggled, toolbar_, &QWidget::setVisible);
}

void Tfrm_main::buildCentre() {
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName("splitter1");

    // Left: LED panel, inspector with its buttons, test grid.
    auto* left = new QWidget;
    left->setObjectName("pnl_left");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);

    leftTop_ = new QWidget;
    leftTop_->setObjectName("pnl_lefttop");
    // 287 pixels while the inspector group is expanded; the handlers below switch to 130 when it
    // is collapsed and back to 287 when it is expanded.
    leftTop_->setFixedHeight(287);
    auto* topLayout = new QVBoxLayout(leftTop_);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(2);

    auto* led = new QFrame;
    led->setObjectName("pnl_led");
    led->setStyleSheet("QFrame#pnl_led { background: black; }");
    led->setToolTip("click it can change the size.");
    auto* ledLayout = new QGridLayout(led);
    ledLayout->setContentsMargins(4, 2, 4, 2);
    onlineLabel_ = new QLabel("Offline");
    onlineLabel_->setObjectName("RzLabel1");
    onlineLabel_->setStyleSheet("QLabel { color: #00ff00; background: black; }");
    peakDisplay_ = new LedDisplay("v_fz", 20);
    valueDisplay_ = new LedDisplay("v_value", 24);
    ledLayout->addWidget(onlineLabel_, 0, 0);
    ledLayout->addWidget(peakDisplay_, 0, 1);
    ledLayout->addWidget(valueDisplay_, 1, 0, 1, 2);
    ledLayout->setColumnStretch(1, 1);
    topLayout->addWidget(led);

    inspector_ = new ParameterInspector("Instrument parameter");
    inspector_->setObjectName("inspector1");
    using Kind = ParameterInspector::Kind;
    inspector_->addItem("v_xh", "Model");
    inspector_->addItem("v_kj", "Kilo");
    inspector_->addItem("v_dw", "Unit", Kind::Choice);
    inspector_->addItem("v_xsws", "Decimals");
    inspector_->addItem("v_cgqxh", "Sensor number");
    inspector_->addItem("v_sxz", "Up limit data", Kind::Edit);
    inspector_->addItem("v_xxz", "Down limit data", Kind::Edit);
    inspector_->addItem("v_gyz", "gyz");
    inspector_->addItem("v_bjz", "bjz");
    inspector_->addItem("v_cjsj", "cjsj", Kind::Text, "s");
    inspector_->addItem("v_zdgjsj", "zdgjsj", Kind::Text, "min");
    inspector_->addItem("v_jkms", "jkms");
    inspector_->addItem("v_clqd", "clqd");
    inspector_->addItem("v_zljsd", "Gravitational acceleration");
    inspector_->addItem("v_cljmj", "Material sectional area", Kind::Text, QString::fromUtf8("m㎡"));
    inspector_->addItem("v_sd", "Speed");
    // These items stay in the inspector and are filled by applyParameters, but they are not shown.
    for (const char* hidden :
         {"v_kj", "v_xsws", "v_cgqxh", "v_gyz", "v_bjz", "v_cjsj", "v_zdgjsj", "v_jkms", "v_clqd"})
        inspector_->setItemHidden(hidden, true);
    inspector_->setValue("v_kj", "false");
    connect(inspector_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Only the top group changes the panel's height; other items expanding or collapsing leave
        // it alone.
        if (item == inspector_->group())
            leftTop_->setFixedHeight(287);
    });
    connect(inspector_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item == inspector_->group())
            leftTop_->setFixedHeight(130);
    });
    topLayout->addWidget(inspector_, 1);

    auto* buttons = new QHBoxLayout;
    auto* btnlink = new QToolButton;
    btnlink->setObjectName("btnlink");
    // The button runs act_link_, so its text and icon follow the changes linkstate makes to that
    // action.
    btnlink->setDefaultAction(act_link_);
    btnlink->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    reviseButton_ = new QPushButton("Revise");
    reviseButton_->setObjectName("btn_cs");
    zeroButton_ = new QPushButton("Zero");
    zeroButton_->setObjectName("btn_zl");
    closeGaugeButton_ = new QPushButton("Close");
    closeGaugeButton_->setObjectName("btn_gj");
    connect(reviseButton_, &QPushButton::clicked, this, &Tfrm_main::onRevise);
    connect(zeroButton_, &QPushButton::clicked, this, &Tfrm_main::onZero);
    connect(closeGaugeButton_, &QPushButton::clicked, this, &Tfrm_main::onCloseGauge);
    for (QWidget* w : std::initializer_list<QWidget*>{btnlink, reviseButton_, zeroButton_, closeGaugeButton_})
        buttons->addWidget(w);
    topLayout->addLayout(buttons);
    leftLayout->addWidget(leftTop_);

    testGrid_ = new QTableView;
    testGrid_->setObjectName("grdeh1");
    testGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    testGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    testGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    testGrid_->verticalHeader()->setDefaultSectionSize(18);
    // The column widths are fixed; the font is chosen so the titles and the test time fit them.
    const QFont gridFont = TestTableModel::fittingFont(testGrid_->font());
    testGrid_->setFont(gridFont);
    testGrid_->horizontalHeader()->setFont(gridFont);
    tests_ = new TestTableModel(this);
    testGrid_->setModel(tests_);
    // Column 0 holds sid, which the grid never shows.
    testGrid_->setColumnHidden(0, true);
    for (int c = 1; c < tests_->columnCount(); ++c)
        testGrid_->setColumnWidth(c, TestTableModel::fittingWidth(c, gridFont));
    // Changing the current test reloads the sample grid.
    connect(testGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { reloadSamples(); });
    testGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the clicked point, mapped from viewport coordinates to the screen.
    connect(testGrid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { gridMenu_->popup(testGrid_->viewport()->mapToGlobal(at)); });
    leftLayout->addWidget(testGrid_, 1);
    // The grid's footer: the number of tests under the "Graphic mode" column.
    footer_ = new QLabel("0list");
    footer_->setObjectName("grdeh1_footer");
    footer_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    leftLayout->addWidget(footer_);
    splitter->addWidget(left);

    // Right: sample panel (hidden at start) and the chart with its toolbar.
    auto* right = new QWidget;
    right->setObjectName("pnl_right");
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    samplePanel_ = new QWidget;
    samplePanel_->setObjectName("pnl_samples");
    auto* sampleLayout = new QVBoxLayout(samplePanel_);
    sampleGrid_ = new QTableView;
    sampleGrid_->setObjectName("grdeh2");
    sampleGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sampleGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sampleGrid_->verticalHeader()->setDefaultSectionSize(18);
    samples_ = new SampleTableModel(this);
    sampleGrid_->setModel(samples_);
    // Columns 0 (sid) and 3 (fz) are hidden, so only the two sample columns show.
    sampleGrid_->setColumnHidden(0, true);
    sampleGrid_->setColumnHidden(3, true);
    sampleGrid_->setColumnWidth(1, 60);
    sampleGrid_->setColumnWidth(2, 69);
    sampleLayout->addWidget(sampleGrid_, 1);
    auto* sampleButtons = new QHBoxLayout;
    auto* exportButton = new QPushButton("Export");
    exportButton->setObjectName("btn_export");
    exportButton->setEnabled(false);
    auto* closeButton = new QPushButton("Close");
    closeButton->setObjectName("btn_closesamples");
    connect(closeButton, &QPushButton::clicked, this, [this] {
        samplePanel_->hide();
        // Unchecks the View Data action so its check matches the hidden panel.
        act_viewdata_->setChecked(false);
    });
    sampleButtons->addWidget(exportButton);
    sampleButtons->addWidget(closeButton);
    sampleLayout->addLayout(sampleButtons);
    samplePanel_->setFixedWidth(200);
    rightLayout->addWidget(samplePanel_);

    auto* chartArea = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartToolbar_ = new QToolBar("Chart toolbar");
    chartToolbar_->setObjectName("tlb_chart");
    // The cursor button is there but hidden; the menu entry toggles the cursor.
    commands_.fill(chartToolbar_, chartToolbarLayout(), "tb_");
    chartLayout->addWidget(chartToolbar_);
    connect(act_view_chartbar_, &QAction::toggled, chartToolbar_, &QWidget::setVisible);

    chart_ = new ForceChartView;
    chartLayout->addWidget(chart_, 1);

    rightLayout->addWidget(chartArea, 1);
    splitter->addWidget(right);
    // The right side takes the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
}

void Tfrm_main::buildStatusBar() {
    // Each pane is a sunken label added to the status bar; the library pane gets stretch 1 and
    // takes the spare width.
    auto pane = [this](const char* name, const QString& text, int stretch) {
        auto* label = new QLabel(text);
        label->setObjectName(name);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(label, stretch);
        return label;
    };
    stateLabel_ = pane("status1", "State:Offline", 0);
    pollIntervalLabel_ = pane("status_pl", {}, 0);
    libraryLabel_ = pane("status_testdb", {}, 1);
    instrumentsLabel_ = pane("status2", "Instruments", 0);
    statusVersion_ = pane("status_version", "Program Version:" + QCoreApplication::applicationVersion(), 0);
    connect(act_view_statusbar_, &QAction::toggled, statusBar(), &QWidget::setVisible);
}

void Tfrm_main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ makes showStep run only on the first show, not each time the window is shown again.
    if (!shown_) {
        shown_ = true;
        showStep();
    }
}

void Tfrm_main::showStep() {
    // Starts in graphic mode 0 with the live chart, no sample panel and no open library.
    tsmsmode_ = 0;
    livechart_ = true;
    chart_->endProgress();
    samplePanel_->hide();
    library_.reset();

    const std::filesystem::path defaultLibrary = folder_ / "data.rmd";
    std::error_code unreachable;
    // The default library is written from the program's resources only when it is known not to
    // exist; when the existence check itself fails, nothing is written.
    if (!std::filesystem::exists(defaultLibrary, unreachable) && !unreachable)
        ResToFile("SRC1", "FILE1", defaultLibrary);

    settings_ = settingsFile_.load();
    // A settings read problem is shown only once; settingsUnreadable_ then also keeps
    // settingsSaved from reporting save failures.
    if (const std::string problem = settingsFile_.readProblem(); !problem.empty() && !settingsUnreadable_) {
        settingsUnreadable_ = true;
        suite::showMessage(problem +
                               ".\nFenmark runs on its default settings and does not save over the file.",
                           kCaptionNote, suite::MessageIcon::Warning);
    }
    // A library given on the command line wins over the one stored in the settings.
    if (testfile_.isEmpty())
        testfile_ = QString::fromStdString(settings_.testfile);

    // The bars and their View checks are both set from the stored settings, so they start in step.
    toolbar_->setVisible(settings_.showToolbar);
    statusBar()->setVisible(settings_.showStatusbar);
    chartToolbar_->setVisible(settings_.showChartbar);
    act_view_toolbar_->setChecked(settings_.showToolbar);
    act_view_statusbar_->setChecked(settings_.showStatusbar);
    act_view_chartbar_->setChecked(settings_.showChartbar);

    speed_ = settings_.sd;
    // The speed comes from the settings, formatted with the locale's separator, with its stored
    // unit as the suffix.
    inspector_->setValue("v_sd", QString::fromStdString(formatReal(speed_, decimalSeparator())));
    inspector_->setSuffix("v_sd", QString::fromStdString(settings_.sddw));

    link_.setPollInterval(static_cast<int>(settings_.readpl));
    // The timer interval is kept at 0 or more; the label shows the interval link_ now holds.
    pollTimer_.setInterval(std::max(link_.pollInterval(), 0));
    pollIntervalLabel_->setText("Reading data frequency currently:" + QString::number(link_.pollInterval()) +
                                "ms");

    // Until a gauge frame arrives the chart spans 10 to 30 with no decimals, in mode 0.
    uplimit_ = 30;
    downlimit_ = 10;
    chartinit(0, 0, 10, 30);

    // With neither an argument nor a stored path, the default library in the program folder is
    // used.
    if (testfile_.isEmpty())
        testfile_ = QString::fromStdString(defaultLibrary.string());
    if (!checktestfile()) {
        // Without a library the program cannot work: the program ends (main looks at startupFailed()).
        startupFailed_ = true;
        return;
    }
    // Starts offline: linkstate's offline branch blanks the displays and startPoll sets the timer
    // from link_.
    linkstate(false);
    libraryLabel_->setText("Test document currently:" + testfile_);
}

void Tfrm_main::closeEvent(QCloseEvent* event) {
    // The library is still being read; closing is asked again once the work is done.
    if (longWork_) {
        event->ignore();
        return;
    }
    // Any answer but OK keeps the window open.
    if (suite::showMessage("Are you sure sign out?", kCaptionNote, suite::MessageIcon::Question,
                           suite::MessageButtons::OkCancel) != suite::MessageAnswer::Ok) {
        event->ignore();
        return;
    }
    // Polling stops first, so no frame arrives while the library is cleaned up and messages are
    // open.
    pollTimer_.stop();
    // Tests without samples are removed only from an open library that may be written.
    if (library_ && !libraryReadOnly_) {
        try {
            const TestLibrary::CleanUp cleanUp = library_->removeTestsWithoutSamples();
            // When damage is reported nothing was removed and only the damage is shown; otherwise
            // the removed test names are listed one per line.
            if (!cleanUp.damage.empty()) {
                suite::showMessage("The test library " + library_->path().string() +
                                       " is damaged; no test was removed from it.\n" + cleanUp.damage,
                                   kCaptionNote, suite::MessageIcon::Warning);
            } else if (!cleanUp.removed.empty()) {
                std::string names;
                for (const std::string& name : cleanUp.removed)
                    names += "\n" + name;
                suite::showMessage("Tests without samples were removed from the library:" + names,
                                   kCaptionNote, suite::MessageIcon::Information);
            }
        } catch (const std::exception& e) {
            // The library stays as it is (every write is all or nothing); closing goes on.
            suite::showMessage(std::string("The test library was not cleaned up: ") + e.what(), kCaptionNote,
                               suite::MessageIcon::Warning);
        }
    }
    library_.reset();
    // isVisibleTo judges each bar relative to this window, so the stored state is right even while
    // the window itself is hidden.
    settings_.showToolbar = toolbar_->isVisibleTo(this);
    settings_.showStatusbar = statusBar()->isVisibleTo(this);
    settings_.showChartbar = chartToolbar_->isVisibleTo(this);
    settings_.testfile = testfile_.toStdString();
    settingsSaved(settingsFile_.saveOnClose(settings_));
    event->accept();
}

// A successful save clears the remembered error so the next failure is shown again. A failure is
// shown only when its text differs from the last one shown, and never when the settings could not
// be read at startup, which the startup message already covers; two saves failing with the same
// error give one message.
void Tfrm_main::settingsSaved(bool saved) {
    if (saved) {
        settingsErrorShown_.clear();
        return;
    }
    if (settingsUnreadable_ || settingsFile_.lastError() == settingsErrorShown_)
        return;
    settingsErrorShown_ = settingsFile_.lastError();
    suite::showMessage(settingsErrorShown_, kCaptionError, suite::MessageIcon::Error);
}

void Tfrm_main::linkstate(bool online) {
    // A new test without samples is cancelled; recorded samples are never thrown away with the link:
    // the test stops and stays pending for "Save" or "Cancel".
    if (run_ && run_->samples().empty()) {
        cancelNewTest();
    } else if (run_) {
        run_->stop();
        chart_->setRecording(false);
    }
    link_.setOnline(online);
    // Going online allows zeroing until a frame says otherwise; offline never allows it.
    zeroPermitted_ = online;
    if (online) {
        stateLabel_->setText("State:Online");
        onlineLabel_->setText("Peak");
        act_link_->setText("Offline");
        act_link_->setIcon(commandIcon("disconnect"));
    } else {
        stateLabel_->setText("State:Offline");
        onlineLabel_->setText("Offline");
        act_link_->setText("Online");
        act_link_->setIcon(commandIcon("connect"));
        // Going offline blanks the parameters and readouts, resets the Revise button and locks the
        // editable inspector fields, so nothing from the last gauge remains.
        clearParameters();
        peakDisplay_->clear();
        valueDisplay_->clear();
        reviseButton_->setText("Revise");
        csenabled(false);
    }
    // The buttons follow the new state first, then the timer starts or stops according to
    // link_.polls().
    refreshActions();
    startPoll();
}

void Tfrm_main::startPoll() {
    // An interval of 0 means the gauge is never polled.
    if (link_.polls())
        pollTimer_.start(link_.pollInterval());
    else
        pollTimer_.stop();
}

const std::vector<CurvePoint>& Tfrm_main::curve() const {
    return chart_->curve();
}

// A snapshot of everything the command enables depend on; testing needs a pending test that is
// also recording.
WindowState Tfrm_main::state() const {
    WindowState s;
    s.link = link_.state();
    s.zeroPermitted = zeroPermitted_;
    s.newtest = run_.has_value();
    s.testing = run_ && run_->recording();
    s.testStarted = run_ && run_->started();
    s.libraryOpen = library_ != nullptr;
    s.libraryWritable = library_ && !libraryReadOnly_;
    s.hasTests = tests_->rowCount() > 0;
    s.curveShown = !chart_->curve().empty();
    return s;
}

void Tfrm_main::refreshActions() {
    const WindowState s = state();
    // commandEnabled gives nullopt for commands it does not govern, and those keep their current
    // enabled state.
    for (const CommandInfo& info : commandTable()) {
        if (const std::optional<bool> enabled = commandEnabled(info.command, s))
            commands_[info.command]->setEnabled(*enabled);
    }
    const ActionEnables e = enabledActions(s);
    reviseButton_->setEnabled(e.revise);
    zeroButton_->setEnabled(e.zero);
    closeGaugeButton_->setEnabled(e.switchOff);
    // The New command turns into Cancel while a test is pending.
    act_new_->setText(run_ ? "Cancel" : "New");
    testGrid_->setEnabled(e.testGrid);
}

void Tfrm_main::clearParameters() {
    // v_sd is not in kParameterItems and keeps its value; v_kj goes back to "false" as at startup.
    for (const char* name : kParameterItems)
        inspector_->setValue(name, {});
    inspector_->setValue("v_kj", "false");
}

void Tfrm_main::onLink() {
    // While online, the same action takes the link offline.
    if (link_.online()) {
        linkstate(false);
        return;
    }
    const std::optional<std::string> reply = link_.probe();
    // No reply means the connection failed; EACCES or EPERM from the last attempt adds the
    // permission hint.
    if (!reply) {
        std::string text =
            "Connecting failed.Please confirm the instrument is connecting with PC rightly or not!";
        // The gauge is there, but the user may not open it: say so, with the fix.
        if (link_.lastError() == EACCES || link_.lastError() == EPERM)
            text += "\nThe instrument is connected, but this user may not open it (permission denied). Its "
                    "udev rule gives the user at the seat access: for a gauge with other USB ids than "
                    "this build's, copy /usr/lib/udev/rules.d/70-instrument-suite-gauge.rules to "
                    "/etc/udev/rules.d/, put the gauge's ids in it, run \"sudo udevadm control --reload\" "
                    "and plug the instrument in again.";
        suite::showMessage(text, kCaptionError, suite::MessageIcon::Error);
        return;
    }
    // Online first, then the probe's reply is decoded like a polled frame, so decimals_ and the
    // limits are current before the chart is set up; decimals_.toInt() gives 0 when no decimals
    // were read.
    linkstate(true);
    datasplit(*reply);
    // A test kept pending while the gauge was away keeps its own graphic mode.
    chartinit(decimals_.toInt(), run_ ? run_->settings().mode : 0, downlimit_, uplimit_);
}

void Tfrm_main::pollTick() {
    // A frame keeps the link online; no frame means the gauge stopped answering.
    if (const std::optional<FrameUpdate> update = link_.poll(decimalSeparator())) {
        showFrame(*update);
        return;
    }
    // Offline first, so no further ticks arrive while the message is open.
    linkstate(false);
    if (run_) {
        // When the test's row is gone, rowOf gives -1 and at gives nullptr, so the test name is
        // left blank.
        const TestRecord* test = tests_->at(tests_->rowOf(run_->sid()));
        suite::showMessage("The instrument stopped answering, so the test \"" + (test ? test->csmc : "") +
                               "\" was stopped. Its " + std::to_string(run_->samples().size()) +
                               " recorded samples are kept: \"Save\" keeps them, \"Cancel\" discards them.",
                           kCaptionError, suite::MessageIcon::Warning);
        return;
    }
    // Without a pending test only a short error is shown.
    suite::showMessage("Failed communicate with software.", kCaptionError, suite::MessageIcon::Error);
}

void Tfrm_main::datasplit(const std::string& reply) {
    showFrame(link_.decode(reply, decimalSeparator()));
}

void Tfrm_main::showFrame(const FrameUpdate& update) {
    // A frame that link_ did not accept changes nothing.
    if (!update.accepted)
        return;
    if (update.parameters)
        applyParameters(*update.parameters);

    const LiveReadings& r = update.readings;
    valueDisplay_->setText(QString::fromStdString(r.display.sign + r.display.text) + " " + unittext_);
    peakDisplay_->setText(QString::fromStdString(r.peak.sign + r.peak.text) + " " + unittext_);
    // The actions are refreshed only when the gauge's zero permission changes, not on every frame.
    if (zeroPermitted_ != r.zeroPermitted) {
        zeroPermitted_ = r.zeroPermitted;
        refreshActions();
    }
    // Samples are recorded only while the pending test is recording.
    if (testing())
        recordSample(QString::fromStdString(r.sample.sign), QString::fromStdString(r.sample.text));
}

void Tfrm_main::applyParameters(const GaugeParameters& p) {
    // The unit choices are set before the unit value, so the value has its list in place.
    QStringList units;
    for (const std::string& u : p.unit.choices)
        units.append(QString::fromStdString(u));
    inspector_->setChoices("v_dw", units);
    // Exactly modelText.size() bytes, read as Latin-1.
    inspector_->setValue("v_xh", QString::fromLatin1(p.modelText.data(), qsizetype(p.modelText.size())));
    inspector_->setValue("v_kj", p.kilo ? "true" : "false");
    inspector_->setValue("v_dw", QString::fromStdString(p.unit.text));
    inspector_->setValue("v_xsws", QString::fromStdString(p.decimals));
    inspector_->setValue("v_cgqxh", QString::number(p.sensorNumber));
    // Each numeric field is shown as the text the gauge sent, and the values kept below come from
    // the same fields.
    const std::pair<const char*, const NumericValue*> fields[] = {
        {"v_sxz", &p.upLimit},   {"v_xxz", &p.downLimit}, {"v_gyz", &p.gyz},
        {"v_bjz", &p.bjz},       {"v_zljsd", &p.gravity}, {"v_cjsj", &p.cjsj},
        {"v_zdgjsj", &p.zdgjsj}, {"v_jkms", &p.jkms},     {"v_cljmj", &p.area}};
    for (const auto& [name, field] : fields)
        inspector_->setValue(name, QString::fromStdString(field->text));
    inspector_->setValue("v_clqd", QString::fromStdString(p.clqd));

    // modeltext_ is read back from the inspector, so it holds the model text as set above.
    modeltext_ = inspector_->value("v_xh");
    unittext_ = QString::fromStdString(p.unit.text);
    decimals_ = QString::fromStdString(p.decimals);
    uplimit_ = p.upLimit.value;
    downlimit_ = p.downLimit.value;
    gravity_ = p.gravity.value;
    area_ = p.area.value;

    // The chart follows the gauge only while it is live and in mode 0; otherwise the chart setup
    // already in place stays.
    if (livechart_ && tsmsmode_ == 0) {
        chartinit(p.decimalCount, 0, downlimit_, uplimit_);
        chart_->yAxis->setLabel("Unit:(" + unittext_ + ")");
        chart_->replot();
    }
}

void Tfrm_main::csenabled(bool editable) {
    // Only these three items are switched between editable and read-only.
    for (const char* name : {"v_dw", "v_sxz", "v_xxz"})
        inspector_->setEditable(name, editable);
}

void Tfrm_main::onRevise() {
    // No parameter change while a test is pending.
    if (run_) {
        suite::showMessage("Exist new term,it can not revise parameter!", kCaptionNote,
                           suite::MessageIcon::Warning);
        return;
    }
    // First press: expand the group, put the link into editing and turn the button into Apply;
    // startPoll runs again so the timer follows the editing state.
    if (!link_.editing()) {
        inspector_->setGroupExpanded(true);
        link_.beginEditing();
        startPoll();
        reviseButton_->setText("Apply");
        csenabled(true);
        return;
    }
    // Second press: editing ends whatever the write's outcome, then the limits are written and
    // polling is started again.
    reviseButton_->setText("Revise");
    link_.endEditing();
    csenabled(false);
    modifycs();
    startPoll();
}

bool Tfrm_main::modifycs() {
    // The unit and both limits are sent as the inspector's text, together with the locale's
    // decimal separator.
    const LimitsWrite result =
        link_.writeLimits(inspector_->value("v_dw").toStdString(), inspector_->value("v_sxz").toStdString(),
                          inspector_->value("v_xxz").toStdString(), decimalSeparator());
    // Each failure gets its own message except Unconfirmed, which returns false without one; a
    // failed read also takes the link offline.
    switch (result) {
    case LimitsWrite::BadUpLimit:
    case LimitsWrite::BadDownLimit:
        suite::showMessage(
            std::string(result == LimitsWrite::BadUpLimit ? "The up limit data" : "The down limit data") +
                " must be a number from 0 to 1048575 with at most nine decimals.Failed revise "
                "parameter!",
            kCaptionNote, suite::MessageIcon::Warning);
        return false;
    case LimitsWrite::ReadFailed:
        readFailedBeforeWrite();
        return false;
    case LimitsWrite::AckReadFailed:
        suite::showMessage("Instrument communicate 1 reciving error.Failed revise parameter!", kCaptionNote,
                           suite::MessageIcon::Warning);
        return false;
    case LimitsWrite::AckRefused:
        suite::showMessage("Instrument communicate 1 answer.Failed revise parameter!", kCaptionNote,
                           suite::MessageIcon::Warning);
        return false;
    case LimitsWrite::Unconfirmed:
        return false;
    case LimitsWrite::Written:
        return true;
    }
    return false;
}

// Both parameter writes edit a fresh status frame; a failed read takes the program offline.
void Tfrm_main::readFailedBeforeWrite() {
    suite::showMessage("Failed reciving data from instrument.", kCaptionNote, suite::MessageIcon::Warning);
    linkstate(false);
}

bool Tfrm_main::setxwjjmj(double area) {
    // Same pattern for the sectional area: only an area the instrument cannot hold and a failed
    // read are reported.
    switch (link_.writeArea(area)) {
    case AreaWrite::NotEncodable:
        suite::showMessage(
            "The sectional area " + decimalText(area) +
                " mm2 cannot be written to the instrument (at most 1048575 without the decimal "
                "point, nine decimals).",
            kCaptionNote, suite::MessageIcon::Warning);
        return false;
    case AreaWrite::ReadFailed:
        readFailedBeforeWrite();
        return false;
    case AreaWrite::Unconfirmed:
        return false;
    case AreaWrite::Written:
        return true;
    }
    return false;
}

void Tfrm_main::onZero() {
    link_.zero();
}

void Tfrm_main::onCloseGauge() {
    // The gauge cannot be switched off while a test is pending.
    if (run_) {
        suite::showMessage("Exist new test term,it can nnot be off!", kCaptionNote,
                           suite::MessageIcon::Warning);
        return;
    }
    // After the switch-off command the program goes offline.
    link_.switchOff();
    linkstate(false);
}

void Tfrm_main::onReadFrequency() {
    // The box opens with the current interval; cancelling returns it unchanged, and it is then
    // applied and saved again like an entered value.
    const QString answer =
        inputBox_("Read the frequency settings",
                  "Please enter the frequency(ms):", QString::number(link_.pollInterval()));
    if (answer.trimmed().isEmpty())
        return; // an empty answer keeps the interval
    bool ok = false;
    const int interval = answer.trimmed().toInt(&ok);
    // Only a whole number of zero or more is taken: "200" gives 200 ms, while "-5" or "1.5" are
    // refused. Zero is allowed and turns polling off.
    if (!ok || interval < 0) {
        suite::showMessage("The frequency is error.Please enter inteqerand the revise is invalid.",
                           kCaptionNote, suite::MessageIcon::Warning);
        return;
    }
    link_.setPollInterval(interval);
    pollTimer_.setInterval(interval);
    startPoll(); // not while parameters are being edited, never at 0
    settingsSaved(settingsFile_.saveReadInterval(interval));
    pollIntervalLabel_->setText(QString::fromUtf8("Reading data frequency currently：") +
                                QString::number(interval) + "ms");
}

void Tfrm_main::onHomePage() {
    QDesktopServices::openUrl(QUrl(kHomePage));
}

void Tfrm_main::onAbout() {
    Tfrm_about about(this);
    about.exec();
}

void Tfrm_main::chartinit(int decimals, int mode, double downLimit, double upLimit) {
    // A pressure chart shows the limits as pressures of the current test's unit, area and gravity.
    std::optional<ChartTestInfo> info;
    // The current grid row, when there is one, supplies its dw, jmj, zljsd, sddw and jmjdw; with
    // no current row, nullptr is passed.
    if (const TestRecord* row = tests_->at(testGrid_->currentIndex().row()))
        info = ChartTestInfo{row->dw, row->jmj, row->zljsd, row->sddw, row->jmjdw};
    // The result is kept in chartSetup_ and applied together with settings_.chart.
    chartSetup_ = fenmark::chartinit(decimals, mode, downLimit, upLimit, info ? &*info : nullptr);
    chart_->applySetup(chartSetup_, settings_.chart);
}

} // namespace fenmark
