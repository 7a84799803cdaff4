#include "pondra_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pondra");
    pondra::CPondraApp app(QCoreApplication::applicationDirPath().toStdString());
    if (!app.InitInstance(QCoreApplication::arguments()))
        return 1;
    int status = QApplication::exec();
    app.ExitInstance();
    return status;
}
