#include "pondra/file_save.h"

#include "pondra/messages.h"
#include "pondra/resource_bundle.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QSaveFile>

#include <unistd.h>

namespace pondra {

QString SaveFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Never fall back to writing the old file in place when the folder takes no new file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // Written here rather than through the device, which does not always pass on why a write fell short
    // (a buffered write cut off by a file size limit even counted as done).
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(file.handle(), at, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            QString reason = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            file.cancelWriting();
            return reason;
        }
        at += n;
        left -= n;
    }
    if (!file.commit()) // syncs and renames; on failure the temporary file is removed
        return file.errorString();
    return QString();
}

void ShowFileFailure(int messageId, const QString& path, const QString& reason) {
    // One argument at a time would read a "%1" inside the path as a place for the reason.
    QString text = Resources().String(messageId) +
                   QStringLiteral("\n\n%1\n%2").arg(QDir::toNativeSeparators(path), reason);
    suite::showMessage(text.toStdString(), kProgramTitle, suite::MessageIcon::Error);
}

} // namespace pondra
