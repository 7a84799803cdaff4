#pragma once

#include "pondra/big_value_dialog.h"
#include "pondra/commands.h"
#include "pondra/device_registry.h"
#include "pondra/document_link.h"
#include "pondra/interface_string.h"
#include "pondra/reply_parser.h"
#include "transfer_run.h"
#include "transfer_settings.h"
#include "typing_mode.h"
#include "wayland_toplevels.h"
#include "x11_windows.h"

#include <functional>
#include <memory>

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace pondra {

class CBalanceSheet;
class CTriggerCommandListener;
class CWaylandKeyPlayer;
class CTriggerEventFilter;
class CX11KeyPlayer;

// Dialog 102, always on top: choose the target window with the finder tool, set up the transfer, start
// and stop runs, and watch the state in the notification area. Each reading the instrument sends during a
// run is typed into the target window by the main frame's keystroke player.
class CTransferDlg : public QDialog {
    Q_OBJECT
public:
    // `player` may be null (no X display): nothing is typed then.
    CTransferDlg(TransferSettings& settings, CDeviceRegistry& devices, CX11KeyPlayer* player,
                 QWidget* parent = nullptr);
    ~CTransferDlg() override;

    // Installs the trigger key filter with this window as its target; false (after message 17102) when
    // the key cannot be had.
    bool Initialise();
    // Offers "Pondra --trigger" on the session bus while the dialog is open; false when it cannot.
    bool ListenForTriggerCommand();
    // Initialises first; when that fails ends at once.
    int exec() override;
    void done(int result) override;

    // Start, stop and the big display; false for any other command.
    bool OnCommand(Command command);
    // Button 1020 and the start command's first part: the settings sheet and what follows from it.
    void RunSettings();
    // Types the latest reply into the target: 1 when a key string went to the player, 0 otherwise.
    int TransferValue();
    // A complete reply: transfer, big display, beep.
    void HandOver(const std::string& reply);
    // Timer 1 (each second of an interval run) and timer 2 (the trigger key).
    void OnIntervalTimer();
    void OnTriggerKey();

    // The finder tool: press on 1003, move, release.
    void BeginFinder();
    void UpdateFinder();
    void EndFinder();
    x11::WindowId Target() const { return target_; }
    // On a Wayland desktop with a window list the finder is that list: the open windows, and the one
    // chosen (0 for none: values then go to the focused window).
    std::vector<WaylandWindow> WaylandWindows();
    QMenu* WaylandWindowMenu();
    void SetWaylandTarget(const WaylandWindow& window);
    std::uint64_t WaylandTarget() const { return waylandTarget_; }
    void SetTarget(x11::WindowId window);
    QString TargetTitle() const;

    // Tray icon: 1001 while running, 1002 while stopped.
    int TrayIcon() const { return trayIcon_; }
    // Menu 1001 with its states as the tray's right click shows it; the caller owns it.
    QMenu* TrayMenu();
    void OnTrayActivated(int reason);

    CBigValueDlg* BigDisplay() const { return bigDisplay_; }
    const CTransferRun& Run() const { return run_; }
    const std::string& DeviceType() const { return deviceType_; }
    bool IsConnected() const { return link_.IsConnected(); }
    // The interface the run uses: 0 TCP/IP, 1 to 4 COM1 to COM4, below 0 none. Read from "Serial" when the
    // dialog opens and whenever the interface page stores; a serial port that fails to open sets it to 0.
    int InterfaceIndex() const { return interface_.interfaceIndex; }
    // Tells what the last TransferValue decided (for the run's users and the tests).
    TransferRefusal LastRefusal() const { return lastRefusal_; }
    // Counters for watching a run: replies handed over, requests sent, trigger keys received.
    int HandOvers() const { return handOvers_; }
    int Requests() const { return requests_; }
    int TriggerKeys() const { return triggerKeys_; }
    bool FinderActive() const { return finderActive_; }

    // Runs the settings sheet; by default modally. Tests put their own hand here.
    std::function<void(CBalanceSheet&)> runSheet;
    // What the session offers for typing, read at each Start; by default from the environment and the
    // player's display. Tests put their own facts here.
    std::function<SessionFacts()> sessionFacts;
    // The way of typing the last Start chose, as the dialog shows it.
    TypingMode CurrentTypingMode() const { return typingMode_; }
    QString TypingModeText() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startRun();
    void stopRun();
    void connectLink();
    void closeBigDisplay();
    void openBigDisplay();
    // Moves a window this dialog opens so that it does not cover the dialog.
    void placeBeside(QWidget* window) const;
    void showTrayIcon(int id);
    void request();
    // Chooses how values are typed and tells the user when that cannot reach every window; false when
    // the run has nothing to do (no typing and no big display).
    bool chooseTypingMode();
    void onSerialByte(unsigned char byte);
    _XDisplay* display() const;
    bool frontIsTarget() const;
    // Whether timer messages count: a run, and something to serve (a target, the big display, or the
    // focused window of a Wayland desktop, where no target can be chosen).
    bool timersCount() const;

    TransferSettings& settings_;
    CDeviceRegistry& devices_;
    CX11KeyPlayer* player_;
    QWidget* root_ = nullptr;
    QLabel* finder_ = nullptr;
    QLabel* targetIcon_ = nullptr;
    QLabel* targetTitle_ = nullptr;
    QLabel* typingModeLabel_ = nullptr;
    TypingMode typingMode_ = TypingMode::X11;
    std::unique_ptr<CWaylandKeyPlayer> waylandPlayer_;
    bool toldAboutXWayland_ = false;
    // The desktop's window list where it has one, opened when first needed.
    CWaylandToplevels* windowList();
    std::unique_ptr<CWaylandToplevels> windowList_;
    std::uint64_t waylandTarget_ = 0;
    // Whether the Wayland way of typing may type now: the chosen window is active, or none is chosen.
    bool waylandTargetInFront();

    x11::WindowId target_ = 0;
    bool finderActive_ = false;
    bool filterInstalled_ = false;
    std::unique_ptr<CTriggerEventFilter> trigger_;
    std::unique_ptr<CTriggerCommandListener> triggerCommand_;
    QLabel* triggerCommandLabel_ = nullptr;

    CTransferRun run_;
    std::string deviceType_;
    int intervalSeconds_ = 1;
    QTimer intervalTimer_;
    InterfaceSelection interface_;
    DocumentLink link_;
    SerialReplyAssembler assembler_;
    std::string reply_;
    QPointer<CBigValueDlg> bigDisplay_;
    QSystemTrayIcon* tray_ = nullptr;
    int trayIcon_ = 0;
    TransferRefusal lastRefusal_ = TransferRefusal::Stopped;
    int handOvers_ = 0;
    int requests_ = 0;
    int triggerKeys_ = 0;
};

} // namespace pondra
