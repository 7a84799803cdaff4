/*
 * Writes bytes to a path through suite::AtomicFile and reports any failure as readable text.
 */
#include "fenmark/export/whole_file.h"

#include "suite/atomic_file.h"
#include "suite/system_error_text.h"

#include <QFile>

namespace fenmark {

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    suite::AtomicFile file(QFile::encodeName(path).toStdString());
    // Commit runs only after a successful write.
    if (file.write({bytes.constData(), static_cast<std::size_t>(bytes.size())}) && file.commit())
        return {};
    const std::string reason = suite::systemErrorText(file.error());
    // The file's own error text is used when the system code yields none.
    return QString::fromLocal8Bit(reason.empty() ? file.errorText() : reason);
}

} // namespace fenmark
