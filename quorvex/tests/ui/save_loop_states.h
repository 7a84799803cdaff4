#pragma once

#include "quorvex/app_context.h"
#include "quorvex/data_list.h"

#include <string>
#include <vector>

// The two states the save loop alternates between; the test computes the files they give in-process.
inline void ApplySettingsState(CAppContext& context, int state) {
    context.port.LineState().BaudRate = state == 0 ? 9600 : 115200;
    context.SendFile = state == 0 ? "a.txt" : std::string(300, 'b') + ".txt";
    context.BytesPerLine = state == 0 ? 16 : 32;
}

inline std::vector<DataItem> ListState(int state) {
    std::vector<DataItem> items;
    const int count = state == 0 ? 3 : 200;
    for (int i = 0; i < count; ++i)
        items.push_back({"id" + std::to_string(i), std::string(40, char('a' + (i + state) % 26)), 0, 0});
    return items;
}
