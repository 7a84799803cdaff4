/*
 * Tests the shell around the terminal: language files and their lookup, picking the start
 * language, the version check and its dialog, handing pages and addresses to the desktop, and
 * number-only formatting. Each language test builds a temporary Language folder holding two ini
 * files and points a LanguageManager at it, with Quorvex.ini in the same folder as the settings
 * file that a fallback choice is written back to. The dialog test fetches the version page for
 * real from a one-shot HTTP server on the loopback address, and the desktop test installs URL
 * handlers that record what would have been opened.
 */
#include "help_launcher.h"
#include "qt_app.h"
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "quorvex/version_check.h"
#include "suite/profile.h"
#include "suite/testing/temp_dir.h"
#include "version_dialog.h"

#include <QDesktopServices>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using suite::testing::TempDir;

// Gives each test its own Language folder with two files: one with the [String] cases the lookup
// test needs, and an English one carrying UpdateUrl.
struct LanguageFolder {
    TempDir dir;
    LanguageFolder() {
        std::filesystem::create_directories(dir / "Language");
        // The ini text writes "\\n" so the file holds a backslash and an n, the escape the lookup
        // turns into a line break; "Empty=" has a value of zero length.
        dir.writeFile("Language/Chinese.ini",
                      "[Info]\nLanguage=Chinese(Traditional)\n[String]\nOpened=\xE9\x96\x8B\n"
                      "Two lines=first\\nsecond\nWindows lines=a\\r\\nb\\nc\nEmpty=\n");
        dir.writeFile("Language/English.ini",
                      "[Info]\nLanguage=English\n[String]\nUpdateUrl=http://127.0.0.1/v\n");
    }
};

TEST(LanguageTest, LookupIsByExactTextWithLineBreakEscapes) {
    LanguageFolder f;
    // A manager built on the folder finds both .ini files; Quorvex.ini does not exist yet and is
    // only written once a choice falls back.
    LanguageManager language({f.dir.path()}, f.dir / "Quorvex.ini");
    ASSERT_EQ(language.Languages().size(), 2u);
    language.Select("Chinese(Traditional)");
    EXPECT_EQ(language.Translate("Opened"), "\xE9\x96\x8B");
    EXPECT_EQ(language.Translate("Two lines"), "first\nsecond");
    // With a "\r\n" group present only those groups become line ends.
    EXPECT_EQ(language.Translate("Windows lines"), "a\r\nb\\nc");
    // A key the file lacks returns the key itself, and so does a key whose value is empty (the
    // next line).
    EXPECT_EQ(language.Translate("Closed"), "Closed");
    EXPECT_EQ(language.Translate("Empty"), "Empty");
}

TEST(LanguageTest, UnknownNameFallsBackToTheEnglishFileAndIsWrittenBack) {
    LanguageFolder f;
    LanguageManager language({f.dir.path()}, f.dir / "Quorvex.ini");
    // Selecting a name no file declares falls back to the file named English and stores that name
    // under [Setting] Language.
    language.Select("Klingon");
    EXPECT_EQ(language.CurrentName(), "English");
    // A lookup by string id also reads from the fallback file, here the value of its UpdateUrl
    // entry.
    EXPECT_EQ(language.LoadString(61273), "http://127.0.0.1/v");
    EXPECT_EQ(suite::Profile(f.dir / "Quorvex.ini").readString("Setting", "Language"), "English");
}

TEST(LanguageTest, StartNameComesFromTheSettingsFileOrTheSystem) {
    TempDir dir;
    dir.writeFile("Quorvex.ini", "[Setting]\nLanguage=Chinese(Simplified)\n");
    const auto ini = dir / "Quorvex.ini";
    // With true the saved name wins and the locale is ignored; a missing settings file gives
    // English.
    EXPECT_EQ(LanguageManager::StartName(ini, true, "de_DE"), "Chinese(Simplified)");
    EXPECT_EQ(LanguageManager::StartName(dir / "none.ini", true, "de_DE"), "English");
    // With false the saved name is ignored and the locale decides: zh_TW and zh_CN map to the two
    // Chinese names, while zh_HK and en_US give English.
    EXPECT_EQ(LanguageManager::StartName(ini, false, "zh_TW"), "Chinese(Traditional)");
    EXPECT_EQ(LanguageManager::StartName(ini, false, "zh_CN"), "Chinese(Simplified)");
    EXPECT_EQ(LanguageManager::StartName(ini, false, "zh_HK"), "English");
    EXPECT_EQ(LanguageManager::StartName(ini, false, "en_US"), "English");
}

TEST(VersionCheckTest, DownloadLineOnlyForANewerTrustedVersion) {
    // A manager with no folders has no language file, so lines come out in the built-in English
    // texts.
    LanguageManager english({}, TempDir().path() / "x.ini");
    // The first field packs major in the high 16 bits and minor in the low: (2 << 16) | 3 prints
    // as "2.03". A second field below 65536 prints as a build, while 3u << 16 prints as Beta 3
    // (next line).
    const ProductVersion own{(2u << 16) | 3u, 1084};
    EXPECT_EQ(CurrentVersionLine(english, own), "Current version 2.03 Build 1084");
    EXPECT_EQ(CurrentVersionLine(english, {(1u << 16) | 12u, 3u << 16}), "Current version 1.12 Beta 3");
    struct Case {
        const char* page;
        std::optional<std::string> line;
    };
    // The page's four comma-separated numbers are major, minor, beta and build. "2,3,2,0" counts
    // as newer than own Build 1084 because beta sits in the high half: 2 << 16 = 131072 > 1084.
    // Equal or older versions give no line, and "10,65535" is exactly 0xAFFFF, the highest
    // accepted.
    const Case cases[] = {
        {"2,4,0,0", "Please download the newest version 2.04 Build 0"},
        {"2,3,0,1084", std::nullopt},
        {"2,3,0,1085", "Please download the newest version 2.03 Build 1085"},
        {"2,3,2,0", "Please download the newest version 2.03 Beta 2"},
        {"2,2,9,9", std::nullopt},
        {"10,65535,0,0", "Please download the newest version 10.65535 Build 0"},
        {"11,0,0,0", std::nullopt}, // above 0xAFFFF: not trusted
        {"0,0,9,9", std::nullopt},
    };
    for (const auto& c : cases) {
        auto newest = ParseVersionPage(c.page);
        ASSERT_TRUE(newest) << c.page;
        EXPECT_EQ(DownloadLine(english, own, *newest), c.line) << c.page;
    }
    // Text that is not four numbers fails to parse, and so does a valid page preceded by 64
    // spaces.
    EXPECT_FALSE(ParseVersionPage("<html>"));
    EXPECT_FALSE(ParseVersionPage(std::string(64, ' ') + "2,4,0,0"));
}

// Serves one HTTP answer on the loopback address.
class OneShotServer {
public:
    // Listens on any free loopback port. Each connection's bytes are appended to request_ until
    // the blank line ending the headers, then one 200 answer with Content-Length and Connection:
    // close is written and the socket is closed.
    explicit OneShotServer(QByteArray body) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, body] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, body, this] {
                request_ += s->readAll();
                if (!request_.contains("\r\n\r\n"))
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/version.txt").arg(server_.serverPort())); }
    const QByteArray& request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray request_;
};

TEST(VersionCheckTest, DialogReadsThePageOverHttp) {
    // Qt's application object must exist before the socket classes and the dialog run events.
    TestApp();
    LanguageManager english({}, TempDir().path() / "x.ini");
    // The body is the version page; 9.99 is newer than the dialog's own 1.00 Build 1, so the
    // download line must show.
    OneShotServer server("9,99,0,0");
    CVersionDlg dialog(english, server.url(), QUrl("http://127.0.0.1/"));
    EXPECT_EQ(dialog.FirstLine(), "Checking the newest version of software...");
    // The download is asynchronous; WaitUntil keeps events turning until the dialog reports it has
    // finished.
    ASSERT_TRUE(WaitUntil([&] { return dialog.Finished(); }));
    EXPECT_EQ(dialog.FirstLine(), "Current version 1.00 Build 1");
    EXPECT_TRUE(dialog.SecondLineVisible());
    EXPECT_TRUE(dialog.SecondLine().contains("Please download the newest version 9.99 Build 0"));
    // The request text kept by the server shows the header the dialog sends.
    EXPECT_TRUE(server.request().contains("User-Agent: Zerv VerMgr"));

    // With empty URLs nothing is fetched: the dialog is finished as soon as it is built and shows
    // the failure line.
    CVersionDlg offline(english, QUrl(), QUrl());
    EXPECT_TRUE(offline.Finished());
    EXPECT_EQ(offline.FirstLine(), "Can't download version information...");
}

// Receives what the program hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls open by name through Qt's meta-object system, hence Q_OBJECT, the
    // slots section and the .moc include at the end of the file.
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST(HelpLauncherTest, ThePageGoesToTheDesktopAsAFileAndAnAddressAsItIs) {
    TestApp();
    TempDir dir;
    dir.writeFile("help.html", "<html></html>");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    OpenWithDesktop((dir / "help.html").string());
    OpenWithDesktop("http://127.0.0.1/home");
    // The handlers are removed before any ASSERT can return early, so none still points at the
    // catcher once it is destroyed.
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.urls.size(), 2u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString((dir / "help.html").string())));
    EXPECT_EQ(catcher.urls[1], QUrl("http://127.0.0.1/home"));
}

} // namespace

namespace {

// Only %d fields take values, in order, and %02d pads to two digits. %% becomes %, %s and %n stay
// as text, and a %d with no value left is kept as it stands ("%d %d" with {1} gives "1 %d").
TEST(FormatNumbersTest, OnlyNumberFieldsAreFilled) {
    EXPECT_EQ(FormatNumbers("Tx %d", {42}), "Tx 42");
    EXPECT_EQ(FormatNumbers("%d.%02d", {2, 4}), "2.04");
    EXPECT_EQ(FormatNumbers("100%% of %s %n %d", {7}), "100% of %s %n 7");
    EXPECT_EQ(FormatNumbers("%d %d", {1}), "1 %d");
}

} // namespace

#include "shell_test.moc"
