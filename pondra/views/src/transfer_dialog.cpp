/*
 * A stay-on-top dialog that takes readings from a connected device and types them as keystrokes
 * into another window. The user picks the target with a finder tool: a pointer drag on X11, or a
 * menu where a Wayland window list exists. Start opens the link. Each trigger key, trigger command
 * or interval tick then asks the device for a reading. The reply, whole for TCP/IP or assembled
 * byte by byte for serial, is typed, optionally shown on a big display, and may be confirmed by a
 * beep. A tray icon shows the running state. exec runs Initialise first, and done releases the
 * trigger on every way out.
 */
#include "pondra/transfer_dialog.h"

#include "filter.h"
#include "pondra/balance_sheet.h"
#include "pondra/beep.h"
#include "pondra/big_value_dialog.h"
#include "pondra/interface_string.h"
#include "pondra/link_messages.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"
#include "pondra/time_stamp.h"
#include "pondra/window_geometry.h"
#include "pondra/window_placement.h"
#include "transfer_text.h"
#include "trigger_command.h"
#include "trigger_event_filter.h"
#include "wayland_key_player.h"
#include "x11_key_player.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimerEvent>

namespace pondra {

namespace {

constexpr int kCloseButton = 1000, kFinder = 1003, kSettingsButton = 1020, kTargetTitle = 1067,
              kTargetIcon = 1068;
constexpr int kIconDialog = 128, kIconFinderDragging = 132, kIconFinderAtRest = 133, kIconOverDialog = 144,
              kCursorFinder = 130;
constexpr int kIntervalTimerPeriodMs = 1000;
constexpr int kTriggerTimerId = 2;
constexpr int kMaxTitleLength = 49;
constexpr int kPlacementGap = 8;

constexpr int kTypingModeText = 17150, kTypingModeNames = 17151, kCannotType = 17156,
              kXWaylandReachesX11Only = 17157, kTriggerCommandHelp = 17158, kIntoChosenWaylandWindow = 17159;

QPixmap resourceIcon(int id) {
    return QPixmap(Resources().IconPath(id));
}

// The hotspot sits in the middle of the picture. A missing picture falls back to Qt's cross
// cursor.
QCursor finderCursor() {
    QPixmap picture(Resources().Path(QStringLiteral("cursors/%1.png").arg(kCursorFinder)));
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(picture, picture.width() / 2, picture.height() / 2);
}

// Copies the ARGB pixels row by row, reading argb as width times height values in row order. For
// example, pixel x 3, y 2 of an icon 16 wide is entry 2*16+3 = 35. The result is scaled to fit 32
// by 32, keeping the aspect ratio.
QPixmap iconPixmap(const x11::WindowIcon& icon) {
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < icon.width; ++x)
            line[x] = icon.argb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.width)) +
                                static_cast<std::size_t>(x)];
    }
    return QPixmap::fromImage(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

CTransferDlg::CTransferDlg(TransferSettings& settings, CDeviceRegistry& devices, CX11KeyPlayer* player,
                           QWidget* parent)
    : QDialog(parent), settings_(settings), devices_(devices), player_(player) {
    setObjectName("CTransferDlg");
    setWindowIcon(QIcon(resourceIcon(kIconDialog)));
    root_ = EmbedTemplate(102, this);
    finder_ = Control<QLabel>(root_, kFinder);
    targetIcon_ = Control<QLabel>(root_, kTargetIcon);
    targetTitle_ = Control<QLabel>(root_, kTargetTitle);
    if (finder_) {
        finder_->setPixmap(resourceIcon(kIconFinderAtRest));
        // The filter turns mouse presses, moves and releases on the finder label into the finder
        // tool.
        finder_->installEventFilter(this);
    }
    if (targetIcon_)
        targetIcon_->setFixedSize(32, 32);
    if (targetTitle_) {
        QFont font = targetTitle_->font();
        font.setPixelSize(14);
        targetTitle_->setFont(font);
    }
    if (auto* close = Control<QPushButton>(root_, kCloseButton))
        connect(close, &QPushButton::clicked, this, &CTransferDlg::reject);
    if (auto* settingsButton = Control<QPushButton>(root_, kSettingsButton))
        connect(settingsButton, &QPushButton::clicked, this, &CTransferDlg::RunSettings);
    for (Command command : {Command::TransferStart, Command::TransferStop}) {
        if (auto* button = Control<QPushButton>(root_, CommandNumber(command))) {
            // Keeps the button from becoming the dialog's default button when it has focus.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, command] { OnCommand(command); });
        }
    }
    typingModeLabel_ = new QLabel(root_ ? root_ : this);
    typingModeLabel_->setObjectName("typingMode");
    // Both labels go into new rows at the bottom of the template's grid, spanning all columns.
    // Without a grid layout they are created but not placed.
    if (auto* grid = root_ ? qobject_cast<QGridLayout*>(root_->layout()) : nullptr)
        grid->addWidget(typingModeLabel_, grid->rowCount(), 0, 1, grid->columnCount());
    // sessionFacts can be replaced. By default it reads the environment, counts an X display only
    // when an X11 key player exists, and counts a virtual keyboard only in a Wayland session that
    // offers one.
    sessionFacts = [this] {
        SessionFacts facts =
            ReadSessionEnvironment([](const char* name) { return qEnvironmentVariable(name).toStdString(); });
        facts.x11Display = player_ != nullptr;
        facts.virtualKeyboard = facts.waylandSession && CWaylandVirtualKeyboard::Offered();
        return facts;
    };
    // Where no key can be watched, the desktop's own shortcut runs "Pondra --trigger".
    triggerCommandLabel_ = new QLabel(Resources().String(kTriggerCommandHelp), root_ ? root_ : this);
    triggerCommandLabel_->setObjectName("triggerCommand");
    triggerCommandLabel_->setWordWrap(true);
    triggerCommandLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto* grid = root_ ? qobject_cast<QGridLayout*>(root_->layout()) : nullptr)
        grid->addWidget(triggerCommandLabel_, grid->rowCount(), 0, 1, grid->columnCount());
    typingMode_ = ChooseTypingMode(sessionFacts());
    typingModeLabel_->setText(TypingModeText());
    // The trigger-command help is hidden only in the plain X11 mode.
    triggerCommandLabel_->setVisible(typingMode_ != TypingMode::X11);
    // Always on top, without moving or resizing. A window of its own rather than a transient of the main
    // frame: window managers raise a transient's parent with it, and a click here would bring the
    // maximised main frame up over the target. Modal to the main frame only, so the tray icon answers.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::WindowModal);

    deviceType_ = settings_.balance;
    intervalSeconds_ = settings_.IntervalSeconds();
    // These start-up values come from the saved settings, and RunSettings refreshes them after
    // every settings sheet.
    ParseInterfaceIndices(settings_.serial, interface_);
    intervalTimer_.setInterval(kIntervalTimerPeriodMs);
    connect(&intervalTimer_, &QTimer::timeout, this, &CTransferDlg::OnIntervalTimer);

    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnTrayActivated(static_cast<int>(reason)); });
    // The tray starts with the same icon id that stopRun and an unserved Start use.
    showTrayIcon(1002);
    tray_->show();
}

CTransferDlg::~CTransferDlg() {
    // A filter that is still installed is removed before the link is closed.
    if (filterInstalled_)
        UninstallFilter();
    link_.Disconnect();
}

_XDisplay* CTransferDlg::display() const {
    return player_ ? player_->Display() : nullptr;
}

bool CTransferDlg::Initialise() {
    // The filter sends the trigger key to this window, so the window must exist first.
    winId();
    trigger_ = std::make_unique<CTriggerEventFilter>(*this);
    // InstallFilter reports success as 1. The result is kept so that done and the destructor know
    // whether to undo the install.
    filterInstalled_ = InstallFilter(static_cast<unsigned long>(winId())) == 1;
    // "Pondra --trigger" is a second way to trigger on X11, and the only one where no key can be
    // grabbed (a Wayland desktop): there the desktop's own shortcut runs the command.
    const bool listening = ListenForTriggerCommand();
    // Success needs either the key filter, or a listening trigger command in a Wayland session.
    // Otherwise a message is shown and false is returned.
    if (filterInstalled_)
        return true;
    if (listening && sessionFacts().waylandSession)
        return true;
    ShowMessageId(17102);
    return false;
}

bool CTransferDlg::ListenForTriggerCommand() {
    if (!triggerCommand_)
        triggerCommand_ = std::make_unique<CTriggerCommandListener>([this] { OnTriggerKey(); });
    // The listener is created once. Later calls reuse it and only call Listen again if it is not
    // already listening.
    return triggerCommand_->Listening() || triggerCommand_->Listen();
}

int CTransferDlg::exec() {
    if (!Initialise()) {
        // Going through done even on failure releases whatever Initialise did set up, such as the
        // trigger listener.
        done(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void CTransferDlg::done(int result) {
    // Every way out gives the trigger key back, Enter as well as Esc and the close button.
    if (filterInstalled_) {
        UninstallFilter();
        filterInstalled_ = false;
    }
    trigger_.reset();
    triggerCommand_.reset();
    // Also stops the run, which closes the link and the big display and shows the idle tray icon.
    stopRun();
    QDialog::done(result);
}

bool CTransferDlg::OnCommand(Command command) {
    switch (command) {
    case Command::TransferStart:
        startRun();
        return true;
    case Command::TransferStop:
        stopRun();
        show();
        raise();
        activateWindow();
        return true;
    case Command::ShowBigDisplay:
        // A visible dialog leaves the opening of the display to the next Start. A hidden one opens
        // the display at once, unless one is already open.
        if (isVisible()) {
            settings_.bigView = true; // the display opens with the next run
        } else if (!bigDisplay_) {
            openBigDisplay();
            settings_.bigView = true;
        }
        return true;
    default:
        return false;
    }
}

void CTransferDlg::RunSettings() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers only building the sheet. The key layout is passed only when an X11
    // player exists.
    CBalanceSheet sheet(settings_, devices_, deviceType_, player_ ? &player_->Layout() : nullptr, this);
    QApplication::restoreOverrideCursor();
    // When runSheet is set, it runs the sheet in place of a modal exec.
    if (runSheet)
        runSheet(sheet);
    else
        sheet.exec();
    // The interface indices are parsed again only when the sheet stored an interface.
    if (sheet.Interface().Stored())
        ParseInterfaceIndices(settings_.serial, interface_);
    // Whatever the sheet's outcome: the trigger key, the interval and the device type follow the settings.
    SetHotkey(static_cast<unsigned long>(settings_.TriggerVirtualKey()));
    intervalSeconds_ = settings_.IntervalSeconds();
    deviceType_ = settings_.balance;
}

void CTransferDlg::startRun() {
    // Whatever is left of a previous run is torn down first, so every Start begins from the idle
    // state.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    link_.Disconnect();
    closeBigDisplay();
    showTrayIcon(1002);
    run_.Stop();
    intervalTimer_.stop();
    QApplication::restoreOverrideCursor();

    // Every Start shows the settings sheet before the typing mode is chosen.
    RunSettings();
    if (!chooseTypingMode())
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (settings_.bigView)
        openBigDisplay();
    // With no target, no big display and no virtual keyboard there is nothing to serve, so no link
    // is opened.
    if (target_ == 0 && !settings_.bigView && typingMode_ != TypingMode::VirtualKeyboard) {
        showTrayIcon(1002);
        QApplication::restoreOverrideCursor();
        return;
    }
    connectLink();
    // Only a connected link starts the run and switches the tray icon. The interval timer runs
    // only in the interval trigger mode.
    if (link_.IsConnected()) {
        run_.Start(settings_.triggerMode, intervalSeconds_);
        if (settings_.triggerMode == TransferSettings::kTriggerByInterval)
            intervalTimer_.start();
        showTrayIcon(1001);
    }
    QApplication::restoreOverrideCursor();
}

QString CTransferDlg::TypingModeText() const {
    // Each mode names a string at a fixed offset from kTypingModeNames. A virtual keyboard with a
    // chosen Wayland window uses its own string instead.
    int name = kTypingModeNames + 4; // none
    switch (typingMode_) {
    case TypingMode::X11:
        name = kTypingModeNames;
        break;
    case TypingMode::X11OnWayland:
        name = kTypingModeNames + 1;
        break;
    case TypingMode::VirtualKeyboard:
        name = waylandTarget_ != 0 ? kIntoChosenWaylandWindow : kTypingModeNames + 2;
        break;
    case TypingMode::RemoteDesktop:
        name = kTypingModeNames + 3;
        break;
    case TypingMode::None:
        break;
    }
    return Resources().String(kTypingModeText).arg(Resources().String(name));
}

bool CTransferDlg::chooseTypingMode() {
    SessionFacts facts = sessionFacts();
    // The Wayland player is opened only when a virtual keyboard would be chosen. If it cannot be
    // opened, the mode is chosen again without one.
    if (ChooseTypingMode(facts) == TypingMode::VirtualKeyboard && !waylandPlayer_) {
        waylandPlayer_ = CWaylandKeyPlayer::Open(nullptr);
        facts.virtualKeyboard = waylandPlayer_ != nullptr; // offered, but not to us: the next way
    }
    typingMode_ = ChooseTypingMode(facts);
    typingModeLabel_->setText(TypingModeText());
    triggerCommandLabel_->setVisible(typingMode_ != TypingMode::X11);
    // When no way to type exists and either a target is set or there is no big display, the user
    // is warned. The run still goes on when the big display is wanted.
    if (typingMode_ == TypingMode::None && (target_ != 0 || !settings_.bigView)) {
        // Never a run that silently types nothing: say why, and what the user can do.
        ShowMessageId(kCannotType, suite::MessageIcon::Warning);
        return settings_.bigView;
    }
    // This notice appears at most once for each dialog.
    if (typingMode_ == TypingMode::X11OnWayland && !toldAboutXWayland_) {
        toldAboutXWayland_ = true;
        ShowMessageId(kXWaylandReachesX11Only, suite::MessageIcon::Information);
    }
    return true;
}

void CTransferDlg::connectLink() {
    // Bytes and a reply left from an earlier link are dropped before connecting.
    assembler_.Clear();
    reply_.clear();
    const int index = interface_.interfaceIndex;
    if (index < 0)
        return; // no interface: the run does not start
    // Indices 1 to 4 are serial ports. Index 0 and any index above 4 use TCP/IP.
    const bool serial = index >= 1 && index <= 4;
    auto device = std::make_shared<CWaage>();
    device->name = deviceType_;
    device->command = settings_.command;
    device->interface = settings_.serial;
    link_.SetKind(serial ? kConnectionSerial : kConnectionTcp);
    // The link reports through message callbacks: a received serial byte goes to the assembler,
    // and a lost link stops the run.
    bool connected = link_.Connect(device, this, [this](int message, unsigned wParam, int) {
        if (message == WM_LINK_RXCHAR)
            onSerialByte(static_cast<unsigned char>(wParam));
        else if (message == WM_LINK_LOST)
            stopRun(); // the link has said why once; the user can start again when the device is back
    });
    if (connected)
        return;
    if (serial)
        interface_.interfaceIndex = 0; // told by the link; the stored interface falls back to TCP/IP
    else if (settings_.serial.empty())
        ShowMessageId(17100); // the link says nothing about a missing address, but no run starts
}

void CTransferDlg::stopRun() {
    link_.Disconnect();
    closeBigDisplay();
    intervalTimer_.stop();
    run_.Stop();
    showTrayIcon(1002);
}

void CTransferDlg::openBigDisplay() {
    auto* big = new CBigValueDlg(this);
    // The display deletes itself when closed. Its OnClosed callback clears bigDisplay_ and, when
    // no target is set, also ends the run.
    big->setAttribute(Qt::WA_DeleteOnClose);
    // A decimalFormat of 1 turns the decimal point off; every other value keeps it.
    big->SetDecimalPoint(settings_.decimalFormat != 1);
    big->OnClosed([this] {
        settings_.bigView = false;
        bigDisplay_ = nullptr;
        if (target_ == 0) { // nothing left to serve: the run ends
            showTrayIcon(1002);
            run_.Stop();
            intervalTimer_.stop();
        }
    });
    bigDisplay_ = big;
    placeBeside(big);
    big->show();
}

void CTransferDlg::placeBeside(QWidget* window) const {
    // The new window keeps clear of this one, so Start, Stop and the target stay in sight. Before it is
    // shown a window has no frame yet: it will get one like this dialog's.
    QScreen* screen = this->screen();
    if (!screen)
        return;
    // The dialog's frame minus its client size is added to the new window's size. For example, a
    // 300 by 200 window with a 2 by 30 decoration is placed as 302 by 230.
    QSize decoration = isVisible() ? frameGeometry().size() - size() : QSize();
    window->move(PlaceBesideClearOf(frameGeometry(), ScreenRectOf(display(), target_),
                                    window->size() + decoration, screen->availableGeometry(), kPlacementGap));
}

void CTransferDlg::closeBigDisplay() {
    // bigDisplay_ is cleared and the OnClosed callback is detached before the delete, so nothing
    // from that callback runs during it.
    if (bigDisplay_) {
        CBigValueDlg* big = bigDisplay_;
        bigDisplay_ = nullptr;
        big->OnClosed(nullptr);
        delete big;
    }
}

void CTransferDlg::showTrayIcon(int id) {
    trayIcon_ = id;
    tray_->setIcon(QIcon(resourceIcon(id)));
    // The tooltip is cut to its first 63 characters.
    tray_->setToolTip(Resources().String(id).left(63));
}

QMenu* CTransferDlg::TrayMenu() {
    // The first action becomes the default, and it is also the one a double-click runs. Each
    // action's enabled state follows the tray rule for the current big-view setting.
    QMenu* menu = BuildPopupMenu(1001, this, [this](Command command) { OnCommand(command); });
    const QList<QAction*> actions = menu->actions();
    if (!actions.isEmpty())
        menu->setDefaultAction(actions.front());
    for (QAction* action : actions) {
        CommandState state =
            TrayCommandStateOf(static_cast<Command>(action->data().toInt()), settings_.bigView);
        action->setEnabled(state.enabled);
    }
    return menu;
}

void CTransferDlg::OnTrayActivated(int reason) {
    if (reason == QSystemTrayIcon::Context) {
        QMenu* menu = TrayMenu();
        // The context menu deletes itself once it is closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        activateWindow();
        menu->popup(QCursor::pos());
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        // The menu is built only to find its first action and is deleted on return.
        std::unique_ptr<QMenu> menu(TrayMenu());
        if (!menu->actions().isEmpty())
            OnCommand(static_cast<Command>(menu->actions().front()->data().toInt()));
    }
}

// ---- Requests and the hand-over --------------------------------------------------------------------

void CTransferDlg::timerEvent(QTimerEvent* event) {
    // Timer id 2 is treated as a trigger key and takes the same path as the trigger command
    // listener.
    if (event->timerId() == kTriggerTimerId) {
        OnTriggerKey();
        return;
    }
    QDialog::timerEvent(event);
}

bool CTransferDlg::timersCount() const {
    // Decided through CTransferRun::TimersCount from three inputs: the run state, whether there is
    // a place to type into, and the big-view setting. A chosen Wayland window counts only while it
    // still exists; otherwise the X11 target window must exist.
    const bool typesOnWayland = typingMode_ == TypingMode::VirtualKeyboard && waylandPlayer_;
    const bool waylandTargetGone =
        waylandTarget_ != 0 && (!windowList_ || !windowList_->Exists(waylandTarget_));
    return CTransferRun::TimersCount(
        run_.Stopped(), (typesOnWayland && !waylandTargetGone) || x11::WindowExists(display(), target_),
        settings_.bigView);
}

CWaylandToplevels* CTransferDlg::windowList() {
    // The Wayland window list is opened on first use, only in virtual-keyboard mode, and is kept
    // afterwards.
    if (!windowList_ && typingMode_ == TypingMode::VirtualKeyboard)
        windowList_ = CWaylandToplevels::Open(nullptr);
    return windowList_.get();
}

bool CTransferDlg::waylandTargetInFront() {
    // With no chosen Wayland window, the focused window counts as being in front.
    return waylandTarget_ == 0 || (windowList_ && windowList_->IsActive(waylandTarget_));
}

std::vector<WaylandWindow> CTransferDlg::WaylandWindows() {
    CWaylandToplevels* list = windowList();
    return list ? list->Windows() : std::vector<WaylandWindow>{};
}

QMenu* CTransferDlg::WaylandWindowMenu() {
    auto* menu = new QMenu(this);
    for (const WaylandWindow& window : WaylandWindows()) {
        // Titles are cut to kMaxTitleLength characters, and the app id follows in parentheses when
        // there is one.
        QString text = QString::fromStdString(window.title).left(kMaxTitleLength);
        if (!window.appId.empty())
            text += QStringLiteral(" (%1)").arg(QString::fromStdString(window.appId));
        QAction* action = menu->addAction(QIcon::fromTheme(QString::fromStdString(window.appId)), text);
        // The window entry is captured by value, so each action keeps its own copy.
        connect(action, &QAction::triggered, this, [this, window] { SetWaylandTarget(window); });
    }
    return menu;
}

void CTransferDlg::SetWaylandTarget(const WaylandWindow& window) {
    waylandTarget_ = window.id;
    if (targetTitle_)
        targetTitle_->setText(QString::fromStdString(window.title).left(kMaxTitleLength));
    if (targetIcon_)
        targetIcon_->setPixmap(QIcon::fromTheme(QString::fromStdString(window.appId)).pixmap(32, 32));
    typingModeLabel_->setText(TypingModeText());
}

void CTransferDlg::OnIntervalTimer() {
    if (!timersCount())
        return;
    // The run, not the timer, decides whether this tick sends a request.
    if (run_.OnIntervalTick())
        request();
}

void CTransferDlg::OnTriggerKey() {
    // Every trigger is counted, including those ignored below.
    ++triggerKeys_;
    if (!timersCount())
        return;
    if (run_.OnTriggerKey())
        request();
}

void CTransferDlg::request() {
    // Without a parsed interface no request is sent and nothing is counted.
    if (interface_.interfaceIndex < 0)
        return;
    ++requests_;
    std::optional<std::string> received = link_.Request(settings_.command);
    if (received) // TCP/IP: the reply is here; a serial reply comes byte by byte
        HandOver(CutAtCarriageReturn(*received));
}

void CTransferDlg::onSerialByte(unsigned char byte) {
    // Feed returns a value only when it has a reply ready; until then the bytes accumulate in the
    // assembler.
    if (std::optional<std::string> reply = assembler_.Feed(byte, deviceType_, false))
        HandOver(*reply);
}

void CTransferDlg::HandOver(const std::string& reply) {
    // reply_ holds the reply only during the hand-over: TransferValue reads it, and it is cleared
    // at the end.
    reply_ = reply;
    ++handOvers_;
    int delivered = TransferValue();
    bool shown = false;
    // The big display shows the reading whether or not it was typed.
    if (bigDisplay_) {
        if (std::optional<Reading> reading = ParseTransfer(reply_, deviceType_)) {
            bigDisplay_->SetValue(TextToDouble(reading->valueText));
            bigDisplay_->SetUnit(reading->unit);
            shown = true;
        }
    }
    // The beep is decided from three things: whether the target is in front or a big display is
    // open, the beep setting, and whether the reading was typed or shown.
    if (CTransferRun::ShouldBeep(frontIsTarget() || bigDisplay_, settings_.beep, delivered == 1 || shown))
        Beep(700, 100);
    reply_.clear();
}

bool CTransferDlg::frontIsTarget() const {
    if (waylandTarget_ != 0 && windowList_)
        return windowList_->IsActive(waylandTarget_);
    return target_ != 0 && x11::FrontTopLevel(display()) == target_;
}

int CTransferDlg::TransferValue() {
    // On a Wayland desktop without a window list the values go to the focused window.
    const bool intoFocus = typingMode_ == TypingMode::VirtualKeyboard && waylandPlayer_;
    // The Wayland player types into the focused window. Otherwise the X11 player is used when one
    // exists.
    CKeyStringPlayer* player =
        intoFocus ? &waylandPlayer_->Player() : (player_ ? &player_->Player() : nullptr);
    const bool busy = player && player->IsBusy();
    if (intoFocus) {
        // With a window chosen from the desktop's list, only while that window is active.
        const bool exists = waylandTarget_ == 0 || (windowList_ && windowList_->Exists(waylandTarget_));
        // The refusal reason is kept in lastRefusal_, and any refusal returns 0 before the reply
        // is parsed.
        lastRefusal_ = CheckTransfer(busy, run_.Stopped(), exists, exists && waylandTargetInFront());
    } else {
        const bool exists = x11::WindowExists(display(), target_);
        lastRefusal_ = CheckTransfer(busy, run_.Stopped(), exists, exists && frontIsTarget());
    }
    if (lastRefusal_ != TransferRefusal::NotRefused)
        return 0;
    // A reply that does not parse types nothing and returns 0.
    std::optional<Reading> reading = ParseTransfer(reply_, deviceType_);
    if (!reading)
        return 0;
    std::string keys = ComposeTransferText(settings_, *reading, [] { return TimeStamp::Now(); });
    // A key string the player refuses is not typed and not reported; the reading still counts.
    player->Play(keys);
    return 1;
}

// ---- The finder tool -------------------------------------------------------------------------------

bool CTransferDlg::eventFilter(QObject* watched, QEvent* event) {
    // Every press, move and release on the finder is consumed here. A press with any button other
    // than the left does nothing.
    if (watched == finder_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                BeginFinder();
            return true;
        case QEvent::MouseMove:
            if (finderActive_)
                UpdateFinder();
            return true;
        case QEvent::MouseButtonRelease:
            if (finderActive_)
                EndFinder();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CTransferDlg::BeginFinder() {
    // Wayland lets no program look under the pointer; where the desktop lists its windows, pick one.
    if (windowList()) {
        QMenu* menu = WaylandWindowMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(finder_ ? finder_->mapToGlobal(QPoint(0, finder_->height())) : QCursor::pos());
        return;
    }
    finderActive_ = true;
    if (finder_) {
        finder_->setPixmap(resourceIcon(kIconFinderDragging));
        // Grabbing the mouse keeps move and release events coming to the finder while the pointer
        // is over other windows, with the finder cursor shown.
        finder_->grabMouse(finderCursor());
    }
}

void CTransferDlg::UpdateFinder() {
    _XDisplay* d = display();
    x11::WindowId under = x11::TopLevelUnderPointer(d);
    // When the pointer is over this dialog itself, the target is cleared and the over-dialog icon
    // is shown.
    if (under != 0 && under == x11::TopLevelOf(d, static_cast<x11::WindowId>(winId()))) {
        target_ = 0;
        if (targetIcon_)
            targetIcon_->setPixmap(resourceIcon(kIconOverDialog));
        if (targetTitle_)
            targetTitle_->clear();
        return;
    }
    // Over the bare desktop or a window without an icon there is nothing to type into, and the window
    // chosen before must not stay: the user has moved away from it.
    std::optional<x11::WindowIcon> icon = under != 0 ? x11::IconOf(d, under) : std::nullopt;
    if (!icon) {
        target_ = 0;
        if (targetIcon_)
            targetIcon_->clear();
        if (targetTitle_)
            targetTitle_->clear();
        if (finder_)
            finder_->setPixmap(resourceIcon(kIconFinderDragging));
        return;
    }
    // A window with an icon becomes the target at once, during the drag. Releasing the button only
    // ends the tool.
    target_ = under;
    if (targetIcon_)
        targetIcon_->setPixmap(iconPixmap(*icon));
    if (targetTitle_)
        targetTitle_->setText(QString::fromStdString(x11::TitleOf(d, under)).left(kMaxTitleLength));
}

void CTransferDlg::EndFinder() {
    if (finder_) {
        finder_->setPixmap(resourceIcon(kIconFinderAtRest));
        finder_->releaseMouse();
    }
    finderActive_ = false;
}

void CTransferDlg::SetTarget(x11::WindowId window) {
    // Only the id is stored; the icon and title shown stay as they were.
    target_ = window;
}

QString CTransferDlg::TargetTitle() const {
    return targetTitle_ ? targetTitle_->text() : QString();
}

} // namespace pondra
