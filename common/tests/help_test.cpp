// The manual window and the Help commands' rules: which manual a program opens, what the window shows,
// that search and What's This answer, and that a missing manual is said in a box.
#include "suite/help_viewer.h"
#include "suite/manual_files.h"
#include "suite/message_box.h"
#include "suite/program_help.h"
#include "suite/testing/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWhatsThis>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using suite::HelpLanguage;
using suite::testing::TempDir;

namespace {

// The manual has one top-level heading, two second-level headings and one third-level heading
// under the first of them. The contents tree should therefore have one root with two children. The
// picture path is relative to the manual's folder.
const char* const kManual = R"(# Gauge manual

Read this first.

## First steps

Start the simulator.

![Main window](images/wide.png)

### Going online

Press Online to reach the gauge.

## Troubleshooting

When the gauge stays silent, check the cable.
)";

// A 1200×600 picture, twice as wide as it is high, so the scaled height shows whether the aspect
// ratio was kept. ASSERT_TRUE may be used here because the function returns void.
void writeWidePicture(const fs::path& folder) {
    fs::create_directories(folder / "images");
    QImage picture(1200, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "images" / "wide.png").string())));
}

// Returns the item's title followed by its subtree in depth-first order, which matches the heading
// order of the file.
QStringList titlesOf(QTreeWidgetItem* item) {
    QStringList titles{item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        titles += titlesOf(item->child(i));
    return titles;
}

QStringList allTitles(const QTreeWidget* tree) {
    QStringList titles;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        titles += titlesOf(tree->topLevelItem(i));
    return titles;
}

} // namespace

TEST(ManualFiles, PicksTheInterfaceLanguageThenEnglishInFolderOrder) {
    TempDir first, second;
    first.writeFile("pondra.md", "# en");
    second.writeFile("pondra.zh_CN.md", "# zh");
    second.writeFile("quorvex.md", "# en");
    // The folders are searched in this order, but a manual in the asked language in a later folder
    // still beats an English one in an earlier folder.
    const std::vector<fs::path> folders{first.path(), second.path()};
    struct Case {
        const char* manual;
        const char* language;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"pondra", "zh_CN", second / "pondra.zh_CN.md"}, // the language wins over an earlier folder
        {"pondra", "en", first / "pondra.md"},
        {"quorvex", "zh_CN", second / "quorvex.md"}, // no Chinese manual: the English one
        {"fenmark", "en", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suite::findManual(folders, c.manual, c.language), c.expected)
            << c.manual << " " << c.language;
}

TEST(ManualFiles, AnInstalledProgramLooksInTheSharedDocumentationFolder) {
    // The argument is the program's folder. An installed program in a bin folder also searches
    // share/doc/instrument-suite/manual under the parent of that folder.
    const auto folders = suite::manualFolders("/opt/suite/bin");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], fs::path("/opt/suite/bin/manual"));
    EXPECT_EQ(folders[1], fs::path("/opt/suite/share/doc/instrument-suite/manual"));
    // A folder that is not a bin folder gets only one place to look.
    EXPECT_EQ(suite::manualFolders("/home/me/build/fenmark").size(), 1u);
}

TEST(HelpViewer, ShowsTheManualWithContentsAndScaledPictures) {
    TempDir dir;
    dir.writeFile("gauge.md", kManual);
    writeWidePicture(dir.path());
    suite::HelpViewer viewer(HelpLanguage::English);
    ASSERT_TRUE(viewer.load(dir / "gauge.md"));

    EXPECT_EQ(allTitles(viewer.contents()),
              QStringList({"Gauge manual", "First steps", "Going online", "Troubleshooting"}));
    ASSERT_EQ(viewer.contents()->topLevelItemCount(), 1);
    EXPECT_EQ(viewer.contents()->topLevelItem(0)->childCount(), 2);
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("Start the simulator."));

    // The picture is loaded and shown no wider than the window allows.
    int pictures = 0;
    for (QTextBlock block = viewer.browser()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat())
                continue;
            ++pictures;
            const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
            // Scaling keeps the 2:1 ratio of the 1200×600 picture, so a height of 360 means a
            // width of 720.
            EXPECT_EQ(format.width(), suite::HelpViewer::kMaxPictureWidth);
            EXPECT_EQ(format.height(), 360);
        }
    }
    EXPECT_EQ(pictures, 1);

    // A contents entry puts the cursor at its heading.
    QTreeWidgetItem* troubleshooting = viewer.contents()->topLevelItem(0)->child(1);
    // Moves the browser's cursor to the block that holds this entry's heading.
    viewer.showSection(troubleshooting);
    EXPECT_EQ(viewer.browser()->textCursor().block().text(), "Troubleshooting");
    EXPECT_FALSE(suite::HelpViewer(HelpLanguage::English).load(dir / "missing.md"));
}

TEST(HelpViewer, SearchFindsEachPlaceInTurnAndSaysWhenAWordIsMissing) {
    TempDir dir;
    dir.writeFile("gauge.md", kManual);
    // The interface language only changes the viewer's own texts, such as the Chinese "not found"
    // message checked at the end; the English manual is still searched.
    suite::HelpViewer viewer(HelpLanguage::Chinese);
    ASSERT_TRUE(viewer.load(dir / "gauge.md"));
    viewer.show();

    // Typed into the field as a user does; Enter and Find next go to the next place.
    QTest::keyClicks(viewer.searchField(), "gauge");
    // The first match is the heading "Gauge manual", so the search ignores case; the selection is
    // lowered before comparing.
    QTest::keyClick(viewer.searchField(), Qt::Key_Return);
    const QTextCursor first = viewer.browser()->textCursor();
    EXPECT_EQ(first.selectedText().toLower(), "gauge");
    EXPECT_EQ(first.block().text(), "Gauge manual");
    // The button is found by its object name "HelpFindNext".
    QTest::mouseClick(viewer.findChild<QPushButton*>("HelpFindNext"), Qt::LeftButton);
    EXPECT_EQ(viewer.browser()->textCursor().block().text(), "Press Online to reach the gauge.");
    // find continues from the current cursor, so it picks up where the button click stopped.
    EXPECT_TRUE(viewer.find("gauge"));
    EXPECT_EQ(viewer.browser()->textCursor().block().text(), "When the gauge stays silent, check the cable.");
    EXPECT_TRUE(viewer.find("gauge")); // past the last place: from the top again
    EXPECT_EQ(viewer.browser()->textCursor().block().text(), "Gauge manual");
    // A successful search leaves no message; the text is set only when a word is not found.
    EXPECT_TRUE(viewer.searchResult().isEmpty());

    EXPECT_FALSE(viewer.find("balance"));
    EXPECT_EQ(viewer.searchResult(), QString::fromUtf8("手册中没有“balance”。"));
}

TEST(ProgramHelp, OpensTheManualInTheLanguageAskedEachTime) {
    TempDir dir;
    dir.writeFile("gauge.md", kManual);
    dir.writeFile("gauge.zh_CN.md", "# 测力计手册\n\n先启动模拟器。\n");
    HelpLanguage language = HelpLanguage::English;
    QWidget window;
    // The language callback is read again on each showContents, which is how the change of
    // language further down takes effect.
    suite::ProgramHelp help("gauge", "Gauge", [&] { return language; }, {dir.path()});

    suite::HelpViewer* english = help.showContents(&window);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->windowTitle(), "Gauge user manual");
    EXPECT_TRUE(english->isVisible());
    EXPECT_EQ(help.showContents(&window), english); // shown again, not a second window

    language = HelpLanguage::Chinese;
    // With the language changed, showContents must open the zh_CN manual and give the window a
    // Chinese title and Chinese contents header.
    suite::HelpViewer* chinese = help.showContents(&window);
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(chinese->manual(), dir / "gauge.zh_CN.md");
    EXPECT_EQ(chinese->windowTitle(), QString::fromUtf8("Gauge 用户手册"));
    EXPECT_TRUE(chinese->browser()->toPlainText().contains(QString::fromUtf8("先启动模拟器")));
    EXPECT_EQ(chinese->contents()->headerItem()->text(0), QString::fromUtf8("目录"));
}

TEST(ProgramHelp, WithoutAnInstalledManualABoxSaysWhereItWasLookedFor) {
    TempDir empty;
    // Message boxes are recorded by RecordingMessageBox instead of being shown, while the scoped
    // service is installed.
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    for (HelpLanguage language : {HelpLanguage::English, HelpLanguage::Chinese}) {
        suite::ProgramHelp help("fenmark", "Fenmark", [language] { return language; }, {empty.path()});
        // No parent window is needed. A manual that cannot be found gives nullptr and a warning
        // box captioned with the display name.
        EXPECT_EQ(help.showContents(nullptr), nullptr);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.last().caption, "Fenmark");
        EXPECT_EQ(boxes.last().icon, suite::MessageIcon::Warning);
        // The box names the folder that was searched and the file name it looked for.
        EXPECT_NE(boxes.last().text.find(empty.path().string()), std::string::npos) << boxes.last().text;
        EXPECT_NE(boxes.last().text.find("fenmark.md"), std::string::npos);
    }
    // The first box came from the English loop pass and the second from the Chinese one.
    EXPECT_NE(boxes.shown()[0].text.find("not installed"), std::string::npos);
    EXPECT_NE(boxes.shown()[1].text.find("没有安装"), std::string::npos);
}

TEST(WhatsThis, AClickInWhatsThisModeShowsTheControlsExplanation) {
    QWidget window;
    auto* toolBar = new QToolBar(&window);
    auto* online = toolBar->addAction("Online");
    online->setObjectName("act_link");
    auto* save = toolBar->addAction("Save");
    save->setStatusTip("Save the received data to a file");
    auto* field = new QLineEdit(&window);
    field->setObjectName("edt_area");
    field->move(0, 60);
    // Each entry gives an object name, an English text and a Chinese text; the object name is
    // matched against the window's actions and widgets.
    const suite::WhatsThisText texts[] = {
        {"act_link", "Connects to the gauge.", "连接测力计。"},
        {"edt_area", "The sectional area of the sample.", "试样的截面积。"},
    };
    // Save has no entry, so its status tip is used as the explanation.
    suite::applyWhatsThis(&window, texts, HelpLanguage::Chinese);
    EXPECT_EQ(online->whatsThis(), QString::fromUtf8("连接测力计。"));
    EXPECT_EQ(save->whatsThis(), "Save the received data to a file"); // the prompt stands in
    EXPECT_EQ(field->whatsThis(), QString::fromUtf8("试样的截面积。"));

    window.resize(300, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The toolbar makes its own button for the action, and that button has to report the action's
    // text.
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(online));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->whatsThis(), online->whatsThis()); // the toolbar button answers for its action

    // In What's This mode a click does not work the control: it shows the explanation in a popup.
    int triggered = 0;
    QObject::connect(online, &QAction::triggered, [&] { ++triggered; });
    // In this mode the next click is taken by the What's This handler, so the action is not
    // triggered and the mode ends.
    suite::ProgramHelp::enterWhatsThisMode();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(triggered, 0);
    QWidget* popup = nullptr;
    // Qt shows the explanation as a top-level widget of class QWhatsThat, found here by its class
    // name.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && QByteArray(top->metaObject()->className()) == "QWhatsThat")
            popup = top;
    ASSERT_NE(popup, nullptr);
    // Hides the popup so it does not stay open into later tests.
    QWhatsThis::hideText();
}

// The application lives on main's stack: Qt's input devices must go before the program's static objects.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
