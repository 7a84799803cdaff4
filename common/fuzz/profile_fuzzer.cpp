// Profile (INI) files come from users and other programs: any bytes must read without a crash, and a
// value written into such a file must read back as written.
#include "suite/profile.h"
#include "suite/testing/temp_dir.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    suite::testing::TempDir folder;
    const std::string name = "profile.ini";
    folder.writeFile(name, std::string(reinterpret_cast<const char*>(data), size));
    const auto file = folder / name;
    suite::Profile profile(file);
    for (const std::string& section : profile.sectionNames()) {
        for (const std::string& key : profile.keyNames(section)) {
            (void)profile.readString(section, key, "", 1000);
            (void)profile.readInt(section, key, -1);
        }
    }
    // A value holding format sequences is text like any other.
    const std::string value = "50%s %n%d";
    if (profile.writeString("Fuzz Section", "Fuzz Key", value) &&
        profile.readString("Fuzz Section", "Fuzz Key") != value)
        std::abort();
    return 0;
}
