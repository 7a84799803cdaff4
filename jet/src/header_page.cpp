/*
 * Reads and writes page 0 of a Jet 4.0 file. readHeader checks the signature and version bytes,
 * then unmasks a copy of the 128-byte region at 0x18 with RC4 under a fixed 4-byte key. From that
 * copy it takes the code page, sort order, creation date and password. writeNewHeader fills a
 * fresh page in plain form and masks the region last. The password bytes are also XORed with a
 * mask made from the whole days of the creation date, so both functions read that date in plain
 * form before using it.
 */
#include "header_page.h"

#include "text_codec.h"

#include <cmath>
#include <cstring>

namespace jet::detail {

namespace {

// The region ends at 0x98, where writeNewHeader's unmasked trailer starts; the password (0x42) and
// date (0x72) offsets both lie inside it.
constexpr std::size_t kMaskedStart = 0x18;
constexpr std::size_t kMaskedSize = 128;
constexpr std::size_t kPasswordOffset = 0x42;
constexpr std::size_t kPasswordSize = 40;
constexpr std::size_t kDateOffset = 0x72;
const std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
const char kSignature[] = "Standard Jet DB";

// XORs an RC4 keystream over the data, so applying it twice restores the bytes: the same call
// masks in writeNewHeader and unmasks in readHeader. The key schedule restarts on each call, so
// the stream always starts at the region's first byte.
void rc4(std::uint8_t* data, std::size_t n) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = std::uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + kHeaderKey[i % 4]) & 255;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    for (std::size_t k = 0; k < n; ++k) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 255];
    }
}

void passwordMask(const std::uint8_t* plain, std::uint8_t mask[4]) {
    double created;
    std::uint64_t bits = le64(plain + kDateOffset);
    std::memcpy(&created, &bits, 8);
    // The whole days of the creation date; a damaged date gives no mask rather than an overflow.
    const bool usable = std::isfinite(created) && std::fabs(created) < 2147483647.0;
    // Example: a date of 45000.75 gives 45000, because the cast truncates toward zero, and put32
    // writes that into the four mask bytes. A NaN, infinite or too large date gives four zero
    // bytes, which leave the password bytes as they are.
    put32(mask, usable ? std::uint32_t(std::int64_t(created)) : 0u);
}

} // namespace

HeaderInfo readHeader(const Page& page) {
    // sizeof kSignature counts the terminating zero, so 16 bytes from offset 4 must match.
    if (page[0] != 0x00 || page[1] != 0x01 ||
        std::memcmp(page.data() + 4, kSignature, sizeof kSignature) != 0)
        throw Error(ErrorKind::NotJet4, "not a Jet database (no \"Standard Jet DB\" signature)");
    if (page[0x14] != 0x01)
        throw Error(ErrorKind::NotJet4,
                    "not a Jet 4.0 database (format version " + std::to_string(page[0x14]) + ")");
    // The caller's page stays masked; only this copy is decoded.
    Page plain = page;
    rc4(plain.data() + kMaskedStart, kMaskedSize);
    HeaderInfo h;
    h.codePage = le16(plain.data() + 0x3C);
    h.sortOrder = le32(plain.data() + 0x6E);
    std::uint64_t bits = le64(plain.data() + kDateOffset);
    std::memcpy(&h.created, &bits, 8);
    std::uint8_t mask[4];
    passwordMask(plain.data(), mask);
    std::uint8_t pwd[kPasswordSize];
    // The 40 bytes hold 20 UCS-2 characters, and the 4-byte mask repeats over them.
    for (std::size_t i = 0; i < kPasswordSize; ++i)
        pwd[i] = plain[kPasswordOffset + i] ^ mask[i % 4];
    h.password = ucs2le(pwd, kPasswordSize);
    // Unused characters are zero after unmasking and are dropped, so a region that holds only the
    // mask yields an empty password.
    while (!h.password.empty() && h.password.back() == 0)
        h.password.pop_back();
    h.hasPassword = !h.password.empty();
    return h;
}

void writeNewHeader(Page& page, double created) {
    // Byte 0 stays 0, the Database page type.
    page.fill(0);
    page[1] = 0x01;
    std::memcpy(page.data() + 4, kSignature, sizeof kSignature);
    page[0x14] = 0x01;
    // The start of the masked region holds a fixed sequence in every file the engine makes.
    const std::uint8_t fixed[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00,
                                  0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05};
    std::memcpy(page.data() + kMaskedStart, fixed, sizeof fixed);
    put16(page.data() + 0x3C, 1252);
    std::uint64_t bits;
    std::memcpy(&bits, &created, 8);
    put64(page.data() + kDateOffset, bits);
    // An empty password is stored as the mask itself.
    std::uint8_t mask[4];
    // The mask is taken while the date is still plain, just as readHeader takes it after
    // unmasking, so both sides get the same mask.
    passwordMask(page.data(), mask);
    for (std::size_t i = 0; i < kPasswordSize; ++i)
        page[kPasswordOffset + i] = mask[i % 4];
    put32(page.data() + 0x6A, 0x261C);
    put32(page.data() + 0x6E, 0x409);
    // The region is masked only after every field inside it is written; anything put there
    // afterwards would be read back scrambled.
    rc4(page.data() + kMaskedStart, kMaskedSize);
    // Unmasked trailer: a format number and the version text.
    put32(page.data() + 0x98, 0x0654);
    std::memcpy(page.data() + 0x9C, "4.0", 4);
    page[0xE00] = 0x01;
    for (std::size_t i = 0xE01; i < kPageSize; i += 2)
        page[i] = 0x01;
}

} // namespace jet::detail
