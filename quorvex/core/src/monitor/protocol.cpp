/*
 * Builds and reads the byte payloads sent to the helper and chooses where the helper's socket
 * lives. A start request is a zero-filled block of kStartInputSize bytes: a 32-bit COM number,
 * then the device name as UTF-16 units, each low byte first and ended by a zero unit. encodeStart
 * converts that name from UTF-8 and decodeStart converts it back. helperSocketPath uses
 * XDG_RUNTIME_DIR when set, and otherwise a per-user folder under /tmp that privateFolder has
 * checked.
 */
#include "quorvex/monitor/protocol.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace monitor {

namespace {

// The lead byte picks the sequence length without validation, and each continuation byte adds its
// low 6 bits. For example C3 A9 gives 0x03, then 0x03<<6 | 0x29 = 0xE9. A sequence cut short at
// the end keeps the bits read so far.
std::vector<std::uint16_t> utf16FromUtf8(std::string_view text) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t point = c;
        std::size_t extra = 0;
        if (c >= 0xF0)
            point = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            point = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            point = c & 0x1F, extra = 1;
        ++i;
        for (; extra > 0 && i < text.size(); --extra, ++i)
            point = point << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Points above the BMP become a surrogate pair. For example U+1F600 gives 0xF600, then
        // D800|0x3D = D83D and DC00|0x200 = DE00.
        if (point >= 0x10000) {
            point -= 0x10000;
            out.push_back(static_cast<std::uint16_t>(0xD800 | point >> 10));
            out.push_back(static_cast<std::uint16_t>(0xDC00 | (point & 0x3FF)));
        } else {
            out.push_back(static_cast<std::uint16_t>(point));
        }
    }
    return out;
}

// Uses 1 to 4 bytes by range; an unpaired surrogate from decodeStart comes out as a 3-byte
// sequence.
void appendUtf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

std::vector<std::uint8_t> encodeStart(const StartRequest& request) {
    // Zero-filled, so every unit after the name is zero.
    std::vector<std::uint8_t> input(kStartInputSize, 0);
    put32(input.data(), request.comNumber);
    auto units = utf16FromUtf8(request.device);
    // The last unit stays zero so the name is always terminated.
    if (units.size() > kDeviceNameUnits - 1)
        units.resize(kDeviceNameUnits - 1);
    for (std::size_t i = 0; i < units.size(); ++i) {
        input[4 + 2 * i] = static_cast<std::uint8_t>(units[i]);
        input[5 + 2 * i] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    return input;
}

std::optional<StartRequest> decodeStart(std::span<const std::uint8_t> input) {
    // Only a block of exactly the start size is accepted.
    if (input.size() != kStartInputSize)
        return std::nullopt;
    StartRequest request;
    request.comNumber = get32(input.data());
    for (std::size_t i = 0; i < kDeviceNameUnits; ++i) {
        // Each unit is read low byte first, matching encodeStart.
        std::uint32_t unit = input[4 + 2 * i] | input[5 + 2 * i] << 8;
        if (unit == 0)
            break;
        // A high surrogate joins the next unit only if that unit is a low surrogate; otherwise it
        // is written on its own.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < kDeviceNameUnits) {
            const std::uint32_t low = input[6 + 2 * i] | input[7 + 2 * i] << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        appendUtf8(request.device, unit);
    }
    return request;
}

std::vector<std::uint8_t> encodeWord(std::uint32_t value) {
    std::vector<std::uint8_t> out(4);
    put32(out.data(), value);
    return out;
}

std::optional<std::uint32_t> decodeWord(std::span<const std::uint8_t> bytes) {
    // Bytes past the first four are ignored.
    if (bytes.size() < 4)
        return std::nullopt;
    return get32(bytes.data());
}

std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder,
                                                   std::string& problem) {
    // EEXIST is accepted because the existing folder is checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot create " + folder.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The folder may have been there before us: made by someone else to serve a helper of their own,
    // or a link to a folder of theirs. Only a real folder of this user that nobody else may enter is used.
    struct stat st {};
    // lstat examines a symbolic link itself, so a link fails the folder test.
    if (::lstat(folder.c_str(), &st) != 0) {
        problem = "cannot examine " + folder.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = folder.string() + " is not a folder";
        return std::nullopt;
    }
    if (st.st_uid != ::geteuid()) {
        problem = folder.string() + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return std::nullopt;
    }
    // Any group or other permission bit refuses the folder.
    if ((st.st_mode & 077) != 0) {
        problem = folder.string() + " is open to other users";
        return std::nullopt;
    }
    return folder;
}

std::filesystem::path helperSocketPath(std::string* problem) {
    // An empty value counts as unset.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "tevo.sock";
    // /tmp is shared: a folder only this user can enter keeps others from the socket.
    std::string why;
    // The effective uid in the name gives each user a separate folder.
    const auto folder = privateFolder("/tmp/tevo-" + std::to_string(::geteuid()), why);
    if (!folder) {
        if (problem)
            *problem = why;
        // An empty path signals failure, with the reason in problem when one is given.
        return {};
    }
    return *folder / "tevo.sock";
}

} // namespace monitor
