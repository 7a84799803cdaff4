/*
 * Builds and runs the program's main window. Received bytes come from the port's worker threads as
 * queued messenger signals and go through AppendReceived into the hex view's store. That store is
 * the one receive buffer, and it feeds the log, the text view's catch-up, saving, copying and the
 * hexdump export. Every command in the command table gets one QAction. CreateActions must run
 * before handlers, menus, toolbars and keys are attached, since those look actions up. Enabled and
 * checked states are recomputed as a whole by UpdateCommandStates from a CommandState snapshot,
 * after each change they depend on.
 */
#include "main_frame.h"

#include "choice_menu.h"
#include "data_list_bar.h"
#include "help_launcher.h"
#include "hex_edit_view.h"
#include "log_dialog.h"
#include "monitor_mode.h"
#include "options_dialog.h"
#include "qt_conversions.h"
#include "quorvex/app_context.h"
#include "quorvex/comm_errors.h"
#include "quorvex/command_rules.h"
#include "quorvex/hex_dump.h"
#include "quorvex/language_manager.h"
#include "quorvex/line_time.h"
#include "quorvex/serial_exception.h"
#include "quorvex/string_table.h"
#include "serial_monitor_view.h"
#include "status_pane.h"
#include "suite/atomic_file.h"
#include "suite/com_ports.h"
#include "suite/icons.h"
#include "suite/manual_files.h"
#include "suite/message_box.h"
#include "suite/program_folders.h"
#include "suite/program_help.h"
#include "tamsel_view.h"
#include "transfer_file_dialog.h"
#include "tx_pane.h"
#include "version_dialog.h"
#include "whats_this_texts.h"

#include <chrono>
#include <cstdio>

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

// Fills the single number of a string-table pattern, as the counter panes and the clipboard
// warning need.
QString Format(const QString& pattern, int value) {
    return Utf8(FormatNumbers(pattern.toStdString(), {value}));
}

} // namespace

// The document's two callbacks reach chooseSaveFile and SaveReceived only when they run, so
// chooseSaveFile can be assigned in the body after doc_ is built.
CMainFrame::CMainFrame(CAppContext& context, LanguageManager& language, std::vector<fs::path> shippedFolders,
                       QWidget* parent)
    : QMainWindow(parent), context_(context), language_(language), shippedFolders_(std::move(shippedFolders)),
      doc_([this](const QString& proposed) { return chooseSaveFile(proposed, CTamselDoc::FileFilter()); },
           [this](const QString& file) { return SaveReceived(file); }) {
    setObjectName("CMainFrame");
    chooseSaveFile = [this](const QString& proposed, const QString& filter) {
        QString name = QFileDialog::getSaveFileName(this, QString(), proposed, filter);
        // Applies only with an Excel filter and a name without any suffix: "capture" becomes
        // "capture.xls", while "capture.txt" stays as it is.
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && filter.startsWith("Excel"))
            name += ".xls";
        return name;
    };
    // The dialogs run through these members. The settings or values are replaced only when the
    // dialog is accepted, and the false return tells the caller that nothing changed.
    runLogDialog = [this](LogSettings& settings) {
        CLogDialog dialog(language_, settings, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        settings = dialog.Settings();
        return true;
    };
    runExportDialog = [this](HexDumpExportValues& values) {
        CHexDumpExportDlg dialog(language_, values, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        values = dialog.Values();
        return true;
    };

    // The engine's worker threads wait until each message has been handled here (see CommMessenger).
    connect(&messenger_, &CommMessenger::commRxData, this, [this](int w, int l) { OnCommRxData(w, l); });
    connect(&messenger_, &CommMessenger::commPoll, this, [this](int w, int l) { OnCommPoll(w, l); });
    connect(&messenger_, &CommMessenger::commTxDone, this, [this](int w, int l) { OnCommTxDone(w, l); });
    connect(&messenger_, &CommMessenger::connectionLost, this, [this] { OnConnectionLost(); });
    // While this thread waits for the workers to end, one of them may be waiting for a message to be
    // handled here: the port is woken for each posted message and delivers it through the pump.
    messenger_.SetPostedHook([this] { context_.port.MessagePosted(); });
    // Queued calls arrive as MetaCall events, so only those are delivered during the wait, not
    // input or paint events.
    context_.port.SetWaitPump([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); });

    // Runs only from a lost connection with automatic reconnect on until a successful reopen or a
    // stop.
    reconnectTimer_ = new QTimer(this);
    reconnectTimer_->setInterval(kReconnectPollMs);
    connect(reconnectTimer_, &QTimer::timeout, this, &CMainFrame::TryReconnect);

    // The stack holds the text view, the hex view and, with monitor support, the monitor view.
    // Both receive views always exist, even while one of them is hidden.
    views_ = new QStackedWidget(this);
    textView_ = new CTamselView(views_);
    hexView_ = new CHexEditView(views_);
    textView_->setObjectName("CTamselView");
    hexView_->setObjectName("CHexEditView");
    views_->addWidget(textView_);
    views_->addWidget(hexView_);
    if (context_.MonitorSupport) {
        // The capture helper sits beside the program, or in the installed helper folder.
        const fs::path helper =
            suite::helperProgram(QCoreApplication::applicationDirPath().toStdString(), "Quorvex", "tevo");
        monitor_ = new CMonitorMode(context_, language_, helper, this);
        views_->addWidget(monitor_->View());
        // The monitor reports its own title and status here. They replace the port's title and
        // pane text until terminal mode shows the port again.
        monitor_->showState = [this](const QString& title, const QString& status) {
            setWindowTitle(title);
            portPane_->setText(status);
            UpdateCommandStates();
        };
        // The work-mode tabs sit below the views.
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(views_, 1);
        modeTabs_ = new QTabBar(central);
        modeTabs_->setObjectName("WorkModeTabs");
        modeTabs_->setShape(QTabBar::RoundedSouth);
        // The tab texts are set in Retranslate.
        modeTabs_->addTab(QString());
        modeTabs_->addTab(QString());
        layout->addWidget(modeTabs_);
        setCentralWidget(central);
        // tabBarClicked fires even for the tab that is already current, so clicking it applies
        // that mode again.
        connect(modeTabs_, &QTabBar::tabBarClicked, this, [this](int tab) {
            if (tab == 0)
                SetTerminalMode();
            else if (tab == 1)
                SetMonitorMode();
        });
    } else {
        setCentralWidget(views_);
    }
    // Both receive views open the same context menu of edit commands.
    for (QWidget* view : {static_cast<QWidget*>(textView_), static_cast<QWidget*>(hexView_)})
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& p) { ShowContextMenu(view->mapToGlobal(p)); });

    txPane_ = new CTxPane(context_, language_, this);
    statusPane_ = new CStatusPane(context_, language_, this);
    dataListBar_ = new CDataListBar(context_, language_, this);
    // Top to bottom below the receive view: transmit pane, line status pane, data list bar.
    addDockWidget(Qt::BottomDockWidgetArea, txPane_);
    splitDockWidget(txPane_, statusPane_, Qt::Vertical);
    splitDockWidget(statusPane_, dataListBar_, Qt::Vertical);
    // The line status pane stays hidden until a port opens; UpdatePortStatus shows and hides it
    // through showLineStatus.
    txPane_->setVisible(context_.Flag(sysbit::SendingBar));
    statusPane_->hide();
    // The port status code reaches the line status pane and the cyclic send state only through
    // these members, and checks each one is set before calling it.
    refreshLineStatus = [this](int code) { statusPane_->Refresh(code); };
    showLineStatus = [this](bool show) {
        if (!show)
            statusPane_->ClearAll();
        statusPane_->setVisible(show);
    };
    lineStatusVisible = [this] { return statusPane_->isVisible(); };
    cyclicSendRunning = [this] { return txPane_->Cycling(); };
    runOptionsDialog = [](COptionsSheet& sheet) { return sheet.exec() == QDialog::Accepted; };
    if (context_.Flag(sysbit::PredefShown))
        dataListBar_->ShowList(CDataListBar::Predefined);

    help_ = new suite::ProgramHelp(
        "quorvex", "Quorvex", [this] { return HelpLanguage(); },
        suite::manualFolders(QCoreApplication::applicationDirPath().toStdString()), this);
    // The order matters. Actions come first, then the handlers that enable them and the menus and
    // toolbars that place them. Next the keys, which may add unplaced actions to the window, and
    // last Retranslate, which needs the toolbars to exist.
    CreateActions();
    AttachHandlers();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    ApplyAccelerators();
    Retranslate();
    ApplyLook();
    timestampMenu_->SetCurrent(int(TimestampModeFromSetting(context_.Timestamps)));
    textView_->SetTimestampMode(TimestampModeFromSetting(context_.Timestamps));
    ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    // The counter panes are refreshed once a second by timerEvent, not on each received block.
    counterTimerId_ = startTimer(1000);
    const bool startInMonitorMode = monitor_ && context_.Flag(sysbit::MonitorMode);
    // An automatic open shows its own status, opened or failed; otherwise the window starts by
    // showing the port closed.
    if (context_.Flag(sysbit::AutoOpen))
        OpenPortCommand();
    else
        UpdatePortStatus(PortState::Closed);
    // Restored after the docks and toolbars exist and before the mode is set, so the mode decides
    // which toolbars show, whatever the saved state says.
    RestoreLayout();
    if (startInMonitorMode)
        SetMonitorMode();
    else if (monitor_)
        SetTerminalMode();
    // At least 760 by 560 pixels, even when the saved geometry is smaller.
    resize(std::max(width(), 760), std::max(height(), 560));
    FollowCommandState();
}

void CMainFrame::FollowCommandState() {
    // Keys work whenever their command is enabled, so the states follow every change they depend on, not
    // only the opening of a menu.
    auto update = [this] { UpdateCommandStates(); };
    connect(txPane_, &CTxPane::stateChanged, this, update);
    for (QPlainTextEdit* edit : {txPane_->PlainEdit(), txPane_->HexStringEdit()}) {
        connect(edit, &QPlainTextEdit::selectionChanged, this, update);
        connect(edit, &QPlainTextEdit::undoAvailable, this, update);
    }
    // The edit commands follow the focused transmit editor, so any focus change can change their
    // states.
    connect(qApp, &QApplication::focusChanged, this, update);
    // The clipboard is read once per change: with another program owning it, each read asks that program.
    auto readClipboard = [this] { clipboardHasText_ = !QApplication::clipboard()->text().isEmpty(); };
    readClipboard();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this, readClipboard] {
        readClipboard();
        UpdateCommandStates();
    });
    connect(textView_, &CTamselView::selectionChanged, this, update);
    connect(hexView_, &CHexEditView::selectionChanged, this, update);
    connect(dataListBar_, &QDockWidget::visibilityChanged, this, update);
    connect(mainBar_, &QToolBar::visibilityChanged, this, update);
    // One update now, after every source is connected.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    // Children going away (and the focus with them) must not reach the command states of a window that
    // is half gone.
    for (QObject* sender : std::initializer_list<QObject*>{qApp, QApplication::clipboard(), txPane_,
                                                           txPane_->PlainEdit(), txPane_->HexStringEdit(),
                                                           textView_, hexView_, dataListBar_, mainBar_})
        disconnect(sender, nullptr, this, nullptr);
    // The worker threads hand their messages to this window: they end before it goes.
    context_.port.ClosePort();
    context_.port.SetWaitPump({});
}

QString CMainFrame::Tr(const char* english) const {
    return Utf8(language_.Translate(english));
}

QString CMainFrame::Str(int id) const {
    return Utf8(language_.LoadString(id));
}

// nullptr for a command that the table does not list.
QAction* CMainFrame::Action(Command command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions() {
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(this);
        // The English text and the id stay on the action: Retranslate translates from the text,
        // and menu hovering reads the id.
        action->setProperty("english", QString::fromUtf8(info.text));
        action->setProperty("commandId", CommandId(info.command));
        action->setCheckable(info.checkable);
        action->setShortcutContext(Qt::WindowShortcut);
        if (info.icon)
            action->setIcon(suite::icon(info.icon));
        // Commands the options sheet, the debugger and the monitor carry out stay disabled until those
        // parts attach a handler.
        action->setEnabled(false);
        actions_[info.command] = action;
    }
}

// Enables the action and runs handler on each trigger; the command must be in the table.
void CMainFrame::Handle(Command command, std::function<void()> handler) {
    QAction* action = Action(command);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

void CMainFrame::AttachHandlers() {
    using C = Command;
    // In monitor mode an empty list has nothing to save.
    auto nothingToSave = [this] {
        return monitor_ && context_.Flag(sysbit::MonitorMode) && monitor_->Empty();
    };
    Handle(C::FileSave, [this, nothingToSave] {
        if (!nothingToSave())
            doc_.OnFileSave();
    });
    Handle(C::FileSaveAs, [this, nothingToSave] {
        if (!nothingToSave())
            doc_.OnFileSaveAs();
    });
    Handle(C::ExportHexDump, [this] { ExportHexDump(); });
    Handle(C::AppExit, [this] { close(); });
    // All six edit commands go through EditCommand, which picks the transmit editor, the monitor
    // list or the receive view.
    for (Command edit : {C::EditUndo, C::EditCut, C::EditCopy, C::EditPaste, C::EditDelete, C::EditSelectAll})
        Handle(edit, [this, edit] { EditCommand(edit); });
    Handle(C::ViewToolBar, [this] { mainBar_->setVisible(!mainBar_->isVisible()); });
    Handle(C::ViewStatusBar, [this] {
        statusBar()->setVisible(!statusBar()->isVisible());
        UpdateCommandStates();
    });
    Handle(C::SendingBar, [this] { ToggleSendingBar(); });
    Handle(C::DisplayData, [this] { SetDisplayData(!context_.displayData); });
    Handle(C::PortSwitch, [this] { OnPortSwitch(); });
    Handle(C::TransferFile, [this] { OnTransferFile(); });
    Handle(C::Configuration, [this] { OnConfiguration(); });
    Handle(C::StepNext, [this] { dataListBar_->StepNext(); });
    Handle(C::SelectFont, [this] { ChooseFont(); });
    Handle(C::BackgroundColor, [this] { ChooseBackground(); });
    Handle(C::SendData, [this] { txPane_->Send(); });
    Handle(C::ClearOutput, [this] { txPane_->ClearPane(); });
    Handle(C::OutputFormat, [this] { txPane_->SetHexEntry(!context_.Flag(sysbit::TxHexEntry)); });
    Handle(C::ResetCounter, [this] { ResetCounter(); });
    Handle(C::ClearInput, [this] { ClearInput(); });
    // All three format commands toggle the hex display, whichever one is used.
    for (Command format : {C::DisplayFormat, C::HexFormat, C::CharacterFormat})
        Handle(format, [this] { SetHexDisplay(!context_.Flag(sysbit::HexDisplay)); });
    Handle(C::UserManual, [this] { OpenHelp(); });
    Handle(C::ContextHelp, [] { suite::ProgramHelp::enterWhatsThisMode(); });
    Handle(C::AddCrLf, [this] {
        context_.SetFlag(sysbit::AddCrLf, !context_.Flag(sysbit::AddCrLf));
        UpdateCommandStates();
    });
    Handle(C::About, [this] { OpenHelp(); });
    Handle(C::HomePage, [this] { OpenHomePage(); });
    Handle(C::CheckNewestVersion, [this] { CheckNewestVersion(); });
    // An empty handler still enables the action; its toolbar button opens the menu set in
    // CreateToolBars, and the same holds for WorkMode.
    Handle(C::PredefineMode, [] {});
    Handle(C::ShowPredefineList, [this] {
        dataListBar_->ToggleList(CDataListBar::Predefined);
        UpdateCommandStates();
    });
    Handle(C::ShowAutoAckList, [this] {
        dataListBar_->ToggleList(CDataListBar::AutoAck);
        UpdateCommandStates();
    });
    Handle(C::EchoInRxPane, [this] {
        context_.SetFlag(sysbit::Echo, !context_.Flag(sysbit::Echo));
        UpdateCommandStates();
    });
    Handle(C::HideDataList, [this] { dataListBar_->HideBar(); });
    Handle(C::WorkMode, [] {});
    Handle(C::TerminalMode, [this] { SetTerminalMode(); });
    // The monitor commands get handlers only when the monitor exists.
    if (!monitor_)
        return;
    Handle(C::MonitorMode, [this] { SetMonitorMode(); });
    Handle(C::StartMonitor, [this] {
        SetMonitorMode();
        // Switches to monitor mode first, so the capture starts with its view shown.
        monitor_->StartMonitor();
        UpdateCommandStates();
    });
    Handle(C::StopMonitor, [this] {
        monitor_->StopMonitor();
        UpdateCommandStates();
    });
    Handle(C::CaptureEvents, [this] {
        monitor_->ToggleCaptureEvents();
        UpdateCommandStates();
    });
    Handle(C::AutoScroll, [this] {
        monitor_->ToggleAutoScroll();
        UpdateCommandStates();
    });
    Handle(C::ShowHex, [this] {
        monitor_->ToggleShowHex();
        UpdateCommandStates();
    });
    Handle(C::ClearAll, [this] {
        monitor_->ClearAll();
        UpdateCommandStates();
    });
    Handle(C::ChooseMonitorPort, [this] {
        // The port popup opens under the toolbar button while it is on the monitor bar, and at the
        // pointer otherwise.
        QWidget* button =
            monitorBar_ ? monitorBar_->widgetForAction(Action(Command::ChooseMonitorPort)) : nullptr;
        monitor_->ShowPortPopup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });
}

// A null parent adds the menu to the menu bar. The English title is kept in menus_ for
// Retranslate, and Command::None entries become separators.
QMenu* CMainFrame::AddMenu(QMenu* parent, const char* english, std::initializer_list<Command> items) {
    QMenu* menu = parent ? parent->addMenu(QString()) : menuBar()->addMenu(QString());
    menus_.emplace_back(menu, english);
    for (Command command : items) {
        if (command == Command::None)
            menu->addSeparator();
        else
            menu->addAction(Action(command));
    }
    // States are recomputed as the menu opens, so they are current even after changes that
    // FollowCommandState does not follow.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    // The last highlighted item, for the status bar's stop-by-pointing rule; closing reports none.
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        highlightedCommand_ = static_cast<Command>(action->property("commandId").toInt());
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { highlightedCommand_ = Command::None; });
    return menu;
}

void CMainFrame::CreateMenus() {
    using C = Command;
    constexpr C gap = C::None;
    QMenu* file =
        AddMenu(nullptr, "&File", {C::FileSave, C::FileSaveAs, gap, C::ExportHexDump, gap, C::AppExit});
    // The logging actions are not in the command table, so UpdateCommandStates sets their states
    // and Retranslate sets their texts.
    startLogAction_ = new QAction(this);
    startLogAction_->setObjectName("StartLogging");
    stopLogAction_ = new QAction(this);
    stopLogAction_->setObjectName("StopLogging");
    // Both go before Export Hexdump and are followed by a separator, giving Save, Save As, the
    // logging pair, Export, then Exit.
    file->insertAction(Action(C::ExportHexDump), startLogAction_);
    file->insertAction(Action(C::ExportHexDump), stopLogAction_);
    file->insertSeparator(Action(C::ExportHexDump));
    connect(startLogAction_, &QAction::triggered, this, [this] {
        // A stored LogContent of 1 means stamped text; anything else means raw bytes.
        LogSettings settings{context_.LogFile,
                             context_.LogContent == 1 ? LogContent::Stamped : LogContent::Raw,
                             context_.LogAppend != 0};
        if (!runLogDialog(settings))
            return;
        context_.LogFile = settings.pattern;
        context_.LogContent = settings.content == LogContent::Stamped ? 1 : 0;
        context_.LogAppend = settings.append ? 1 : 0;
        // Saved before starting, so the chosen settings are kept even when the log cannot be
        // opened.
        context_.Save();
        StartLogging(settings);
    });
    connect(stopLogAction_, &QAction::triggered, this, &CMainFrame::StopLogging);
    AddMenu(nullptr, "&Edit",
            {C::EditUndo, gap, C::EditCut, C::EditCopy, C::EditPaste, C::EditDelete, gap, C::EditSelectAll});
    viewMenu_ =
        AddMenu(nullptr, "&View", {C::ViewToolBar, C::ViewStatusBar, C::SendingBar, gap, C::DisplayData});
    // The values are the stored Timestamps numbers.
    timestampMenu_ =
        new CChoiceMenu(language_, "Timestamps",
                        {{0, "No Timestamps"}, {1, "Time of Day"}, {2, "Time Since First Line"}}, this);
    timestampMenu_->setObjectName("TimestampMenu");
    timestampMenu_->chosen = [this](int value) { SetTimestamps(value); };
    viewMenu_->addMenu(timestampMenu_);
    // Values 0, 1 and 2 match the LegacyCodePage numbers kept in the settings; ApplyCodePage then
    // passes the page to both views.
    codePageMenu_ = new CChoiceMenu(language_, "Code Page for Other Bytes",
                                    {{0, "Windows-1252"}, {1, "GB18030"}, {2, "Big5"}}, this);
    codePageMenu_->setObjectName("CodePageMenu");
    codePageMenu_->chosen = [this](int value) {
        context_.LegacyCodePage = value;
        context_.Save();
        ApplyCodePage();
    };
    viewMenu_->addMenu(codePageMenu_);
    monitorMenu_ = AddMenu(nullptr, "&Monitor",
                           {C::ClearAll, C::AutoScroll, C::ShowHex, gap, C::CaptureEvents, gap,
                            C::StartMonitor, C::StopMonitor});
    if (monitor_) {
        monitorMenu_->addSeparator();
        monitorMenu_->addMenu(monitor_->PortsMenu());
    } else {
        // Monitor support is off: the menu is there, disabled.
        monitorMenu_->menuAction()->setEnabled(false);
    }
    QMenu* tools = AddMenu(nullptr, "&Tools", {C::PortSwitch, C::TransferFile, C::Configuration, gap});
    reconnectAction_ = new QAction(this);
    reconnectAction_->setObjectName("ReconnectAutomatically");
    reconnectAction_->setCheckable(true);
    reconnectAction_->setChecked(context_.ReconnectAutomatically != 0);
    // Placed before Transfer File, so it follows Port Switch.
    tools->insertAction(Action(C::TransferFile), reconnectAction_);
    connect(reconnectAction_, &QAction::toggled, this, [this](bool on) {
        context_.ReconnectAutomatically = on ? 1 : 0;
        context_.Save();
        // Turning it off also ends a wait that is already running.
        if (!on)
            StopReconnecting();
    });
    AddMenu(tools, "Start &Debug",
            {C::DebugGo, C::DebugRestart, C::DebugStop, C::DebugBreak, gap, C::StepNext, C::RunToCursor});
    tools->addSeparator();
    tools->addAction(Action(C::SelectFont));
    tools->addAction(Action(C::BackgroundColor));
    QMenu* operation = AddMenu(nullptr, "&Operation",
                               {C::SendData, C::ClearOutput, C::OutputFormat, gap, C::ResetCounter, gap,
                                C::ClearInput, C::DisplayFormat});
    operation->addSeparator();
    lineEndMenu_ =
        new CChoiceMenu(language_, "Line End on Send",
                        {{0, "As Before"}, {1, "CR"}, {2, "LF"}, {3, "CR+LF"}, {4, "No Line End"}}, this);
    lineEndMenu_->setObjectName("LineEndOnSendMenu");
    // The chosen value is only stored in LineEndOnSend; this window does nothing else with it.
    lineEndMenu_->SetCurrent(context_.LineEndOnSend);
    lineEndMenu_->chosen = [this](int value) {
        context_.LineEndOnSend = value;
        context_.Save();
    };
    operation->addMenu(lineEndMenu_);
    AddMenu(nullptr, "&Help", {C::UserManual, C::ContextHelp});
}

void CMainFrame::CreateToolBars() {
    using C = Command;
    constexpr C gap = C::None;
    // Each toolbar needs its object name for saveState and restoreState to tell the bars apart.
    auto bar = [this](const char* name, std::initializer_list<Command> items) {
        QToolBar* toolBar = addToolBar(QString());
        toolBar->setObjectName(name);
        toolBar->setIconSize(QSize(16, 16));
        for (Command command : items) {
            if (command == Command::None)
                toolBar->addSeparator();
            else
                toolBar->addAction(Action(command));
        }
        return toolBar;
    };
    mainBar_ = bar("MainToolBar", {C::Configuration, C::PortSwitch, gap, C::TransferFile, C::PredefineMode,
                                   C::ResetCounter, gap, C::About, C::CheckNewestVersion, C::WorkMode});
    // Work Mode and Predefine Mode open their menus.
    auto* modes = new QMenu(this);
    modes->addAction(Action(C::TerminalMode));
    modes->addAction(Action(C::MonitorMode));
    // A menu on these actions gives their toolbar buttons a drop-down.
    Action(C::WorkMode)->setMenu(modes);
    auto* predefine = new QMenu(this);
    for (Command command : {C::ShowPredefineList, C::ShowAutoAckList, C::EchoInRxPane, C::HideDataList})
        predefine->addAction(Action(command));
    connect(predefine, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    Action(C::PredefineMode)->setMenu(predefine);
    // InstantPopup makes a click open the menu at once instead of triggering the action.
    for (Command command : {C::PredefineMode, C::WorkMode})
        if (auto* button = qobject_cast<QToolButton*>(mainBar_->widgetForAction(Action(command))))
            button->setPopupMode(QToolButton::InstantPopup);

    terminalBar_ = bar("TerminalToolBar", {C::FileSave, gap, C::DisplayData, C::HexFormat, C::CharacterFormat,
                                           C::ClearInput, gap, C::AddCrLf});
    monitorBar_ = bar("MonitorToolBar", {C::FileSave, gap, C::ChooseMonitorPort, gap, C::StartMonitor,
                                         C::StopMonitor, gap, C::AutoScroll, C::ClearAll, C::ShowHex});
    // Hidden until monitor mode shows it.
    monitorBar_->hide();
    homeBar_ = bar("HomePageBar", {C::HomePage});
}

void CMainFrame::CreateStatusBar() {
    portPane_ = new QLabel(this);
    portPane_->setObjectName("PortStatusPane");
    txCountPane_ = new QLabel(this);
    txCountPane_->setObjectName("TxCountPane");
    rxCountPane_ = new QLabel(this);
    rxCountPane_->setObjectName("RxCountPane");
    logPane_ = new QLabel(this);
    logPane_->setObjectName("LogPane");
    // The port pane takes the spare width. The counters stay at the right as permanent widgets,
    // each at least as wide as its pane text plus 8 pixels.
    statusBar()->addWidget(portPane_, 1);
    statusBar()->addWidget(logPane_);
    statusBar()->addPermanentWidget(txCountPane_);
    statusBar()->addPermanentWidget(rxCountPane_);
    const QFontMetrics fm(font());
    txCountPane_->setMinimumWidth(fm.horizontalAdvance(Str(ids::kTxCountPane)) + 8);
    rxCountPane_->setMinimumWidth(fm.horizontalAdvance(Str(ids::kRxCountPane)) + 8);
}

// Keys are taken in table order. If two commands both list Ctrl+D, only the first gets it, and the
// second keeps only its other keys.
void CMainFrame::ApplyAccelerators() {
    // A key listed by two commands belongs to the earlier one in the table.
    std::vector<QKeySequence> used;
    for (const CommandInfo& info : CommandTable()) {
        QList<QKeySequence> keys;
        for (const char* key : info.keys) {
            if (!key)
                continue;
            const QKeySequence sequence(QString::fromLatin1(key));
            if (std::find(used.begin(), used.end(), sequence) != used.end())
                continue;
            used.push_back(sequence);
            keys.append(sequence);
        }
        // A command whose keys are all taken gets no shortcut at all.
        if (keys.isEmpty())
            continue;
        QAction* action = Action(info.command);
        action->setShortcuts(keys);
        // Commands outside the menus still answer their keys.
        if (!action->associatedObjects().contains(this))
            addAction(action);
    }
}

// Every shown text is set again from its English source, so this runs at start and after each
// language change.
void CMainFrame::Retranslate() {
    for (auto& [menu, english] : menus_)
        menu->setTitle(Utf8(language_.Translate(english)));
    for (auto& [command, action] : actions_) {
        const QString english = action->property("english").toString();
        if (english.isEmpty())
            continue;
        action->setText(Utf8(language_.Translate(english.toStdString())));
        // A prompt is the status-bar text and, after the line break, the tooltip; each is translated alone.
        const std::string prompt = FindCommand(command)->prompt;
        // A prompt "Saves the data\nSave" gives the status tip "Saves the data" and the tooltip
        // "Save". Without a line break, the tooltip is the menu text without its '&' and without
        // the part after a tab.
        const std::size_t cut = prompt.find('\n');
        action->setStatusTip(Utf8(language_.Translate(prompt.substr(0, cut))));
        action->setToolTip(cut == std::string::npos ? action->text().remove('&').section('\t', 0, 0)
                                                    : Utf8(language_.Translate(prompt.substr(cut + 1))));
    }
    mainBar_->setWindowTitle(Tr("Standard"));
    terminalBar_->setWindowTitle(Tr("Terminal"));
    monitorBar_->setWindowTitle(Tr("Monitor"));
    homeBar_->setWindowTitle(Tr("Home Page"));
    if (monitor_) {
        monitor_->Retranslate();
        modeTabs_->setTabText(0, Tr("Terminal"));
        modeTabs_->setTabText(1, Tr("Monitor"));
    }
    // The language menu exists only after the first show.
    if (languageMenu_)
        languageMenu_->setTitle(Str(ids::kLanguageMenu));
    if (lineEndMenu_)
        lineEndMenu_->Retranslate();
    if (timestampMenu_)
        timestampMenu_->Retranslate();
    if (codePageMenu_) {
        codePageMenu_->Retranslate();
        // The effective code page can depend on the language name, so it is worked out again.
        ApplyCodePage();
    }
    if (reconnectAction_)
        reconnectAction_->setText(Tr("Reconnect automatically"));
    if (startLogAction_) {
        startLogAction_->setText(Tr("Start &Logging..."));
        stopLogAction_->setText(Tr("Stop Lo&gging"));
    }
    if (logPane_)
        logPane_->setText(log_.Active() ? Tr("Logging to %1").arg(Utf8(log_.File().string())) : QString());
    if (txPane_) {
        txPane_->Retranslate();
        statusPane_->Retranslate();
        dataListBar_->Retranslate();
    }
    // The What's This texts follow the help language, English or Chinese.
    suite::applyWhatsThis(this, WhatsThisTexts(), HelpLanguage());
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The language menu is added on the first show only.
    AppendLanguageMenu();
    activateWindow();
    // Typing goes to the transmit pane from the start.
    if (txPane_->isVisible() && !txPane_->FocusedEdit())
        txPane_->PlainEdit()->setFocus();
}

void CMainFrame::AppendLanguageMenu() {
    if (languageMenuAdded_)
        return;
    languageMenuAdded_ = true;
    // With no languages, no menu is added, and the flag keeps it from being tried again.
    if (language_.Languages().empty())
        return;
    viewMenu_->addSeparator();
    languageMenu_ = viewMenu_->addMenu(Str(ids::kLanguageMenu));
    languageGroup_ = new QActionGroup(this);
    // Language items get consecutive ids from FirstLanguage on, which menu hovering reads.
    int id = CommandId(Command::FirstLanguage);
    for (const auto& l : language_.Languages()) {
        QAction* item = languageMenu_->addAction(Utf8(l.displayName));
        item->setCheckable(true);
        item->setChecked(l.displayName == language_.CurrentName());
        item->setProperty("commandId", id++);
        languageGroup_->addAction(item);
        const std::string name = l.displayName;
        connect(item, &QAction::triggered, this, [this, name] { SwitchLanguage(name); });
    }
}

void CMainFrame::SwitchLanguage(const std::string& displayName) {
    language_.Select(displayName);
    // Items are matched by their shown name.
    if (languageGroup_)
        for (QAction* item : languageGroup_->actions())
            item->setChecked(item->text() == Utf8(displayName));
    Retranslate();
    // The title and the port pane speak the new language at once; a failed open is not reported again.
    if (lastState_ != PortState::Failed && !WaitingToReconnect())
        UpdatePortStatus(lastState_);
    // The counters are redrawn at once; UpdateCounters sees the new language generation and
    // reloads its formats.
    UpdateCounters();
    update();
}

// A snapshot of everything StatusOf decides on; building it changes no state.
CommandState CMainFrame::CurrentCommandState() const {
    CommandState s;
    s.portOpen = context_.port.IsOpen();
    s.displayData = context_.displayData;
    s.hexDisplay = context_.Flag(sysbit::HexDisplay);
    // Terminal mode counts as on unless only the monitor flag is set.
    s.terminalMode = context_.Flag(sysbit::TerminalMode) || !context_.Flag(sysbit::MonitorMode);
    // The hex view's store holds all received bytes, whichever view shows them.
    s.storeEmpty = hexView_->Store().Empty();
    // The selection is taken from the view that the display setting shows.
    s.receiveSelection = s.hexDisplay ? hexView_->HasSelection() : textView_->HasSelection();
    s.addCrLf = context_.Flag(sysbit::AddCrLf);
    s.echo = context_.Flag(sysbit::Echo);
    s.toolBarVisible = mainBar_->isVisible();
    s.statusBarVisible = statusBar()->isVisible();
    s.sendingBarVisible = txPane_->isVisible();
    s.outputClearable = txPane_->ClearButton()->isEnabled();
    s.plainTextInput = context_.SelectCharMode == 0;
    s.cycling = txPane_->Cycling();
    s.dataListVisible = dataListBar_->isVisible();
    s.predefinedListShown = dataListBar_->ShowsList(CDataListBar::Predefined);
    s.autoAckListShown = dataListBar_->ShowsList(CDataListBar::AutoAck);
    if (monitor_) {
        s.monitorSupport = true;
        s.monitoring = monitor_->Session().Monitoring();
        s.captureEvents = monitor_->Session().captureEvents;
        s.autoScroll = context_.Flag(sysbit::MonitorAutoScroll);
        s.showHex = context_.Flag(sysbit::MonitorShowHex);
        if (!s.terminalMode) {
            // Copy and select all act on the monitor list.
            s.storeEmpty = monitor_->Empty();
            s.receiveSelection = monitor_->View()->selectionModel()->hasSelection();
        }
    }
    // The editor state is filled only while a transmit editor has the focus.
    if (const QPlainTextEdit* edit = txPane_->FocusedEdit()) {
        FocusedEditorState e;
        e.selection = edit->textCursor().hasSelection();
        e.writable = !edit->isReadOnly();
        e.undoAvailable = edit->document()->isUndoAvailable();
        e.clipboardHasText = clipboardHasText_;
        e.empty = edit->document()->isEmpty();
        s.editor = e;
    }
    return s;
}

void CMainFrame::UpdateCommandStates() {
    const CommandState state = CurrentCommandState();
    for (auto& [command, action] : actions_) {
        // A status may leave enabled or checked unset, and the action then keeps what it has.
        const CommandStatus status = StatusOf(command, state);
        if (status.enabled)
            action->setEnabled(*status.enabled);
        if (status.checked)
            action->setChecked(*status.checked);
    }
    // Start needs an open port and no active log; Stop needs an active log.
    if (startLogAction_) {
        startLogAction_->setEnabled(context_.port.IsOpen() && !log_.Active());
        stopLogAction_->setEnabled(log_.Active());
    }
}

// Does nothing when the view is already current and visible. Otherwise the text view first catches
// up with bytes stored while it was not updated, and the hex view moves to the end; with display
// off, neither is refreshed.
void CMainFrame::ShowView(QWidget* view) {
    if (views_->currentWidget() == view && view->isVisible())
        return;
    views_->setCurrentWidget(view);
    if (view == textView_ && context_.displayData)
        textView_->CatchUp(hexView_->Store());
    else if (view == hexView_ && context_.displayData)
        hexView_->ShowEnd();
}

// ---- Engine ----

void CMainFrame::OpenPortCommand() {
    // A manual open ends any waiting reconnect. The open's result is read back through IsOpen, and
    // the wait cursor covers the open.
    StopReconnecting();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DeviceControlBlock& line = context_.port.LineState();
    // Opened with the stored line settings, watching for received characters and CTS.
    context_.port.InitPort(&messenger_, context_.SerialPort, line.BaudRate, ParityLetterForCode(line.Parity),
                           line.ByteSize, line.StopBits, EV_RXCHAR | EV_CTS, context_.BufferSize);
    QApplication::restoreOverrideCursor();
    UpdatePortStatus(context_.port.IsOpen() ? PortState::Opened : PortState::Failed);
}

void CMainFrame::ClosePortCommand() {
    StopReconnecting();
    if (!context_.port.IsOpen())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // With a custom baud rate, the port's state is read and written back before closing. A
        // CSerialException from either call leaves the port open and shows its message.
        if (context_.Flag(sysbit::CustomBaud)) {
            DeviceControlBlock dcb;
            context_.port.GetState(dcb);
            context_.port.SetState(dcb);
        }
    } catch (const CSerialException& e) {
        // Reported like any unhandled failure of a command; the port stays open.
        QApplication::restoreOverrideCursor();
        suite::showMessage(e.what(), kProgramName, suite::MessageIcon::Error);
        return;
    }
    context_.port.ClosePort();
    QApplication::restoreOverrideCursor();
    UpdatePortStatus(PortState::Closed);
}

void CMainFrame::OnPortSwitch() {
    if (!context_.port.IsOpen()) {
        OpenPortCommand();
        return;
    }
    // While cyclic sending runs with AutoSend, the port is not closed here: the user is told to
    // stop sending first, and the states are refreshed.
    if (context_.Flag(sysbit::AutoSend) && cyclicSendRunning && cyclicSendRunning()) {
        suite::showMessage(language_.LoadString(ids::kStopSendingFirst), kProgramName,
                           suite::MessageIcon::Warning);
        UpdateCommandStates();
        return;
    }
    ClosePortCommand();
}

void CMainFrame::UpdatePortStatus(PortState state) {
    lastState_ = state;
    // snprintf cuts the prefix at 63 characters, so a long settings text loses its end. Port 3
    // opened gives "COM3(<settings>) Opened"; a failure gives "COM3 " followed by the not-found
    // text.
    char prefix[64];
    QString text;
    if (state == PortState::Failed) {
        std::snprintf(prefix, sizeof prefix, "COM%d ", context_.SerialPort);
        text = QString::fromLatin1(prefix) + Str(ids::kNotFoundOrUsed);
    } else {
        std::snprintf(prefix, sizeof prefix, "COM%d(%s) ", context_.SerialPort,
                      context_.port.GetSettingsText().c_str());
        text = QString::fromLatin1(prefix) + Tr(state == PortState::Opened ? "Opened" : "Closed");
    }
    setWindowTitle(" Quorvex - " + text);
    portPane_->setText(text);
    // The failure message shows on every Failed call, which is why callers that only refresh the
    // texts skip Failed.
    if (state == PortState::Failed) {
        // The program's message as it always was, then the system's reason on a line of its own.
        std::string message = language_.LoadString(ids::kNotFoundOrUsed);
        if (const std::string& reason = context_.port.OpenFailureReason(); !reason.empty())
            message += "\n" + reason;
        suite::showMessage(message, kProgramName, suite::MessageIcon::Warning);
    }
    // The line status pane shows only while the port is open, and it is cleared when hidden.
    if (state == PortState::Opened) {
        if (showLineStatus)
            showLineStatus(true);
        if (refreshLineStatus)
            refreshLineStatus(3);
    } else if (showLineStatus) {
        showLineStatus(false);
    }
    txPane_->UpdateControls();
    UpdateCommandStates();
}

QString CMainFrame::PortStatusText() const {
    return portPane_->text();
}

// Returns -1 without reading for an lParam outside 1 to 255, and 0 otherwise. The CR LF added
// after each block is shown and logged but not counted in rxCount.
int CMainFrame::OnCommRxData(int, int lParam) {
    if (lParam < 1 || lParam > 255)
        return -1;
    const std::size_t count = context_.port.BytesRead();
    if (count == 0)
        return 0;
    AppendReceived(context_.port.ReceiveBuffer(), count);
    if (context_.Flag(sysbit::AddCrLf))
        AppendReceived("\r\n", 2);
    context_.rxCount += std::uint32_t(count);
    // The data list sees only the port's bytes, and only while it is visible.
    if (dataListBar_->isVisible())
        dataListBar_->OnReceived(context_.port.ReceiveBuffer(), count);
    return 0;
}

void CMainFrame::OnCommPoll(int wParam, int lParam) {
    // No refresh while the window is minimised or hidden, the port is closed, or bit 0 of wParam
    // is set.
    if (isMinimized() || !isVisible() || !context_.port.IsOpen() || (wParam & 1))
        return;
    if (lineStatusVisible && lineStatusVisible() && refreshLineStatus)
        refreshLineStatus(lParam);
}

void CMainFrame::OnCommTxDone(int, int lParam) {
    context_.txCount += std::uint32_t(lParam);
    // Echo puts the sent bytes into the receive store, and so into the log, but not into rxCount.
    if (context_.Flag(sysbit::Echo))
        OnCommEcho();
}

void CMainFrame::OnCommEcho() {
    AppendReceived(context_.port.WriteBuffer(), context_.port.WriteLength());
    if (context_.Flag(sysbit::AddCrLf))
        AppendReceived("\r\n", 2);
}

void CMainFrame::OnConnectionLost() {
    // The loss happened now, not when the user has read the message.
    using namespace std::chrono;
    lostAtMs_ = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    suite::showMessage(language_.Translate(kConnectionFailureText), kProgramName,
                       suite::MessageIcon::Warning);
    // The engine gives the port up once this returns; show it closed right after.
    QMetaObject::invokeMethod(
        this,
        [this] {
            UpdatePortStatus(PortState::Closed);
            // With automatic reconnect, the pane gets a waiting note and the timer starts polling;
            // the note stays until UpdatePortStatus rewrites the pane.
            if (context_.ReconnectAutomatically) {
                portPane_->setText(portPane_->text() + " - " + Tr("waiting for the device to return"));
                reconnectTimer_->start();
            }
        },
        Qt::QueuedConnection);
}

bool CMainFrame::WaitingToReconnect() const {
    // True only while the reconnect timer polls.
    return reconnectTimer_->isActive();
}

void CMainFrame::StopReconnecting() {
    if (!reconnectTimer_->isActive())
        return;
    reconnectTimer_->stop();
    // Rewrites the title and the pane, which drops the waiting note.
    UpdatePortStatus(context_.port.IsOpen() ? PortState::Opened : PortState::Closed);
}

void CMainFrame::TryReconnect() {
    // A port opened some other way ends the polling.
    if (context_.port.IsOpen()) {
        reconnectTimer_->stop();
        return;
    }
    // Only a device that is there again is tried: a port that is still missing stays quiet.
    if (!suite::resolveComPort(context_.SerialPort).ok())
        return;
    // Reopened with the same line settings that OpenPortCommand uses.
    const DeviceControlBlock& line = context_.port.LineState();
    context_.port.InitPort(&messenger_, context_.SerialPort, line.BaudRate, ParityLetterForCode(line.Parity),
                           line.ByteSize, line.StopBits, EV_RXCHAR | EV_CTS, context_.BufferSize);
    // A failed try stays silent, and the next tick tries again.
    if (!context_.port.IsOpen())
        return;
    reconnectTimer_->stop();
    // The gap is marked where it happened, in the view and the log alike.
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const ReceiveStore& store = hexView_->Store();
    std::string mark;
    // The mark starts on a line of its own. A store ending in "OK" gets a CR LF first; a store
    // that is empty or ends in a line break does not.
    if (!store.Empty() && store.At(store.Size() - 1) != '\n' && store.At(store.Size() - 1) != '\r')
        mark = "\r\n";
    mark += Tr("--- %1 lost at %2, reopened at %3 ---")
                .arg(QString("COM%1").arg(context_.SerialPort),
                     Utf8(FormatLineTime(TimestampMode::TimeOfDay, lostAtMs_, 0)),
                     Utf8(FormatLineTime(TimestampMode::TimeOfDay, now, 0)))
                .toStdString();
    mark += "\r\n";
    // Added like received data, so it shows in the views and the log, but rxCount does not count
    // it.
    AppendReceived(mark.data(), mark.size());
    UpdatePortStatus(PortState::Opened);
}

// ---- Receive display ----

void CMainFrame::AppendReceived(const char* data, std::size_t length) {
    // Everything received or echoed passes through here. The bytes always reach the store and,
    // while logging, the log; the views update only while display is on.
    const bool wasEmpty = hexView_->Store().Empty();
    hexView_->Append(data, length);
    if (log_.Active()) {
        using namespace std::chrono;
        const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        // A failed write shows the log's error and stops logging; the bytes stay in the store.
        if (!log_.Write(data, length, now)) {
            suite::showMessage(log_.Error(), kProgramName, suite::MessageIcon::Error);
            StopLogging();
        }
    }
    // The first bytes into an empty store change what copy, save and export allow.
    if (wasEmpty && length > 0)
        UpdateCommandStates();
    if (!context_.displayData)
        return;
    if (context_.Flag(sysbit::HexDisplay)) {
        hexView_->ShowEnd();
        return;
    }
    // A burst of blocks reaches the text view as one catch-up per frame of the screen: the text layout
    // costs per insertion, and nobody reads faster than that.
    if (catchUpPending_)
        return;
    catchUpPending_ = true;
    // Only one catch-up waits at a time. It checks display and hex mode again, since either may
    // have changed before it runs.
    QTimer::singleShot(kCatchUpDelayMs, this, [this] {
        catchUpPending_ = false;
        if (context_.displayData && !context_.Flag(sysbit::HexDisplay))
            textView_->CatchUp(hexView_->Store());
    });
}

void CMainFrame::SetDisplayData(bool on) {
    context_.displayData = on;
    // Turning display off leaves the current view in place, no longer updated.
    if (on)
        ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    if (on && !context_.Flag(sysbit::HexDisplay))
        textView_->CatchUp(hexView_->Store());
    if (on && context_.Flag(sysbit::HexDisplay))
        hexView_->ShowEnd();
    UpdateCommandStates();
}

void CMainFrame::SetHexDisplay(bool on) {
    // Ignored while display is off.
    if (!context_.displayData)
        return;
    context_.SetFlag(sysbit::HexDisplay, on);
    ShowView(on ? static_cast<QWidget*>(hexView_) : textView_);
    UpdateCommandStates();
}

void CMainFrame::ClearInput() {
    // Updates are off so that both clears paint once. Clearing the hex view empties the shared
    // store and its selection.
    setUpdatesEnabled(false);
    hexView_->Clear();
    textView_->ClearView();
    setUpdatesEnabled(true);
    UpdateCommandStates();
}

void CMainFrame::ResetCounter() {
    context_.txCount = 0;
    context_.rxCount = 0;
    UpdateCounters();
}

void CMainFrame::SelectAll() {
    if (context_.Flag(sysbit::HexDisplay))
        hexView_->SelectAll();
    else
        textView_->SelectAll();
}

void CMainFrame::CopySelection() {
    // One byte past the clipboard's limit tells CopyBytes the selection was longer.
    if (context_.Flag(sysbit::HexDisplay))
        CopyBytes(hexView_->SelectedBytes(kClipboardLimit + 1), false);
    else
        CopyBytes(textView_->SelectedBytes(kClipboardLimit + 1), true);
}

void CMainFrame::CopyBytes(const std::string& bytes, bool utf8) {
    // With nothing to copy, the clipboard stays as it was.
    if (bytes.empty())
        return;
    std::string placed = bytes;
    // Over the limit, the user is warned with the limit in kilobytes, and the copy is cut to the
    // limit.
    if (placed.size() > kClipboardLimit) {
        const QString message = Format(Str(ids::kClipboardLimit), int(kClipboardLimit / 1024));
        suite::showMessage(message.toStdString(), kProgramName, suite::MessageIcon::Warning);
        std::size_t cut = kClipboardLimit;
        // Text shown by the text view is cut before a character, never inside one.
        while (utf8 && cut > 0 && (std::uint8_t(placed[cut]) & 0xC0) == 0x80)
            --cut;
        // If placed[kClipboardLimit] is the second byte of a two-byte character, cut steps back
        // one, so that character is left out whole.
        placed.resize(cut);
    }
    // Bytes from the text view go as UTF-8 text; bytes from the hex view go through BytesToText.
    QApplication::clipboard()->setText(utf8 ? Utf8(placed) : BytesToText(placed));
}

bool CMainFrame::SaveReceived(const QString& file) {
    // In monitor mode, Save writes the monitor's log instead of the received bytes.
    if (monitor_ && context_.Flag(sysbit::MonitorMode))
        return monitor_->SaveLog(file.toStdString());
    std::string error;
    // With timestamps shown, the file holds them as the view shows them; otherwise the bytes as received.
    const TimestampMode stamps = TimestampModeFromSetting(context_.Timestamps);
    const bool saved = stamps == TimestampMode::Off
                           ? SaveStoreToFile(hexView_->Store(), file.toStdString(), &error)
                           : SaveStampedStoreToFile(hexView_->Store(), stamps, file.toStdString(), &error);
    if (saved)
        return true;
    // A failure shows the save's error text and returns false to the document.
    suite::showMessage(error, kProgramName, suite::MessageIcon::Error);
    return false;
}

// A stored value from 0 to 2 wins. Any other value falls back to the interface language: a name
// containing "Simplified" gives 1, one containing "Traditional" gives 2, and anything else gives
// 0. A stored -1 with a Traditional Chinese interface therefore gives Big5.
int CMainFrame::EffectiveCodePage() const {
    if (context_.LegacyCodePage >= 0 && context_.LegacyCodePage <= 2)
        return context_.LegacyCodePage;
    const std::string& name = language_.CurrentName();
    if (name.find("Simplified") != std::string::npos)
        return 1;
    if (name.find("Traditional") != std::string::npos)
        return 2;
    return 0;
}

// The menu shows the effective page even when the stored value is outside 0 to 2.
void CMainFrame::ApplyCodePage() {
    const int page = EffectiveCodePage();
    codePageMenu_->SetCurrent(page);
    textView_->SetCodePage(LegacyCodePageFromSetting(page));
    hexView_->SetCodePage(LegacyCodePageFromSetting(page));
}

void CMainFrame::SetTimestamps(int mode) {
    // The stored value first goes through TimestampModeFromSetting, so it is the number of a mode;
    // only the text view is told.
    context_.Timestamps = int(TimestampModeFromSetting(mode));
    context_.Save();
    timestampMenu_->SetCurrent(context_.Timestamps);
    textView_->SetTimestampMode(TimestampModeFromSetting(context_.Timestamps));
}

bool CMainFrame::StartLogging(const LogSettings& settings) {
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const bool started = log_.Start(settings, context_.SerialPort, now);
    // On failure the log's error is shown, the pane is cleared, and the caller gets false.
    if (!started)
        suite::showMessage(log_.Error(), kProgramName, suite::MessageIcon::Error);
    logPane_->setText(started ? Tr("Logging to %1").arg(Utf8(log_.File().string())) : QString());
    UpdateCommandStates();
    return started;
}

void CMainFrame::StopLogging() {
    log_.Stop();
    logPane_->setText(QString());
    UpdateCommandStates();
}

void CMainFrame::ExportHexDump() {
    const ReceiveStore& store = hexView_->Store();
    // The bytes per line are kept within 16 to 256, even if the stored value is not.
    const std::uint32_t perLine = std::uint32_t(std::clamp(context_.BytesPerLine, 16, 256));
    HexDumpExportValues values;
    // Start and end are rounded down to whole lines. With 16 per line, a hex selection from 20 to
    // 50 gives 16 and 48; a store of 100 bytes with no selection gives 0 and 96.
    if (hexView_->HasSelection() && context_.Flag(sysbit::HexDisplay)) {
        values.options.start = std::uint32_t(hexView_->SelectionStart()) / perLine * perLine;
        values.options.end = std::uint32_t(hexView_->SelectionEnd()) / perLine * perLine;
    } else {
        values.options.start = 0;
        values.options.end = std::uint32_t(store.Size()) / perLine * perLine;
    }
    values.options.bytesPerLine = int(perLine);
    values.options.address = context_.Flag(sysbit::ExportAddress);
    values.options.characters = context_.Flag(sysbit::ExportChars);
    values.copyMode = context_.CopyHexDumpMode;
    if (!runExportDialog(values))
        return;
    // Accepted values are stored before they are checked, so the entries are kept even when the
    // export is refused below.
    context_.BytesPerLine = values.options.bytesPerLine;
    context_.SetFlag(sysbit::ExportAddress, values.options.address);
    context_.SetFlag(sysbit::ExportChars, values.options.characters);
    context_.CopyHexDumpMode = values.copyMode;
    context_.exportStart = values.options.start;
    context_.exportEnd = values.options.end;
    context_.Save();

    const std::string caption = language_.LoadString(ids::kHexdumpCaption);
    // Offsets that are not multiples of the bytes per line are refused, and so is an empty store.
    if (!HexDumpOffsetsValid(values.options)) {
        suite::showMessage(language_.Translate("Offsets must be multiples of the number of bytes per line."),
                           caption, suite::MessageIcon::Warning);
        return;
    }
    if (store.Empty()) {
        suite::showMessage(language_.LoadString(ids::kCantHexdumpEmpty), caption,
                           suite::MessageIcon::Warning);
        return;
    }
    // The clipboard path builds one byte more than the limit, so that CopyBytes can warn and cut.
    if (values.copyMode == 1) {
        // The clipboard takes 32 KB: only that much is built.
        CopyBytes(BuildHexDump(store, values.options, kClipboardLimit + 1), false);
        return;
    }
    // The file name is asked for only after the checks pass.
    const QString file = chooseSaveFile("hexdump.txt", "All Files (*.*)");
    if (file.isEmpty())
        return;
    // Streamed from the store into the same synced temporary file as every other save: memory stays flat
    // whatever the capture's size, the old file stays until the new one is complete, and a failure keeps
    // its reason.
    suite::AtomicFile out(file.toStdString());
    QProgressDialog progress(Tr("Exporting hexdump..."), Tr("Cancel"), 0, 1000, this);
    progress.setWindowTitle(Utf8(caption));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // ok turns false when the file cannot be opened or a write fails, and each write's result is
    // also returned to StreamHexDump.
    bool ok = out.open();
    const bool complete =
        ok && StreamHexDump(
                  store, values.options, [&](std::string_view piece) { return ok = out.write(piece); },
                  [&](std::size_t done, std::size_t total) {
                      // Progress is scaled to 0 to 1000, so 250 of 1000 bytes done shows 250.
                      // processEvents lets the dialog paint and take Cancel, and a false return
                      // asks the stream to stop.
                      progress.setValue(int(done * 1000 / total));
                      QCoreApplication::processEvents();
                      return !progress.wasCanceled();
                  });
    progress.reset();
    // When the file is fine but the stream is incomplete, the export was cancelled. A failed open
    // or write falls through to the error message with the file's error text.
    if (ok && !complete) {
        out.discard();
        return; // cancelled: the old file stays as it was
    }
    if (ok && out.commit()) {
        suite::showMessage(language_.LoadString(ids::kHexdumpSaved), caption,
                           suite::MessageIcon::Information);
        return;
    }
    suite::showMessage(language_.LoadString(ids::kHexdumpNotSaved) + "\n" + out.errorText(), caption,
                       suite::MessageIcon::Error);
}

void CMainFrame::ShowContextMenu(const QPoint& globalPos) {
    // States are refreshed first because this menu has no aboutToShow hook. It holds the same
    // actions as the Edit menu, so they act as they do there.
    UpdateCommandStates();
    QMenu menu(this);
    using C = Command;
    for (Command command : {C::EditUndo, C::None, C::EditCut, C::EditCopy, C::EditPaste, C::EditDelete,
                            C::None, C::EditSelectAll}) {
        if (command == Command::None)
            menu.addSeparator();
        else
            menu.addAction(Action(command));
    }
    menu.exec(globalPos);
}

void CMainFrame::ApplyLook() {
    // Only the text view takes the font and colours; the hex view just repaints.
    textView_->ApplyLook(FontFromLogFont(context_.font), ColorFromRef(context_.TextColor),
                         ColorFromRef(context_.BgColor));
    hexView_->viewport()->update();
}

void CMainFrame::ChooseFont() {
    // The font dialog with the text colour beside it.
    QDialog dialog(this);
    dialog.setWindowTitle(Tr("Font"));
    // The font dialog is embedded without its own buttons, so the outer OK and Cancel decide for
    // font and colour together. The chosen colour waits in a local until OK.
    auto* fonts = new QFontDialog(FontFromLogFont(context_.font), &dialog);
    fonts->setOptions(QFontDialog::NoButtons);
    QColor color = ColorFromRef(context_.TextColor);
    auto* colorButton = new QPushButton(Tr("Color"), &dialog);
    connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(color, &dialog);
        if (chosen.isValid())
            color = chosen;
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addWidget(colorButton);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new font and colour are only stored in the context here; ApplyLook shows them.
    context_.font = LogFontFromFont(fonts->currentFont(), context_.font);
    context_.TextColor = RefFromColor(color);
    ApplyLook();
}

void CMainFrame::ChooseBackground() {
    const QColor chosen = QColorDialog::getColor(ColorFromRef(context_.BgColor), this);
    if (!chosen.isValid())
        return;
    context_.BgColor = RefFromColor(chosen);
    ApplyLook();
}

// ---- Counters, help, version ----

QString CMainFrame::CounterText(int pane) const {
    // Any pane id other than the transmit pane's gives the receive pane's text.
    return pane == ids::kTxCountPane ? txCountPane_->text() : rxCountPane_->text();
}

void CMainFrame::UpdateCounters() {
    // The formats are reloaded only when the language's generation has changed since the last
    // reload.
    if (formatsGeneration_ != language_.Generation()) {
        txFormat_ = Str(ids::kTxFormat);
        rxFormat_ = Str(ids::kRxFormat);
        formatsGeneration_ = language_.Generation();
    }
    txCountPane_->setText(Format(txFormat_, int(context_.txCount.load())));
    rxCountPane_->setText(Format(rxFormat_, int(context_.rxCount.load())));
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    // Other timers go to the base class. The counters are not redrawn while the window or the
    // status bar is hidden.
    if (event->timerId() != counterTimerId_)
        return QMainWindow::timerEvent(event);
    if (!isMinimized() && isVisible() && statusBar()->isVisible())
        UpdateCounters();
}

// Returns the name in the first folder that has it. Otherwise it returns a path in the last
// folder, or the bare name when there are no folders; an error from exists counts as absent.
fs::path CMainFrame::ShippedFile(const std::string& name) const {
    for (const fs::path& folder : shippedFolders_) {
        std::error_code ec;
        if (fs::exists(folder / name, ec))
            return folder / name;
    }
    return shippedFolders_.empty() ? fs::path(name) : shippedFolders_.back() / name;
}

void CMainFrame::OpenHelp() {
    help_->showContents(this);
}

suite::HelpLanguage CMainFrame::HelpLanguage() const {
    // Both Chinese interfaces get the Chinese manual.
    return language_.CurrentName().starts_with("Chinese") ? suite::HelpLanguage::Chinese
                                                          : suite::HelpLanguage::English;
}

void CMainFrame::OpenHomePage() {
    // Opens the address only when the loaded string differs from the English table's entry for the
    // same id.
    const std::string address = language_.LoadString(ids::kHomePageUrl);
    if (address != EnglishString(ids::kHomePageUrl))
        OpenWithDesktop(address);
}

void CMainFrame::CheckNewestVersion() {
    const std::string page = language_.LoadString(ids::kUpdateUrl);
    const std::string home = language_.LoadString(ids::kHomePageUrl);
    // The same test applies to the update page: an equal string passes an empty address to the
    // dialog.
    CVersionDlg dialog(language_, page == EnglishString(ids::kUpdateUrl) ? QUrl() : QUrl(Utf8(page)),
                       QUrl(Utf8(home)), this);
    dialog.exec();
}

void CMainFrame::SetTerminalMode() {
    // The flags change through the packed word: terminal set, monitor cleared.
    std::uint32_t word = context_.PackSysParameter();
    context_.UnpackSysParameter((word | sysbit::TerminalMode) & ~sysbit::MonitorMode);
    monitorBar_->hide();
    terminalBar_->show();
    // The transmit pane comes back only if the sending bar setting has it on.
    if (context_.Flag(sysbit::SendingBar))
        txPane_->show();
    ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    if (context_.port.IsOpen() && showLineStatus)
        showLineStatus(true);
    if (modeTabs_)
        modeTabs_->setCurrentIndex(0);
    // Back from monitor mode the title tells the port's state again.
    if (monitor_ && lastState_ != PortState::Failed)
        UpdatePortStatus(lastState_);
    UpdateCommandStates();
}

void CMainFrame::SetMonitorMode() {
    // Does nothing without monitor support; modeTabs_ exists whenever monitor_ does, since both
    // are made together in the constructor.
    if (!monitor_)
        return;
    std::uint32_t word = context_.PackSysParameter();
    context_.UnpackSysParameter((word | sysbit::MonitorMode) & ~sysbit::TerminalMode);
    views_->setCurrentWidget(monitor_->View());
    monitorBar_->show();
    terminalBar_->hide();
    // The transmit pane and the line status pane hide in monitor mode. The sending bar flag is
    // left as it is, so terminal mode can bring the pane back.
    txPane_->hide();
    if (showLineStatus)
        showLineStatus(false);
    modeTabs_->setCurrentIndex(1);
    UpdateCommandStates();
}

// ---- Layout and closing ----

void CMainFrame::SaveLayout() {
    // Window geometry and dock and toolbar state go to QSettings, alongside the font's description
    // and face name.
    QSettings profile;
    profile.setValue("MainFrame/WP", saveGeometry());
    profile.setValue("BarState/State", saveState());
    profile.setValue("Settings/Font_Desc", QString::fromStdString(FormatFontDescription(context_.font)));
    profile.setValue("Settings/Font_Name", QString::fromStdString(context_.font.faceName));
}

void CMainFrame::RestoreLayout() {
    QSettings profile;
    // A missing key leaves the current layout in place.
    if (profile.contains("MainFrame/WP"))
        restoreGeometry(profile.value("MainFrame/WP").toByteArray());
    if (profile.contains("BarState/State"))
        restoreState(profile.value("BarState/State").toByteArray());
    // A data list bar the saved layout brings back shows its list, read from the remembered file; at
    // start that is the predefined list (auto-acknowledge is never on at start).
    if (!dataListBar_->isHidden())
        dataListBar_->ShowList(dataListBar_->Current());
    // The monitor bar shows in monitor mode only, whatever the saved layout says.
    monitorBar_->hide();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Cleanup and saving run on the first close event only, and every close is accepted.
    if (!closing_) {
        closing_ = true;
        reconnectTimer_->stop();
        if (monitor_)
            monitor_->StopMonitor();
        killTimer(counterTimerId_);
        SaveLayout();
        context_.Save();
    }
    event->accept();
}

// ---- Transmit, options, transfer ----

void CMainFrame::EditCommand(Command command) {
    // The edit commands act on the transmit pane's editor when it has the focus.
    if (QPlainTextEdit* edit = txPane_->FocusedEdit()) {
        switch (command) {
        case Command::EditUndo:
            edit->undo();
            break;
        case Command::EditCut:
            edit->cut();
            break;
        case Command::EditCopy:
            edit->copy();
            break;
        case Command::EditPaste:
            edit->paste();
            break;
        case Command::EditSelectAll:
            edit->selectAll();
            break;
        case Command::EditDelete:
            // Delete removes only the selection in the hex string editor, but clears the whole
            // pane in the plain editor.
            if (edit == txPane_->HexStringEdit())
                edit->textCursor().removeSelectedText();
            else
                txPane_->ClearPane();
            break;
        default:
            break;
        }
        return;
    }
    // In monitor mode only Copy and Select All act, on the monitor list.
    if (monitor_ && context_.Flag(sysbit::MonitorMode)) {
        if (command == Command::EditCopy)
            CopyBytes(monitor_->SelectedText(), false);
        else if (command == Command::EditSelectAll)
            monitor_->SelectAll();
        UpdateCommandStates();
        return;
    }
    // On the receive view, Delete clears all received data, while Undo, Cut and Paste do nothing.
    switch (command) {
    case Command::EditCopy:
        CopySelection();
        break;
    case Command::EditSelectAll:
        SelectAll();
        break;
    case Command::EditDelete:
        ClearInput();
        break;
    default:
        break;
    }
}

void CMainFrame::ToggleSendingBar() {
    const bool show = !txPane_->isVisible();
    txPane_->setVisible(show);
    std::uint32_t word = context_.PackSysParameter();
    // The SendingBar flag follows the pane's new visibility.
    context_.UnpackSysParameter(show ? (word | sysbit::SendingBar) : (word & ~sysbit::SendingBar));
    UpdateCommandStates();
}

void CMainFrame::OnConfiguration() {
    COptionsSheet sheet(context_, language_, this);
    if (!runOptionsDialog(sheet))
        return;
    // Accepting the options also opens a port that is closed.
    if (!context_.port.IsOpen())
        OpenPortCommand();
    // A port that did not open said why once; the settings wait for the next open.
    if (!context_.port.IsOpen()) {
        context_.port.StoreLineSettings();
    } else {
        context_.port.ApplyLineSettings();
        UpdatePortStatus(PortState::Opened);
    }
    // The options may change hex display and hex entry, so the view and the transmit pane are set
    // again.
    ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    txPane_->SetHexEntry(context_.Flag(sysbit::TxHexEntry));
    txPane_->UpdateControls();
}

void CMainFrame::OnTransferFile() {
    // A transfer needs an open port.
    if (!context_.port.IsOpen()) {
        suite::showMessage(language_.LoadString(ids::kOpenPortFirst), kProgramName,
                           suite::MessageIcon::Warning);
        return;
    }
    CTransferFileDlg dialog(context_, language_, this);
    dialog.exec();
}

void CMainFrame::ShowPrompt(const QString& text) {
    // A status tip equal to the translated "Send input to special port" triggers a send while
    // AutoSend cycling runs, unless the highlighted menu item is Send Data itself.
    if (text == Tr("Send input to special port") && context_.Flag(sysbit::AutoSend) && txPane_->Cycling() &&
        highlightedCommand_ != Command::SendData)
        txPane_->Send();
}

bool CMainFrame::event(QEvent* event) {
    // Status tips are checked first, then passed on so the status bar still shows them.
    if (event->type() == QEvent::StatusTip)
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
    return QMainWindow::event(event);
}
