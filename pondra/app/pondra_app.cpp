#include "pondra_app.h"

#include "pondra/language.h"
#include "pondra/main_frame.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>

namespace pondra {

CPondraApp::CPondraApp(std::filesystem::path programFolder, std::filesystem::path lockFolder)
    : programFolder_(std::move(programFolder)),
      lockFolder_(lockFolder.empty() ? suite::SingleInstanceLock::defaultDirectory()
                                     : std::move(lockFolder)) {}

CPondraApp::~CPondraApp() {
    ExitInstance();
}

bool CPondraApp::InitInstance(const QStringList& arguments, bool showWindow) {
    // The language file picks the bundle; without it nothing can be shown but this fixed text.
    language_ = ReadLanguage(programFolder_ / kLanguageFile);
    auto bundle = programFolder_ / BundleFileFor(language_);
    if (!Resources().IsLoaded() && !Resources().Load(QString::fromStdString(bundle.string()))) {
        suite::showMessage("加载库失败", kProgramTitle, suite::MessageIcon::Error);
        return false;
    }

    lock_ = std::make_unique<suite::SingleInstanceLock>(kInstanceLock, lockFolder_);
    bool restarted = arguments.contains(kRestartArgument);
    if (!lock_->tryAcquire(std::chrono::milliseconds(restarted ? 15000 : 0))) {
        ShowMessageId(11000);
        lock_.reset();
        return false;
    }

    osKind_ = kOsKind;
    devices_.Assign(LoadDeviceListFile());

    CMainFrame::Services services;
    services.language = [this] { return language_; };
    services.switchLanguage = [this](const std::string& language) { SwitchLanguage(language); };
    mainFrame_ = std::make_unique<CMainFrame>(devices_, settings_, std::move(services));

    if (showWindow) {
        QPixmap splashPicture(Resources().BitmapPath(osKind_ == 5 ? 155 : 156));
        if (!splashPicture.isNull()) {
            splashPicture.setMask(splashPicture.createMaskFromColor(QColor(255, 0, 255)));
            auto* splash = new QSplashScreen(splashPicture);
            splash->show();
            QTimer::singleShot(2000, splash, [splash] {
                splash->close();
                splash->deleteLater();
            });
        }
    }
    // The command line: a file to open, else a new series.
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith("--"))
            files << arguments[i];
    }
    for (const QString& file : files)
        mainFrame_->OpenFile(file);
    if (files.isEmpty())
        mainFrame_->NewSeries();
    if (showWindow) {
        // Without a window manager maximising does nothing, so the frame also takes the screen's size.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            mainFrame_->setGeometry(screen->availableGeometry());
        mainFrame_->showMaximized();
    }
    exited_ = false;
    return true;
}

void CPondraApp::ExitInstance() {
    if (exited_ || !lock_)
        return;
    exited_ = true;
    mainFrame_.reset();
    SaveDeviceListFile(devices_.Snapshot());
    lock_.reset();
}

void CPondraApp::SwitchLanguage(const std::string& language) {
    const char* question = language == kLanguageEnglish ? "你要将语言设为英文吗？" : "你要将语言设为中文吗？";
    if (suite::showMessage(question, kProgramTitle, suite::MessageIcon::Information,
                           suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes)
        return;
    WriteLanguage(programFolder_ / kLanguageFile, language);
    language_ = language;
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {kRestartArgument});
    if (mainFrame_)
        mainFrame_->close();
}

} // namespace pondra
