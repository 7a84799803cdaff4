/*
 * Checks that the line index finds the same line boundaries however the received bytes are split
 * across Extend calls. It also checks that overlong lines are cut only between characters, and
 * that line numbers map to offsets and back. LinesOf drives every split case: it appends the first
 * part to the store and extends the index to the store's size, then appends the rest and extends
 * again. A line end seen only in part, such as a CR whose LF is still to come, must therefore be
 * finished in the second call. Line texts are read back from LineStart up to TextEnd, which leaves
 * the line-end bytes out.
 */
#include "quorvex/receive_line_index.h"
#include "quorvex/receive_store.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The text of every line, the store filled and indexed in two blocks split at `split`.
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t split) {
    ReceiveStore store;
    ReceiveLineIndex index;
    store.Append(bytes.data(), split);
    // Each Extend reaches only as far as the bytes appended so far, so a split between CR and LF
    // leaves the CR as the last indexed byte when the LF arrives.
    index.Extend(store, store.Size());
    store.Append(bytes.data() + split, bytes.size() - split);
    index.Extend(store, store.Size());
    std::vector<std::string> lines;
    for (std::size_t line = 0; line < index.LineCount(); ++line) {
        const std::size_t start = index.LineStart(line);
        lines.push_back(store.Copy(start, index.TextEnd(store, line) - start));
    }
    return lines;
}

TEST(ReceiveLineIndexTest, EachLineEndEndsOneLineWhereverTheBlocksBreak) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A CR, an LF or a CR LF pair each end one line, while LF then CR is two ends; a final line
    // end leaves an empty last line, so "a\r\rb\n\n" gives five lines.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\rb\n\n", {"a", "", "b", "", ""}},
        {"\r\n\r\n", {"", "", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"no line end", {"no line end"}},
    };
    // Splits run from 0 to the full size inclusive, so an empty first or empty second block is
    // covered too.
    for (const Case& c : cases)
        for (std::size_t split = 0; split <= c.bytes.size(); ++split)
            EXPECT_EQ(LinesOf(c.bytes, split), c.lines) << c.bytes << " split at " << split;
}

TEST(ReceiveLineIndexTest, ALongLineIsCutBeforeACharacterNeverInsideOne) {
    const std::size_t max = ReceiveLineIndex::kMaxLineBytes;
    auto lengths = [](const std::string& bytes, std::size_t split) {
        std::vector<std::size_t> out;
        for (const std::string& line : LinesOf(bytes, split))
            out.push_back(line.size());
        return out;
    };
    const std::string plain(2 * max + 100, 'x');
    // 2*max+100 plain bytes give two full lines of max bytes and a rest of 100, even though the
    // first block ends at 700.
    EXPECT_EQ(lengths(plain, 700), (std::vector<std::size_t>{max, max, 100}));
    // A 3-byte character running over the limit stays whole on its line.
    const std::string euro = std::string(max - 1, 'x') + "\xE2\x82\xAC" + "yz";
    // The character starts at byte max-1 and runs to max+2, so the cut moves past it: the first
    // line is max-1 x plus the three bytes, max+2, and "yz" follows.
    EXPECT_EQ(lengths(euro, max), (std::vector<std::size_t>{max + 2, 2}));
    // Continuation bytes without a lead are no character: cut once no character could still be running.
    const std::string stray(max + 10, '\x80');
    // With max+10 continuation bytes the first cut lands three bytes past the limit, at max+3,
    // which leaves 7 for the second line.
    EXPECT_EQ(lengths(stray, 3), (std::vector<std::size_t>{max + 3, 7}));
    // A line end at the limit still ends the line there.
    const std::string atLimit = std::string(max, 'x') + "\r\nz";
    // The split at max+1 falls between CR and LF, and the pair still ends the one max-byte line
    // without adding an empty line.
    EXPECT_EQ(LinesOf(atLimit, max + 1), (std::vector<std::string>{std::string(max, 'x'), "z"}));
}

TEST(ReceiveLineIndexTest, FindsLinesByNumberAndByOffsetAcrossCheckpoints) {
    ReceiveStore store;
    std::vector<std::size_t> starts;
    // 3*kCheckpointLines+7 lines make the lookups cross several checkpoints; lengths cycle through
    // line%37 and line ends alternate LF and CR LF.
    for (std::size_t line = 0; line < 3 * ReceiveLineIndex::kCheckpointLines + 7; ++line) {
        starts.push_back(store.Size());
        const std::string text = std::string(line % 37, 'a') + (line % 2 ? "\r\n" : "\n");
        store.Append(text.data(), text.size());
    }
    ReceiveLineIndex index;
    // The first Extend stops at half the store, usually inside a line, so the second call must
    // resume mid-line.
    index.Extend(store, store.Size() / 2);
    index.Extend(store, store.Size());
    // Every written line ends with a line end, so one more, empty line starts at store.Size().
    ASSERT_EQ(index.LineCount(), starts.size() + 1);
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(index.LineStart(line), starts[line]) << line;
        ASSERT_EQ(index.LineOf(starts[line]), line);
        // starts[line] + line%37 is the offset of the line's own line end, which still belongs to
        // that line.
        ASSERT_EQ(index.LineOf(starts[line] + line % 37), line);
    }
    EXPECT_EQ(index.LineOf(store.Size()), starts.size());
    EXPECT_EQ(index.LineEnd(starts.size()), store.Size());
    // After Clear one empty line remains and nothing is indexed.
    index.Clear();
    EXPECT_EQ(index.LineCount(), 1u);
    EXPECT_EQ(index.Indexed(), 0u);
}

} // namespace
