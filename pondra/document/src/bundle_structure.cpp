#include "bundle_structure.h"

#include <cstdint>
#include <vector>

namespace pondra {
namespace {

// Header: "qres", version, then the offsets of the entry table, the contents and the names, all 32-bit
// big-endian; version 3 adds a word of flags for the packing methods the file uses.
constexpr std::uint32_t kFirstVersion = 1;
constexpr std::uint32_t kLastVersion = 3;
constexpr qsizetype kHeaderBytes = 20;
constexpr qsizetype kHeaderBytesV3 = 24;

// An entry: name offset (32), flags (16), then for a directory the child count (32) and the index of
// the first child (32), for a file the territory and language (16 each) and the contents offset (32);
// from version 2 on a 64-bit modification time follows.
constexpr qsizetype kEntryBytesV1 = 14;
constexpr qsizetype kEntryBytes = 22;
constexpr std::uint16_t kZlibPacked = 0x01;
constexpr std::uint16_t kDirectory = 0x02;
constexpr std::uint16_t kZstdPacked = 0x04;

// zstd frames start with this number (little-endian); the frame header may state the unpacked size.
constexpr std::uint32_t kZstdMagic = 0xFD2FB528;

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    quint64 Size() const { return static_cast<quint64>(bytes_.size()); }
    bool Holds(quint64 at, quint64 length) const { return at <= Size() && length <= Size() - at; }

    std::uint32_t Big32(quint64 at) const {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte(at + i);
        return value;
    }
    std::uint16_t Big16(quint64 at) const {
        return static_cast<std::uint16_t>((Byte(at) << 8) | Byte(at + 1));
    }
    quint64 Little(quint64 at, int count) const {
        quint64 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | Byte(at + i);
        return value;
    }
    std::uint8_t Byte(quint64 at) const {
        return static_cast<std::uint8_t>(bytes_[static_cast<qsizetype>(at)]);
    }

private:
    QByteArrayView bytes_;
};

// The unpacked size a zstd frame header states, or -1 when it states none or is cut short.
qint64 ZstdContentSize(const Reader& in, quint64 at, quint64 length) {
    if (length < 5 || in.Little(at, 4) != kZstdMagic)
        return -1;
    const std::uint8_t descriptor = in.Byte(at + 4);
    const int sizeFlag = descriptor >> 6;
    const bool singleSegment = (descriptor & 0x20) != 0;
    static constexpr int kDictionaryBytes[] = {0, 1, 2, 4};
    static constexpr int kSizeBytes[] = {0, 2, 4, 8};
    const int sizeBytes = sizeFlag == 0 && singleSegment ? 1 : kSizeBytes[sizeFlag];
    if (sizeBytes == 0)
        return -1;
    const quint64 sizeAt = 5 + (singleSegment ? 0 : 1) + kDictionaryBytes[descriptor & 0x03];
    if (sizeAt + sizeBytes > length)
        return -1;
    quint64 size = in.Little(at + sizeAt, sizeBytes);
    if (sizeBytes == 2)
        size += 256;
    return size > kMaxBundleEntryBytes ? static_cast<qint64>(kMaxBundleEntryBytes) + 1
                                       : static_cast<qint64>(size);
}

} // namespace

QString BundleStructureProblem(QByteArrayView bytes) {
    const Reader in(bytes);
    if (in.Size() > static_cast<quint64>(kMaxBundleBytes))
        return QStringLiteral("the file is larger than a bundle can be");
    if (!in.Holds(0, kHeaderBytes) || bytes.first(4) != QByteArrayView("qres"))
        return QStringLiteral("the file is not a resource bundle");
    const std::uint32_t version = in.Big32(4);
    if (version < kFirstVersion || version > kLastVersion)
        return QStringLiteral("unknown bundle version %1").arg(version);
    const quint64 tree = in.Big32(8);
    const quint64 data = in.Big32(12);
    const quint64 names = in.Big32(16);
    const quint64 header = version >= 3 ? kHeaderBytesV3 : kHeaderBytes;
    if (!in.Holds(0, header))
        return QStringLiteral("the file ends inside its header");
    if (version >= 3 && (in.Big32(20) & ~std::uint32_t(kZlibPacked | kZstdPacked)) != 0)
        return QStringLiteral("the bundle uses an unknown packing method");
    const quint64 entryBytes = version >= 2 ? kEntryBytes : kEntryBytesV1;
    if (tree < header || data < header || names < header || !in.Holds(tree, entryBytes) ||
        data >= in.Size() || names >= in.Size())
        return QStringLiteral("its tables lie outside the file");

    // Every entry that can be reached from the root (entry 0), each once: the child ranges of a sound
    // file never overlap.
    const quint64 entries = (in.Size() - tree) / entryBytes;
    std::vector<bool> seen(entries, false);
    std::vector<quint64> pending{0};
    seen[0] = true;
    while (!pending.empty()) {
        const quint64 index = pending.back();
        pending.pop_back();
        const quint64 at = tree + index * entryBytes;
        const std::uint16_t flags = in.Big16(at + 4);
        const quint64 name = in.Big32(at);
        if (!in.Holds(names, name) || !in.Holds(names + name, 6) ||
            !in.Holds(names + name + 6, 2 * quint64(in.Big16(names + name))))
            return QStringLiteral("entry %1 has its name outside the file").arg(index);
        if (index == 0 && !(flags & kDirectory))
            return QStringLiteral("its root is not a folder");
        if (flags & kDirectory) {
            if (flags != kDirectory)
                return QStringLiteral("folder entry %1 has unknown flags").arg(index);
            const quint64 count = in.Big32(at + 6);
            const quint64 first = in.Big32(at + 10);
            if (count > entries || first > entries - count)
                return QStringLiteral("folder entry %1 lists entries outside the file").arg(index);
            for (quint64 child = first; child < first + count; ++child) {
                if (seen[child])
                    return QStringLiteral("entry %1 is listed twice").arg(child);
                seen[child] = true;
                pending.push_back(child);
            }
            continue;
        }
        if ((flags & ~(kZlibPacked | kZstdPacked)) != 0 || flags == (kZlibPacked | kZstdPacked))
            return QStringLiteral("entry %1 has unknown flags").arg(index);
        const quint64 contents = data + in.Big32(at + 10);
        if (!in.Holds(contents, 4) || !in.Holds(contents + 4, in.Big32(contents)))
            return QStringLiteral("entry %1 has its contents outside the file").arg(index);
        const quint64 length = in.Big32(contents);
        qint64 unpacked = static_cast<qint64>(length);
        if (flags & kZlibPacked)
            unpacked = length < 4 ? -1 : in.Big32(contents + 4);
        else if (flags & kZstdPacked)
            unpacked = ZstdContentSize(in, contents + 4, length);
        if (unpacked < 0)
            return QStringLiteral("entry %1 is packed without its size").arg(index);
        if (static_cast<quint64>(unpacked) > kMaxBundleEntryBytes)
            return QStringLiteral("entry %1 unpacks to more than a bundle may hold").arg(index);
    }
    return {};
}

} // namespace pondra
