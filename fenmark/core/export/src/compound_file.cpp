/*
 * Builds a version-3 compound file around a single stream. The file is a 512-byte header followed
 * by the stream's sectors from sector 0, one directory sector, the FAT and any DIFAT sectors.
 * compoundFile first sizes the FAT by iteration and then writes every part in sector order, so
 * each sector's number is its place after the header.
 */
#include "compound_file.h"

#include "little_endian.h"

#include <cstdint>
#include <vector>

namespace fenmark {
namespace {

constexpr int kSectorSize = 512;
constexpr std::uint32_t kFatEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kDifatEntriesPerSector = kFatEntriesPerSector - 1; // the last one chains
constexpr qsizetype kMiniStreamCutoff = 4096;
constexpr int kDirectoryEntrySize = 128;

// Values the FAT uses in place of a next-sector number.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

enum EntryType : unsigned { Unused = 0, Stream = 2, Root = 5 };

// Appends one 128-byte directory entry. The name is cut to 31 UTF-16 units, so the 64-byte field
// always ends in a zero character. The length field counts that terminator in bytes: "Workbook"
// gives (8 + 1) * 2 = 18.
void putEntry(QByteArray& out, const QString& name, EntryType type, std::uint32_t child, std::uint32_t start,
              std::uint32_t size) {
    const qsizetype begin = out.size();
    const QString n = name.left(31);
    for (QChar c : n)
        le::put16(out, c.unicode());
    out.append(QByteArray(64 - n.size() * 2, '\0'));
    le::put16(out, type == Unused ? 0 : unsigned(n.size() + 1) * 2);
    le::put8(out, type);
    le::put8(out, type == Unused ? 0 : 1); // black: a single-node tree needs no balancing
    le::put32(out, kNoStream);             // left sibling
    le::put32(out, kNoStream);             // right sibling
    le::put32(out, child);
    out.append(QByteArray(16 + 4 + 8 + 8, '\0')); // class id, state bits, creation and change times
    le::put32(out, start);
    le::put32(out, size);
    le::put32(out, 0); // high half of the size, always 0 in version 3
    Q_ASSERT(out.size() - begin == kDirectoryEntrySize);
}

} // namespace

QByteArray compoundFile(const QString& streamName, QByteArray stream) {
    if (stream.size() < kMiniStreamCutoff)
        stream.append(QByteArray(kMiniStreamCutoff - stream.size(), '\0'));
    // Rounds up to whole sectors: a 5000-byte stream takes 10.
    const auto streamSectors = std::uint32_t((stream.size() + kSectorSize - 1) / kSectorSize);

    // Sector order: the stream, one directory sector, the FAT, then the DIFAT sectors the FAT needs
    // once it outgrows the 109 places in the header.
    std::uint32_t fatSectors = 1, difatSectors = 0;
    // The FAT must have an entry for every sector, including its own sectors and the DIFAT
    // sectors, and both of those grow with it. For a 4096-byte stream (8 sectors), one FAT sector
    // of 128 entries covers 8 + 1 + 1 = 10 sectors.
    for (;;) {
        // Past the header's 109 places, each DIFAT sector lists 127 more FAT sectors, so 110 FAT
        // sectors need one DIFAT sector.
        difatSectors =
            fatSectors > kHeaderDifatEntries
                ? (fatSectors - kHeaderDifatEntries + kDifatEntriesPerSector - 1) / kDifatEntriesPerSector
                : 0;
        if (fatSectors * kFatEntriesPerSector >= streamSectors + 1 + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    const std::uint32_t directorySector = streamSectors;
    const std::uint32_t firstFatSector = directorySector + 1;
    const std::uint32_t firstDifatSector = firstFatSector + fatSectors;

    // Entries beyond the last used sector stay free.
    std::vector<std::uint32_t> fat(std::size_t(fatSectors) * kFatEntriesPerSector, kFreeSector);
    for (std::uint32_t i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[directorySector] = kEndOfChain;
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        fat[firstFatSector + i] = kFatSector;
    for (std::uint32_t i = 0; i < difatSectors; ++i)
        fat[firstDifatSector + i] = kDifatSector;

    QByteArray out;
    // The +1 is the header, which has no sector number; the 4096-byte example comes to 11 sectors,
    // 5632 bytes.
    out.reserve(qsizetype(firstDifatSector + difatSectors + 1) * kSectorSize);
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(QByteArray(16, '\0')); // class id
    le::put16(out, 0x003E);           // minor version
    le::put16(out, 0x0003);           // major version: 512-byte sectors
    le::put16(out, 0xFFFE);           // byte order mark: little-endian
    le::put16(out, 9);                // sector size 2^9
    le::put16(out, 6);                // mini sector size 2^6
    out.append(QByteArray(6, '\0'));
    le::put32(out, 0); // directory sector count: not used in version 3
    le::put32(out, fatSectors);
    le::put32(out, directorySector);
    le::put32(out, 0); // transaction signature
    le::put32(out, std::uint32_t(kMiniStreamCutoff));
    le::put32(out, kEndOfChain); // no mini FAT
    le::put32(out, 0);
    // The first DIFAT sector, or end of chain when the header alone lists every FAT sector.
    le::put32(out, difatSectors ? firstDifatSector : kEndOfChain);
    le::put32(out, difatSectors);
    for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
        le::put32(out, i < fatSectors ? firstFatSector + i : kFreeSector);
    Q_ASSERT(out.size() == kSectorSize);

    out.append(stream);
    // Pads the last stream sector so the directory starts on a sector boundary.
    out.append(QByteArray(qsizetype(streamSectors) * kSectorSize - stream.size(), '\0'));

    // The root's child is entry 1, the stream; it has no mini stream, hence end of chain and size
    // 0.
    putEntry(out, "Root Entry", Root, 1, kEndOfChain, 0);
    // The stream starts in sector 0, and its size includes the padding to the cut-off but not the
    // sector padding.
    putEntry(out, streamName, Stream, kNoStream, 0, std::uint32_t(stream.size()));
    // Two unused entries fill the directory sector to 4 * 128 = 512 bytes.
    putEntry(out, {}, Unused, kNoStream, 0, 0);
    putEntry(out, {}, Unused, kNoStream, 0, 0);

    for (std::uint32_t entry : fat)
        le::put32(out, entry);

    // The DIFAT sectors carry on the FAT sector list from the 110th entry onward.
    std::uint32_t nextFat = kHeaderDifatEntries;
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        for (std::uint32_t i = 0; i < kDifatEntriesPerSector; ++i, ++nextFat)
            le::put32(out, nextFat < fatSectors ? firstFatSector + nextFat : kFreeSector);
        // The last place of each DIFAT sector names the next one, or ends the chain.
        le::put32(out, d + 1 < difatSectors ? firstDifatSector + d + 1 : kEndOfChain);
    }
    Q_ASSERT(out.size() == qsizetype(firstDifatSector + difatSectors + 1) * kSectorSize);
    return out;
}

} // namespace fenmark
