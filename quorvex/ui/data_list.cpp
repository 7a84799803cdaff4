/*
 * Reads and writes data list files that hold one item per CRLF-ended line: ID, type and content,
 * separated by tabs. In auto-acknowledge lists the type field packs the ID type in its upper 16
 * bits and the content type in the lower 16 bits. It also finds the auto-acknowledge item whose ID
 * matches a received block and computes the next index when stepping through a list.
 */
#include "data_list.h"

#include "send_data.h"

#include <cstdio>
#include <fstream>

// Content types 0 to 2 name their cell text; any other value shows as Empty.
const char* TypeCellText(int type)
{
    switch (type) {
    case 0: return "Txt";
    case 1: return "Hex";
    case 2: return "Float";
    default: return "Empty";
    }
}

std::optional<DataItem> ParseDataListLine(const std::string& rawLine, bool autoAck)
{
    // Overlong lines are cut to 131072 characters before any parsing.
    std::string line = rawLine.substr(0, 131072);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    DataItem item;
    int type = 0;
    if (!line.empty() && line[0] == '\t') {
        // No ID: the type, then the next blank-delimited word.
        char word[8193] = {};
        // %d skips the leading tab; without a type the line is rejected.
        if (std::sscanf(line.c_str(), "%d %8192s", &type, word) < 1)
            return std::nullopt;
        item.content = word;
    } else {
        char id[257] = {};
        // The ID is the first blank-delimited word, up to 256 characters, and a type must follow
        // it.
        if (std::sscanf(line.c_str(), "%256s %d", id, &type) < 2)
            return std::nullopt;
        item.id = id;
        // The content is the third tab-separated field.
        std::size_t first = line.find('\t');
        // For "Ping\t0\tPong" the tabs are at 4 and 6, no third tab follows, so the content is
        // "Pong"; any fourth field is dropped.
        std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second != std::string::npos) {
            std::size_t end = line.find('\t', second + 1);
            item.content = line.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
        }
    }
    // Lines without content are skipped, not stored as empty items.
    if (item.content.empty())
        return std::nullopt;
    item.content = item.content.substr(0, 8192);
    // For auto-acknowledge lists, type 65537 splits into content type 1 and ID type 1.
    item.contentType = autoAck ? (type & 0xFFFF) : type;
    item.idType = autoAck ? (type >> 16) : 0;
    return item;
}

std::optional<std::vector<DataItem>> ReadDataListFile(const std::filesystem::path& file, bool autoAck)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<DataItem> items;
    std::string line;
    // Lines that fail to parse are skipped, so an unreadable line never fails the whole file.
    while (std::getline(in, line)) {
        if (auto item = ParseDataListLine(line, autoAck))
            items.push_back(*item);
    }
    return items;
}

bool WriteDataListFile(const std::filesystem::path& file, const std::vector<DataItem>& items, bool autoAck)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const DataItem& item : items) {
        // Repacks the type: content type 1 with ID type 2 gives 131073.
        const int type = autoAck ? item.contentType + item.idType * 65536 : item.contentType;
        out << item.id << '\t' << type << '\t' << item.content << "\r\n";
    }
    return bool(out);
}

const DataItem* FindAutoAck(const std::vector<DataItem>& items, const std::string& block)
{
    for (const DataItem& item : items) {
        // The search stops at the first item without an ID, even if later items would match.
        if (item.id.empty())
            return nullptr;
        const std::string pattern =
            item.idType == kHexString || item.idType == kFloatType ? ItemBytes(item.id, item.idType) : item.id;
        if (pattern == block)
            return &item;
    }
    return nullptr;
}

std::size_t StepNextIndex(std::size_t current, std::size_t count)
{
    // Wraps to 0 after the last item: count 3 and current 2 give 0; an empty list also gives 0.
    return count == 0 || current + 1 >= count ? 0 : current + 1;
}
