/*
 * Checks that the text decoder turns received bytes into displayable UTF-8. Valid characters pass
 * once even when split across Decode calls, every line end becomes LF, and control, C1 and invalid
 * bytes become dots. DecodeBlocks feeds one decoder block after block, so bytes of an unfinished
 * character are held from one call to the next.
 */
#include "quorvex/receive_text_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string DecodeBlocks(const std::vector<std::string>& blocks) {
    ReceiveTextDecoder decoder;
    std::string out;
    for (const std::string& block : blocks)
        out += decoder.Decode(block);
    return out;
}

TEST(ReceiveTextDecoderTest, ShowsUtf8OnceWhereverTheBlocksBreakAndEverythingElseAsDots) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text and UTF-8",
         {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},
        {"a 3-byte character split after its first byte",
         {"a\xE2", "\x82\xAC"
                   "b"},
         "a\xE2\x82\xAC"
         "b"},
        {"a 4-byte character over three blocks", {"\xF0\x9F", "\x99", "\x82"}, "\xF0\x9F\x99\x82"},
        {"line ends, also a CR LF split between blocks", {"1\r", "\n2\n3\r4\r\n"}, "1\n2\n3\n4\n"},
        {"control characters, a tab stays", {std::string("\0\x01\x1B[\t\x7F", 6)}, "...[\t."},
        {"C1 controls are one dot each", {"\xC2\x80\xC2\x9F\xC2\xA0"}, "..\xC2\xA0"},
        {"stray, overlong and surrogate bytes, one dot per byte",
         {"\x80\xC0\xAF\xED\xA0\x80\xFF"},
         "......."},
        {"a sequence cut short by an ASCII byte", {"\xE2\x82", "A"}, "..A"},
        {"Latin-1 text is not UTF-8", {"\xE9t\xE9!"}, ".t.!"},
    };
    // A sequence cut short by a byte that cannot continue it shows one dot for each byte held,
    // then the new byte decodes on its own.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeBlocks(c.blocks), c.shown) << c.name;
}

TEST(ReceiveTextDecoderTest, AnUnfinishedCharacterWaitsAndResetForgetsIt) {
    ReceiveTextDecoder decoder;
    // The two trailing bytes cannot finish a character yet, so only "x" comes back and Pending
    // reports them.
    EXPECT_EQ(decoder.Decode("x\xE2\x82"), "x");
    EXPECT_EQ(decoder.Pending(), 2u);
    decoder.Reset();
    EXPECT_EQ(decoder.Pending(), 0u);
    // Reset dropped the held bytes, so this continuation byte has no lead and shows as one dot.
    EXPECT_EQ(decoder.Decode("\xAC"), ".");
}

} // namespace
