#pragma once

#include <QByteArray>
#include <QString>

namespace fenmark {

// Replaces `path` with `bytes` whole or not at all (a temporary file beside it, synced and renamed over
// it); the old file stays as it was after any failure. Empty on success, else the system's reason.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace fenmark
