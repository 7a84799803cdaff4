#pragma once

#include <QByteArrayView>
#include <QString>

namespace pondra {

// The largest bundle file and the largest unpacked entry a bundle may have; the shipped bundles are
// about 50 KB.
constexpr qsizetype kMaxBundleBytes = qsizetype{64} * 1024 * 1024;
constexpr quint64 kMaxBundleEntryBytes = quint64{16} * 1024 * 1024;

// A language bundle is a binary resource file as Qt's resource compiler writes it. Qt trusts every
// offset in it, so a damaged or hostile file is checked here before Qt sees it: the header, every
// entry reachable from the root, its name and its contents must lie inside the file, directories must
// not loop, and a packed entry must not claim more than kMaxBundleEntryBytes unpacked.
// Returns what is wrong, in words for the user, or an empty string when the structure is sound.
QString BundleStructureProblem(QByteArrayView bytes);

} // namespace pondra
