#include "pondra_app.h"

#include "pondra/language.h"
#include "pondra/main_frame.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "suite/profile.h"

#include <cerrno>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

#include <signal.h>

namespace pondra {

namespace {

bool processAlive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// A copy started by a language switch waits for the old one to let go of the instance lock: as long as
// the old process lives (it may sit at its save question), then briefly while the system drops its lock.
// Without the old process's number it waits a fixed time.
bool acquireInstance(suite::SingleInstanceLock& lock, const QStringList& arguments) {
    const QString restartArgument = CPondraApp::kRestartArgument;
    bool restarted = false;
    qint64 oldProcess = 0;
    for (const QString& argument : arguments) {
        if (argument == restartArgument) {
            restarted = true;
        } else if (argument.startsWith(restartArgument + "=")) {
            restarted = true;
            oldProcess = argument.mid(restartArgument.size() + 1).toLongLong();
        }
    }
    if (!restarted)
        return lock.tryAcquire();
    if (oldProcess <= 0)
        return lock.tryAcquire(std::chrono::seconds(15));
    while (processAlive(oldProcess)) {
        if (lock.tryAcquire(std::chrono::milliseconds(250)))
            return true;
    }
    return lock.tryAcquire(std::chrono::seconds(2));
}

} // namespace

CPondraApp::CPondraApp(std::filesystem::path programFolder, std::filesystem::path lockFolder)
    : CPondraApp(suite::ProgramFolders{{programFolder}, programFolder}, std::move(lockFolder)) {}

CPondraApp::CPondraApp(suite::ProgramFolders folders, std::filesystem::path lockFolder)
    : folders_(std::move(folders)),
      lockFolder_(lockFolder.empty() ? suite::SingleInstanceLock::defaultDirectory()
                                     : std::move(lockFolder)) {}

CPondraApp::~CPondraApp() {
    ExitInstance();
}

bool CPondraApp::InitInstance(const QStringList& arguments, bool showWindow) {
    // The language file picks the bundle; without it nothing can be shown but this fixed text.
    language_ = ReadLanguage(folders_.writable / kLanguageFile);
    if (const std::string problem = suite::Profile(folders_.writable / kLanguageFile).readProblem();
        !problem.empty())
        suite::showMessage(problem + ".\nPondra starts in English.", kProgramTitle,
                           suite::MessageIcon::Warning);
    auto bundle = folders_.shippedFile(BundleFileFor(language_));
    if (!Resources().IsLoaded() && !Resources().Load(QString::fromStdString(bundle.string()))) {
        // A damaged bundle is named with what is wrong in it; a missing one gets the fixed text alone.
        std::string text = "加载库失败";
        if (!Resources().Problem().isEmpty())
            text += "\n\n" + Resources().Problem().toStdString();
        suite::showMessage(text, kProgramTitle, suite::MessageIcon::Error);
        return false;
    }

    // Qt's own texts (standard buttons, file dialogs) and the system's reasons in the bundle's language.
    UseSystemReasonsIn(language_);
    if (language_ == kLanguageChinese && !qtTranslator_) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(translator.get()))
            qtTranslator_ = std::move(translator);
    }

    lock_ = std::make_unique<suite::SingleInstanceLock>(kInstanceLock, lockFolder_);
    if (!acquireInstance(*lock_, arguments)) {
        ShowMessageId(11000);
        lock_.reset();
        return false;
    }

    osKind_ = kOsKind;
    devices_.Assign(deviceFile_.Load());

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
    // The command line: a file to open, else a new series. With the print switch ("/p" as the framework
    // has it, or "--print") the files are printed instead and the program ends.
    QStringList files;
    bool printOnly = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "/p" || arguments[i] == "--print")
            printOnly = true;
        else if (!arguments[i].startsWith("--"))
            files << arguments[i];
    }
    if (printOnly) {
        for (const QString& file : files)
            mainFrame_->PrintFile(file);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        exited_ = false;
        return true;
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
    deviceFile_.Save(devices_.Snapshot());
    lock_.reset();
}

void CPondraApp::SwitchLanguage(const std::string& language) {
    const char* question = language == kLanguageEnglish ? "你要将语言设为英文吗？" : "你要将语言设为中文吗？";
    if (suite::showMessage(question, kProgramTitle, suite::MessageIcon::Information,
                           suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes)
        return;
    if (!WriteLanguage(folders_.writable / kLanguageFile, language)) {
        ShowMessageId(17024, suite::MessageIcon::Error); // no restart: it would come up unchanged
        return;
    }
    language_ = language;
    QProcess::startDetached(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("%1=%2").arg(kRestartArgument).arg(QCoreApplication::applicationPid())});
    if (mainFrame_)
        mainFrame_->close();
}

} // namespace pondra
