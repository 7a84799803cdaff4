#include "pondra_app.h"

#include <csignal>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and the save say so) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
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
