/*
 * Tests the series file format from end to end: the exact bytes and size WriteSeriesFile produces,
 * ReadSeriesFile round trips and its refusal of foreign, cut, altered or non-finite input, the CSV
 * export and proposed file names, and the ArchiveWriter/ArchiveReader length prefixes underneath.
 * threeRecords is the shared sample series, and countOf counts matches of a byte pattern,
 * overlapping ones included.
 */
#include "pondra/archive.h"
#include "pondra/series_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

using namespace pondra;

namespace {

SeriesData threeRecords() {
    SeriesData s;
    s.deviceName = "NV-ZE";
    s.seriesUnit = 2;
    s.firstConnection = TimeStamp::FromCalendar(2026, 12, 13, 9, 30, 0);
    // The first three fields of each record are exported as time, value and unit; 1.26 checks
    // rounding to one decimal, and units 2 and 4 give the unit texts HA and kN.
    s.records = {{0.5, 12.34, 2, 3}, {1.26, 12.5, 4, 2}, {2.0, -1.5, 2, 2}};
    return s;
}

std::size_t countOf(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(SeriesFile, EmptyNewSeriesIsHeaderNullTimeAndCountZero) {
    SeriesData s;
    s.deviceName = "NV-ZE";
    std::string bytes = WriteSeriesFile(s);
    // With no first connection and no records, the file is only a header of 15 + 4 + 12 + 2 = 33
    // bytes.
    std::string expected = std::string("\x08VOSKBC31\x05NV-ZE", 15) + std::string(4, '\0') // unit
                           + std::string("\x02\0\0\0", 4) + std::string(8, '\0')           // null time
                           + std::string(2, '\0');                                         // count
    EXPECT_EQ(bytes, expected);
    // A null first connection gives an empty date line, so only the header text comes back.
    EXPECT_EQ(SeriesCsvText(s, "%d.%m.%Y", "\nT;V;U\n"), "\nT;V;U\n"); // first line empty
}

TEST(SeriesFile, ThreeRecordsHoldTheClassNameOnceAndTwoReferences) {
    std::string bytes = WriteSeriesFile(threeRecords());
    // The first record writes the class marker and name in full, and the other two refer back with
    // a two-byte tag each.
    EXPECT_EQ(countOf(bytes, "CMeasurePoint"), 1u);
    EXPECT_EQ(countOf(bytes, std::string("\xFF\xFF\x01\x00\x0D\x00", 6) + "CMeasurePoint"), 1u);
    EXPECT_EQ(countOf(bytes, "\x01\x80"), 2u);
    // header 9 + 6 + 4 + 12, count 2, new class 6 + 13, three records of 20, two tags
    EXPECT_EQ(bytes.size(), 9u + 6 + 4 + 12 + 2 + 19 + 60 + 4);
}

TEST(SeriesFile, ReadsBackByteForByte) {
    SeriesData original = threeRecords();
    std::string bytes = WriteSeriesFile(original);
    SeriesData loaded;
    ASSERT_EQ(ReadSeriesFile(bytes, loaded), SeriesLoad::Ok);
    EXPECT_EQ(loaded, original);
    // Writing the loaded series again must give the same bytes, so the reader keeps every field
    // the writer stores.
    EXPECT_EQ(WriteSeriesFile(loaded), bytes);
}

TEST(SeriesFile, RefusesForeignTruncatedAndOtherClassFiles) {
    std::string good = WriteSeriesFile(threeRecords());
    SeriesData untouched;
    untouched.deviceName = "keep";

    // Each refusal must leave the target series unchanged, and the device name "keep" would show
    // any overwrite.
    SeriesData s = untouched;
    EXPECT_EQ(ReadSeriesFile("PK\x03\x04 some zip", s), SeriesLoad::BadSignature);
    EXPECT_EQ(s, untouched);
    // These eight bytes are one short of the nine the quick signature check needs.
    EXPECT_FALSE(HasSeriesSignature("\x08VOSKBC3"));

    // The cuts drop the last byte, drop 25 bytes so the records are cut, and keep only 20 bytes so
    // the 31-byte header is cut.
    for (std::size_t cut : {good.size() - 1, good.size() - 25, std::size_t{20}}) {
        s = untouched;
        EXPECT_EQ(ReadSeriesFile(good.substr(0, cut), s), SeriesLoad::BadFormat) << cut;
        EXPECT_EQ(s, untouched) << cut;
    }

    std::string otherClass = good;
    // The new name has the same length, so only the name differs and every offset stays as it was.
    otherClass.replace(otherClass.find("CMeasurePoint"), 13, "CMeasurePoinX");
    EXPECT_EQ(ReadSeriesFile(otherClass, s), SeriesLoad::BadFormat);

    std::string otherSchema = good;
    // Only the byte four places before the class name is changed, and the reader must refuse the
    // file.
    otherSchema[otherSchema.find("CMeasurePoint") - 4] = 2;
    EXPECT_EQ(ReadSeriesFile(otherSchema, s), SeriesLoad::BadFormat);
}

// A 94-byte series from the field holding a +inf reading: opening it once never returned.
TEST(SeriesFile, NonFiniteReadingsAreRefusedAtLoad) {
    // The test fails, rather than passing silently, when the folder of damaged files is not set.
    const char* folder = std::getenv("HOSTILE_FINDINGS");
    ASSERT_NE(folder, nullptr) << "HOSTILE_FINDINGS must name the folder of damaged files";
    std::ifstream in(std::filesystem::path(folder) / "infinite-reading.vbc", std::ios::binary);
    const std::string field{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(field.size(), 94u);
    SeriesData loaded;
    EXPECT_EQ(ReadSeriesFile(field, loaded), SeriesLoad::BadFormat);

    // Three non-finite values, each placed once as a time and once as a value, give six series
    // that the writer produces but the reader must refuse.
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        for (bool inTime : {false, true}) {
            SeriesData series;
            series.records = {{1, 2, 2, 2}, {inTime ? bad : 3, inTime ? 4 : bad, 2, 2}};
            EXPECT_EQ(ReadSeriesFile(WriteSeriesFile(series), loaded), SeriesLoad::BadFormat)
                << bad << (inTime ? " as time" : " as value");
        }
    }
}

TEST(SeriesFile, SaveAsProposesTheExtensionOnce) {
    // The extension check ignores case and looks only at the last extension, so old.vbc.txt still
    // gets .vbc added.
    EXPECT_EQ(ProposedSaveName("Series1"), "Series1.vbc");
    EXPECT_EQ(ProposedSaveName("old.vbc"), "old.vbc");
    EXPECT_EQ(ProposedSaveName("OLD.VBC"), "OLD.VBC");
    EXPECT_EQ(ProposedSaveName("old.vbc.txt"), "old.vbc.txt.vbc");
}

TEST(SeriesFile, ArchiveSignatureThatDiffersKeepsHeaderButNoRecords) {
    // Passes the quick nine-byte look but the archive reads a longer text.
    std::string bytes = WriteSeriesFile(threeRecords());
    // Byte 0 becomes 9 and one character is inserted at offset 9, so the text the archive reads is
    // one character longer than the signature.
    bytes[0] = 9;
    bytes.insert(9, "X");
    SeriesData s;
    EXPECT_EQ(ReadSeriesFile(bytes, s), SeriesLoad::BadSignature);
    // Only the records are checked, because the header fields may already be filled.
    EXPECT_TRUE(s.records.empty());
}

TEST(SeriesFile, CsvLinesUseOneDecimalSixDecimalsAndUnitText) {
    SeriesData s = threeRecords();
    std::string csv = SeriesCsvText(s, "%d.%m.%Y %H:%M:%S", "\nTime;Value;Unit\n");
    EXPECT_EQ(csv,
              "13.12.2026 09:30:00\nTime;Value;Unit\n0.5;12.340000;HA\n1.3;12.500000;kN\n2.0;-1.500000;HA\n");
    s.records = {{1, 2, 0, 0}};
    // Unit 0 gives an empty unit text, and an empty date format and header leave only the record
    // line.
    EXPECT_EQ(SeriesCsvText(s, "", ""), "1.0;2.000000;\n");
    EXPECT_EQ(ProposedExportName("Series1.vbc"), "Series1");
    EXPECT_EQ(ProposedExportName("Series1"), "");
}

TEST(Archive, TextsUseAllThreeLengthForms) {
    for (std::size_t length : {std::size_t{0}, std::size_t{254}, std::size_t{255}, std::size_t{0xFFFD},
                               std::size_t{0xFFFE}, std::size_t{70000}}) {
        ArchiveWriter out;
        out.WriteString(std::string(length, 'a'));
        // Below 255 the prefix is one byte, below 0xFFFE three, otherwise seven; for example, 254
        // gives 255 bytes and 255 gives 258.
        std::size_t prefix = length < 255 ? 1 : length < 0xFFFE ? 3 : 7;
        EXPECT_EQ(out.Bytes().size(), prefix + length) << length;
        ArchiveReader in(out.Bytes());
        EXPECT_EQ(in.ReadString().size(), length);
        EXPECT_TRUE(in.Ok());
        EXPECT_TRUE(in.AtEnd());
    }
    ArchiveWriter counts;
    // A count of 0xFFFE takes two bytes and 0xFFFF takes six, which makes the eight bytes
    // expected.
    counts.WriteCount(0xFFFE);
    counts.WriteCount(0xFFFF);
    EXPECT_EQ(counts.Bytes(), std::string("\xFE\xFF\xFF\xFF\xFF\xFF\x00\x00", 8));
    ArchiveReader in(counts.Bytes());
    EXPECT_EQ(in.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ReadCount(), 0xFFFFu);
}
