/*
 * Connects the serial port monitor to the main window: a record store, a list model reading it,
 * the list view, a monitor session and the ports menu. StartMonitor hands the session two
 * callbacks that run in the capture thread. Each record goes into the store there, and only the
 * resulting row count is queued to this object's thread, where OnRecordsAdded grows the model. The
 * end of a run is queued the same way, so OnRunEnded sees every earlier record first. SaveLog
 * pauses capture events while CMonitorLogDlg writes the store to a file, and the destructor stops
 * the session before the members it writes into are destroyed.
 */
#include "monitor_mode.h"

#include "monitor_log_dialog.h"
#include "qt_conversions.h"
#include "quorvex/app_context.h"
#include "quorvex/comm_errors.h"
#include "quorvex/language_manager.h"
#include "quorvex/monitor/protocol.h"
#include "quorvex/string_table.h"
#include "quorvex/system_description.h"
#include "serial_monitor_view.h"
#include "suite/com_ports.h"
#include "suite/message_box.h"

#include <cerrno>

#include <QActionGroup>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>

namespace {

// Used both as the message box caption and as the prefix of the window title built in
// ShowStateText.
constexpr const char* kApplication = "Quorvex";

// Goes through std::string because FormatNumbers works on it; the single value fills the pattern,
// as the port number does in "Monitor COM%d started".
QString FormatText(const QString& pattern, int value) {
    return Utf8(FormatNumbers(pattern.toStdString(), {value}));
}

} // namespace

// The members are built in declaration order, so store_ exists before model_ takes a reference to
// it. The QObject parent is the window, so Qt deletes this object with the window.
CMonitorMode::CMonitorMode(CAppContext& context, const LanguageManager& language,
                           std::filesystem::path helperProgram, QWidget* window)
    : QObject(window), context_(context), language_(language), window_(window),
      store_(std::make_unique<monitor::CMonitorRecordStore>()),
      model_(std::make_unique<CMonitorListModel>(*store_)),
      session_(std::move(helperProgram), monitor::helperSocketPath()) {
    // The size limit is read again in StartMonitor, so a change made in the options takes effect
    // at the next start.
    store_->SetMaxLogSizeMB(context_.MaxLogSize_MB);
    view_ = new CSerialMonitorView(*model_, window);
    // This must come before Retranslate, because DataTitle reads the model's hex switch to pick
    // the data column title.
    model_->SetHex(context_.Flag(sysbit::MonitorShowHex));
    portsMenu_ = new QMenu(window);
    // By default the dialog runs modally and its exec result is returned.
    runLogDialog = [](QDialog& dialog) { return dialog.exec(); };
    Retranslate();
    RefreshPorts();
}

CMonitorMode::~CMonitorMode() {
    // Monitoring ends with the window; the capture thread stops before the store goes.
    if (session_.Monitoring())
        session_.Stop();
    // Runs whether or not a run was active.
    session_.Shutdown();
}

QString CMonitorMode::Str(int id) const {
    return Utf8(language_.LoadString(id));
}

// Rebuilds every column title and the ports menu in the current language. ToggleShowHex also calls
// it, because the data column title names the display mode.
void CMonitorMode::Retranslate() {
    portsMenu_->setTitle(Str(ids::kPortsMenu));
    model_->SetTitles({Str(ids::kMonitorNumber), Str(ids::kMonitorTime), Str(ids::kMonitorFunction),
                       DataTitle(), Str(ids::kMonitorNote)});
    RefreshPorts();
}

// Builds the data column title followed by the translated "Hex" or "String" in parentheses.
// SaveLog writes the same text into the log.
QString CMonitorMode::DataTitle() const {
    const QString kind = Utf8(language_.Translate(model_->Hex() ? "Hex" : "String"));
    return QString("%1 ( %2 )").arg(Str(ids::kMonitorData), kind);
}

// Lists the ports again and rebuilds the menu from scratch. Refresh gets command id 3840, and the
// ports get 3841 upward in list order. An item is checked when its parsed number equals
// chosenPort_, so rebuilds from the constructor or Retranslate keep the choice. A Refresh the user
// picks clears it afterwards.
void CMonitorMode::RefreshPorts() {
    ports_.clear();
    for (const auto& port : suite::listComPorts())
        ports_.push_back({port.name, port.device});
    // Removes the old actions, and with them their connections, before the new ones are added.
    portsMenu_->clear();
    QAction* refresh = portsMenu_->addAction(Str(ids::kRefreshPorts));
    refresh->setProperty("commandId", 3840);
    connect(refresh, &QAction::triggered, this, [this] {
        RefreshPorts();
        chosenPort_ = 0; // the list may have changed under the choice
    });
    portsMenu_->addSeparator();
    int id = 3841;
    for (const auto& port : ports_) {
        // The device name after its last backslash, as port lists have always shown it.
        const std::string device = port.device.substr(port.device.find_last_of('\\') + 1);
        // Gives "COM3:\tSerial0", or only the port name when the device part is empty.
        const QString text = Utf8(device.empty() ? port.name : port.name + ":\t" + device);
        QAction* item = portsMenu_->addAction(text);
        item->setCheckable(true);
        item->setProperty("commandId", id++);
        // A name that does not parse counts as 0, and 0 never matches because chosenPort_ 0 means
        // no choice.
        const int number = suite::parseComPortName(port.name).value_or(0);
        item->setChecked(number != 0 && number == chosenPort_);
        // The text is captured by value. For "COM3:\tSerial0", mid(3) gives "3:\tSerial0", the
        // first ':'-section is "3", and the chosen port becomes 3.
        connect(item, &QAction::triggered, this, [this, text] {
            // The number after "COM" of the item's text is the monitored port.
            ChoosePort(text.mid(3).section(':', 0, 0).toInt());
        });
    }
}

// The menu items are not in an exclusive group, so this loop keeps at most the matching items
// checked. It parses each checkable item the same way the trigger lambda does. Refresh is skipped
// because it is not checkable.
void CMonitorMode::ChoosePort(int comNumber) {
    chosenPort_ = comNumber;
    for (QAction* item : portsMenu_->actions()) {
        if (!item->isCheckable())
            continue;
        item->setChecked(item->text().mid(3).section(':', 0, 0).toInt() == comNumber);
    }
}

// QMenu::popup takes global screen coordinates.
void CMonitorMode::ShowPortPopup(const QPoint& at) {
    portsMenu_->popup(at);
}

// Translates the pattern and fills it with the currently monitored port. When no showState handler
// is set, nothing is shown.
void CMonitorMode::ShowStateText(const char* pattern) {
    const QString status = FormatText(Utf8(language_.Translate(pattern)), session_.MonitoredPort());
    const QString title = QString(kApplication) + " - " + status;
    if (showState)
        showState(title, status);
}

// The store gets its size limit and a new run before Start is called, so the first record the
// capture thread delivers already lands in that run.
void CMonitorMode::StartMonitor() {
    using R = monitor::CMonitorSession::StartResult;
    store_->SetMaxLogSizeMB(context_.MaxLogSize_MB);
    store_->BeginRun();
    view_->ResetFollowing();
    const R result = session_.Start(
        chosenPort_, ports_,
        [this](const std::uint8_t* record, std::size_t size) {
            // In the capture thread: the store is guarded; the list only learns the new row count.
            const std::size_t rows = store_->Add(record, size);
            // The row count is taken at add time. It can be stale by the time it arrives, for
            // example after ClearAll, which is why OnRecordsAdded clamps it to the store's current
            // count.
            QMetaObject::invokeMethod(
                this, [this, rows] { OnRecordsAdded(rows); }, Qt::QueuedConnection);
        },
        [this](std::uint32_t status) {
            // Queued behind the records that came before it.
            QMetaObject::invokeMethod(
                this, [this, status] { OnRunEnded(status); }, Qt::QueuedConnection);
        });
    // NoPortChosen, HelperNotLoaded and Refused each show a message. AlreadyBusy and NotListed
    // return silently. Only Started updates the title and status.
    switch (result) {
    case R::NoPortChosen:
        suite::showMessage(language_.LoadString(ids::kSelectPortFirst), kApplication,
                           suite::MessageIcon::Warning);
        return;
    case R::HelperNotLoaded: {
        QString text = Str(ids::kInstallMonitorFailed);
        // Only the first "%s" in the text is replaced with the program name.
        text.replace(text.indexOf("%s"), 2, kApplication);
        suite::showMessage(text.toStdString(), kApplication, suite::MessageIcon::Error);
        return;
    }
    case R::Refused:
        suite::showMessage(FormatText(Str(ids::kCannotStartMonitor), chosenPort_).toStdString(), kApplication,
                           suite::MessageIcon::Warning);
        return;
    case R::AlreadyBusy:
    case R::NotListed:
        return;
    case R::Started:
        ShowStateText("Monitor COM%d started");
        return;
    }
}

// Does nothing when no run is active, so no "stopped" status is shown twice.
void CMonitorMode::StopMonitor() {
    if (!session_.Monitoring())
        return;
    session_.Stop();
    ShowStateText("Monitor COM%d stoped");
}

// Runs on this object's thread. It returns early if the user already stopped the run, so the
// message appears only for runs that end on their own.
void CMonitorMode::OnRunEnded(std::uint32_t status) {
    if (!session_.Monitoring())
        return;
    // The port is read before Stop, so the message names the port of the run that ended.
    const int port = session_.MonitoredPort();
    session_.Stop();
    ShowStateText("Monitor COM%d stoped");
    // ENODEV selects the "device has gone" text; any other status gives the general "monitor has
    // ended" text.
    const char* reason = status == ENODEV ? "The device of COM%d has gone: monitoring stopped."
                                          : "The monitor of COM%d has ended: monitoring stopped.";
    suite::showMessage(FormatText(Utf8(language_.Translate(reason)), port).toStdString(), kApplication,
                       suite::MessageIcon::Warning);
}

// While capture events are off, the model's row count stays as it is. A later call then shows
// every row the store holds by then.
void CMonitorMode::OnRecordsAdded(std::size_t rows) {
    if (!session_.captureEvents)
        return;
    // Example: a queued count of 500 that arrives after ClearAll meets a store with 0 rows, so the
    // model is set to 0 rows.
    model_->SetRowCount(std::min(rows, store_->RowCount()));
    if (context_.Flag(sysbit::MonitorAutoScroll))
        view_->FollowNewest();
}

void CMonitorMode::ToggleCaptureEvents() {
    session_.captureEvents = !session_.captureEvents;
}

void CMonitorMode::ToggleAutoScroll() {
    context_.SetFlag(sysbit::MonitorAutoScroll, !context_.Flag(sysbit::MonitorAutoScroll));
}

void CMonitorMode::ToggleShowHex() {
    context_.SetFlag(sysbit::MonitorShowHex, !context_.Flag(sysbit::MonitorShowHex));
    model_->SetHex(context_.Flag(sysbit::MonitorShowHex));
    Retranslate();
}

// The store, the model count and the view's following state are reset together. Counts still
// queued from the capture thread are clamped in OnRecordsAdded.
void CMonitorMode::ClearAll() {
    store_->Clear();
    model_->SetRowCount(0);
    view_->ResetFollowing();
}

// Counts the rows the model shows, not the store's rows, so records held back while capture events
// are off do not count.
bool CMonitorMode::Empty() const {
    return model_->rowCount() == 0;
}

// Turns each selected row into a log line, in row order.
std::string CMonitorMode::SelectedText() const {
    std::string text;
    const auto rows = view_->selectionModel()->selectedRows();
    std::vector<int> numbers;
    for (const auto& index : rows)
        numbers.push_back(index.row());
    // Selected indexes come in selection order, not row order, so they are sorted before the lines
    // are built.
    std::sort(numbers.begin(), numbers.end());
    for (int row : numbers) {
        // Rows the store no longer returns are skipped. The line number comes from RowNumber, not
        // from the view index.
        if (auto record = store_->Row(static_cast<std::size_t>(row)))
            text +=
                monitor::LogLine(store_->RowNumber(static_cast<std::size_t>(row)), *record, model_->Hex());
        // Past the clipboard's limit nothing more is needed.
        if (text.size() > 32768)
            break;
    }
    return text;
}

void CMonitorMode::SelectAll() {
    view_->selectAll();
}

// Returns false without opening the dialog when the list has no rows. Otherwise it returns whether
// the writer succeeded.
bool CMonitorMode::SaveLog(const std::filesystem::path& file) {
    if (Empty())
        return false;
    monitor::MonitorLogOptions options;
    // The header is written only when both the log header switch and the monitor mode switch are
    // on.
    options.withHeader = context_.Flag(sysbit::MonitorLogHeader) && context_.Flag(sysbit::MonitorMode);
    // The header names the port being monitored, or the chosen port when no run is active.
    options.header.comNumber = session_.MonitoredPort() ? session_.MonitoredPort() : chosenPort_;
    options.header.created = std::time(nullptr);
    options.header.computerName = ComputerName();
    options.header.systemVersion = SystemDescription();
    options.header.monitorLabel = language_.LoadString(ids::kMonitorLabel);
    options.header.createTimeLabel = language_.LoadString(ids::kCreateTime);
    options.header.computerNameLabel = language_.LoadString(ids::kComputerName);
    options.header.systemVersionLabel = language_.LoadString(ids::kSystemVersion);
    options.dataTitle = DataTitle().toStdString();
    options.hex = model_->Hex();
    // Capture events pause while the log is written; records that arrive meanwhile are dropped.
    const bool capturing = session_.captureEvents;
    session_.captureEvents = false;
    CMonitorLogDlg dialog(*store_, file, options, language_, window_);
    // Start is called before the dialog's event loop runs, so writing begins at once. runLogDialog
    // only waits for or answers the dialog.
    dialog.Start();
    runLogDialog(dialog);
    // The previous capture state is restored whatever the dialog's outcome.
    session_.captureEvents = capturing;
    // The error is shown only for a finished, failed write that left a reason. A cancel that left
    // no reason shows nothing.
    if (dialog.Finished() && !dialog.Succeeded() && !dialog.Error().empty())
        suite::showMessage(dialog.Error(), kProgramName, suite::MessageIcon::Error);
    return dialog.Succeeded();
}
