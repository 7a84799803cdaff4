#pragma once

#include "page_store.h"

#include <string>

namespace jet::detail {

// The database header page (page 0): a signature, the format version and a region masked with RC4
// that holds the code page, the database key, the password and the creation date.
struct HeaderInfo {
    bool hasPassword = false;
    std::u16string password;
    double created = 0;
    std::uint16_t codePage = 1252;
    std::uint32_t sortOrder = 0x409;
};

HeaderInfo readHeader(const Page& page); // throws NotJet4 / Corrupt
void writeNewHeader(Page& page, double created);

} // namespace jet::detail
