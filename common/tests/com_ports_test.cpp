/*
 * Tests how Windows-style COMn names map to serial devices on this system: parsing the names,
 * resolving links in a COM-port folder, listing and numbering plugged devices, making readable
 * product names from by-id names, and explaining failed opens. FakeSerialDevices gives each test
 * its own device tree and folder set, and plug backs each device with a pseudo terminal. Tests
 * create links in its comPorts folder and then call listComPorts, resolveComPort and
 * assignComPortNumbers with devices.folders(), so nothing outside the temporary tree is used.
 */
#include "suite/com_ports.h"
#include "suite/port_open_failure.h"
#include "suite/testing/fake_serial_devices.h"
#include "suite/testing/permission_refusal.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"
#include "suite/tty_port.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace suite;
using suite::testing::FakeSerialDevices;
using suite::testing::PermissionRefusal;
using suite::testing::PseudoTerminal;
using suite::testing::ScopedEnv;

namespace {

// Keeps listComPorts' order. The expectations below list COM7 before COM200 and COM6 last, so the
// list is sorted by number; as text, "COM200" would sort before "COM7".
std::vector<std::string> Listed(const SerialDeviceFolders& folders) {
    std::vector<std::string> labels;
    for (const auto& port : listComPorts(folders))
        labels.push_back(port.label());
    return labels;
}

// "pts/4" for /dev/pts/4.
std::string KernelName(const PseudoTerminal& pty) {
    // 5 is the length of "/dev/", so this works only for nodes that resolve under /dev.
    return std::filesystem::canonical(pty.slavePath()).string().substr(5);
}

} // namespace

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
    // Accepted numbers are 1 to 255, in any letter case and with an optional "\\.\" prefix. A
    // leading zero, a missing number or trailing characters give no number.
    for (const auto& c : cases)
        EXPECT_EQ(parseComPortName(c.name), c.number) << c.name;
}

TEST(ComPorts, ResolvesLinksToPseudoTerminalsAndListsThem) {
    FakeSerialDevices devices;
    const auto& dir = devices.comPorts();
    std::filesystem::create_directories(dir);
    // resolveComPort("com7") below takes no folders and is expected to find the link through this
    // variable.
    ScopedEnv env("COMPORTS_DIR", dir.string());
    PseudoTerminal first, second;
    std::filesystem::create_symlink(first.slavePath(), dir / "COM7");
    std::filesystem::create_symlink(second.slavePath(), dir / "COM200");
    // COM9 leads to a path that does not exist and COM10 to a regular file; both must be refused,
    // each with its own reason.
    std::filesystem::create_symlink(dir / "nothing", dir / "COM9");
    { std::ofstream(dir / "plain"); }
    std::filesystem::create_symlink(dir / "plain", dir / "COM10");

    auto port = resolveComPort("com7");
    ASSERT_TRUE(port.ok()) << port.error;
    EXPECT_EQ(std::filesystem::canonical(port.device), std::filesystem::canonical(first.slavePath()));

    auto dangling = resolveComPort(9, devices.folders());
    EXPECT_FALSE(dangling.ok());
    EXPECT_NE(dangling.error.find("does not exist"), std::string::npos);
    auto notDevice = resolveComPort(10, devices.folders());
    EXPECT_FALSE(notDevice.ok());
    EXPECT_NE(notDevice.error.find("not a serial device"), std::string::npos);
    // 0 is outside the accepted range, and "printer" is not a COM name at all.
    EXPECT_FALSE(resolveComPort(0, devices.folders()).ok());
    EXPECT_FALSE(resolveComPort("printer").ok());

    // Only the two links that reach devices are listed; the broken link and the link to a plain
    // file are left out.
    EXPECT_EQ(Listed(devices.folders()), (std::vector<std::string>{"COM7 (" + KernelName(first) + ")",
                                                                   "COM200 (" + KernelName(second) + ")"}));
}

// The numbers a user meets: devices get the lowest free number once, keep it whatever else comes and
// goes, and the user's own links are never touched.
TEST(ComPorts, NumbersDevicesOnceAndKeepsTheirNumbersAcrossReplugs) {
    FakeSerialDevices devices;
    const auto folders = devices.folders();
    const auto& dir = devices.comPorts();
    std::filesystem::create_directories(dir);
    PseudoTerminal own;
    std::filesystem::create_symlink(own.slavePath(), dir / "COM1"); // the user's, to a device
    std::filesystem::create_symlink(dir / "gone", dir / "COM2");    // the user's, to nothing now
    const std::string ftdi = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    devices.plug("ttyUSB0", ftdi, "FTDI", "FT232R USB UART");
    devices.plug("ttyACM0");
    devices.plug("ttyS0"); // a built-in line without a UART behind it: no port
    devices.plug("ttyS3");
    devices.markUart("ttyS3");

    // COM2 is not listed because it leads nowhere, yet it still holds number 2, so the three
    // devices with ports take 3, 4 and 5. ttyS0 gets nothing because it was not marked as having a
    // UART.
    EXPECT_EQ(Listed(folders), (std::vector<std::string>{"COM1 (" + KernelName(own) + ")",
                                                         "COM3 \u2014 FTDI FT232R USB UART (ttyUSB0)",
                                                         "COM4 (ttyS3)", "COM5 (ttyACM0)"}));
    // The link goes to the stable by-id path rather than to ttyUSB0, which is how the number later
    // follows the adapter onto ttyUSB1.
    EXPECT_EQ(std::filesystem::read_symlink(dir / "COM3"), devices.dev() / "serial" / "by-id" / ftdi);
    EXPECT_EQ(std::filesystem::read_symlink(dir / "COM1"), own.slavePath());
    EXPECT_EQ(std::filesystem::read_symlink(dir / "COM2"), dir / "gone");
    // A second run creates no links: devices that already have a number keep it.
    EXPECT_TRUE(assignComPortNumbers(folders).made.empty());

    // Pulled: its number stays reserved. Another adapter meanwhile takes the next free one; the first one
    // comes back on another node and finds its number again.
    devices.unplug("ttyUSB0");
    // COM1, COM4 and COM5 remain; COM3 is no longer listed, but its number stays reserved.
    EXPECT_EQ(Listed(folders).size(), 3u);
    // This adapter arrives while COM3 is reserved and 4 and 5 are taken, so it must get COM6.
    devices.plug("ttyUSB0", "usb-Prolific_Technology_Inc._USB-Serial_Controller_D-if00-port0");
    devices.plug("ttyUSB1", ftdi, "FTDI", "FT232R USB UART");
    EXPECT_EQ(Listed(folders), (std::vector<std::string>{"COM1 (" + KernelName(own) + ")",
                                                         "COM3 \u2014 FTDI FT232R USB UART (ttyUSB1)",
                                                         "COM4 (ttyS3)", "COM5 (ttyACM0)",
                                                         "COM6 \u2014 Prolific Technology Inc. USB-Serial "
                                                         "Controller (ttyUSB0)"}));

    // While the port monitor has redirected COM5 to its own terminal, ttyACM0 still has its number.
    PseudoTerminal monitor;
    std::filesystem::remove(dir / "COM5");
    std::filesystem::create_symlink(monitor.slavePath(), dir / "COM5");
    // This hidden record names the monitor's terminal and the device the link pointed to before,
    // so numbering can still tell that ttyACM0 owns COM5.
    std::ofstream(dir / ".COM5.monitored") << "helper 1\npty " << monitor.slavePath() << "\nlink "
                                           << (devices.dev() / "ttyACM0").string() << "\n";
    EXPECT_TRUE(assignComPortNumbers(folders).made.empty());
}

TEST(ComPorts, ReadableNamesFromByIdNames) {
    struct {
        const char* byId;
        const char* product;
    } cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART"},
        {"usb-1a86_USB2.0-Serial-if00-port0", "1a86 USB2.0-Serial"},
        {"usb-Arduino__www.arduino.cc__0043_75735303031351E0C1E1-if00", "Arduino www.arduino.cc 0043"},
        {"pci-Intel_Modem-if01", "Intel Modem"},
        {"plainname", "plainname"}};
    // The cases cover dropping the bus prefix and the -if/-port suffix, turning underscores into
    // spaces with doubled ones collapsed, and dropping a trailing serial number. A name with none
    // of these comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(productFromById(c.byId), c.product) << c.byId;
}

TEST(ComPorts, OpenFailuresSayWhyAndWhatToDo) {
    FakeSerialDevices devices;
    const auto folders = devices.folders();
    PseudoTerminal& pty = devices.plug("ttyUSB0");
    std::filesystem::create_directories(devices.comPorts());
    // COM3 points at the plain /dev node, not a by-id path, so error texts show the canonical pty
    // node.
    std::filesystem::create_symlink(devices.dev() / "ttyUSB0", devices.comPorts() / "COM3");
    const ResolvedComPort resolved = resolveComPort(3, folders);
    ASSERT_TRUE(resolved.ok());
    const std::string node = std::filesystem::canonical(pty.slavePath()).string();

    // When the name did not resolve, the reason is the resolver's own error text.
    EXPECT_EQ(portOpenFailureReason("COM9", resolveComPort(9, folders), ENOENT),
              resolveComPort(9, folders).error);

    // holder keeps the port open, so the second open returns an errno value, and that value is
    // turned into the "busy" text.
    TtyPort holder, second;
    ASSERT_EQ(holder.open(resolved.device), 0);
    const int busy = second.open(resolved.device);
    EXPECT_EQ(portOpenFailureReason("COM3", resolved, busy),
              "COM3 (" + node + "): Device or resource busy \u2014 another program is using the port.");
    holder.close();

    // A real refusal of a real device node, as a user outside its group meets it.
    for (const std::filesystem::path& folder :
         {devices.comPorts().parent_path(), devices.comPorts(), devices.dev()})
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // The folders above the node were opened to 0755 just before, so inside the refusal only the
    // node itself can refuse.
    int refused = 0;
    std::string text;
    bool asRoot = false;
    {
        // As root this gives the node to the dialout group, and as any other user it sets mode
        // 000; asRoot tells the checks below which text to expect.
        PermissionRefusal refusal(pty.slavePath());
        asRoot = refusal.asRoot();
        TtyPort port;
        refused = port.open(resolved.device);
        text = portOpenFailureReason("COM3", resolved, refused);
    }
    EXPECT_EQ(refused, EACCES);
    const std::string first = "COM3 (" + node + "): Permission denied.\n";
    EXPECT_EQ(text.substr(0, first.size()), first) << text;
    // Both texts start with the same first line; only the advice after it depends on how the
    // refusal was made.
    if (asRoot) { // the node was given to dialout
        EXPECT_NE(
            text.find("belongs to the group \"dialout\": add your user to it (sudo usermod -aG dialout "),
            std::string::npos)
            << text;
        EXPECT_TRUE(text.ends_with(") and log in again.")) << text;
    } else { // mode 000: no group may use it
        EXPECT_NE(text.find("ask your administrator"), std::string::npos) << text;
    }
}
