#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One entry of the predefined data list or the auto-acknowledge list.
struct DataItem {
    std::string id;      // at most 256 characters; the pattern to match in the auto-acknowledge list
    std::string content; // at most 8192 characters
    int contentType = 0; // ItemType
    int idType = 0;      // auto-acknowledge list only

    bool operator==(const DataItem&) const = default;
};

struct DataList {
    std::vector<DataItem> items;
    bool loaded = false;
    bool autoAck = false; // the auto-acknowledge list keeps the ID type in the file's number
};

// "Txt", "Hex", "Float" or "Empty".
const char* TypeCellText(int type);

// Reads a list file: ID, type and content separated by tabs, one item a line; lines with empty content
// are skipped. nullopt when the file cannot be read.
std::optional<std::vector<DataItem>> ReadDataListFile(const std::filesystem::path& file, bool autoAck);
// Writes a list file whole or not at all: on failure the old file stays and `error` names the reason.
bool WriteDataListFile(const std::filesystem::path& file, const std::vector<DataItem>& items, bool autoAck,
                       std::string* error = nullptr);
// One line of a list file, as the reader takes it.
std::optional<DataItem> ParseDataListLine(const std::string& line, bool autoAck);

// The item whose ID (converted by its ID type) equals the received block exactly; the search stops at the
// first item with an empty ID.
const DataItem* FindAutoAck(const std::vector<DataItem>& items, const std::string& block);

// The selection after stepping from `current` in a list of `count` items: the next one, or the first
// after the last.
std::size_t StepNextIndex(std::size_t current, std::size_t count);
