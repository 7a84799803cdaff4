/*
 * Checks the command table against itself, the toolbar, the menus and status strings of two
 * language bundles, and the icon set. It also checks the enable and check rules that the main
 * frame, a document window and the tray give. Commands are matched by the number CommandNumber
 * gives, and FindCommand looks them up in CommandTable. The rule tests fill a context, pass it to
 * a state function and compare the flags that come back. The bundle test reads english.dll and
 * chinese.dll from the folder PONDRA_BUNDLE_DIR names.
 */
#include "pondra/commands.h"
#include "pondra/resource_bundle.h"
#include "suite/icons.h"

#include <cstdlib>
#include <set>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pondra;

namespace {

// Without PONDRA_BUNDLE_DIR the bundle is looked for in the working folder, e.g. "./english.dll".
QString bundlePath(const char* name) {
    const char* dir = std::getenv("PONDRA_BUNDLE_DIR");
    return QString::fromLocal8Bit(dir ? dir : ".") + "/" + name;
}

} // namespace

TEST(CommandTable, EveryCommandOnceAndEveryMenuItemOfBothBundlesKnown) {
    std::set<int> numbers;
    // set::insert reports false in .second for a number already seen, so a duplicate number fails
    // and is printed.
    for (const CommandInfo& info : CommandTable())
        EXPECT_TRUE(numbers.insert(CommandNumber(info.command)).second) << CommandNumber(info.command);
    // Empty toolbar entries have no command and are skipped.
    for (const std::optional<Command>& command : ToolbarCommands()) {
        if (command) {
            EXPECT_NE(FindCommand(CommandNumber(*command)), nullptr) << CommandNumber(*command);
        }
    }
    // MultilineOption lets ^ match at every line start, so each line that begins "ITEM <digits> "
    // gives one number in group 1.
    QRegularExpression item("^ITEM (\\d+) ", QRegularExpression::MultilineOption);
    for (const char* name : {"english.dll", "chinese.dll"}) {
        CResourceBundle bundle;
        ASSERT_TRUE(bundle.Load(bundlePath(name))) << name;
        int items = 0;
        for (int menu : {128, 129, 131, 139, 143, 1001}) {
            QString text = QString::fromUtf8(bundle.Data(QStringLiteral("menus/%1.menu").arg(menu)));
            // items grows once per match, across all menus of the bundle.
            for (auto it = item.globalMatch(text); it.hasNext(); ++items) {
                int number = it.next().captured(1).toInt();
                EXPECT_NE(FindCommand(number), nullptr) << name << " menu " << menu << " item " << number;
            }
        }
        // A bundle whose menus read as empty would pass the checks above, so a minimum count of
        // items is also required.
        EXPECT_GT(items, 40) << name;
        // Status texts of the table are in the bundle.
        for (const CommandInfo& info : CommandTable()) {
            // A textId of 0 means the command has no status text, so it is not looked up.
            if (info.textId != 0) {
                EXPECT_TRUE(bundle.HasString(info.textId)) << name << " " << info.textId;
            }
        }
    }
}

TEST(CommandTable, PicturesNamedByTheTableExistAndTheToolbarHasOneForEachButton) {
    for (const CommandInfo& info : CommandTable()) {
        // Testing the first character skips commands whose icon name is empty.
        if (*info.icon) {
            EXPECT_TRUE(suite::hasIcon(info.icon)) << CommandNumber(info.command) << " " << info.icon;
        }
    }
    for (const std::optional<Command>& command : ToolbarCommands()) {
        if (command) {
            // FindCommand's result is used without a check, so every toolbar command must be in
            // the table, as the first test requires.
            EXPECT_STRNE(FindCommand(CommandNumber(*command))->icon, "") << CommandNumber(*command);
        }
    }
}

TEST(CommandTable, MainFrameRules) {
    // Starts from a default context with only the language set, which makes the Chinese language
    // entries the checked ones.
    MainFrameCommandContext context;
    context.language = "cn";
    // Transfer and HeaderLines are offered only while no document window is open; they turn off
    // once childWindowOpen is set below.
    EXPECT_TRUE(MainFrameCommandStateOf(Command::Transfer, context)->enabled);
    EXPECT_TRUE(MainFrameCommandStateOf(Command::HeaderLines, context)->enabled);
    // FileMru1 follows hasRecentFile, still false here.
    EXPECT_FALSE(MainFrameCommandStateOf(Command::FileMru1, context)->enabled);
    EXPECT_TRUE(MainFrameCommandStateOf(Command::LanguageChinese, context)->checked);
    EXPECT_FALSE(MainFrameCommandStateOf(Command::LanguageEnglish, context)->checked);
    EXPECT_TRUE(MainFrameCommandStateOf(Command::SeriesLanguageChinese, context)->checked);
    // Without a document window nothing of a document is offered, on the toolbar neither.
    for (Command command :
         {Command::FileSave, Command::FileSaveAs, Command::FileClose, Command::Export, Command::FilePrint,
          Command::Connect, Command::Disconnect, Command::Automatic, Command::SingleRequest})
        EXPECT_FALSE(MainFrameCommandStateOf(command, context)->enabled) << CommandNumber(command);
    context.childWindowOpen = true;
    context.hasRecentFile = true;
    // A text log leaves saving and printing to the frame's rule; connecting is always its own.
    for (Command command : {Command::FileSave, Command::FileClose, Command::Export, Command::FilePrint,
                            Command::FilePrintPreview})
        EXPECT_TRUE(MainFrameCommandStateOf(command, context)->enabled) << CommandNumber(command);
    EXPECT_FALSE(MainFrameCommandStateOf(Command::Connect, context)->enabled);
    EXPECT_FALSE(MainFrameCommandStateOf(Command::Transfer, context)->enabled);
    EXPECT_FALSE(MainFrameCommandStateOf(Command::HeaderLines, context)->enabled);
    EXPECT_TRUE(MainFrameCommandStateOf(Command::FileMru1, context)->enabled);
    EXPECT_TRUE(MainFrameCommandStateOf(Command::DensitySolid, context)->enabled);
    EXPECT_TRUE(MainFrameCommandStateOf(Command::DensityLiquid, context)->enabled);
    // LanguageOf gives a locale code for a text-language command and an empty string for any other
    // command.
    EXPECT_EQ(LanguageOf(Command::TextLanguageEnglish), "en-us");
    EXPECT_EQ(LanguageOf(Command::FileSave), "");
}

TEST(CommandTable, DocumentRules) {
    // Each case holds context inputs, then the expected enabled states. saveRuled tells whether
    // the document gives FileSave a state at all.
    struct Case {
        bool connected, onDataTab, seriesWindow;
        bool connect, disconnect, save;
        bool saveRuled;
    };
    for (Case c :
         {Case{false, true, true, true, false, true, true},
          Case{false, false, true, false, false, true, true},
          Case{true, true, true, false, true, false, true}, Case{true, true, false, false, true, true, false},
          Case{false, true, false, true, false, true, false}}) {
        // The second context field is true in every case.
        DocumentCommandContext context{c.connected, true, c.onDataTab, c.seriesWindow};
        EXPECT_EQ(DocumentCommandStateOf(Command::Connect, context)->enabled, c.connect);
        EXPECT_EQ(DocumentCommandStateOf(Command::Disconnect, context)->enabled, c.disconnect);
        // SingleRequest is expected to follow Disconnect, so it is enabled only while connected.
        EXPECT_EQ(DocumentCommandStateOf(Command::SingleRequest, context)->enabled, c.disconnect);
        CommandState automatic = *DocumentCommandStateOf(Command::Automatic, context);
        EXPECT_TRUE(automatic.checkable && automatic.checked);
        EXPECT_EQ(DocumentCommandStateOf(Command::FileSave, context).has_value(), c.saveRuled);
        if (c.saveRuled) {
            EXPECT_EQ(DocumentCommandStateOf(Command::FileSave, context)->enabled, c.save);
            EXPECT_EQ(DocumentCommandStateOf(Command::FileClose, context)->enabled, c.save);
        }
    }
    // An empty context gives Transfer no state, so the document leaves that command to the frame.
    EXPECT_FALSE(DocumentCommandStateOf(Command::Transfer, {}).has_value());
}

TEST(CommandTable, TrayGreysTheBigDisplayWhileItIsOn) {
    // The second argument tells whether the big display is on. It greys only ShowBigDisplay, and
    // TransferStart stays enabled.
    EXPECT_TRUE(TrayCommandStateOf(Command::ShowBigDisplay, false).enabled);
    EXPECT_FALSE(TrayCommandStateOf(Command::ShowBigDisplay, true).enabled);
    EXPECT_TRUE(TrayCommandStateOf(Command::TransferStart, true).enabled);
}
