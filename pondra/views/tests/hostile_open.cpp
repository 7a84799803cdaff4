// Pondra scripted as a user opens a file: the program starts with a series file from the command line
// (or with a given language file), shows its windows and chart for a moment, and ends. Every dialog is
// answered with its default; for the hostile runs.
//
//   pondra_hostile_open series FILE | language FILE      (PONDRA_BUNDLE_DIR names the bundles)
#include "pondra_app.h"
#include "suite/message_box.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QElapsedTimer>

#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const char* bundles = std::getenv("PONDRA_BUNDLE_DIR");
    if (argc != 3 || !bundles)
        return 2;
    const bool languageFile = std::strcmp(argv[1], "language") == 0;
    const fs::path input = fs::absolute(argv[2]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);

    const fs::path folder = input.parent_path() / ("program-" + std::to_string(::getpid()));
    const fs::path program = folder / "program";
    fs::create_directories(program);
    fs::copy_file(fs::path(bundles) / "english.dll", program / "english.dll");
    if (languageFile)
        fs::copy_file(input, program / "language.ini");
    fs::current_path(folder);
    {
        pondra::CPondraApp app(program, folder);
        QStringList arguments{"Pondra"};
        if (!languageFile)
            arguments << QString::fromLocal8Bit(input.c_str());
        if (app.InitInstance(arguments, true)) {
            QElapsedTimer shown;
            shown.start();
            while (shown.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            app.ExitInstance();
        }
    }
    fs::current_path(input.parent_path());
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
