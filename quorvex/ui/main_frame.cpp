#include "main_frame.h"

#include "app_context.h"
#include "comm_errors.h"
#include "data_list_bar.h"
#include "help_launcher.h"
#include "hex_dump.h"
#include "hex_edit_view.h"
#include "language_manager.h"
#include "options_dialog.h"
#include "qt_conversions.h"
#include "serial_exception.h"
#include "status_pane.h"
#include "string_table.h"
#include "suite/message_box.h"
#include "tamsel_view.h"
#include "transfer_file_dialog.h"
#include "tx_pane.h"
#include "version_dialog.h"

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
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

constexpr int kLanguageBaseId = 3584;

// Small glyph icons for the toolbars: a letter or two on a coloured tile.
QIcon GlyphIcon(const QString& glyph, const QColor& tile) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(tile);
    p.setPen(tile.darker(140));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(glyph.size() > 1 ? 8 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

struct Accelerator {
    QKeySequence key;
    int id;
};

QString Format(const QString& pattern, int value) {
    return Utf8(FormatNumbers(pattern.toStdString(), {value}));
}

} // namespace

CMainFrame::CMainFrame(CAppContext& context, LanguageManager& language, std::vector<fs::path> shippedFolders,
                       QWidget* parent)
    : QMainWindow(parent), context_(context), language_(language), shippedFolders_(std::move(shippedFolders)),
      doc_([this](const QString& proposed) { return chooseSaveFile(proposed, CTamselDoc::FileFilter()); },
           [this](const QString& file) { return SaveReceived(file); }) {
    setObjectName("CMainFrame");
    chooseSaveFile = [this](const QString& proposed, const QString& filter) {
        QString name = QFileDialog::getSaveFileName(this, QString(), proposed, filter);
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && filter.startsWith("Excel"))
            name += ".xls";
        return name;
    };
    runExportDialog = [this](HexDumpExportValues& values) {
        CHexDumpExportDlg dialog(language_, values, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        values = dialog.Values();
        return true;
    };

    // The engine's worker threads wait until each message has been handled here.
    connect(
        &messenger_, &CommMessenger::commRxData, this, [this](int w, int l) { OnCommRxData(w, l); },
        Qt::BlockingQueuedConnection);
    connect(
        &messenger_, &CommMessenger::commPoll, this, [this](int w, int l) { OnCommPoll(w, l); },
        Qt::BlockingQueuedConnection);
    connect(
        &messenger_, &CommMessenger::commTxDone, this, [this](int w, int l) { OnCommTxDone(w, l); },
        Qt::BlockingQueuedConnection);
    connect(
        &messenger_, &CommMessenger::connectionLost, this, [this] { OnConnectionLost(); },
        Qt::BlockingQueuedConnection);
    connect(&messenger_, &CommMessenger::commRxDataDirect, this,
            [this](int w, int l) { OnCommRxData(w, l); });
    connect(&messenger_, &CommMessenger::commPollDirect, this, [this](int w, int l) { OnCommPoll(w, l); });
    connect(&messenger_, &CommMessenger::commTxDoneDirect, this,
            [this](int w, int l) { OnCommTxDone(w, l); });
    connect(&messenger_, &CommMessenger::connectionLostDirect, this, [this] { OnConnectionLost(); });
    // A worker blocked on a message to this thread while this thread waits for it to end gets it delivered.
    context_.port.SetWaitPump([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); });

    views_ = new QStackedWidget(this);
    textView_ = new CTamselView(views_);
    hexView_ = new CHexEditView(views_);
    textView_->setObjectName("CTamselView");
    hexView_->setObjectName("CHexEditView");
    views_->addWidget(textView_);
    views_->addWidget(hexView_);
    setCentralWidget(views_);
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
    txPane_->setVisible(context_.Flag(sysbit::SendingBar));
    statusPane_->hide();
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

    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    ApplyAccelerators();
    Retranslate();
    ApplyLook();
    ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    counterTimerId_ = startTimer(1000);
    if (context_.Flag(sysbit::AutoOpen))
        OpenPortCommand();
    else
        UpdatePortStatus(PortState::Closed);
    RestoreLayout();
    resize(std::max(width(), 760), std::max(height(), 560));
}

CMainFrame::~CMainFrame() {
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

QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* CMainFrame::AddCommand(int id, const char* english, std::function<void()> handler, bool checkable) {
    auto* action = new QAction(this);
    action->setProperty("english", QString::fromUtf8(english));
    action->setProperty("commandId", id);
    action->setCheckable(checkable);
    action->setShortcutContext(Qt::WindowShortcut);
    if (handler)
        connect(action, &QAction::triggered, this, [handler] { handler(); });
    else
        action->setEnabled(false);
    actions_[id] = action;
    return action;
}

QMenu* CMainFrame::AddMenu(QMenu* parent, const char* english) {
    QMenu* menu = parent ? parent->addMenu(QString()) : menuBar()->addMenu(QString());
    menus_.emplace_back(menu, english);
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    // The last highlighted item, for the status bar's stop-by-pointing rule; closing reports none.
    connect(menu, &QMenu::hovered, this,
            [this](QAction* action) { highlightedCommand_ = action->property("commandId").toInt(); });
    connect(menu, &QMenu::aboutToHide, this, [this] { highlightedCommand_ = 0; });
    return menu;
}

void CMainFrame::CreateMenus() {
    // Commands the transmit pane, the options sheet, the data lists and the monitor carry out are
    // created here without a handler and stay disabled until those parts attach theirs.
    QMenu* file = AddMenu(nullptr, "&File");
    file->addAction(AddCommand(57603, "&Save\tCtrl+S", [this] { doc_.OnFileSave(); }));
    file->addAction(AddCommand(57604, "Save &As", [this] { doc_.OnFileSaveAs(); }));
    file->addSeparator();
    file->addAction(AddCommand(32779, "&Export As HexDump...", [this] { ExportHexDump(); }));
    file->addSeparator();
    file->addAction(AddCommand(57665, "E&xit", [this] { close(); }));

    QMenu* edit = AddMenu(nullptr, "&Edit");
    edit->addAction(AddCommand(57643, "&Undo\tCtrl+Z", [this] { EditCommand(57643); }));
    edit->addSeparator();
    edit->addAction(AddCommand(57635, "Cu&t\tCtrl+X", [this] { EditCommand(57635); }));
    edit->addAction(AddCommand(57634, "&Copy\tCtrl+C", [this] { EditCommand(57634); }));
    edit->addAction(AddCommand(57637, "&Paste\tCtrl+V", [this] { EditCommand(57637); }));
    edit->addAction(AddCommand(32837, "&Delete\tDel", [this] { EditCommand(32837); }));
    edit->addSeparator();
    edit->addAction(AddCommand(57642, "Select A&ll\tCtrl+A", [this] { EditCommand(57642); }));

    viewMenu_ = AddMenu(nullptr, "&View");
    viewMenu_->addAction(AddCommand(
        59392, "&Tool Bar", [this] { mainBar_->setVisible(!mainBar_->isVisible()); }, true));
    viewMenu_->addAction(AddCommand(
        59393, "&Status Bar", [this] { statusBar()->setVisible(!statusBar()->isVisible()); }, true));
    viewMenu_->addAction(AddCommand(
        32805, "S&ending Bar", [this] { ToggleSendingBar(); }, true));
    viewMenu_->addSeparator();
    viewMenu_->addAction(AddCommand(
        32773, "&Display Data\tCtrl+D", [this] { SetDisplayData(!context_.displayData); }, true));

    // Monitor support is switched off in this build: the menu is there, disabled.
    monitorMenu_ = AddMenu(nullptr, "&Monitor");
    monitorMenu_->addAction(AddCommand(32806, "Clear &All", {}));
    monitorMenu_->addAction(AddCommand(32801, "Auto Scroll\tAlt+A", {}));
    monitorMenu_->addAction(AddCommand(32803, "Show Hex\tCtrl+H", {}));
    monitorMenu_->addSeparator();
    monitorMenu_->addAction(AddCommand(32802, "&Capture Events\tCtrl+E", {}));
    monitorMenu_->addSeparator();
    monitorMenu_->addAction(AddCommand(32799, "&Start Monitor", {}));
    monitorMenu_->addAction(AddCommand(32800, "S&top  Monitor", {}));
    monitorMenu_->menuAction()->setEnabled(false);

    QMenu* tools = AddMenu(nullptr, "&Tools");
    tools->addAction(AddCommand(
        32774, "&Port Switch\tCtrl+P", [this] { OnPortSwitch(); }, true));
    tools->addAction(AddCommand(32775, "Tran&sfer File\tAlt+S", [this] { OnTransferFile(); }));
    tools->addAction(AddCommand(32772, "&Configuration\tF2", [this] { OnConfiguration(); }));
    tools->addSeparator();
    QMenu* debug = AddMenu(tools, "Start &Debug");
    debug->addAction(AddCommand(32817, "&Go\tF5", {}));
    debug->addAction(AddCommand(32818, "&Restart\tCtrl+Shift+F5", {}));
    debug->addAction(AddCommand(32819, "Stop &Debugging\tShift+F5", {}));
    debug->addAction(AddCommand(32820, "&Break", {}));
    debug->addSeparator();
    debug->addAction(AddCommand(32821, "Step &Next\tF10", [this] { dataListBar_->StepNext(); }));
    debug->addAction(AddCommand(32822, "Run to &Cursor\tCtrl+F10", {}));
    tools->addSeparator();
    tools->addAction(AddCommand(32778, "Select &Font", [this] { ChooseFont(); }));
    tools->addAction(AddCommand(32811, "Background Color", [this] { ChooseBackground(); }));

    QMenu* operation = AddMenu(nullptr, "&Operation");
    operation->addAction(AddCommand(1023, "&Send Data\tF10", [this] { txPane_->Send(); }));
    operation->addAction(AddCommand(1029, "Cl&ear Output\tShift+F10", [this] { txPane_->ClearPane(); }));
    operation->addAction(AddCommand(32796, "Output &Format\tShift+F2",
                                    [this] { txPane_->SetHexEntry(!context_.Flag(sysbit::TxHexEntry)); }));
    operation->addSeparator();
    operation->addAction(AddCommand(32777, "&Reset Counter\tCtrl+R", [this] { ResetCounter(); }));
    operation->addSeparator();
    operation->addAction(AddCommand(32789, "Clear &Input\tCtrl+F10", [this] { ClearInput(); }));
    operation->addAction(AddCommand(32797, "&Display Format\tCtrl+F2",
                                    [this] { SetHexDisplay(!context_.Flag(sysbit::HexDisplay)); }));

    QMenu* help = AddMenu(nullptr, "&Help");
    help->addAction(AddCommand(32853, "&User manual\tF1", [this] { OpenHelp(); }));

    // Commands reached from toolbars and keys only.
    AddCommand(
        32786, "Hex Format", [this] { SetHexDisplay(!context_.Flag(sysbit::HexDisplay)); }, true);
    AddCommand(
        32788, "Character Format", [this] { SetHexDisplay(!context_.Flag(sysbit::HexDisplay)); }, true);
    AddCommand(
        32782, "Automatic add CR/LF",
        [this] { context_.SetFlag(sysbit::AddCrLf, !context_.Flag(sysbit::AddCrLf)); }, true);
    AddCommand(57664, "About", [this] { OpenHelp(); });
    AddCommand(32852, "Home Page", [this] { OpenHomePage(); });
    AddCommand(32798, "Check Newest Version", [this] { CheckNewestVersion(); });
    AddCommand(32809, "Predefine Mode", [] {});
    AddCommand(
        32824, "Show Predefine Data List", [this] { dataListBar_->ToggleList(CDataListBar::Predefined); },
        true);
    AddCommand(
        32827, "Show Auto Ack Data List", [this] { dataListBar_->ToggleList(CDataListBar::AutoAck); }, true);
    AddCommand(
        32826, "Echo in Rx pane", [this] { context_.SetFlag(sysbit::Echo, !context_.Flag(sysbit::Echo)); },
        true);
    AddCommand(32828, "Hide Data List", [this] { dataListBar_->HideBar(); });
    AddCommand(32792, "Work Mode", [] {});
    AddCommand(
        32793, "Terminal", [this] { SetTerminalMode(); }, true);
    AddCommand(32794, "Monitor", {}, true);
    AddCommand(32848, "Choose monitor port", {});
    // Copy's second key, and the framework's open-document and pane commands, which do nothing here.
    for (int id : {40007, 57601, 32823, 57680, 57681})
        addAction(AddCommand(id, "", {}));
}

void CMainFrame::CreateToolBars() {
    auto place = [this](QToolBar* bar, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                bar->addSeparator();
            else
                bar->addAction(Action(id));
        }
    };
    struct Glyph {
        int id;
        const char* text;
        QColor tile;
    };
    const Glyph glyphs[] = {
        {32772, "C", QColor(70, 110, 170)},  {32774, "P", QColor(40, 140, 70)},
        {32775, "F", QColor(150, 100, 40)},  {32809, "L", QColor(120, 80, 150)},
        {32777, "0", QColor(110, 110, 110)}, {57664, "?", QColor(60, 120, 180)},
        {32798, "V", QColor(60, 150, 150)},  {32792, "M", QColor(140, 70, 70)},
        {57603, "S", QColor(50, 90, 160)},   {32773, "D", QColor(40, 130, 90)},
        {32786, "H", QColor(170, 90, 40)},   {32788, "A", QColor(90, 90, 170)},
        {32789, "X", QColor(170, 60, 60)},   {32782, "CR", QColor(100, 100, 140)},
        {32848, "N", QColor(110, 110, 110)}, {32799, ">", QColor(40, 140, 70)},
        {32800, "#", QColor(170, 60, 60)},   {32801, "v", QColor(90, 90, 170)},
        {32806, "C", QColor(170, 60, 60)},   {32803, "H", QColor(170, 90, 40)},
        {32852, "W", QColor(60, 120, 180)},
    };
    for (const Glyph& g : glyphs)
        Action(g.id)->setIcon(GlyphIcon(g.text, g.tile));

    mainBar_ = addToolBar(QString());
    mainBar_->setObjectName("MainToolBar");
    mainBar_->setIconSize(QSize(16, 16));
    place(mainBar_, {32772, 32774, 0, 32775, 32809, 32777, 0, 57664, 32798, 32792});
    // Work Mode opens the mode menu.
    auto* modes = new QMenu(this);
    modes->addAction(Action(32793));
    modes->addAction(Action(32794));
    Action(32792)->setMenu(modes);
    auto* predefine = new QMenu(this);
    for (int id : {32824, 32827, 32826, 32828})
        predefine->addAction(Action(id));
    connect(predefine, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    Action(32809)->setMenu(predefine);
    if (auto* button = qobject_cast<QToolButton*>(mainBar_->widgetForAction(Action(32809))))
        button->setPopupMode(QToolButton::InstantPopup);
    if (auto* button = qobject_cast<QToolButton*>(mainBar_->widgetForAction(Action(32792))))
        button->setPopupMode(QToolButton::InstantPopup);

    terminalBar_ = addToolBar(QString());
    terminalBar_->setObjectName("TerminalToolBar");
    terminalBar_->setIconSize(QSize(16, 16));
    place(terminalBar_, {57603, 0, 32773, 32786, 32788, 32789, 0, 32782});

    monitorBar_ = addToolBar(QString());
    monitorBar_->setObjectName("MonitorToolBar");
    monitorBar_->setIconSize(QSize(16, 16));
    place(monitorBar_, {57603, 0, 32848, 0, 32799, 32800, 0, 32801, 32806, 32803});
    monitorBar_->hide();

    homeBar_ = addToolBar(QString());
    homeBar_->setObjectName("HomePageBar");
    homeBar_->setIconSize(QSize(16, 16));
    place(homeBar_, {32852});
}

void CMainFrame::CreateStatusBar() {
    portPane_ = new QLabel(this);
    portPane_->setObjectName("PortStatusPane");
    txCountPane_ = new QLabel(this);
    txCountPane_->setObjectName("TxCountPane");
    rxCountPane_ = new QLabel(this);
    rxCountPane_->setObjectName("RxCountPane");
    statusBar()->addWidget(portPane_, 1);
    statusBar()->addPermanentWidget(txCountPane_);
    statusBar()->addPermanentWidget(rxCountPane_);
    const QFontMetrics fm(font());
    txCountPane_->setMinimumWidth(fm.horizontalAdvance(Str(ids::kTxCountPane)) + 8);
    rxCountPane_->setMinimumWidth(fm.horizontalAdvance(Str(ids::kRxCountPane)) + 8);
}

void CMainFrame::ApplyAccelerators() {
    // When a key is listed twice the first entry counts: F10 sends, Ctrl+C copies.
    const Accelerator table[] = {
        {QKeySequence("Ctrl+A"), 57642},   {QKeySequence("Alt+A"), 32801},
        {QKeySequence("Ctrl+C"), 57634},   {QKeySequence("Ctrl+C"), 40007},
        {QKeySequence("Ctrl+D"), 32773},   {QKeySequence("Ctrl+E"), 32802},
        {QKeySequence("Ctrl+H"), 32803},   {QKeySequence("Ctrl+O"), 57601},
        {QKeySequence("Ctrl+P"), 32774},   {QKeySequence("Ctrl+R"), 32777},
        {QKeySequence("Ctrl+S"), 57603},   {QKeySequence("Alt+S"), 32775},
        {QKeySequence("Ctrl+V"), 57637},   {QKeySequence("F1"), 32853},
        {QKeySequence("F10"), 1023},       {QKeySequence("F10"), 32823},
        {QKeySequence("Ctrl+F10"), 32789}, {QKeySequence("Shift+F10"), 1029},
        {QKeySequence("F2"), 32772},       {QKeySequence("Ctrl+F2"), 32786},
        {QKeySequence("Shift+F2"), 32796}, {QKeySequence("F6"), 57680},
        {QKeySequence("Shift+F6"), 57681}, {QKeySequence("Ctrl+Return"), 1023},
        {QKeySequence("Ctrl+X"), 57635},   {QKeySequence("Ctrl+Z"), 57643},
    };
    std::vector<QKeySequence> used;
    std::map<int, QList<QKeySequence>> keys;
    for (const Accelerator& a : table) {
        if (std::find(used.begin(), used.end(), a.key) != used.end())
            continue;
        used.push_back(a.key);
        keys[a.id].append(a.key);
    }
    for (const auto& [id, list] : keys) {
        if (QAction* action = Action(id)) {
            action->setShortcuts(list);
            // Toolbar-only commands still answer their keys.
            if (!action->associatedObjects().contains(this))
                addAction(action);
        }
    }
}

void CMainFrame::Retranslate() {
    for (auto& [menu, english] : menus_)
        menu->setTitle(Utf8(language_.Translate(english)));
    for (auto& [id, action] : actions_) {
        const QString english = action->property("english").toString();
        if (english.isEmpty())
            continue;
        action->setText(Utf8(language_.Translate(english.toStdString())));
        // A prompt is the status-bar text and, after the line break, the tooltip; each is translated alone.
        const std::string prompt = EnglishString(id);
        const std::size_t cut = prompt.find('\n');
        action->setStatusTip(Utf8(language_.Translate(prompt.substr(0, cut))));
        action->setToolTip(cut == std::string::npos ? action->text().remove('&').section('\t', 0, 0)
                                                    : Utf8(language_.Translate(prompt.substr(cut + 1))));
    }
    mainBar_->setWindowTitle(Tr("Standard"));
    terminalBar_->setWindowTitle(Tr("Terminal"));
    monitorBar_->setWindowTitle(Tr("Monitor"));
    homeBar_->setWindowTitle(Tr("Home Page"));
    if (languageMenu_)
        languageMenu_->setTitle(Str(ids::kLanguageMenu));
    if (txPane_) {
        txPane_->Retranslate();
        statusPane_->Retranslate();
        dataListBar_->Retranslate();
    }
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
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
    if (language_.Languages().empty())
        return;
    viewMenu_->addSeparator();
    languageMenu_ = viewMenu_->addMenu(Str(ids::kLanguageMenu));
    languageGroup_ = new QActionGroup(this);
    int id = kLanguageBaseId;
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
    if (languageGroup_)
        for (QAction* item : languageGroup_->actions())
            item->setChecked(item->text() == Utf8(displayName));
    Retranslate();
    UpdateCounters();
    update();
}

void CMainFrame::UpdateCommandStates() {
    const bool open = context_.port.IsOpen();
    const bool hex = context_.Flag(sysbit::HexDisplay);
    const bool display = context_.displayData;
    const bool terminal = context_.Flag(sysbit::TerminalMode) || !context_.Flag(sysbit::MonitorMode);
    Action(32774)->setChecked(open);
    Action(32773)->setChecked(display);
    Action(32786)->setChecked(hex);
    Action(32786)->setEnabled(display);
    Action(32788)->setChecked(!hex);
    Action(32788)->setEnabled(display);
    Action(32797)->setEnabled(display);
    Action(32782)->setChecked(context_.Flag(sysbit::AddCrLf));
    Action(32779)->setEnabled(!hexView_->Store().Empty() && terminal);
    Action(59392)->setChecked(mainBar_->isVisible());
    Action(59393)->setChecked(statusBar()->isVisible());
    Action(32805)->setChecked(context_.Flag(sysbit::SendingBar));
    Action(32793)->setChecked(terminal);
    Action(32805)->setEnabled(terminal);
    Action(32805)->setChecked(txPane_->isVisible());
    Action(1023)->setEnabled(open);
    Action(1029)->setEnabled(txPane_->ClearButton()->isEnabled());
    Action(32796)->setEnabled(context_.SelectCharMode == 0 && !txPane_->Cycling());
    Action(32821)->setEnabled(open && dataListBar_->isVisible());
    Action(32824)->setChecked(dataListBar_->ShowsList(CDataListBar::Predefined));
    Action(32827)->setChecked(dataListBar_->ShowsList(CDataListBar::AutoAck));
    Action(32826)->setChecked(context_.Flag(sysbit::Echo));
    txPane_->UpdateControls();
    // The receive view's edit rules: never cut, paste or undo; copy with a selection; delete and select
    // all with content.
    const bool textMode = !hex;
    const bool hasSelection = textMode ? textView_->textCursor().hasSelection() : hexView_->HasSelection();
    if (QPlainTextEdit* edit = txPane_->FocusedEdit()) {
        const bool selection = edit->textCursor().hasSelection();
        const bool writable = !edit->isReadOnly();
        Action(57643)->setEnabled(writable && edit->document()->isUndoAvailable());
        Action(57635)->setEnabled(selection && writable);
        Action(57634)->setEnabled(selection);
        Action(57637)->setEnabled(writable && !QApplication::clipboard()->text().isEmpty());
        Action(32837)->setEnabled(writable);
        Action(57642)->setEnabled(!edit->document()->isEmpty());
        return;
    }
    Action(57643)->setEnabled(false);
    Action(57635)->setEnabled(false);
    Action(57637)->setEnabled(false);
    Action(57634)->setEnabled(hasSelection);
    Action(32837)->setEnabled(!hexView_->Store().Empty());
    Action(57642)->setEnabled(!hexView_->Store().Empty());
}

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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DeviceControlBlock& line = context_.port.LineState();
    context_.port.InitPort(&messenger_, context_.SerialPort, line.BaudRate, ParityLetterForCode(line.Parity),
                           line.ByteSize, line.StopBits, EV_RXCHAR | EV_CTS, context_.BufferSize);
    QApplication::restoreOverrideCursor();
    UpdatePortStatus(context_.port.IsOpen() ? PortState::Opened : PortState::Failed);
}

void CMainFrame::ClosePortCommand() {
    if (!context_.port.IsOpen())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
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
    if (state == PortState::Failed)
        suite::showMessage(language_.LoadString(ids::kNotFoundOrUsed), kProgramName,
                           suite::MessageIcon::Warning);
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
    if (dataListBar_->isVisible())
        dataListBar_->OnReceived(context_.port.ReceiveBuffer(), count);
    return 0;
}

void CMainFrame::OnCommPoll(int wParam, int lParam) {
    if (isMinimized() || !isVisible() || !context_.port.IsOpen() || (wParam & 1))
        return;
    if (lineStatusVisible && lineStatusVisible() && refreshLineStatus)
        refreshLineStatus(lParam);
}

void CMainFrame::OnCommTxDone(int, int lParam) {
    context_.txCount += std::uint32_t(lParam);
    if (context_.Flag(sysbit::Echo))
        OnCommEcho();
}

void CMainFrame::OnCommEcho() {
    AppendReceived(context_.port.WriteBuffer(), context_.port.WriteLength());
    if (context_.Flag(sysbit::AddCrLf))
        AppendReceived("\r\n", 2);
}

void CMainFrame::OnConnectionLost() {
    suite::showMessage(language_.Translate(kConnectionFailureText), kProgramName,
                       suite::MessageIcon::Warning);
    // The engine gives the port up once this returns; show it closed right after.
    QMetaObject::invokeMethod(
        this, [this] { UpdatePortStatus(PortState::Closed); }, Qt::QueuedConnection);
}

// ---- Receive display ----

void CMainFrame::AppendReceived(const char* data, std::size_t length) {
    hexView_->Append(data, length);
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
    QTimer::singleShot(kCatchUpDelayMs, this, [this] {
        catchUpPending_ = false;
        if (context_.displayData && !context_.Flag(sysbit::HexDisplay))
            textView_->CatchUp(hexView_->Store());
    });
}

void CMainFrame::SetDisplayData(bool on) {
    context_.displayData = on;
    if (on)
        ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    if (on && !context_.Flag(sysbit::HexDisplay))
        textView_->CatchUp(hexView_->Store());
    if (on && context_.Flag(sysbit::HexDisplay))
        hexView_->ShowEnd();
    UpdateCommandStates();
}

void CMainFrame::SetHexDisplay(bool on) {
    if (!context_.displayData)
        return;
    context_.SetFlag(sysbit::HexDisplay, on);
    ShowView(on ? static_cast<QWidget*>(hexView_) : textView_);
    UpdateCommandStates();
}

void CMainFrame::ClearInput() {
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
        textView_->selectAll();
}

void CMainFrame::CopySelection() {
    CopyBytes(context_.Flag(sysbit::HexDisplay) ? hexView_->SelectedBytes() : textView_->SelectedBytes());
}

void CMainFrame::CopyBytes(const std::string& bytes) {
    if (bytes.empty())
        return;
    std::string placed = bytes;
    if (placed.size() > kClipboardLimit) {
        const QString message = Format(Str(ids::kClipboardLimit), int(kClipboardLimit / 1024));
        suite::showMessage(message.toStdString(), kProgramName, suite::MessageIcon::Warning);
        placed.resize(kClipboardLimit);
    }
    QApplication::clipboard()->setText(BytesToText(placed));
}

bool CMainFrame::SaveReceived(const QString& file) {
    return SaveStoreToFile(hexView_->Store(), file.toStdString());
}

void CMainFrame::ExportHexDump() {
    const ReceiveStore& store = hexView_->Store();
    const std::uint32_t perLine = std::uint32_t(std::clamp(context_.BytesPerLine, 16, 256));
    HexDumpExportValues values;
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
    context_.BytesPerLine = values.options.bytesPerLine;
    context_.SetFlag(sysbit::ExportAddress, values.options.address);
    context_.SetFlag(sysbit::ExportChars, values.options.characters);
    context_.CopyHexDumpMode = values.copyMode;
    context_.exportStart = values.options.start;
    context_.exportEnd = values.options.end;
    context_.Save();

    const std::string caption = language_.LoadString(ids::kHexdumpCaption);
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string text = BuildHexDump(store, values.options);
    QApplication::restoreOverrideCursor();
    if (values.copyMode == 1) {
        CopyBytes(text);
        return;
    }
    const QString file = chooseSaveFile("hexdump.txt", "All Files (*.*)");
    if (file.isEmpty())
        return;
    QFile out(file);
    const bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    out.write(text.data(), qint64(text.size())) == qint64(text.size());
    out.close();
    if (ok)
        suite::showMessage(language_.LoadString(ids::kHexdumpSaved), caption,
                           suite::MessageIcon::Information);
    else
        suite::showMessage(language_.LoadString(ids::kHexdumpNotSaved), caption, suite::MessageIcon::Error);
}

void CMainFrame::ShowContextMenu(const QPoint& globalPos) {
    UpdateCommandStates();
    QMenu menu(this);
    for (int id : {57643, 0, 57635, 57634, 57637, 32837, 0, 57642}) {
        if (id == 0)
            menu.addSeparator();
        else
            menu.addAction(Action(id));
    }
    menu.exec(globalPos);
}

void CMainFrame::ApplyLook() {
    textView_->ApplyLook(FontFromLogFont(context_.font), ColorFromRef(context_.TextColor),
                         ColorFromRef(context_.BgColor));
    hexView_->viewport()->update();
}

void CMainFrame::ChooseFont() {
    // The font dialog with the text colour beside it.
    QDialog dialog(this);
    dialog.setWindowTitle(Tr("Font"));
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
    return pane == ids::kTxCountPane ? txCountPane_->text() : rxCountPane_->text();
}

void CMainFrame::UpdateCounters() {
    if (formatsGeneration_ != language_.Generation()) {
        txFormat_ = Str(ids::kTxFormat);
        rxFormat_ = Str(ids::kRxFormat);
        formatsGeneration_ = language_.Generation();
    }
    txCountPane_->setText(Format(txFormat_, int(context_.txCount.load())));
    rxCountPane_->setText(Format(rxFormat_, int(context_.rxCount.load())));
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() != counterTimerId_)
        return QMainWindow::timerEvent(event);
    if (!isMinimized() && isVisible() && statusBar()->isVisible())
        UpdateCounters();
}

fs::path CMainFrame::ShippedFile(const std::string& name) const {
    for (const fs::path& folder : shippedFolders_) {
        std::error_code ec;
        if (fs::exists(folder / name, ec))
            return folder / name;
    }
    return shippedFolders_.empty() ? fs::path(name) : shippedFolders_.back() / name;
}

void CMainFrame::OpenHelp() {
    OpenWithDesktop(ShippedFile("help.html").string(), ".html");
}

void CMainFrame::OpenHomePage() {
    const std::string address = language_.LoadString(ids::kHomePageUrl);
    if (address != EnglishString(ids::kHomePageUrl))
        OpenWithDesktop(address, ".htm");
}

void CMainFrame::CheckNewestVersion() {
    const std::string page = language_.LoadString(ids::kUpdateUrl);
    const std::string home = language_.LoadString(ids::kHomePageUrl);
    CVersionDlg dialog(language_, page == EnglishString(ids::kUpdateUrl) ? QUrl() : QUrl(Utf8(page)),
                       QUrl(Utf8(home)), this);
    dialog.exec();
}

void CMainFrame::SetTerminalMode() {
    std::uint32_t word = context_.PackSysParameter();
    context_.UnpackSysParameter((word | sysbit::TerminalMode) & ~sysbit::MonitorMode);
    monitorBar_->hide();
    ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    if (context_.port.IsOpen() && showLineStatus)
        showLineStatus(true);
    UpdateCommandStates();
}

// ---- Layout and closing ----

void CMainFrame::SaveLayout() {
    QSettings profile;
    profile.setValue("MainFrame/WP", saveGeometry());
    profile.setValue("BarState/State", saveState());
    profile.setValue("Settings/Font_Desc", QString::fromStdString(FormatFontDescription(context_.font)));
    profile.setValue("Settings/Font_Name", QString::fromStdString(context_.font.faceName));
}

void CMainFrame::RestoreLayout() {
    QSettings profile;
    if (profile.contains("MainFrame/WP"))
        restoreGeometry(profile.value("MainFrame/WP").toByteArray());
    if (profile.contains("BarState/State"))
        restoreState(profile.value("BarState/State").toByteArray());
    // Monitor support is off: its bar stays hidden whatever the saved layout says.
    monitorBar_->hide();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        killTimer(counterTimerId_);
        SaveLayout();
        context_.Save();
    }
    event->accept();
}

// ---- Transmit, options, transfer ----

void CMainFrame::EditCommand(int id) {
    // The edit commands act on the transmit pane's editor when it has the focus.
    if (QPlainTextEdit* edit = txPane_->FocusedEdit()) {
        switch (id) {
        case 57643:
            edit->undo();
            break;
        case 57635:
            edit->cut();
            break;
        case 57634:
            edit->copy();
            break;
        case 57637:
            edit->paste();
            break;
        case 57642:
            edit->selectAll();
            break;
        case 32837:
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
    switch (id) {
    case 57634:
        CopySelection();
        break;
    case 57642:
        SelectAll();
        break;
    case 32837:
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
    context_.UnpackSysParameter(show ? (word | sysbit::SendingBar) : (word & ~sysbit::SendingBar));
    UpdateCommandStates();
}

void CMainFrame::OnConfiguration() {
    COptionsSheet sheet(context_, language_, this);
    if (!runOptionsDialog(sheet))
        return;
    if (!context_.port.IsOpen())
        OpenPortCommand();
    context_.port.ApplyLineSettings();
    if (context_.port.IsOpen())
        UpdatePortStatus(PortState::Opened);
    ShowView(context_.Flag(sysbit::HexDisplay) ? static_cast<QWidget*>(hexView_) : textView_);
    txPane_->SetHexEntry(context_.Flag(sysbit::TxHexEntry));
    txPane_->UpdateControls();
}

void CMainFrame::OnTransferFile() {
    if (!context_.port.IsOpen()) {
        suite::showMessage(language_.LoadString(61228), kProgramName, suite::MessageIcon::Warning);
        return;
    }
    CTransferFileDlg dialog(context_, language_, this);
    dialog.exec();
}

void CMainFrame::ShowPrompt(const QString& text) {
    if (text == Tr("Send input to special port") && context_.Flag(sysbit::AutoSend) && txPane_->Cycling() &&
        highlightedCommand_ != 1023)
        txPane_->Send();
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip)
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
    return QMainWindow::event(event);
}
