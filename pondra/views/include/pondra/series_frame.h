#pragma once

#include "pondra/command_state.h"

#include <QWidget>

class QTabWidget;

namespace pondra {

class CBigView;
class CRealTime;
class CDeviceRegistry;
class CVazovoView;
class CVoskBCDoc;
class CVoskBCView;

// A series window: the settings tab (the form) and the data tab (grid left, big value view above the
// chart area right).
class CChildFrame : public QWidget, public CCommandTarget {
    Q_OBJECT
public:
    // Takes ownership of the document.
    CChildFrame(CVoskBCDoc* document, CDeviceRegistry& devices, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CVoskBCDoc& Document() { return *document_; }
    CVazovoView& SettingsView() { return *form_; }
    CVoskBCView& Grid() { return *grid_; }
    CBigView& BigView() { return *bigView_; }
    CRealTime& Chart() { return *chart_; }
    QTabWidget& Tabs() { return *tabs_; }
    // Switches to a tab as the user would: leaving the settings tab validates the form first.
    bool ShowTab(int index);

    // A new window shows the grid's three columns whole beside the chart.
    QSize sizeHint() const override;
    static constexpr int kGridWidth = 195;
    static constexpr int kChartWidth = 600;
    static constexpr int kBigViewHeight = 150;
    static constexpr int kChartHeight = 420;

    bool OnCommand(Command command) override;
    bool OnUpdateCommand(Command command, CommandState& state) override;
    static constexpr int kMenuId = 129;
    int MenuId() const override { return kMenuId; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The document's title, with "*" while it has unsaved changes.
    void updateTitle();

    CVoskBCDoc* document_;
    QTabWidget* tabs_ = nullptr;
    CVazovoView* form_ = nullptr;
    CVoskBCView* grid_ = nullptr;
    CBigView* bigView_ = nullptr;
    CRealTime* chart_ = nullptr;
    bool switching_ = false;
};

} // namespace pondra
