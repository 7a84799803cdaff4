#pragma once

#include "quorvex/monitor/monitor_session.h"
#include "quorvex/monitor/record_store.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

class CAppContext;
class CMonitorListModel;
class CSerialMonitorView;
class LanguageManager;
class QDialog;
class QMenu;
class QWidget;

// The port monitor as the main window uses it: the monitored port and its menu, start and stop with
// their messages, the capture into the record store and the list, copy, clear and the monitor log.
class CMonitorMode : public QObject {
    Q_OBJECT
public:
    CMonitorMode(CAppContext& context, const LanguageManager& language, std::filesystem::path helperProgram,
                 QWidget* window);
    ~CMonitorMode() override;

    CSerialMonitorView* View() const { return view_; }
    CMonitorListModel& Model() const { return *model_; }
    monitor::CMonitorRecordStore& Store() { return *store_; }
    monitor::CMonitorSession& Session() { return session_; }

    // The "&Ports" submenu: "Refresh", a separator, one "COMn:\t<device>" item per port.
    QMenu* PortsMenu() const { return portsMenu_; }
    void RefreshPorts();
    void ChoosePort(int comNumber);
    int ChosenPort() const { return chosenPort_; }
    // The toolbar button's popup: the same list.
    void ShowPortPopup(const QPoint& at);

    void StartMonitor();
    void StopMonitor();
    void ToggleCaptureEvents();
    void ToggleAutoScroll();
    void ToggleShowHex();
    void ClearAll();
    // The selected rows as log lines (for the clipboard).
    std::string SelectedText() const;
    void SelectAll();
    // Writes the monitor log through dialog 159; `withHeader` when the log header switch is on.
    bool SaveLog(const std::filesystem::path& file);
    bool Empty() const;
    void Retranslate();

    // Where title and port status go.
    std::function<void(const QString& title, const QString& status)> showState;
    // Runs the log dialog; the tests replace it to answer it themselves.
    std::function<int(QDialog&)> runLogDialog;

private:
    void OnRecordsAdded(std::size_t rows);
    // The helper ended the run because the monitored device went away.
    void OnRunEnded(std::uint32_t status);
    QString DataTitle() const;
    QString Str(int id) const;
    void ShowStateText(const char* pattern);

    CAppContext& context_;
    const LanguageManager& language_;
    QWidget* window_;
    std::unique_ptr<monitor::CMonitorRecordStore> store_;
    std::unique_ptr<CMonitorListModel> model_;
    CSerialMonitorView* view_ = nullptr;
    monitor::CMonitorSession session_;
    QMenu* portsMenu_ = nullptr;
    std::vector<monitor::MonitorPort> ports_;
    int chosenPort_ = 0;
};
