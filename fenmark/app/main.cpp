/*
 * Starts the application: takes the single-instance lock, builds the main window from the USB
 * transfer, the program folder and an optional file named by the first argument, shows it
 * maximised and runs the event loop, returning 1 when the lock or the window's start-up fails.
 */
#include "easyusb_transfer.h"
#include "program_folder.h"
#include "program_start.h"
#include "tfrm_main.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Fenmark");
    QApplication::setApplicationVersion(FENMARK_VERSION);

    suite::SingleInstanceLock lock(fenmark::kSingleInstanceName);
    if (!fenmark::acquireSingleInstance(lock))
        return 1;

    const QStringList args = QApplication::arguments();
    fenmark::Tfrm_main window(
        {fenmark::easyUsbTransfer(), fenmark::programFolder(), args.size() > 1 ? args[1] : QString{}});
    // Without a window manager nothing maximises the window, so it is given the screen first.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    if (window.startupFailed())
        return 1;
    return QApplication::exec();
}
