#include "main_frame.h"
#include "monitor_mode.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "quorvex/start_options.h"
#include "suite/message_box.h"
#include "suite/program_folders.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <sys/utsname.h>

namespace fs = std::filesystem;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvex");
    QApplication::setOrganizationName("Quorvex");

    utsname system{};
    if (::uname(&system) != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "Could not get OS version. (err=%lx)",
                      static_cast<unsigned long>(errno));
        suite::showMessage(text, "Quorvex", suite::MessageIcon::Error);
    }

    // Settings stay in the current folder; shipped files (language files, help) are looked up beside the
    // program first, then in the installed data folder, then in the current folder.
    const fs::path base = fs::current_path();
    std::vector<fs::path> shipped =
        suite::shippedFolders(QCoreApplication::applicationDirPath().toStdString(), "Quorvex");
    shipped.push_back(base);
    const bool settingsExisted = fs::exists(base / "Quorvex.ini");
    CAppContext& context = GetAppContext();

    LanguageManager language(shipped, context.SettingsFile());
    language.Select(LanguageManager::StartName(context.SettingsFile(), settingsExisted,
                                               QLocale::system().name().toStdString()));

    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
    const StartOptions options = ParseStartOptions(arguments);
    if (!options.error.empty())
        suite::showMessage(options.error, "Quorvex", suite::MessageIcon::Warning);
    if (options.port)
        context.SerialPort = *options.port;
    if (options.baud)
        context.port.LineState().BaudRate = *options.baud;

    CMainFrame frame(context, language, shipped);
    frame.show();
    // A port named on the command line opens at once, with the given rate or the remembered one.
    if (options.port)
        frame.OpenPortCommand();
    // The log starts with the window, appending, raw as received; a failure is reported like a save's.
    if (options.log)
        frame.StartLogging({*options.log, LogContent::Raw, true});
    if (options.monitor) {
        if (CMonitorMode* monitor = frame.Monitor()) {
            frame.SetMonitorMode();
            monitor->ChoosePort(*options.monitor);
            monitor->StartMonitor();
        } else {
            suite::showMessage(language.Translate("--monitor needs monitor support: turn on \"Enable monitor "
                                                  "support\" in the options and start again."),
                               "Quorvex", suite::MessageIcon::Warning);
        }
    }
    return QApplication::exec();
}
