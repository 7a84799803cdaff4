#pragma once

#include <QByteArray>
#include <QString>

namespace fenmark {

// Replaces `path` with `bytes` whole or not at all through suite::AtomicFile; the old file stays as it
// was after any failure. Empty on success, else the system's reason ("No space left on device").
QString writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace fenmark
