#pragma once

#include "bytes.h"

#include <optional>
#include <string_view>

namespace jet::detail {

// Appends the index key bytes of a non-null text value in the Jet 4 General sort order: the sort
// bytes of each character (upper and lower case share them), the end-of-text mark, then the accent
// bytes and the positions of the characters that only count there (apostrophe, hyphen, soft hyphen),
// and the closing byte; a descending key is the same bytes inverted. The text is taken as given (the
// caller cuts it to the 255 characters an index holds). Returns the first character the engine does not
// encode (outside printable ASCII and U+00A0..U+00FF), in which case nothing is appended.
std::optional<char16_t> appendGeneralSortKey(ByteVec& out, std::u16string_view text, bool ascending);

} // namespace jet::detail
