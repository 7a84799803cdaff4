/*
 * Converts between text and RFC 4180 CSV. csvField quotes a field only when it holds a comma,
 * quote, CR or LF, and doubles each quote inside it. readCsvRecord reads one record per call,
 * character by character, and keeps no state between calls.
 */
#include "csv.h"

#include <stdexcept>

namespace jettool {

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::vector<std::string>> readCsvRecord(std::istream& in) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, any = false, wasQuoted = false;
    int c;
    while ((c = in.get()) != EOF) {
        any = true;
        if (quoted) {
            if (c == '"') {
                if (in.peek() == '"') {
                    field += '"';
                    in.get();
                } else {
                    quoted = false;
                }
            } else {
                field += char(c);
            }
            continue;
        }
        // A quote opens quoting only at the start of a field, and only once per field: `a"b` keeps
        // its quote as text, and `"x"y` reads as xy.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' && in.peek() == '\n') {
            continue;
        } else if (c == '\n') {
            fields.push_back(std::move(field));
            return fields;
        } else {
            field += char(c);
        }
    }
    if (quoted)
        throw std::runtime_error("the CSV input ends inside a quoted field");
    // Input that ends right after a newline yields nothing rather than an empty record; a last
    // line without a newline is still returned.
    if (!any)
        return std::nullopt;
    fields.push_back(std::move(field));
    return fields;
}

} // namespace jettool
