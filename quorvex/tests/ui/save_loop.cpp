// Saves one of Quorvex's files over and over, alternating between two known contents, until it is killed.
// The fault tests kill it at random moments and check that the file is always one of the two, whole.
//
//   quorvex_save_loop settings FILE   the settings file, through CAppContext::Save
//   quorvex_save_loop list FILE       a data list file, through WriteDataListFile
// "saved" goes to standard output after the first save.

#include "quorvex/app_context.h"
#include "quorvex/data_list.h"
#include "save_loop_states.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::filesystem::path file = argv[2];
    if (std::strcmp(argv[1], "settings") == 0) {
        CAppContext context(file);
        for (unsigned round = 0;; ++round) {
            ApplySettingsState(context, round % 2);
            if (!context.Save())
                return 1;
            if (round == 0) {
                std::puts("saved");
                std::fflush(stdout);
            }
        }
    }
    if (std::strcmp(argv[1], "list") == 0) {
        for (unsigned round = 0;; ++round) {
            if (!WriteDataListFile(file, ListState(round % 2), false))
                return 1;
            if (round == 0) {
                std::puts("saved");
                std::fflush(stdout);
            }
        }
    }
    return 2;
}
