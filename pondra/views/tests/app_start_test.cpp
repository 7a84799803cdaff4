// Program start before any bundle is loaded: this executable's first and only look at the bundles.
#include "pondra/main_frame.h"
#include "pondra/print_target.h"
#include "pondra/resource_bundle.h"
#include "pondra_app.h"
#include "suite/message_box.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

using namespace pondra;

TEST(ProgramStart, BundleChosenByTheLanguageFile) {
    static int argc = 1;
    static char name[] = "pondra_app_start_tests";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    suite::testing::TempDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir / "settings").string()));
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService service(boxes);

    // "cn" without chinese.dll beside the program: the fixed text, and the program ends.
    const char* bundles = std::getenv("PONDRA_BUNDLE_DIR");
    ASSERT_NE(bundles, nullptr);
    auto program = dir / "program";
    std::filesystem::create_directories(program);
    std::filesystem::copy_file(std::filesystem::path(bundles) / "english.dll", program / "english.dll");
    dir.writeFile("program/language.ini", "[language]\nlanguage=cn\n");
    {
        CPondraApp app(program, dir.path());
        EXPECT_FALSE(app.InitInstance({"Pondra"}, false));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.last().text, "加载库失败");
        EXPECT_FALSE(Resources().IsLoaded());
    }

    // Any other value loads the English bundle and the English command shows the check mark.
    dir.writeFile("program/language.ini", "[language]\nlanguage=de\n");
    {
        CPondraApp app(program, dir.path());
        ASSERT_TRUE(app.InitInstance({"Pondra"}, false));
        EXPECT_EQ(app.Language(), "en-us");
        EXPECT_TRUE(Resources().File().endsWith("english.dll"));
        EXPECT_TRUE(app.MainFrame()->StateOf(Command::LanguageEnglish).checked);
        EXPECT_FALSE(app.MainFrame()->StateOf(Command::LanguageChinese).checked);
        EXPECT_EQ(app.MainFrame()->Children().size(), 1); // a new series from the empty command line
        app.ExitInstance();
    }
    // The print switch prints a text log and opens no window; without a printer it goes to a PDF file.
    dir.writeFile("log.txt", "1 12.34\n1 12.35\n");
    {
        CPondraApp app(program, dir.path());
        auto shown = boxes.shown().size();
        ASSERT_TRUE(
            app.InitInstance({"Pondra", "/p", QString::fromStdString((dir / "log.txt").string())}, false));
        EXPECT_TRUE(app.MainFrame()->Children().isEmpty());
        if (!PrinterAvailable()) {
            EXPECT_TRUE(std::filesystem::file_size(dir / "log.pdf") > 0);
            ASSERT_EQ(boxes.shown().size(), shown + 1);
            EXPECT_NE(boxes.last().text.find("log.pdf"), std::string::npos) << boxes.last().text;
        }
        app.ExitInstance();
    }
    // Chinese: Qt's own texts (the standard buttons of every message box) follow the language.
    dir.writeFile("program/language.ini", "[language]\nlanguage=cn\n");
    {
        CPondraApp app(program, dir.path());
        ASSERT_TRUE(app.InitInstance({"Pondra"}, false));
        for (const char* button : {"&Yes", "&No", "OK", "Cancel"}) {
            QString shown = QCoreApplication::translate("QPlatformTheme", button);
            EXPECT_NE(shown, button);
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() > 0x2e80; }))
                << shown.toStdString();
        }
        app.ExitInstance();
    }
    // A language file that cannot be read (here a folder) once aborted the program: now it is named, and
    // the program starts in English.
    std::filesystem::remove(program / "language.ini");
    std::filesystem::create_directory(program / "language.ini");
    boxes.clear();
    {
        CPondraApp app(program, dir.path());
        ASSERT_TRUE(app.InitInstance({"Pondra"}, false));
        EXPECT_EQ(app.Language(), "en-us");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.last().text.find("language.ini"), std::string::npos) << boxes.last().text;
        app.ExitInstance();
    }
    std::filesystem::remove(program / "language.ini");
    // The device list is written in the current folder, not beside the program.
    EXPECT_EQ(dir.readFile("Geraete.dat"), std::string("\0\0", 2));
    EXPECT_FALSE(std::filesystem::exists(program / "Geraete.dat"));
    std::filesystem::current_path(previous);
}
