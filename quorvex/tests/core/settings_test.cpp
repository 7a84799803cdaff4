/*
 * Tests that CAppContext loads, corrects and saves the Parameters section of its ini file, and
 * that the font description helpers parse and format fonts. Each test opens the file a second time
 * through suite::Profile, separately from the context, to check what was actually written.
 * Constructing a context on a missing file writes every key. Out-of-range values are clamped. An
 * unknown parity letter or a malformed font is ignored, and the corrected values are written back.
 * Values survive Save and a reload. The SysParameter word is unpacked into flags and packed again.
 */
#include "quorvex/app_context.h"
#include "suite/profile.h"
#include "suite/testing/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using suite::testing::TempDir;

TEST(SettingsFileTest, FreshFileIsWrittenCompleteWithDefaults) {
    TempDir dir;
    // The file does not exist yet, so this constructor creates it with every default.
    CAppContext context(dir / "Quorvex.ini");
    // The profile is opened after the context, so it reads what the constructor wrote.
    suite::Profile ini(dir / "Quorvex.ini");
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"SerialPort", "1"},
        {"BaudRate", "115200"},
        {"ParityBit", "N"},
        {"DataBit", "8"},
        {"StopBit", "0"},
        {"FlowControl", "0"},
        {"BufferSize", "8192"},
        {"SendCycle", "1000"},
        {"BytesPerLine", "16"},
        {"CopyHexDumpMode", "0"},
        {"SelectCharMode", "0"},
        {"MaxLogSize_MB", "6"},
        {"MonitorSupport", "0"},
        {"LineEndOnSend", "0"},
        {"Timestamps", "0"},
        {"LogContent", "0"},
        {"LogAppend", "1"},
        {"ReconnectAutomatically", "0"},
        {"LegacyCodePage", "-1"},
        {"LogFile", "{port}_{date}.log"},
        {"TextColor", "0"},
        {"BgColor", "16777215"},
        {"SendFile", ""},
        {"PredefDataFile", ""},
        {"AutoAckDataFile", ""},
        {"Font_Desc", "-11:0:0:0:400:0:0:0:0:1:2:0:34"},
        {"Font_Name", "Arial"},
        // Bit 3 of the default word is not one of the switches, so it is not written back.
        {"SysParameter", "18352736"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(ini.readString("Parameters", key, "<missing>"), value) << key;
    // Equal counts mean the constructor wrote no key beyond the ones listed.
    EXPECT_EQ(ini.keyNames("Parameters").size(), expected.size());
    // These flags come from unpacking the default SysParameter word, not from the file.
    EXPECT_TRUE(context.Flag(sysbit::TerminalMode));
    EXPECT_TRUE(context.Flag(sysbit::SendingBar));
    EXPECT_FALSE(context.Flag(sysbit::HexDisplay));
}

TEST(SettingsFileTest, OutOfRangeAndMalformedValuesAreCorrectedOrIgnored) {
    TempDir dir;
    // The file uses CRLF line ends. 3000000000 is above kMaxBaudRate, x is not a parity letter,
    // and Font_Desc has twelve numbers instead of thirteen.
    dir.writeFile("Quorvex.ini", "[Parameters]\r\nBaudRate=3000000000\r\nParityBit=x\r\nDataBit=7\r\n"
                                 "Font_Desc=-13:0:0:0:700:0:0:0:0:1:2:0\r\nFont_Name=Courier New\r\n");
    CAppContext context(dir / "Quorvex.ini");
    EXPECT_EQ(context.port.LineState().BaudRate, CAppContext::kMaxBaudRate);
    EXPECT_EQ(context.port.LineState().Parity, 0); // x keeps the previous code
    EXPECT_EQ(context.port.LineState().ByteSize, 7);
    EXPECT_EQ(context.font, LogFont{}); // twelve numbers: ignored
    suite::Profile ini(dir / "Quorvex.ini");
    // The corrected values are written back at load: the clamped rate, N for the parity, and Arial
    // because the rejected font leaves the default one.
    EXPECT_EQ(ini.readString("Parameters", "BaudRate"), std::to_string(CAppContext::kMaxBaudRate));
    EXPECT_EQ(ini.readString("Parameters", "ParityBit"), "N");
    EXPECT_EQ(ini.readString("Parameters", "Font_Name"), "Arial");
}

TEST(SettingsFileTest, ValuesSurviveAReloadAndLowerCaseParityIsAccepted) {
    TempDir dir;
    // The file uses bare LF line ends. The SendFile value contains a space and must still be read
    // whole, up to the line end.
    dir.writeFile("Quorvex.ini", "[Parameters]\nParityBit=o\nFont_Desc=-13:0:0:0:700:1:0:0:134:1:2:0:49\n"
                                 "Font_Name=Courier New\nSysParameter=268452368\nSendFile=/tmp/a b.bin\n");
    {
        // The scope ends this context before the reload, so the second context sees only what Save
        // put in the file.
        CAppContext context(dir / "Quorvex.ini");
        EXPECT_EQ(context.port.LineState().Parity, 1);
        EXPECT_EQ(context.font.weight, 700);
        EXPECT_EQ(context.font.charSet, 134);
        EXPECT_EQ(context.font.faceName, "Courier New");
        EXPECT_TRUE(context.Flag(sysbit::HexDisplay));
        EXPECT_TRUE(context.Flag(sysbit::ReloadFile));
        context.SerialPort = 12;
        context.port.LineState().StopBits = 2;
        context.SetFlag(sysbit::Echo, true);
        ASSERT_TRUE(context.Save());
    }
    // Values set in code before Save (port 12, two stop bits, Echo) must come back. Values only
    // read from the file (parity o, SendFile, font name) must have been written again.
    CAppContext again(dir / "Quorvex.ini");
    EXPECT_EQ(again.SerialPort, 12);
    EXPECT_EQ(again.port.LineState().StopBits, 2);
    EXPECT_EQ(again.port.LineState().Parity, 1);
    EXPECT_TRUE(again.Flag(sysbit::Echo));
    EXPECT_EQ(again.SendFile, "/tmp/a b.bin");
    EXPECT_EQ(again.font.faceName, "Courier New");
}

TEST(SettingsFileTest, PackingKeepsListedSwitchesAndCarriesTheModeBits) {
    TempDir dir;
    CAppContext context(dir / "Quorvex.ini");
    struct Case {
        std::uint32_t stored;
        std::uint32_t written;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0x111FFFF7u}, // bits 3, 21..23, 25..27, 29..31 dropped
        {0x00000008u, 0x00000000u},
        {0x01080E00u, 0x01080E00u}, // carried-over bits alone
        {0x00000400u, 0x00000400u}, // monitor mode stays as stored
    };
    for (const auto& c : cases) {
        // The same context is reused for every case, so unpacking must replace all earlier bits.
        // For example, after the all-ones word, 0x8 still packs to 0.
        context.UnpackSysParameter(c.stored);
        EXPECT_EQ(context.PackSysParameter(), c.written) << std::hex << c.stored;
    }
}

TEST(FontDescriptionTest, OnlyThirteenNumbersAndANameMakeAFont) {
    // ParseFont needs exactly thirteen integer fields split by colons and a non-empty face name. A
    // fourteenth field, a non-number, an empty description or an empty name each gives no font.
    EXPECT_TRUE(ParseFont("1:2:3:4:5:6:7:8:9:10:11:12:13", "X"));
    EXPECT_FALSE(ParseFont("1:2:3:4:5:6:7:8:9:10:11:12:13", ""));
    EXPECT_FALSE(ParseFont("1:2:3:4:5:6:7:8:9:10:11:12:13:14", "X"));
    EXPECT_FALSE(ParseFont("1:2:3:4:5:6:7:8:9:10:11:12:z", "X"));
    EXPECT_FALSE(ParseFont("", "X"));
    // Formatting a parsed description gives back the same text.
    EXPECT_EQ(FormatFontDescription(*ParseFont("-20:0:0:0:700:1:0:0:0:1:2:0:34", "A")),
              "-20:0:0:0:700:1:0:0:0:1:2:0:34");
}

} // namespace
