/*
 * The application's main window. It holds an MDI area of series and text-log document windows, a
 * menu bar and toolbar rebuilt for whichever child is active, and a status bar with a clock and
 * three lock-key panes; it also keeps a recent-file list under "Recent File List" in QSettings.
 * Commands go through Dispatch, which asks StateOf (the child first, then this frame) whether a
 * command is enabled and then offers it to the active child's OnCommand before the frame's own. A
 * 250 ms timer and every popup's aboutToShow rerun updateCommands, which rebuilds the menu when
 * the active child's menu id changed and refreshes each action's state. Files arrive by menu,
 * recent list or drag and drop, all through OpenFile.
 */
#include "pondra/main_frame.h"

#include "pondra/density_dialogs.h"
#include "pondra/file_save.h"
#include "pondra/header_line_dialog.h"
#include "pondra/lock_keys.h"
#include "pondra/messages.h"
#include "pondra/print_target.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"
#include "pondra/series_document.h"
#include "pondra/series_frame.h"
#include "pondra/series_io.h"
#include "pondra/text_document.h"
#include "pondra/text_log_frame.h"
#include "pondra/time_stamp.h"
#include "pondra/transfer_dialog.h"
#include "pondra/whats_this_texts.h"
#include "suite/icons.h"
#include "suite/manual_files.h"
#include "suite/program_help.h"
#include "transfer_settings.h"
#include "x11_key_player.h"

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

namespace pondra {

CMainFrame::CMainFrame(CDeviceRegistry& devices, CSettingsStore& settings, Services services, QWidget* parent)
    : QMainWindow(parent), player_(CX11KeyPlayer::Open()), devices_(devices), settings_(settings),
      services_(std::move(services)) {
    setObjectName("CMainFrame");
    setWindowTitle(kProgramTitle);
    setWindowIcon(QIcon(Resources().IconPath(128)));
    setAcceptDrops(true);
    mdi_ = new QMdiArea(this);
    setCentralWidget(mdi_);

    // ProgramHelp gets a callback rather than a fixed language, and helpLanguage reads services_
    // each time the callback is called.
    help_ = new suite::ProgramHelp(
        "pondra", kProgramTitle, [this] { return helpLanguage(); },
        suite::manualFolders(QCoreApplication::applicationDirPath().toStdString()), this);
    toolBar_ = addToolBar("Toolbar");
    toolBar_->setObjectName("128");
    toolBar_->setMovable(true);
    // This must come after toolBar_ is created, because rebuildMenu fills the toolbar through
    // BuildToolBar.
    rebuildMenu();

    // Status bar: message pane, clock pane 1000, the three lock indicators.
    statusBar()->showMessage(QString());
    clockPane_ = new QLabel(this);
    clockPane_->setObjectName("1000");
    statusBar()->addPermanentWidget(clockPane_);
    // One pane is added per lock key, in caps, num, scroll order; updateLockPanes indexes its
    // array in that same order. Disabled panes show the key as off.
    for (int indicator : {kCapsPaneText, kNumPaneText, kScrollPaneText}) {
        auto* pane = new QLabel(Resources().String(indicator), this);
        pane->setObjectName(QString::number(indicator));
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
        lockPanes_.push_back(pane);
    }
    clock_.setInterval(kClockTimerPeriodMs);
    connect(&clock_, &QTimer::timeout, this, &CMainFrame::updateClock);
    clock_.start();
    // Called once now, so the clock shows before the first timer tick.
    updateClock();

    // The caption names the active document, as an overlapped frame with the document title does.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
        rebuildMenu();
        updateCaption();
    });
    // Command states and lock keys are polled, because nothing here signals when they change.
    commandUpdate_.setInterval(250);
    connect(&commandUpdate_, &QTimer::timeout, this, &CMainFrame::updateCommands);
    connect(&commandUpdate_, &QTimer::timeout, this, &CMainFrame::updateLockPanes);
    commandUpdate_.start();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::updateCaption() {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    QString title = sub && sub->widget() ? sub->widget()->windowTitle() : QString();
    // Example: an active window titled "Series1" gives "<program title> - Series1"; no window, or
    // an empty title, leaves the program title alone.
    setWindowTitle(title.isEmpty() ? QString(kProgramTitle) : QString(kProgramTitle) + " - " + title);
}

void CMainFrame::RunTransferDialog() {
    TransferSettings transfer = TransferSettings::Read(settings_);
    {
        CTransferDlg dialog(transfer, devices_, player_.get(), this);
        if (transferDialogCreated)
            transferDialogCreated(dialog);
        dialog.exec();
    }
    // Written back whichever way the dialog ended.
    transfer.Write(settings_);
    show();
}

void CMainFrame::updateLockPanes() {
    // With no reading, the panes keep whatever they showed before.
    std::optional<LockKeyState> keys = ReadLockKeys();
    if (!keys)
        return;
    bool on[] = {keys->caps, keys->num, keys->scroll};
    // lockPanes_ holds the three panes the constructor added, matching the three entries of on.
    for (std::size_t i = 0; i < lockPanes_.size(); ++i)
        lockPanes_[i]->setEnabled(on[i]);
}

void CMainFrame::updateClock() {
    clockPane_->setText(
        QString::fromStdString(TimeStamp::Now().Format(LoadString(18000), LoadString(61593))));
    clockPane_->setEnabled(true);
}

QString CMainFrame::ClockText() const {
    return clockPane_->text();
}

suite::HelpLanguage CMainFrame::helpLanguage() const {
    const bool chinese = services_.language && services_.language() == "cn";
    return chinese ? suite::HelpLanguage::Chinese : suite::HelpLanguage::English;
}

CCommandTarget* CMainFrame::activeTarget() const {
    return dynamic_cast<CCommandTarget*>(ActiveChild());
}

QWidget* CMainFrame::ActiveChild() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    // With no active subwindow, for example while the main window lacks focus, the most recently
    // added subwindow stands in, so commands still reach a child.
    if (!sub && !mdi_->subWindowList().isEmpty())
        sub = mdi_->subWindowList().back();
    return sub ? sub->widget() : nullptr;
}

QList<QMdiSubWindow*> CMainFrame::Children() const {
    return mdi_->subWindowList();
}

void CMainFrame::rebuildMenu() {
    CCommandTarget* target = activeTarget();
    int menu = target ? target->MenuId() : MenuId();
    // The guard makes the 250 ms calls cheap, since menus are rebuilt only when the menu id
    // actually changes.
    if (menu == shownMenu_)
        return;
    shownMenu_ = menu;
    // actions_ must map only to actions of the menus about to be built, because the old menus and
    // their actions go away.
    actions_.clear();
    BuildMenuBar(menuBar(), menu, this, [this](Command command) { Dispatch(command); });
    for (QAction* action : MenuActions(menuBar())) {
        // Action data holds the command number, and entries with no known command are skipped.
        const CommandInfo* info = FindCommand(action->data().toInt());
        if (!info)
            continue;
        actions_[info->command] = action;
        action->setIcon(suite::icon(info->icon));
        if (info->textId != 0)
            action->setStatusTip(Resources().String(info->textId));
        if (auto* popup = qobject_cast<QMenu*>(action->parent()))
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::updateCommands, Qt::UniqueConnection);
    }
    // The explanations before the toolbar takes its actions, so its buttons answer What's This too.
    suite::applyWhatsThis(this, WhatsThisTexts(), helpLanguage());
    BuildToolBar(toolBar_, [this](Command command) { return toolBarAction(command); });
    // Clearing this lets updateRecentMenu capture the new FileMru1 action's own text as the
    // empty-list label.
    firstRecentText_.clear();
    recentActions_.clear(); // they went with the old menus
    updateRecentMenu();
    updateCommands();
}

QAction* CMainFrame::toolBarAction(Command command) {
    if (QAction* action = Action(command))
        return action;
    // The toolbar stays the same whichever window is active; a button whose command the menu shown
    // does not list gets an action of its own, enabled by the same rules.
    QAction*& action = toolBarOnly_[command];
    if (!action) {
        action = new QAction(this);
        action->setObjectName(QString::number(CommandNumber(command)));
        action->setData(CommandNumber(command));
        // The first non-empty text found among the frame, series and text-log menus becomes the
        // button's text.
        for (int menu : {kMenuId, CChildFrame::kMenuId, CTextChildFrame::kMenuId}) {
            if (QString text = MenuItemText(menu, command); !text.isEmpty()) {
                action->setText(text);
                break;
            }
        }
        if (const CommandInfo* info = FindCommand(CommandNumber(command))) {
            action->setIcon(suite::icon(info->icon));
            if (info->textId != 0)
                action->setStatusTip(Resources().String(info->textId));
        }
        connect(action, &QAction::triggered, this, [this, command] { Dispatch(command); });
    }
    return action;
}

QAction* CMainFrame::Action(Command command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

CommandState CMainFrame::StateOf(Command command) {
    CommandState state;
    // A child's rule wins when it reports it handled the command. Otherwise the frame's rule
    // applies, and if neither handles it, the default-constructed state is returned.
    if (CCommandTarget* child = activeTarget(); child && child->OnUpdateCommand(command, state))
        return state;
    OnUpdateCommand(command, state);
    return state;
}

void CMainFrame::updateCommands() {
    // Rebuilding first keeps actions_ in step with the active child before states are refreshed.
    rebuildMenu();
    auto update = [this](Command command, QAction* action) {
        CommandState state = StateOf(command);
        action->setEnabled(state.enabled);
        action->setCheckable(state.checkable);
        // The checked mark is set only on checkable actions.
        if (state.checkable)
            action->setChecked(state.checked);
    };
    for (auto& [command, action] : actions_)
        update(command, action);
    for (auto& [command, action] : toolBarOnly_)
        update(command, action);
}

bool CMainFrame::Dispatch(Command command) {
    // The state is worked out again here, so a stale enabled action or shortcut cannot run a
    // command that is now disabled.
    if (!StateOf(command).enabled)
        return false;
    if (CCommandTarget* child = activeTarget(); child && child->OnCommand(command)) {
        // Refreshing after the command lets the enabled states reflect what it changed.
        updateCommands();
        return true;
    }
    bool handled = OnCommand(command);
    updateCommands();
    return handled;
}

bool CMainFrame::OnUpdateCommand(Command command, CommandState& state) {
    MainFrameCommandContext context;
    context.childWindowOpen = !mdi_->subWindowList().isEmpty();
    context.hasRecentFile = !RecentFiles().isEmpty();
    context.language = services_.language ? services_.language() : std::string();
    // Commands the rule function does not cover return false, so StateOf falls back to the default
    // state.
    std::optional<CommandState> rule = MainFrameCommandStateOf(command, context);
    if (rule)
        state = *rule;
    return rule.has_value();
}

bool CMainFrame::OnCommand(Command command) {
    // Language commands are checked first and count as handled even when no switchLanguage service
    // is set.
    if (std::string language = LanguageOf(command); !language.empty()) {
        if (services_.switchLanguage)
            services_.switchLanguage(language);
        return true;
    }
    switch (command) {
    case Command::FileNew: {
        QStringList kinds{Resources().String(17204), Resources().String(17221)};
        bool ok = false;
        QString kind = QInputDialog::getItem(this, Resources().String(17220), Resources().String(17220),
                                             kinds, 0, false, &ok);
        if (ok)
            kind == kinds[0] ? static_cast<void>(NewSeries()) : static_cast<void>(NewTextLog());
        return true;
    }
    case Command::FileOpen: {
        QString path =
            QFileDialog::getOpenFileName(this, QString(), QString(),
                                         Resources().String(17224).arg(kSeriesExtension) + ";;" +
                                             Resources().String(17225) + ";;" + Resources().String(17226));
        if (!path.isEmpty())
            OpenFile(path);
        return true;
    }
    case Command::FileMru1:
        OpenRecent(0);
        return true;
    case Command::Transfer:
        RunTransferDialog();
        return true;
    case Command::HeaderLines: {
        CHeaderLineDlg dialog(this);
        dialog.exec();
        return true;
    }
    case Command::DensitySolid: {
        CSolidDensityDlg dialog(this);
        dialog.exec();
        return true;
    }
    case Command::DensityLiquid: {
        CLiquidDensityDlg dialog(this);
        dialog.exec();
        return true;
    }
    case Command::AppAbout: {
        QDialog about(this);
        QWidget* root = EmbedTemplate(100, &about);
        if (auto* ok = Control<QPushButton>(root, 1))
            connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
        about.exec();
        return true;
    }
    case Command::HelpFinder:
        help_->showContents(this);
        return true;
    case Command::ContextHelp:
        suite::ProgramHelp::enterWhatsThisMode();
        return true;
    case Command::FilePrintSetup:
        RunPrintSetup(this);
        return true;
    case Command::WindowCascade:
        mdi_->cascadeSubWindows();
        return true;
    case Command::WindowTile:
        mdi_->tileSubWindows();
        return true;
    case Command::AppExit:
        close();
        return true;
    default:
        return false;
    }
}

QMdiSubWindow* CMainFrame::addChild(QWidget* frame) {
    QMdiSubWindow* sub = mdi_->addSubWindow(frame);
    // Closing the subwindow then deletes it together with the frame it holds.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(QIcon(Resources().IconPath(128)));
    frame->show();
    // A document saved under a new name renames its window, and the caption follows.
    connect(frame, &QWidget::windowTitleChanged, this, &CMainFrame::updateCaption);
    // The subwindow takes the size its document window asks for.
    sub->resize(sub->sizeHint());
    mdi_->setActiveSubWindow(sub);
    // The menu is rebuilt for the newly active child.
    rebuildMenu();
    return sub;
}

CChildFrame* CMainFrame::NewSeries() {
    auto* document = new CVoskBCDoc(devices_, settings_);
    document->OnNewDocument();
    // The counter starts at 0 and is pre-incremented, so the first new series is numbered 1.
    document->SetTitle(Resources().String(17204) + QString::number(++seriesCount_));
    auto* frame = new CChildFrame(document, devices_);
    addChild(frame);
    return frame;
}

CTextChildFrame* CMainFrame::NewTextLog() {
    auto* document = new CTextFileDoc(devices_, settings_);
    document->OnNewDocument();
    document->SetTitle(QStringLiteral("Text%1").arg(++textCount_));
    auto* frame = new CTextChildFrame(document, devices_);
    QMdiSubWindow* sub = addChild(frame);
    // Text logs open maximized, unlike series windows.
    sub->showMaximized();
    return frame;
}

bool CMainFrame::OpenFile(const QString& path) {
    QFileInfo info(path);
    // Only a .txt suffix, in any case, opens as a text log; every other file is tried as a series
    // document.
    if (info.suffix().compare("txt", Qt::CaseInsensitive) == 0) {
        auto* document = new CTextFileDoc(devices_, settings_);
        document->OnNewDocument();
        document->SetTitle(info.fileName());
        auto* frame = new CTextChildFrame(document, devices_);
        if (!frame->Load(path)) {
            ShowMessageId(17001, suite::MessageIcon::Error);
            // On a failed load, the error is shown and the frame is deleted without ever entering
            // the MDI area or the recent list.
            delete frame;
            return false;
        }
        addChild(frame)->showMaximized();
        addRecent(info.absoluteFilePath());
        return true;
    }
    auto* document = new CVoskBCDoc(devices_, settings_);
    if (!document->OnOpenDocument(path)) {
        // The document is deleted when it cannot open, and no window or recent entry is added for
        // it.
        delete document;
        return false;
    }
    document->SetTitle(info.fileName());
    addChild(new CChildFrame(document, devices_));
    addRecent(info.absoluteFilePath());
    return true;
}

bool CMainFrame::PrintFile(const QString& path) {
    if (!OpenFile(path))
        return false;
    // OpenFile has just made the new window active, so ActiveChild returns it.
    auto* log = dynamic_cast<CTextChildFrame*>(ActiveChild());
    bool printed = false;
    if (!log) {
        ShowMessageId(kSeriesNotPrintedMessage, suite::MessageIcon::Information);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(SessionPrinter().pageLayout());
        QString pdf;
        // With no printer, output goes to a PDF beside the source file with the same base name;
        // for example, /data/run.txt gives /data/run.pdf.
        if (!PrinterAvailable()) {
            QFileInfo file(path);
            pdf = file.dir().filePath(file.completeBaseName() + ".pdf");
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        }
        printed = log->PrintTo(printer);
        if (!printed)
            ShowMessageId(kPrintFailedMessage, suite::MessageIcon::Error);
        else if (!pdf.isEmpty())
            suite::showMessage(
                Resources().String(kPrintedToPdfMessage).arg(QDir::toNativeSeparators(pdf)).toStdString(),
                kProgramTitle, suite::MessageIcon::Information);
    }
    // The window opened only for printing is closed whether or not printing succeeded.
    if (QMdiSubWindow* sub = mdi_->activeSubWindow())
        sub->close();
    return printed;
}

QStringList CMainFrame::RecentFiles() const {
    QSettings settings(CSettingsStore::kOrganization, settings_.ApplicationName());
    settings.beginGroup("Recent File List");
    QStringList files;
    // Keys File1 to File4 are read and empty ones are skipped, so the returned list has no gaps.
    for (int i = 1; i <= 4; ++i) {
        QString file = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CMainFrame::addRecent(const QString& path) {
    QStringList files = RecentFiles();
    // An existing entry is moved to the front rather than duplicated.
    files.removeAll(path);
    files.prepend(path);
    writeRecent(files);
}

void CMainFrame::writeRecent(QStringList files) {
    // The list is trimmed to kRecentFileCount, and slots past the list's end are written empty,
    // which clears stale entries.
    while (files.size() > kRecentFileCount)
        files.removeLast();
    {
        // The scoped QSettings writes its values on destruction, before updateRecentMenu reads
        // them again.
        QSettings settings(CSettingsStore::kOrganization, settings_.ApplicationName());
        settings.beginGroup("Recent File List");
        for (int i = 1; i <= kRecentFileCount; ++i)
            settings.setValue(QStringLiteral("File%1").arg(i), i <= files.size() ? files[i - 1] : QString());
    }
    updateRecentMenu();
}

bool CMainFrame::OpenRecent(int index) {
    QStringList files = RecentFiles();
    if (index < 0 || index >= files.size())
        return false;
    const QString path = files[index];
    bool opened = false;
    if (!QFileInfo::exists(path))
        ShowFileFailure(17001, path, QString::fromLocal8Bit(std::strerror(ENOENT)));
    else
        opened = OpenFile(path);
    if (!opened) { // a file that cannot be opened leaves the list
        files.removeAll(path);
        writeRecent(files);
    }
    return opened;
}

void CMainFrame::updateRecentMenu() {
    QAction* first = Action(Command::FileMru1);
    // Entries may be removed from inside their own click: taken out of the menu now, deleted later.
    for (const QPointer<QAction>& extra : recentActions_) {
        if (!extra)
            continue;
        if (auto* menu = qobject_cast<QMenu*>(extra->parent()))
            menu->removeAction(extra);
        extra->deleteLater();
    }
    recentActions_.clear();
    if (!first)
        return;
    // The FileMru1 action's template text is captured once per menu build, to be restored when the
    // list empties.
    if (firstRecentText_.isEmpty())
        firstRecentText_ = first->text();
    const QStringList files = RecentFiles();
    if (files.isEmpty()) {
        first->setText(firstRecentText_);
        first->setToolTip(QString());
        return;
    }
    // Entries are numbered 1 to 4 and show the file's name; the whole path is their status text.
    auto label = [](int index, const QString& path) {
        return QStringLiteral("&%1 %2").arg(index + 1).arg(QFileInfo(path).fileName());
    };
    first->setText(label(0, files[0]));
    first->setStatusTip(QDir::toNativeSeparators(files[0]));
    auto* menu = qobject_cast<QMenu*>(first->parent());
    if (!menu)
        return;
    QList<QAction*> items = menu->actions();
    // Past the menu's end, value returns a null pointer, and insertAction then appends at the end.
    QAction* before = items.value(items.indexOf(first) + 1);
    for (int i = 1; i < files.size(); ++i) {
        auto* action = new QAction(label(i, files[i]), menu);
        // Object names continue the FileMru1 command numbering, one per extra entry.
        action->setObjectName(QString::number(CommandNumber(Command::FileMru1) + i));
        action->setStatusTip(QDir::toNativeSeparators(files[i]));
        // The lambda captures the position, not the path, so a click opens whatever file sits at
        // that position then.
        connect(action, &QAction::triggered, this, [this, i] { OpenRecent(i); });
        menu->insertAction(before, action);
        recentActions_.push_back(action);
    }
}

QList<QAction*> CMainFrame::RecentActions() const {
    QList<QAction*> actions;
    if (QAction* first = Action(Command::FileMru1))
        actions << first;
    for (const QPointer<QAction>& extra : recentActions_)
        if (extra)
            actions << extra.data();
    return actions;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Each child may refuse to close; if any subwindow remains, the whole close is cancelled.
    mdi_->closeAllSubWindows();
    if (!mdi_->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        // Non-local URLs are ignored, and each local file is opened on its own; a failure does not
        // stop the rest.
        if (url.isLocalFile())
            OpenFile(url.toLocalFile());
    }
}

} // namespace pondra
