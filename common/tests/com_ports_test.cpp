#include "suite/com_ports.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace suite;
using suite::testing::PseudoTerminal;
using suite::testing::ScopedEnv;
using suite::testing::TempDir;

TEST(ComPorts, ParsesWindowsNames) {
    struct {
        const char* name;
        std::optional<int> number;
    } cases[] = {{"COM1", 1},
                 {"com12", 12},
                 {"\\\\.\\COM255", 255},
                 {"COM256", std::nullopt},
                 {"COM0", std::nullopt},
                 {"COM01", std::nullopt},
                 {"COM", std::nullopt},
                 {"LPT1", std::nullopt},
                 {"COM1x", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parseComPortName(c.name), c.number) << c.name;
}

TEST(ComPorts, ResolvesLinksToPseudoTerminalsAndListsThem) {
    TempDir dir;
    ScopedEnv env("COMPORTS_DIR", dir.path().string());
    PseudoTerminal first, second;
    std::filesystem::create_symlink(first.slavePath(), dir / "COM7");
    std::filesystem::create_symlink(second.slavePath(), dir / "COM200");
    std::filesystem::create_symlink(dir / "nothing", dir / "COM9");
    dir.writeFile("plain", "");
    std::filesystem::create_symlink(dir / "plain", dir / "COM10");

    auto port = resolveComPort("com7");
    ASSERT_TRUE(port.ok()) << port.error;
    EXPECT_EQ(std::filesystem::canonical(port.device), std::filesystem::canonical(first.slavePath()));

    auto dangling = resolveComPort(9);
    EXPECT_FALSE(dangling.ok());
    EXPECT_NE(dangling.error.find("does not exist"), std::string::npos);
    auto notDevice = resolveComPort(10);
    EXPECT_FALSE(notDevice.ok());
    EXPECT_NE(notDevice.error.find("not a serial device"), std::string::npos);
    EXPECT_FALSE(resolveComPort(0).ok());
    EXPECT_FALSE(resolveComPort("printer").ok());

    std::vector<std::string> linked;
    for (const auto& info : listComPorts())
        if (std::filesystem::is_symlink(dir / info.name))
            linked.push_back(info.name + " " + info.device);
    EXPECT_EQ(linked, (std::vector<std::string>{
                          "COM7 " + std::filesystem::canonical(first.slavePath()).string(),
                          "COM200 " + std::filesystem::canonical(second.slavePath()).string()}));
}
