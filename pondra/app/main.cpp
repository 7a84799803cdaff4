#include "pondra_app.h"
#include "trigger_command.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and the save say so) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // "Pondra --trigger" starts no program: it asks the running one to transfer now, and ends.
    if (argc == 2 && std::strcmp(argv[1], "--trigger") == 0) {
        QCoreApplication command(argc, argv);
        if (std::optional<std::string> failure = pondra::SendTriggerCommand()) {
            std::fprintf(stderr, "%s\n", failure->c_str());
            return 1;
        }
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pondra");
    const std::filesystem::path dataHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    pondra::CPondraApp app(
        suite::programFolders(QCoreApplication::applicationDirPath().toStdString(), "Pondra", dataHome));
    if (!app.InitInstance(QCoreApplication::arguments()))
        return 1;
    int status = QApplication::exec();
    app.ExitInstance();
    return status;
}
