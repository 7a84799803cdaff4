/*
 * Gathers every English text the main window and its dialogs can show, then checks that both
 * shipped Chinese language files translate each one. Texts come from three places: the frame's
 * actions (their stored English text and their command prompt split at its newline), the widgets
 * visited by CollectTexts in the frame, its data list bar and each dialog, and fixed lists of
 * string-table ids and literals that widgets hold only at run time. LanguageNeutral drops texts
 * that need no translation, so a text counts as missing when Translate hands it back unchanged.
 */
#include "data_list_bar.h"
#include "hexdump_export_dialog.h"
#include "log_dialog.h"
#include "main_frame.h"
#include "options_dialog.h"
#include "qt_app.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "status_pane.h"
#include "suite/message_box.h"
#include "suite/testing/temp_dir.h"
#include "transfer_file_dialog.h"
#include "tx_pane.h"

#include <set>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Every text a person reads in a window: labels, buttons, group titles, combo entries, menu titles.
void CollectTexts(const QWidget* root, std::set<std::string>& out) {
    // Empty texts are skipped, so a widget with no caption adds nothing; the set also folds
    // duplicates, so a text used by many widgets is checked once.
    auto add = [&](const QString& text) {
        if (!text.isEmpty())
            out.insert(text.toStdString());
    };
    add(root->windowTitle());
    // Labels in rich-text format are skipped; plain and auto-detected labels are collected.
    for (const QLabel* w : root->findChildren<QLabel*>())
        if (w->textFormat() != Qt::RichText)
            add(w->text());
    // Toolbar buttons show their command's text, which is checked with the commands.
    for (const QAbstractButton* w : root->findChildren<QAbstractButton*>())
        if (!w->inherits("QToolButton"))
            add(w->text());
    for (const QGroupBox* w : root->findChildren<QGroupBox*>())
        add(w->title());
    // Every entry of a combo counts, not only the current one, so choices hidden in the list are
    // checked as well.
    for (const QComboBox* w : root->findChildren<QComboBox*>())
        for (int i = 0; i < w->count(); ++i)
            add(w->itemText(i));
    // Menus give only their titles here; the texts of their actions are gathered from the QAction
    // objects by the test itself.
    for (const QMenu* w : root->findChildren<QMenu*>())
        add(w->title());
}

// Texts that stay as they are in every language: numbers, port names, hex prefixes, program names.
bool LanguageNeutral(const std::string& text) {
    // Static, so the pattern is compiled once for all calls. Anchored with ^ and $, it must match
    // the whole text: "115200" matches the first character class and "Rx 12" matches Rx \d+, but
    // "RX Chars:" has no digits after it and "Tx %d" has no number, so both are still checked.
    static const QRegularExpression neutral(
        R"(^([0-9.%|<>+\-x\x{2191}\x{2193} ]*|COM\d+.*| Quorvex - .*|Ox|0x|Quorvex|NONE|Tx \d+|Rx \d+|.*\(Hardware\)|.*\(Software\)|[A-Z]{1,2}|\?|(RX|TX) Chars: \d+|.* 0x|<= 4096 \(4G\)|CTS|DSR|RLSD \(CD\))$)");
    return neutral.match(QString::fromStdString(text)).hasMatch();
}

// The frame and every dialog are built with an English manager on an empty settings folder, so the
// collected texts are the source strings.
TEST(ShippedLanguageFilesTest, BothChineseFilesTranslateEveryTextOfTheWindows) {
    TestApp();
    suite::testing::TempDir dir;
    // The options' port list numbers devices: in folders of the test's own, not the user's.
    suite::testing::ScopedEnv ports("COMPORTS_DIR", (dir / "ports").string());
    suite::testing::ScopedEnv devices("COMPORTS_DEV", (dir / "dev").string());
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService use(boxes);
    // Settings live in a temporary folder, so neither the user's settings nor another test change
    // what the windows show.
    CAppContext context(dir / "Quorvex.ini");
    LanguageManager english({}, dir / "Quorvex.ini");
    std::set<std::string> texts;
    {
        // The frame is destroyed at the end of this block, before the options sheet and the
        // dialogs are made on the same context.
        CMainFrame frame(context, english, {});
        for (const QAction* action : frame.findChildren<QAction*>()) {
            // The English text comes from the "english" property rather than text(), so the set
            // holds source strings; an action without the property adds nothing.
            const std::string text = action->property("english").toString().toStdString();
            if (!text.empty())
                texts.insert(text);
            // An action without a commandId reads 0 and is skipped. A prompt such as "status\ntip"
            // is split at its first newline into "status" and "tip"; with no newline find gives
            // npos and substr(0, npos) keeps the whole prompt.
            const int id = action->property("commandId").toInt();
            const std::string prompt = EnglishString(id);
            if (!prompt.empty() && id != 0) {
                const std::size_t cut = prompt.find('\n');
                texts.insert(prompt.substr(0, cut));
                if (cut != std::string::npos)
                    texts.insert(prompt.substr(cut + 1));
            }
        }
        CollectTexts(&frame, texts);
        // The data list bar shows one list at a time: the auto-ack list first, for its widgets and
        // four column headers, then the predefined list for its three headers.
        frame.DataListBar()->ShowList(CDataListBar::AutoAck);
        CollectTexts(frame.DataListBar(), texts);
        for (int c = 0; c < 4; ++c)
            texts.insert(frame.DataListBar()
                             ->View()
                             ->model()
                             ->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                             .toString()
                             .toStdString());
        frame.DataListBar()->ShowList(CDataListBar::Predefined);
        for (int c = 0; c < 3; ++c)
            texts.insert(frame.DataListBar()
                             ->View()
                             ->model()
                             ->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                             .toString()
                             .toStdString());
    }
    // CollectTexts does not look at page titles, so they are added one by one.
    COptionsSheet sheet(context, english);
    CollectTexts(&sheet, texts);
    for (int i = 0; i < sheet.PageCount(); ++i)
        texts.insert(sheet.PageTitle(i).toStdString());
    CTransferFileDlg transfer(context, english);
    CollectTexts(&transfer, texts);
    // Each dialog is built with default values and no parent only to read its texts; none is
    // shown.
    CDataItemDlg item(english, DataItem{}, true, true, nullptr);
    CollectTexts(&item, texts);
    CHexDumpExportDlg exportDialog(english, HexDumpExportValues{}, nullptr);
    CollectTexts(&exportDialog, texts);
    CLogDialog logDialog(english, LogSettings{}, nullptr);
    CollectTexts(&logDialog, texts);
    // Texts the program fetches by string-table id when it needs them.
    for (int id :
         {61210, 61214, 61219, 61222, 61223, 61224, 61225, 61226, 61227, 61228, 61237, 61245, 61246, 61247,
          61248, 61249, 61251, 61252, 61253, 61254, 61258, 61259, 61260, 61261, 61262, 61272, 61714})
        texts.insert(EnglishString(id));
    // Texts shown only in some states (port open or closed, transmit waits, logging) or filled in
    // with arguments, added as their literal source keys.
    for (const char* text : {"Opened",
                             "Closed",
                             "Error, connection failure!",
                             "Tx waiting for CTS signal.\r\n",
                             "Tx waiting for DSR signal.\r\n",
                             "Tx waiting for RLSD signal.\r\n",
                             "Tx waiting, XOFF char rec'd.\r\n",
                             "Tx waiting, XOFF char sent.\r\n",
                             "EOF character received.\r\n",
                             "Character waiting for Tx.\r\n",
                             "Txt",
                             "Hex",
                             "Float",
                             "Empty",
                             "TX Chars:",
                             "RX Chars:",
                             "Start &Logging...",
                             "Stop Lo&gging",
                             "Logging to %1",
                             "Offsets must be multiples of the number of bytes per line."})
        texts.insert(text);

    // Traditional is made from Simplified with OpenCC (Language/make-traditional): both must be whole.
    for (const char* name : {"Chinese(Simplified)", "Chinese(Traditional)"}) {
        // Each language gets its own manager on the shipped language folder, so one selection
        // cannot carry into the next pass of the loop.
        LanguageManager chinese({std::filesystem::path(QUORVEX_LANGUAGE_PARENT)}, dir / "Quorvex.ini");
        chinese.Select(name);
        // If the file did not load, every text would be reported missing; asserting the name stops
        // that pass early instead.
        ASSERT_EQ(chinese.CurrentName(), name);
        std::vector<std::string> missing;
        for (const std::string& text : texts)
            if (!text.empty() && !LanguageNeutral(text) && chinese.Translate(text) == text)
                missing.push_back(text);
        // Brackets around each text make leading or trailing spaces and line breaks visible in the
        // failure message.
        std::string list;
        for (const auto& m : missing)
            list += "[" + m + "]\n";
        EXPECT_TRUE(missing.empty()) << name << ": " << missing.size() << " texts without translation:\n"
                                     << list;
        // Two keys that no window shows must be present too: the home page URL must not be empty
        // and the update URL must differ from its key.
        EXPECT_FALSE(chinese.Translate("HomePageUrl").empty());
        EXPECT_NE(chinese.Translate("UpdateUrl"), "UpdateUrl");
    }
    // A sample of what OpenCC changes: Traditional characters and Taiwan's words.
    LanguageManager traditional({std::filesystem::path(QUORVEX_LANGUAGE_PARENT)}, dir / "Quorvex.ini");
    traditional.Select("Chinese(Traditional)");
    // Compared as raw UTF-8 bytes, with the mnemonic kept as "(&F)" after the translated word.
    EXPECT_EQ(traditional.Translate("&File"), "\xE6\xAA\x94\xE6\xA1\x88(&F)");
}

} // namespace
