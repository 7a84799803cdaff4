#include "help_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

QUrl DesktopUrl(const std::string& target) {
    const QString text = QString::fromStdString(target);
    const QFileInfo file(text);
    return file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl(text);
}

void OpenWithDesktop(const std::string& target) {
    // The desktop chooses the handler (xdg-open and the user's associations); a failure is not reported.
    QDesktopServices::openUrl(DesktopUrl(target));
}
