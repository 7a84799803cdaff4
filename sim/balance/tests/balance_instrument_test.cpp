/*
 * Tests the simulated balance: how a reading is framed on a serial line and over TCP, the STX
 * layout, reading and writing header lines, faults that alter or suppress a reply, and the wrap of
 * a value ramp. Successive answers use the listed values in turn.
 */
#include "balance_instrument.h"

#include <gtest/gtest.h>

using namespace balancesim;

namespace {

// Options that differ from the defaults only in the readings list, so each test sets just what it
// checks.
InstrumentOptions withValues(std::vector<double> values) {
    InstrumentOptions options;
    options.values.list = std::move(values);
    return options;
}

} // namespace

TEST(BalanceInstrument, SignAndDigitsFramesAreSevenBytesEndingInCrOnSerialAndEndInCrLfOverTcp) {
    BalanceInstrument instrument(withValues({12.34, -1.5, 123.456}));
    EXPECT_EQ(instrument.Answer("SI", true), "112.34\r");
    EXPECT_EQ(instrument.Answer("SI", true), "0 1.50\r");
    EXPECT_EQ(instrument.Answer("SI", true), "1123.4\r");
    EXPECT_EQ(instrument.Answer("SI\r\n", false), "1 12.34\r\n");
    EXPECT_EQ(instrument.Answer("SI\r\n", false), "0  1.50\r\n");
}

// A negative reading expects '1' at byte 5, and the digits "   12345" fill bytes 7 to 14 with no
// decimal point before CRLF.
TEST(BalanceInstrument, StxLayoutPutsUnitSignAndDigitsAtTheirPlaces) {
    InstrumentOptions options = withValues({-123.45});
    options.layout = Layout::Stx;
    options.unitDigit = '6';
    BalanceInstrument instrument(options);
    std::string reply = instrument.Answer("P", false);
    ASSERT_EQ(reply.size(), 17u);
    EXPECT_EQ(reply[0], '\x02');
    EXPECT_EQ(reply[4], '6');
    EXPECT_EQ(reply[5], '1');
    EXPECT_EQ(reply.substr(7, 6), "   123");
    EXPECT_EQ(reply.substr(13), "45\r\n");
}

TEST(BalanceInstrument, HeaderLinesAreReadAndWritten) {
    BalanceInstrument instrument(withValues({1}));
    EXPECT_EQ(instrument.Answer("I4\r\n", false), "I4 A \"BS-SIM-01\"\r\n");
    EXPECT_EQ(instrument.Answer("I31 2 \"Workshop 7\"\r\n", false), "I31 A\r\n");
    EXPECT_EQ(instrument.Answer("I31 2\r\n", false), "I31 A 2 \"Workshop 7\"\r\n");
    EXPECT_EQ(instrument.Answer("I31 9\r\n", false), "I31 L\r\n");
}

TEST(BalanceInstrument, FaultsChangeTheReply) {
    InstrumentOptions silent = withValues({1});
    silent.fault = Fault::Silence;
    EXPECT_EQ(BalanceInstrument(silent).Answer("SI", true), "");

    InstrumentOptions lossy = withValues({12.34});
    lossy.fault = Fault::LostByte;
    EXPECT_EQ(BalanceInstrument(lossy).Answer("SI", true), "11.34\r");

    InstrumentOptions garbage = withValues({12.34});
    garbage.fault = Fault::Garbage;
    std::string reply = BalanceInstrument(garbage).Answer("SI", true);
    EXPECT_EQ(reply.size(), 7u);
    EXPECT_NE(reply, "112.34\r");
}

// The value that passes the limit, 9, is still handed out once before the ramp returns to its
// start.
TEST(BalanceInstrument, RampStartsOverAtItsLimit) {
    ValueProfile ramp;
    ramp.start = 1;
    ramp.step = 4;
    ramp.wrapAt = 8;
    EXPECT_EQ(ramp.Next(), 1);
    EXPECT_EQ(ramp.Next(), 5);
    EXPECT_EQ(ramp.Next(), 9);
    EXPECT_EQ(ramp.Next(), 1);
}
