// Fenmark's main window scripted as a user works a library: open it, open the chart of each test, close
// (which runs the clean-up). Every dialog is answered with its default; for the hostile runs.
//
//   fenmark_hostile_open LIBRARY
#include "easyusb_transfer.h"
#include "suite/message_box.h"
#include "tfrm_dialog.h"
#include "tfrm_main.h"

#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QTableView>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);

    // The program folder (system.ini, the default library) is a fresh one beside the library.
    const std::filesystem::path folder =
        std::filesystem::path(argv[1]).parent_path() / ("program-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        fenmark::Tfrm_main window({fenmark::easyUsbTransfer(), folder, QString::fromLocal8Bit(argv[1])});
        auto& p = window.prompts();
        p.openFile = [](const QString&, const QString&) { return QString(); };
        p.saveFile = [](const QString&, const QString&) { return QString(); };
        p.missingLibrary = [] { return int(fenmark::Tfrm_dialog::Cancel); };
        p.newTest = [](const fenmark::NewTestInput&) { return std::optional<fenmark::NewTestInput>(); };
        window.show();
        if (!window.startupFailed()) {
            auto* grid = window.findChild<QTableView*>("grdeh1");
            auto* openChart = window.findChild<QAction*>("act_openchart");
            const int rows = grid && grid->model() ? std::min(grid->model()->rowCount(), 50) : 0;
            for (int row = 0; row < rows && openChart; ++row) {
                grid->setCurrentIndex(grid->model()->index(row, 1));
                openChart->trigger();
                QApplication::processEvents();
            }
            boxes.answerNext(suite::MessageAnswer::Ok);
            window.close();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
