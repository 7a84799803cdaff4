#pragma once

#include "quorvex/comm_status.h"

#include <functional>

#include <QDockWidget>

class CAppContext;
class LanguageManager;
class QCheckBox;
class QLabel;

// The line status pane: the modem lines and transmit holds of the open port, refreshed by the engine's
// idle poll and whenever the port status changes.
class CStatusPane : public QDockWidget {
    Q_OBJECT
public:
    // Where the pane reads the port; tests put a double of the port's status queries here.
    struct Source {
        std::function<int(int fd, std::uint32_t& modem)> modem = QueryModemStatus;
        std::function<int(int fd, const DeviceControlBlock& line, CommStatus& status)> status =
            QueryCommStatus;
    };

    CStatusPane(CAppContext& context, const LanguageManager& language, QWidget* parent = nullptr);

    void Refresh(int requestCode);
    void ClearAll();
    void Retranslate();
    void SetSource(Source source) { source_ = std::move(source); }

    // Box states by control id (1004..1007, 1067..1073) and the counters (1074, 1075).
    bool Checked(int id) const;
    std::size_t Counter(int id) const;

private:
    QCheckBox* Box(int id) const;

    CAppContext& context_;
    const LanguageManager& language_;
    Source source_;
    QLabel* caption_;
    std::vector<std::pair<int, QCheckBox*>> boxes_;
    QLabel* txChars_;
    QLabel* rxChars_;
    std::size_t txCount_ = 0;
    std::size_t rxCount_ = 0;
    CommStatus last_;
    bool haveLast_ = false;
};
