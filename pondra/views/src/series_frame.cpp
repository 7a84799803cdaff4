/*
 * Child window for one series. It takes ownership of the document and shows two tabs: the settings
 * form, and a data page whose splitters hold the grid on the left and the big value view above the
 * chart on the right. The settings tab can be left only when the form validates, and it is
 * disabled while the device is connected. Commands are routed to the document, and the window
 * refuses to close while connected or when the user cancels saving.
 */
#include "pondra/series_frame.h"

#include "pondra/beep.h"
#include "pondra/big_view.h"
#include "pondra/child_window.h"
#include "pondra/messages.h"
#include "pondra/real_time_chart.h"
#include "pondra/resource_bundle.h"
#include "pondra/series_document.h"
#include "pondra/series_form_view.h"
#include "pondra/series_grid_view.h"
#include "pondra/series_io.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pondra {

CChildFrame::CChildFrame(CVoskBCDoc* document, CDeviceRegistry& devices, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName("CChildFrame");
    // As a child of the frame, the document is deleted with it.
    document_->setParent(this);
    tabs_ = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    // These views are created without a parent. They get one when added to the tabs and splitters.
    form_ = new CVazovoView(*document_, devices);
    auto* data = new QSplitter(Qt::Horizontal);
    grid_ = new CVoskBCView(*document_);
    auto* right = new QSplitter(Qt::Vertical);
    bigView_ = new CBigView(*document_);
    chart_ = new CRealTime(*document_);
    right->addWidget(bigView_);
    right->addWidget(chart_);
    right->setSizes({kBigViewHeight, kChartHeight});
    // Extra height goes to the chart, not the big value view.
    right->setStretchFactor(0, 0);
    right->setStretchFactor(1, 1);
    data->addWidget(grid_);
    data->addWidget(right);
    // The grid keeps the width its three columns need; the chart takes what the window gives beyond it.
    data->setSizes({kGridWidth, kChartWidth});
    data->setStretchFactor(0, 0);
    data->setStretchFactor(1, 1);
    tabs_->addTab(form_, Resources().String(17203));
    tabs_->addTab(data, Resources().String(17202));

    // Leaving the settings tab stores the form; when it does not validate the tab stays.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Changing back to tab 0 below fires this handler again. The flag makes that call return
        // at once.
        if (switching_)
            return;
        // Moving to the settings tab itself needs no check.
        if (index != 0 && !form_->SaveData()) {
            switching_ = true;
            tabs_->setCurrentIndex(0);
            switching_ = false;
        }
    });
    connect(document_, &CVoskBCDoc::connectionChanged, this, [this](bool connected) {
        tabs_->setTabEnabled(0, !connected);
        form_->setEnabled(!connected);
    });
    connect(document_, &CVoskBCDoc::beepRequested, this, [] { Beep(700, 100); });
    connect(document_, &CVoskBCDoc::modifiedChanged, this, &CChildFrame::updateTitle);

    // Each view fills itself from the document once all views exist and the signals are connected.
    form_->OnInitialUpdate();
    grid_->OnInitialUpdate();
    bigView_->OnInitialUpdate();
    chart_->OnInitialUpdate();
    setWindowTitle(document_->Title());
    resize(sizeHint());
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::updateTitle() {
    QString title = document_->Title();
    // An asterisk marks unsaved changes.
    setWindowTitle(document_->IsModified() ? title + "*" : title);
}

QSize CChildFrame::sizeHint() const {
    // Room for the grid's columns, the big value and a chart of 20 s at its usual size, below the tabs.
    QSize tabBar = tabs_->tabBar()->sizeHint();
    // Adds 8 and 12 pixels for the frame and splitter around the views.
    return {kGridWidth + kChartWidth + 8, tabBar.height() + kBigViewHeight + kChartHeight + 12};
}

bool CChildFrame::ShowTab(int index) {
    tabs_->setCurrentIndex(index);
    // Returns false when the switch was refused, for example when the form did not validate.
    return tabs_->currentIndex() == index;
}

bool CChildFrame::OnCommand(Command command) {
    switch (command) {
    case Command::Connect: {
        // A wait cursor is shown while OnConnect runs and removed afterwards.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        document_->OnConnect();
        QApplication::restoreOverrideCursor();
        return true;
    }
    case Command::Disconnect:
        document_->OnDisconnect();
        return true;
    case Command::Automatic:
        document_->OnAutomatic();
        return true;
    case Command::SingleRequest:
        document_->OnSingleRequest();
        return true;
    case Command::Export:
        ExportSeriesInteractive(*document_, this);
        return true;
    case Command::FileSave:
    case Command::FileSaveAs:
        SaveSeriesInteractive(*document_, this, command == Command::FileSaveAs);
        updateTitle(); // Save As names the window after its new file
        return true;
    case Command::FileClose:
        CloseWindow(*this);
        return true;
    default:
        // Commands not handled here are left to the caller.
        return false;
    }
}

bool CChildFrame::OnUpdateCommand(Command command, CommandState& state) {
    DocumentCommandContext context;
    context.connected = document_->IsConnected();
    context.automatic = document_->IsAutomatic();
    // Tab 1 is the data page.
    context.onDataTab = tabs_->currentIndex() == 1;
    std::optional<CommandState> rule = DocumentCommandStateOf(command, context);
    if (rule)
        state = *rule;
    // When no rule applies, state is left as it was and false is returned.
    return rule.has_value();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // A connected series cannot be closed; the user is told why and the window stays open.
    if (document_->IsConnected()) {
        ShowMessageId(17002, suite::MessageIcon::Information);
        event->ignore();
        return;
    }
    // Closing is refused if the user cancels the save prompt.
    if (!AskToSave(*document_, this)) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace pondra
