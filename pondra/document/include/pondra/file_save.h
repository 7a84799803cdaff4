#pragma once

#include <QByteArray>
#include <QString>

namespace pondra {

// Replaces the file at `path` by `bytes` through suite::AtomicFile (temporary file in the same folder,
// synced, renamed over the old one). Whatever fails on the way (no room, no right to write, a kill), the
// old file stays as it was. Returns an empty text on success, otherwise the system's reason.
QString SaveFileAtomically(const QString& path, const QByteArray& bytes);

// Tells the user what went wrong with `path` and why: message `messageId` first, then the file and the
// system's reason.
// The export failure 17113 asks with OK and Cancel; the rest only tell.
void ShowFileFailure(int messageId, const QString& path, const QString& reason);

} // namespace pondra
