/*
 * Writes a file in one step through suite::AtomicFile and reports a failed file operation to the
 * user, together with the path and the system's reason.
 */
#include "pondra/file_save.h"

#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "suite/atomic_file.h"
#include "suite/tty_port.h" // systemErrorText

#include <QDir>
#include <QFile>

namespace pondra {

namespace {

constexpr int kExportFailedMessage = 17113;

} // namespace

QString SaveFileAtomically(const QString& path, const QByteArray& bytes) {
    suite::AtomicFile file(QFile::encodeName(path).toStdString());
    if (file.write({bytes.constData(), static_cast<std::size_t>(bytes.size())}) && file.commit())
        return QString();
    // An empty string means success; otherwise this is the text of the error the atomic file
    // recorded.
    return QString::fromStdString(suite::systemErrorText(file.error()));
}

void ShowFileFailure(int messageId, const QString& path, const QString& reason) {
    // One argument at a time would read a "%1" inside the path as a place for the reason.
    QString text = Resources().String(messageId) +
                   QStringLiteral("\n\n%1\n%2").arg(QDir::toNativeSeparators(path), reason);
    // Only the export failure offers Cancel.
    const auto buttons =
        messageId == kExportFailedMessage ? suite::MessageButtons::OkCancel : suite::MessageButtons::Ok;
    suite::showMessage(text.toStdString(), kProgramTitle, suite::MessageIcon::Error, buttons);
}

} // namespace pondra
