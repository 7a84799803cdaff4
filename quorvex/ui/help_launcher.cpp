#include "help_launcher.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

std::vector<std::string> HandlerCommand(const std::string& execLine, const std::string& page) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < execLine.size(); ++i) {
        const char c = execLine[i];
        if (quoted) {
            if (c == '\\' && i + 1 < execLine.size()) {
                word += execLine[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);

    std::vector<std::string> command;
    for (std::string& w : words) {
        // Field codes stand for what the launcher fills in; the page takes their place.
        if (w.size() == 2 && w[0] == '%')
            continue;
        std::string cleaned;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '%' && i + 1 < w.size()) {
                if (w[i + 1] == '%')
                    cleaned += '%';
                ++i;
                continue;
            }
            cleaned += w[i];
        }
        command.push_back(cleaned);
    }
    if (command.empty())
        return {};
    command.push_back(page);
    return command;
}

namespace {

std::string DesktopEntryExec(const QString& desktopFile) {
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopFile);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith("Exec="))
            return line.mid(5).toStdString();
    }
    return {};
}

} // namespace

void OpenWithDesktop(const std::string& target, const std::string& extension) {
    const QString text = QString::fromStdString(target);
    const QUrl url =
        QFileInfo::exists(text) ? QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath()) : QUrl(text);
    if (QDesktopServices::openUrl(url))
        return;
    // The handler registered for the page's type, started with an argument list.
    const QString mime = extension == ".htm" || extension == ".html" ? "text/html" : "text/plain";
    QProcess query;
    query.start("xdg-mime", {"query", "default", mime});
    if (!query.waitForFinished(3000))
        return;
    const QString desktopFile = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    const auto command = HandlerCommand(DesktopEntryExec(desktopFile),
                                        url.isLocalFile() ? url.toLocalFile().toStdString() : target);
    if (command.empty())
        return;
    QStringList args;
    for (std::size_t i = 1; i < command.size(); ++i)
        args << QString::fromStdString(command[i]);
    QProcess::startDetached(QString::fromStdString(command[0]), args);
}
