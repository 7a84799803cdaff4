/*
 * Tests SerialLink against a pseudo-terminal reached through a port folder: COMPORTS_DIR names a
 * temporary folder whose COM1 is a symlink to the pty's slave, so opening "COM1: ..." lands on the
 * pty, and the test plays the device on the master end. Each fixture test opens a link for an
 * owner QObject with a handler from collect(), often starts monitoring, then checks the bytes and
 * notices the handler gathered, the line settings read back from the master, and any boxes the
 * recording message service caught. One test checks BuildLineSettings directly, and the last one
 * talks to the balance simulator instead of a pty.
 */
#include "../src/serial_port_config.h"
#include "link_test_support.h"
#include "pondra/link_messages.h"
#include "pondra/serial_link.h"
#include "pondra/testing/balance_sim.h"
#include "suite/message_box.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include <QObject>

#include <gtest/gtest.h>

using namespace pondra;
using pondra::testing::SpinUntil;

namespace {

// A port folder with COM1 linked to a pseudo-terminal the test drives itself.
class SerialLinkOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        pondra::testing::App();
        // Only COM1 exists in the folder, so a later open of COM2 has nothing to find.
        std::filesystem::create_symlink(pty.slavePath(), dir / "COM1");
    }

    SerialLink::Handler collect() {
        // Each RXCHAR carries one byte in wParam, which is appended to received; every other
        // message goes to others, and lastPort takes the port of whichever message came last.
        return [this](int message, unsigned wParam, int port) {
            if (message == WM_LINK_RXCHAR)
                received += static_cast<char>(wParam);
            else
                others.push_back(message);
            lastPort = port;
        };
    }

    // A pseudo-terminal keeps 8 data bits and no parity whatever it is told; speed and stop bits stick.
    detail::LineSettings lineSettings() const {
        detail::LineSettings line;
        // The read's result is ignored; starting baud at 0 keeps a read that sets nothing from
        // passing a baud check.
        line.baud = 0;
        detail::ReadLineSettings(pty.masterFd(), line); // the master reports the slave's settings
        return line;
    }

    suite::testing::TempDir dir;
    // dir is declared first, so the folder exists before COMPORTS_DIR points at it.
    suite::testing::ScopedEnv ports{"COMPORTS_DIR", dir.path().string()};
    suite::testing::PseudoTerminal pty;
    suite::RecordingMessageBox boxes;
    // Members are destroyed in reverse order, so this service goes before the boxes it records
    // into.
    suite::ScopedMessageBoxService service{boxes};
    QObject owner;
    std::string received;
    std::vector<int> others;
    int lastPort = 0;
};

} // namespace

TEST_F(SerialLinkOnPty, DefaultAndBuiltStringsConfigureTheSameLine) {
    // The two strings differ only by a doubled space after the colon, and both must give the same
    // line.
    for (const char* text :
         {"COM1: baud=9600 parity=N data=8 stop=1", "COM1:  baud=9600 parity=N data=8 stop=1"}) {
        SerialLink link;
        ASSERT_TRUE(link.Open(&owner, collect(), text, kOwnerEventMask, kOwnerWriteBufferSize)) << text;
        auto line = lineSettings();
        EXPECT_EQ(line.baud, 9600u) << text;
        EXPECT_EQ(line.dataBits, 8);
        EXPECT_EQ(line.parity, 'N');
        EXPECT_EQ(line.stopBits, 1);
        EXPECT_TRUE(link.Close());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SerialLinkOnPty, ValuesTheListsDoNotOfferStillConfigureThePort) {
    SerialLink link;
    // Even parity and 7 data bits are asked for, but the pty keeps 8N, so only speed and stop bits
    // can be checked.
    ASSERT_TRUE(link.Open(&owner, collect(), "COM1: baud=57600 parity=E data=7 stop=2", 9, 512));
    auto line = lineSettings();
    EXPECT_EQ(line.baud, 57600u);
    EXPECT_EQ(line.stopBits, 2);
}

TEST(LineSettings, ReadLikeTheSystemBuilderOfPortStates) {
    struct Case {
        const char* text;
        bool ok;
        unsigned baud;
        char parity;
        int data;
        double stop;
    };
    // Lower-case parity is read as upper case, "baud=96" gives 9600, and 1.5 stop bits are
    // accepted; a word for a speed, parity X, 9 data bits, 3 stop bits or an unknown key fail.
    for (Case c : {Case{"COM1: baud=9600 parity=N data=8 stop=1", true, 9600, 'N', 8, 1},
                   Case{"COM1:  baud=57600 parity=e data=7 stop=1.5", true, 57600, 'E', 7, 1.5},
                   Case{"COM2: baud=96 parity=M data=5 stop=2", true, 9600, 'M', 5, 2},
                   Case{"COM1: baud=fast", false, 0, 0, 0, 0}, Case{"COM1: parity=X", false, 0, 0, 0, 0},
                   Case{"COM1: data=9", false, 0, 0, 0, 0}, Case{"COM1: stop=3", false, 0, 0, 0, 0},
                   Case{"COM1: speed=9600", false, 0, 0, 0, 0}}) {
        detail::LineSettings line;
        ASSERT_EQ(detail::BuildLineSettings(c.text, line), c.ok) << c.text;
        // Failing strings are only checked for their return value.
        if (!c.ok)
            continue;
        EXPECT_EQ(line.baud, c.baud) << c.text;
        EXPECT_EQ(line.parity, c.parity) << c.text;
        EXPECT_EQ(line.dataBits, c.data) << c.text;
        EXPECT_EQ(line.stopBits, c.stop) << c.text;
    }
}

TEST_F(SerialLinkOnPty, ConfigurationFailureIsReportedButThePortStaysOpen) {
    struct Case {
        const char* text;
        const char* step;
    };
    // "baud=fast" fails while the string is read, named as BuildCommDCB(); "data=4" is read but
    // fails when applied, named as SetCommState(). In both cases Open still returns true.
    for (Case c :
         {Case{"COM1: baud=fast", "BuildCommDCB()"}, Case{"COM1: baud=9600 data=4", "SetCommState()"}}) {
        boxes.clear();
        SerialLink link;
        EXPECT_TRUE(link.Open(&owner, collect(), c.text, 9, 512)) << c.text;
        ASSERT_EQ(boxes.shown().size(), 1u) << c.text;
        const auto& box = boxes.last();
        EXPECT_EQ(box.caption, "Application Error");
        EXPECT_EQ(box.icon, suite::MessageIcon::Error);
        // rfind with position 0 tests that the box text starts with this prefix.
        EXPECT_EQ(box.text.rfind(std::string("WARNUNG:  ") + c.step + " folgender Fehler trat auf: \n", 0),
                  0u);
        EXPECT_NE(box.text.find("\nPort: 1\n"), std::string::npos);
        EXPECT_TRUE(link.IsOpen());
    }
}

TEST_F(SerialLinkOnPty, EmptyStringMissingPortAndPortInUseFailWithoutBox) {
    SerialLink first;
    ASSERT_TRUE(first.Open(&owner, collect(), "COM1: baud=9600", 9, 512));
    SerialLink second;
    // COM1 is still held by first, so this open fails, as do the empty string and the missing COM2
    // after it.
    EXPECT_FALSE(second.Open(&owner, collect(), "COM1: baud=9600", 9, 512));
    EXPECT_FALSE(second.Open(&owner, collect(), "", 9, 512));
    EXPECT_FALSE(second.Open(&owner, collect(), "COM2: baud=9600", 9, 512));
    EXPECT_FALSE(second.IsOpen());
    // Close on a link that never opened returns false.
    EXPECT_FALSE(second.Close());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SerialLinkOnPty, DeliversEveryByteWithCtsNoticesAndWritesRequests) {
    SerialLink link;
    ASSERT_TRUE(link.Open(&owner, collect(), "COM1: baud=9600", kOwnerEventMask, kOwnerWriteBufferSize));
    ASSERT_TRUE(link.StartMonitoring());
    link.Send("SI");
    EXPECT_EQ(pty.read(2), "SI"); // no terminator on serial requests
    // The explicit length keeps the embedded NUL and the byte after it; each of the 11 bytes must
    // arrive as its own RXCHAR.
    pty.write(std::string("1 12.34\r\n\0x", 11));
    ASSERT_TRUE(SpinUntil([&] { return received.size() == 11; }));
    EXPECT_EQ(received, std::string("1 12.34\r\n\0x", 11));
    EXPECT_EQ(lastPort, 1);
    // Apart from bytes, only CTS notices may arrive, and at least one must.
    ASSERT_FALSE(others.empty());
    for (int m : others)
        EXPECT_EQ(m, WM_LINK_CTS);
    link.Suspend();
    EXPECT_TRUE(link.Close());
    EXPECT_FALSE(link.IsMonitoring());
}

TEST_F(SerialLinkOnPty, CanBeOpenedAgainAfterClose) {
    SerialLink link;
    ASSERT_TRUE(link.Open(&owner, collect(), "COM1: baud=9600", 9, 512));
    ASSERT_TRUE(link.StartMonitoring());
    EXPECT_TRUE(link.Close());
    // The same object opens again, at a different speed.
    ASSERT_TRUE(link.Open(&owner, collect(), "COM1: baud=4800", 9, 512));
    ASSERT_TRUE(link.StartMonitoring());
    link.Send("SI"); // once the request is out, the thread's start-up purge is behind us
    ASSERT_EQ(pty.read(2), "SI");
    pty.write("A");
    ASSERT_TRUE(SpinUntil([&] { return received == "A"; }));
}

TEST_F(SerialLinkOnPty, DestroyingALinkWhoseOwnerIsBusyDoesNotHang) {
    auto link = std::make_unique<SerialLink>();
    ASSERT_TRUE(link->Open(&owner, collect(), "COM1: baud=9600", 9, 512));
    ASSERT_TRUE(link->StartMonitoring());
    link->Send("SI");
    ASSERT_EQ(pty.read(2), "SI"); // the thread is past its start-up purge
    pty.write("1234567");
    // The owner's loop never runs here, so the thread waits on the first hand-over while we destroy it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    link.reset();
    // A predicate that never holds makes this a fixed 100 ms wait.
    SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    // Work posted before destruction is dropped, not run for a link that is gone.
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(others.empty());
}

TEST_F(SerialLinkOnPty, LostDeviceIsReportedOnce) {
    SerialLink link;
    ASSERT_TRUE(link.Open(&owner, collect(), "COM1: baud=9600", 9, 512));
    ASSERT_TRUE(link.StartMonitoring());
    // Releasing the slave and hanging up the pty makes the monitoring thread's wait fail.
    pty.releaseSlave();
    pty.hangUp();
    ASSERT_TRUE(SpinUntil([&] { return !boxes.empty(); }));
    // A further 200 ms wait gives a second box time to appear if one were shown.
    SpinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.last().text.find("WaitCommEvent()"), std::string::npos);
    // The owner hears of it once too, after the box.
    auto lost = [&] { return std::count(others.begin(), others.end(), WM_LINK_LOST); };
    ASSERT_TRUE(SpinUntil([&] { return lost() > 0; }));
    EXPECT_EQ(lost(), 1);
    EXPECT_TRUE(link.DeviceLost());
    EXPECT_TRUE(link.Close());
}

TEST(SerialLinkWithSimulator, RequestGetsASevenByteFrame) {
    pondra::testing::App();
    suite::testing::TempDir dir;
    suite::testing::ScopedEnv ports("COMPORTS_DIR", dir.path().string());
    // Here the simulator creates COM1 in the folder itself; the fixture's pty is not used.
    pondra::testing::BalanceSim sim({"--values", "12.34,-3.5"}, dir / "COM1");
    ASSERT_TRUE(sim.Started()) << "BALANCESIM must name the simulator";
    QObject owner;
    std::string received;
    SerialLink link;
    ASSERT_TRUE(link.Open(
        &owner,
        [&](int message, unsigned wParam, int) {
            if (message == WM_LINK_RXCHAR)
                received += static_cast<char>(wParam);
        },
        "COM1:  baud=9600 parity=N data=8 stop=1", kOwnerEventMask, kOwnerWriteBufferSize));
    ASSERT_TRUE(link.StartMonitoring());
    link.Send("SI");
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 7; }));
    // Each SI gets the next value from the --values list as a seven-byte frame ending in a
    // carriage return; waiting for at least 7 and then comparing whole also catches extra bytes.
    EXPECT_EQ(received, "112.34\r");
    // Cleared so that the second frame is compared on its own.
    received.clear();
    link.Send("SI");
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 7; }));
    EXPECT_EQ(received, "0 3.50\r");
}
