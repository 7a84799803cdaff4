/*
 * Drives HeaderLineExchange against the balance simulator and against a scripted pseudo-terminal.
 * COMPORTS_DIR points at a temporary folder where each "COMn" link names a port. The tests check
 * the per-line progress callback, the round trip of five lines, how failures leave the lines, the
 * message number of each result and the 24-character cut.
 */
#include "link_test_support.h"
#include "pondra/header_line_exchange.h"
#include "pondra/testing/balance_sim.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

using namespace pondra;

TEST(HeaderLineExchange, WritesFiveLinesAndReadsThemBack) {
    suite::testing::TempDir dir;
    suite::testing::ScopedEnv ports("COMPORTS_DIR", dir.path().string());
    // The simulator's pseudo-terminal is linked as COM2, the port the settings below name.
    pondra::testing::BalanceSim sim({}, dir / "COM2");
    ASSERT_TRUE(sim.Started()) << "BALANCESIM must name the simulator";
    HeaderPortSettings settings;
    settings.port = 2;
    // The empty third line checks that an empty line also comes back as empty.
    HeaderLines written{"Workshop 7", "Balance A", "", "Operator: K. Lund", "Line five"};
    std::vector<int> steps;
    HeaderLineExchange exchange;
    EXPECT_EQ(exchange.Write(settings, written, [&](int line) { steps.push_back(line); }),
              HeaderResult::Done);
    // The callback runs once per line, numbered from 1.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));
    HeaderLines read;
    EXPECT_EQ(exchange.Read(settings, read), HeaderResult::Done);
    EXPECT_EQ(read, written);
    EXPECT_EQ(MessageFor(HeaderResult::Done), 17110);
}

TEST(HeaderLineExchange, SilentInstrumentAndMissingPortFail) {
    suite::testing::TempDir dir;
    suite::testing::ScopedEnv ports("COMPORTS_DIR", dir.path().string());
    pondra::testing::BalanceSim sim({"--fault", "silence"}, dir / "COM1");
    ASSERT_TRUE(sim.Started());
    HeaderLineExchange exchange;
    HeaderLines lines{"a", "b", "c", "d", "e"};
    int steps = 0;
    // A silent instrument gives Failed with no progress step, and the lines are left as they were.
    EXPECT_EQ(exchange.Read({}, lines, [&](int) { ++steps; }), HeaderResult::Failed);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(lines[0], "a"); // nothing replaced
    EXPECT_EQ(MessageFor(HeaderResult::Failed), 17111);

    HeaderPortSettings missing;
    missing.port = 3;
    EXPECT_EQ(exchange.Read(missing, lines), HeaderResult::OpenFailed);
    // rfind with position 0 is a starts-with check on the reason text.
    EXPECT_EQ(exchange.OpenFailureReason().rfind("COM3 does not exist: no link in ", 0), 0u)
        << exchange.OpenFailureReason();
    EXPECT_EQ(MessageFor(HeaderResult::OpenFailed), 17100);
}

TEST(HeaderLineExchange, AnswerThatIsNotI31AStopsTheRemainingLines) {
    suite::testing::TempDir dir;
    suite::testing::ScopedEnv ports("COMPORTS_DIR", dir.path().string());
    suite::testing::PseudoTerminal pty;
    std::filesystem::create_symlink(pty.slavePath(), dir / "COM1");
    // Plays the instrument: it reads the byte count of each request (the command plus CR LF), then
    // answers.
    std::thread instrument([&] {
        pty.read(4); // I4
        pty.write("I4 A \"X\"\r\n");
        pty.read(7); // I31 1
        pty.write("I31 A 1 \"first\"\r\n");
        pty.read(7); // I31 2
        // An answer that is not an I31 reply ends the exchange after the first line.
        pty.write("ES\r\n");
    });
    HeaderLineExchange exchange;
    HeaderLines lines{"a", "b", "c", "d", "e"};
    EXPECT_EQ(exchange.Read({}, lines), HeaderResult::Failed);
    instrument.join();
    // The line read before the failure is kept; later lines keep their old text.
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "b");
}

TEST(HeaderLineExchange, EditedLinesKeep24Characters) {
    // A 30-character line keeps its first 24 characters.
    EXPECT_EQ(CutHeaderLine("123456789012345678901234567890"), "123456789012345678901234");
    EXPECT_EQ(CutHeaderLine("short"), "short");
}
