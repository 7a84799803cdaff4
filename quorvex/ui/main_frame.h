#pragma once

#include "comm_messenger.h"
#include "hexdump_export_dialog.h"
#include "quorvex/commands.h"
#include "quorvex/receive_log.h"
#include "tamsel_doc.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

class CAppContext;
struct CommandState;
class CDataListBar;
class CHexEditView;
class CMonitorMode;
class COptionsSheet;
class CStatusPane;
class CTxPane;
class CTamselView;
class LanguageManager;
class QAction;
class QActionGroup;
class CChoiceMenu;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;

namespace suite {
enum class HelpLanguage;
class ProgramHelp;
} // namespace suite

enum class PortState { Opened, Closed, Failed };

// The main window: menus, toolbars, the receive views, the bars and the status bar. It turns the engine's
// messages into display updates and counts; the logic lives in the engine, the store and the dump code.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kCounterTimer = 1;

    CMainFrame(CAppContext& context, LanguageManager& language,
               std::vector<std::filesystem::path> shippedFolders, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Engine commands.
    void OpenPortCommand();
    void ClosePortCommand();
    void OnPortSwitch();
    void UpdatePortStatus(PortState state);
    QString PortStatusText() const;

    // Engine messages.
    int OnCommRxData(int wParam, int lParam);
    void OnCommPoll(int wParam, int lParam);
    void OnCommTxDone(int wParam, int lParam);
    void OnCommEcho();
    void OnConnectionLost();

    // Receive display.
    void AppendReceived(const char* data, std::size_t length);
    void SetDisplayData(bool on);
    void SetHexDisplay(bool on);
    void ClearInput();
    void ResetCounter();
    void CopySelection();
    void SelectAll();
    bool SaveReceived(const QString& file);
    // Times before received lines (View > Timestamps).
    void SetTimestamps(int mode);
    // The live log of what the receive area gets; a failure to start or to write is reported and ends it.
    bool StartLogging(const LogSettings& settings);
    void StopLogging();
    const ReceiveLog& Log() const { return log_; }
    void ExportHexDump();
    void UpdateCounters();
    void SwitchLanguage(const std::string& displayName);
    // Help > User manual (F1): the manual in the interface's language, in the program's own window.
    void OpenHelp();
    suite::HelpLanguage HelpLanguage() const;

    CTamselView* TextView() const { return textView_; }
    // The port monitor; null while monitor support is off.
    CMonitorMode* Monitor() const { return monitor_; }
    QTabBar* WorkModeTabs() const { return modeTabs_; }
    void SetMonitorMode();
    CHexEditView* HexView() const { return hexView_; }
    CTamselDoc& Document() { return doc_; }
    QAction* Action(Command command) const;
    QMenu* LanguageMenu() const { return languageMenu_; }
    CChoiceMenu* LineEndMenu() const { return lineEndMenu_; }
    CChoiceMenu* TimestampMenu() const { return timestampMenu_; }
    CChoiceMenu* CodePageMenu() const { return codePageMenu_; }
    // The code page in use: the one chosen, else the one of the interface language.
    int EffectiveCodePage() const;
    QAction* StartLogAction() const { return startLogAction_; }
    QAction* StopLogAction() const { return stopLogAction_; }
    QAction* ReconnectAction() const { return reconnectAction_; }
    // True while a lost port waits for its device to return.
    bool WaitingToReconnect() const;
    QString CounterText(int pane) const;
    // Brings every command's enable and check state up to date with the window's state.
    void UpdateCommandStates();
    CommandState CurrentCommandState() const;

    // Transmit, options, file transfer and data lists.
    void OnConfiguration();
    void OnTransferFile();
    void ToggleSendingBar();
    void EditCommand(Command command);
    CTxPane* TxPane() const { return txPane_; }
    CStatusPane* StatusPane() const { return statusPane_; }
    CDataListBar* DataListBar() const { return dataListBar_; }
    // The status bar's prompt handling: a prompt of the Send command stops a cyclic send unless it came
    // from highlighting the Send menu item.
    void ShowPrompt(const QString& text);
    void SetHighlightedCommand(Command command) { highlightedCommand_ = command; }

    // Modal dialogs the tests answer themselves.
    std::function<bool(COptionsSheet&)> runOptionsDialog;
    std::function<QString(const QString& proposed, const QString& filter)> chooseSaveFile;
    std::function<bool(HexDumpExportValues&)> runExportDialog;
    std::function<bool(LogSettings&)> runLogDialog;
    // The line status pane refresh and visibility (the line status pane plugs in here).
    std::function<void(int requestCode)> refreshLineStatus;
    std::function<void(bool show)> showLineStatus;
    std::function<bool()> lineStatusVisible;
    // True while the transmit pane sends cyclically with auto send on.
    std::function<bool()> cyclicSendRunning;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Reconnect on replug: looks for the lost port's device and opens it again with the same settings.
    void TryReconnect();
    void ApplyCodePage();
    void StopReconnecting();
    void FollowCommandState();
    void CreateActions();
    void AttachHandlers();
    void Handle(Command command, std::function<void()> handler);
    QMenu* AddMenu(QMenu* parent, const char* english, std::initializer_list<Command> items);
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void ApplyAccelerators();
    void Retranslate();
    void AppendLanguageMenu();
    void ShowView(QWidget* view);
    void ShowContextMenu(const QPoint& globalPos);
    // Puts at most 32K bytes on the clipboard: UTF-8 text, or bytes one character each.
    void CopyBytes(const std::string& bytes, bool utf8);
    void ChooseFont();
    void ChooseBackground();
    void ApplyLook();
    void OpenHomePage();
    void CheckNewestVersion();
    void SetTerminalMode();
    void SaveLayout();
    void RestoreLayout();
    std::filesystem::path ShippedFile(const std::string& name) const;
    QString Tr(const char* english) const;
    QString Str(int id) const;

    CAppContext& context_;
    LanguageManager& language_;
    std::vector<std::filesystem::path> shippedFolders_;
    suite::ProgramHelp* help_ = nullptr;
    CommMessenger messenger_;
    CTamselDoc doc_;
    CTxPane* txPane_ = nullptr;
    CStatusPane* statusPane_ = nullptr;
    CDataListBar* dataListBar_ = nullptr;
    Command highlightedCommand_ = Command::None;
    QStackedWidget* views_ = nullptr;
    CMonitorMode* monitor_ = nullptr;
    QTabBar* modeTabs_ = nullptr;
    CTamselView* textView_ = nullptr;
    CHexEditView* hexView_ = nullptr;
    QLabel* portPane_ = nullptr;
    QLabel* txCountPane_ = nullptr;
    QLabel* rxCountPane_ = nullptr;
    QToolBar* mainBar_ = nullptr;
    QToolBar* terminalBar_ = nullptr;
    QToolBar* monitorBar_ = nullptr;
    QToolBar* homeBar_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* monitorMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    CChoiceMenu* lineEndMenu_ = nullptr;
    CChoiceMenu* timestampMenu_ = nullptr;
    CChoiceMenu* codePageMenu_ = nullptr;
    QAction* startLogAction_ = nullptr;
    QAction* stopLogAction_ = nullptr;
    QLabel* logPane_ = nullptr;
    QAction* reconnectAction_ = nullptr;
    QTimer* reconnectTimer_ = nullptr;
    std::int64_t lostAtMs_ = 0;
    ReceiveLog log_;
    QActionGroup* languageGroup_ = nullptr;
    std::map<Command, QAction*> actions_;
    std::vector<std::pair<QMenu*, std::string>> menus_;
    QString txFormat_;
    QString rxFormat_;
    int formatsGeneration_ = -1;
    int counterTimerId_ = 0;
    PortState lastState_ = PortState::Closed;
    bool clipboardHasText_ = false;
    bool languageMenuAdded_ = false;
    bool closing_ = false;
    bool catchUpPending_ = false;
    static constexpr int kCatchUpDelayMs = 20;
    static constexpr int kReconnectPollMs = 250;
};
