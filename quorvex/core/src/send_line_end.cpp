/*
 * Maps a stored setting to a line-end choice and rewrites the line ends in outgoing text to match
 * it.
 */
#include "quorvex/send_line_end.h"

SendLineEnd SendLineEndFromSetting(int value) {
    // Values outside 0 to 4 fall back to AsBefore.
    return value >= 0 && value <= 4 ? static_cast<SendLineEnd>(value) : SendLineEnd::AsBefore;
}

std::string_view LineEndBytes(SendLineEnd end) {
    switch (end) {
    case SendLineEnd::Cr:
        return "\r";
    case SendLineEnd::Lf:
        return "\n";
    case SendLineEnd::CrLf:
        return "\r\n";
    default:
        // AsBefore and any other value give an empty view; WithLineEnds puts its asBefore text in
        // that place.
        return "";
    }
}

// Each CRLF and each lone LF is replaced, while a lone CR is kept. With Cr, "a\r\nb\nc\rd" becomes
// "a\rb\rc\rd".
std::string WithLineEnds(std::string_view text, SendLineEnd end, std::string_view asBefore) {
    const std::string_view replacement = end == SendLineEnd::AsBefore ? asBefore : LineEndBytes(end);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += replacement;
            ++i;
        } else if (text[i] == '\n') {
            out += replacement;
        } else {
            out += text[i];
        }
    }
    return out;
}
