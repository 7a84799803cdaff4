/*
 * Loads, parses and saves the predefined data and auto-acknowledge lists as text files with one
 * tab-separated item per line, and matches received blocks against the auto-acknowledge list.
 * ParseDataListLine turns one line into a DataItem. ReadDataListFile applies it to each line and
 * drops the ones it rejects. WriteDataListFile produces lines that parse back to the same items,
 * and in auto-acknowledge lists the type field packs the id type above the content type.
 */
#include "quorvex/data_list.h"

#include "quorvex/send_data.h"
#include "suite/atomic_file.h"

#include <cstdio>
#include <fstream>

// Labels the type column: 0, 1 and 2 name text, hex and float contents, and any other value,
// negative ones included, shows as Empty.
const char* TypeCellText(int type) {
    switch (type) {
    case 0:
        return "Txt";
    case 1:
        return "Hex";
    case 2:
        return "Float";
    default:
        return "Empty";
    }
}

namespace {

// A line whose fields carry line ends or tabs holds them (and its backslashes) escaped and says so in a
// fourth field; files without it (all older ones) load as they always did.
constexpr const char* kEscapedMark = "esc";

bool NeedsEscape(const std::string& text) {
    return text.find_first_of("\r\n\t") != std::string::npos;
}

// Backslashes are doubled so Unescape can tell a written backslash from one that starts an escape.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it stands.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        // An unknown escape keeps only the following character, so backslash-x gives x and a
        // doubled backslash gives one.
        default:
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::optional<DataItem> ParseDataListLine(const std::string& rawLine, bool autoAck) {
    // Lines longer than 131072 characters are cut before parsing, and whatever lies past that
    // point is lost.
    std::string line = rawLine.substr(0, 131072);
    // Only the line's own end goes: a content ending in a carriage return ("ATZ\r" before a further
    // field) is saved as "ATZ\r\r\n" and must keep that return when the list loads again.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // ID, type and content are the first three tab-separated fields. Splitting at tabs (not at blanks)
    // keeps IDs and contents with blanks ("AA 55", "01 03 00") whole through a save and load.
    const std::size_t firstTab = line.find('\t');
    if (firstTab == std::string::npos)
        return std::nullopt;
    const std::size_t secondTab = line.find('\t', firstTab + 1);
    const std::string typeField = line.substr(
        firstTab + 1, secondTab == std::string::npos ? std::string::npos : secondTab - firstTab - 1);
    int type = 0;
    // sscanf accepts a number followed by other characters, so a type field of 1abc reads as 1; a
    // line with only two fields is rejected.
    if (std::sscanf(typeField.c_str(), "%d", &type) != 1 || secondTab == std::string::npos)
        return std::nullopt;
    const std::size_t thirdTab = line.find('\t', secondTab + 1);
    const bool escaped =
        thirdTab != std::string::npos && line.compare(thirdTab + 1, std::string::npos, kEscapedMark) == 0;
    const auto field = [escaped](std::string text) { return escaped ? Unescape(text) : text; };
    DataItem item;
    // Limits apply after unescaping: ids keep 256 characters and contents 8192.
    item.id = field(line.substr(0, firstTab)).substr(0, 256);
    item.content = field(line.substr(secondTab + 1, thirdTab == std::string::npos ? std::string::npos
                                                                                  : thirdTab - secondTab - 1))
                       .substr(0, 8192);
    // Items with no content are dropped, whatever their id.
    if (item.content.empty())
        return std::nullopt;
    // Example: a stored type of 65537 gives content type 1 and id type 1; outside auto-acknowledge
    // lists the whole number is the content type and the id type is 0.
    item.contentType = autoAck ? (type & 0xFFFF) : type;
    item.idType = autoAck ? (type >> 16) : 0;
    return item;
}

std::optional<std::vector<DataItem>> ReadDataListFile(const std::filesystem::path& file, bool autoAck) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<DataItem> items;
    std::string line;
    while (std::getline(in, line)) {
        if (auto item = ParseDataListLine(line, autoAck))
            items.push_back(*item);
    }
    return items;
}

bool WriteDataListFile(const std::filesystem::path& file, const std::vector<DataItem>& items, bool autoAck,
                       std::string* error) {
    std::string text;
    for (const DataItem& item : items) {
        // Inverse of the packing in ParseDataListLine: content type 1 with id type 1 writes 65537.
        const int type = autoAck ? item.contentType + item.idType * 65536 : item.contentType;
        // Only items holding line ends or tabs are escaped and marked, so every other line keeps
        // the plain three-field form.
        if (NeedsEscape(item.id) || NeedsEscape(item.content))
            text += Escape(item.id) + '\t' + std::to_string(type) + '\t' + Escape(item.content) + '\t' +
                    kEscapedMark + "\r\n";
        else
            text += item.id + '\t' + std::to_string(type) + '\t' + item.content + "\r\n";
    }
    // The text is written in one go; an empty result means success, and the message is passed out
    // only when error is non-null.
    std::string failure = suite::writeFileAtomically(file, text);
    if (error)
        *error = failure;
    return failure.empty();
}

const DataItem* FindAutoAck(const std::vector<DataItem>& items, const std::string& block) {
    for (const DataItem& item : items) {
        // An item with an empty id ends the search, so items after it are never matched.
        if (item.id.empty())
            return nullptr;
        // Hex and float ids are compared as the bytes ItemBytes builds from them, and other ids as
        // their literal text; only an exact whole-block match counts.
        const std::string pattern = item.idType == kHexString || item.idType == kFloatType
                                        ? ItemBytes(item.id, item.idType)
                                        : item.id;
        if (pattern == block)
            return &item;
    }
    return nullptr;
}

// Wraps to the first item after the last: with five items, 3 gives 4 and 4 gives 0, and an empty
// list gives 0.
std::size_t StepNextIndex(std::size_t current, std::size_t count) {
    return count == 0 || current + 1 >= count ? 0 : current + 1;
}
