#include "pondra/main_frame.h"

#include "pondra/header_line_dialog.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"
#include "pondra/series_document.h"
#include "pondra/series_frame.h"
#include "pondra/series_io.h"
#include "pondra/text_document.h"
#include "pondra/text_log_frame.h"
#include "pondra/time_stamp.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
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
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace pondra {

namespace {

constexpr int ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_MRU = 57616, ID_APP_EXIT = 57665,
              ID_APP_ABOUT = 57664, ID_WINDOW_CASCADE = 57650, ID_WINDOW_TILE = 57651, ID_TRANSFER = 32780,
              ID_HEADER_LINES = 32808;

QStyle::StandardPixmap iconFor(int id) {
    switch (id) {
    case ID_FILE_NEW:
        return QStyle::SP_FileIcon;
    case ID_FILE_OPEN:
        return QStyle::SP_DialogOpenButton;
    case 57603:
        return QStyle::SP_DialogSaveButton;
    case ID_CONNECT:
        return QStyle::SP_MediaPlay;
    case ID_DISCONNECT:
        return QStyle::SP_MediaStop;
    case ID_AUTOMATIC:
        return QStyle::SP_BrowserReload;
    case ID_SINGLE_REQUEST:
        return QStyle::SP_MediaSkipForward;
    case ID_TRANSFER:
        return QStyle::SP_ArrowRight;
    case ID_APP_ABOUT:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_CustomBase;
    }
}

int languageCommandFor(int id, std::string& language) {
    switch (id) {
    case 32821:
    case 32825:
    case 32826:
        language = "cn";
        return id;
    case 32822:
    case 32824:
    case 32827:
        language = "en-us";
        return id;
    default:
        return 0;
    }
}

} // namespace

CMainFrame::CMainFrame(CDeviceRegistry& devices, CSettingsStore& settings, Services services, QWidget* parent)
    : QMainWindow(parent), devices_(devices), settings_(settings), services_(std::move(services)) {
    setObjectName("CMainFrame");
    setWindowTitle(kProgramTitle);
    setWindowIcon(QIcon(Resources().IconPath(128)));
    setAcceptDrops(true);
    mdi_ = new QMdiArea(this);
    setCentralWidget(mdi_);

    toolBar_ = addToolBar("Toolbar");
    toolBar_->setObjectName("128");
    toolBar_->setMovable(true);
    rebuildMenu();

    // Status bar: message pane, clock pane 1000, the three lock indicators.
    statusBar()->showMessage(QString());
    clockPane_ = new QLabel(this);
    clockPane_->setObjectName("1000");
    statusBar()->addPermanentWidget(clockPane_);
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(indicator, this);
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
    }
    clock_.setInterval(kClockTimerPeriodMs);
    connect(&clock_, &QTimer::timeout, this, &CMainFrame::updateClock);
    clock_.start();
    updateClock();

    // The caption names the active document, as an overlapped frame with the document title does.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        rebuildMenu();
        QString title = sub && sub->widget() ? sub->widget()->windowTitle() : QString();
        setWindowTitle(title.isEmpty() ? QString(kProgramTitle) : QString(kProgramTitle) + " - " + title);
    });
    commandUpdate_.setInterval(250);
    connect(&commandUpdate_, &QTimer::timeout, this, &CMainFrame::updateCommands);
    commandUpdate_.start();
}

void CMainFrame::updateClock() {
    clockPane_->setText(
        QString::fromStdString(TimeStamp::Now().Format(LoadString(18000), LoadString(61593))));
    clockPane_->setEnabled(true);
}

QString CMainFrame::ClockText() const {
    return clockPane_->text();
}

CCommandTarget* CMainFrame::activeTarget() const {
    return dynamic_cast<CCommandTarget*>(ActiveChild());
}

QWidget* CMainFrame::ActiveChild() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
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
    if (menu == shownMenu_)
        return;
    shownMenu_ = menu;
    actions_.clear();
    BuildMenuBar(menuBar(), menu, this, [this](int id) { Dispatch(id); });
    for (QAction* action : menuBar()->findChildren<QAction*>()) {
        bool ok = false;
        int id = action->objectName().toInt(&ok);
        if (ok && id > 0) {
            actions_[id] = action;
            if (iconFor(id) != QStyle::SP_CustomBase)
                action->setIcon(style()->standardIcon(iconFor(id)));
            if (auto* popup = qobject_cast<QMenu*>(action->parent()))
                connect(popup, &QMenu::aboutToShow, this, &CMainFrame::updateCommands, Qt::UniqueConnection);
        }
    }
    BuildToolBar(toolBar_, 128, [this](int id) { return Action(id); });
    updateCommands();
}

QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

CommandState CMainFrame::StateOf(int id) {
    CommandState state;
    if (CCommandTarget* child = activeTarget(); child && child->OnUpdateCommand(id, state))
        return state;
    OnUpdateCommand(id, state);
    return state;
}

void CMainFrame::updateCommands() {
    rebuildMenu();
    for (auto& [id, action] : actions_) {
        CommandState state = StateOf(id);
        action->setEnabled(state.enabled);
        action->setCheckable(state.checkable);
        if (state.checkable)
            action->setChecked(state.checked);
    }
}

bool CMainFrame::Dispatch(int id) {
    if (!StateOf(id).enabled)
        return false;
    if (CCommandTarget* child = activeTarget(); child && child->OnCommand(id)) {
        updateCommands();
        return true;
    }
    bool handled = OnCommand(id);
    updateCommands();
    return handled;
}

bool CMainFrame::OnUpdateCommand(int id, CommandState& state) {
    std::string language;
    if (languageCommandFor(id, language)) {
        state.checkable = true;
        state.checked = services_.language && services_.language() == language;
        return true;
    }
    switch (id) {
    case ID_TRANSFER:
        state.enabled = false;
        return true; // the transfer dialog is not part of this build yet
    case ID_HEADER_LINES:
        state.enabled = mdi_->subWindowList().isEmpty();
        return true;
    case 32783:
    case 32784:
        state.enabled = false;
        return true; // the density calculators come later
    case 57606:
        state.enabled = false;
        return true;
    case ID_FILE_MRU:
        state.enabled = !RecentFiles().isEmpty();
        return true;
    default:
        return true;
    }
}

bool CMainFrame::OnCommand(int id) {
    std::string language;
    if (languageCommandFor(id, language)) {
        if (services_.switchLanguage)
            services_.switchLanguage(language);
        return true;
    }
    switch (id) {
    case ID_FILE_NEW: {
        QStringList kinds{"Series", "Text log"};
        bool ok = false;
        QString kind = QInputDialog::getItem(this, "New", "New", kinds, 0, false, &ok);
        if (ok)
            kind == kinds[0] ? static_cast<void>(NewSeries()) : static_cast<void>(NewTextLog());
        return true;
    }
    case ID_FILE_OPEN: {
        QString path = QFileDialog::getOpenFileName(
            this, QString(), QString(),
            QStringLiteral("Series (*.%1);;Text logs (*.txt);;All files (*)").arg(kSeriesExtension));
        if (!path.isEmpty())
            OpenFile(path);
        return true;
    }
    case ID_FILE_MRU: {
        if (!RecentFiles().isEmpty())
            OpenFile(RecentFiles().front());
        return true;
    }
    case ID_HEADER_LINES: {
        CHeaderLineDlg dialog(this);
        dialog.exec();
        return true;
    }
    case ID_APP_ABOUT: {
        QDialog about(this);
        QWidget* root = EmbedTemplate(100, &about);
        if (auto* ok = Control<QPushButton>(root, 1))
            connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
        about.exec();
        return true;
    }
    case ID_WINDOW_CASCADE:
        mdi_->cascadeSubWindows();
        return true;
    case ID_WINDOW_TILE:
        mdi_->tileSubWindows();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    default:
        return false;
    }
}

QMdiSubWindow* CMainFrame::addChild(QWidget* frame) {
    QMdiSubWindow* sub = mdi_->addSubWindow(frame);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(QIcon(Resources().IconPath(128)));
    frame->show();
    mdi_->setActiveSubWindow(sub);
    rebuildMenu();
    return sub;
}

CChildFrame* CMainFrame::NewSeries() {
    auto* document = new CVoskBCDoc(devices_, settings_);
    document->OnNewDocument();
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
    sub->showMaximized();
    return frame;
}

bool CMainFrame::OpenFile(const QString& path) {
    QFileInfo info(path);
    if (info.suffix().compare("txt", Qt::CaseInsensitive) == 0) {
        auto* document = new CTextFileDoc(devices_, settings_);
        document->OnNewDocument();
        document->SetTitle(info.fileName());
        auto* frame = new CTextChildFrame(document, devices_);
        if (!frame->Load(path)) {
            ShowMessageId(17001, suite::MessageIcon::Error);
            delete frame;
            return false;
        }
        addChild(frame)->showMaximized();
        addRecent(info.absoluteFilePath());
        return true;
    }
    auto* document = new CVoskBCDoc(devices_, settings_);
    if (!document->OnOpenDocument(path)) {
        delete document;
        return false;
    }
    document->SetTitle(info.fileName());
    addChild(new CChildFrame(document, devices_));
    addRecent(info.absoluteFilePath());
    return true;
}

QStringList CMainFrame::RecentFiles() const {
    QSettings settings(CSettingsStore::kOrganization, settings_.ApplicationName());
    settings.beginGroup("Recent File List");
    QStringList files;
    for (int i = 1; i <= 4; ++i) {
        QString file = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CMainFrame::addRecent(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > 4)
        files.removeLast();
    QSettings settings(CSettingsStore::kOrganization, settings_.ApplicationName());
    settings.beginGroup("Recent File List");
    for (int i = 1; i <= 4; ++i)
        settings.setValue(QStringLiteral("File%1").arg(i), i <= files.size() ? files[i - 1] : QString());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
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
        if (url.isLocalFile())
            OpenFile(url.toLocalFile());
    }
}

} // namespace pondra
