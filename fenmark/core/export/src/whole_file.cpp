#include "fenmark/export/whole_file.h"

#include <cerrno>
#include <cstring>

#include <QSaveFile>

namespace fenmark {

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Unbuffered: a failed write is seen by the write itself, so commit() never renames a short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        // QSaveFile calls a failed write an "Unknown error"; the system's text says why.
        const int reason = errno;
        return reason ? QString::fromLocal8Bit(std::strerror(reason)) : file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace fenmark
