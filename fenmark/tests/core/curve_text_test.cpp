/*
 * Checks the curve text format: a header of three X/Y channel pairs, one tab-separated line per
 * point ending in CR LF, with the decimal separator chosen by the caller. Text written with either
 * separator reads back to the same points. The reader also takes comma-separated text, a shared X
 * column, null words in any letter case and LF line ends, and skips what it cannot read.
 */
#include "fenmark/curve_text.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace fenmark;

TEST(CurveText, WritesTheHeaderAndOneLinePerPoint) {
    // Only channel 1 is filled, so each line ends in four empty cells; 1e-7 is written in exponent
    // form as "1e-07".
    const std::string text = writeCurveText({{0, 0}, {0.1, -12.5}, {2.5, 1e-7}}, ',');
    EXPECT_EQ(text, "Channel 1(X)\tChannel 1(Y)\tChannel 2(X)\tChannel 2(Y)\tChannel 3(X)\tChannel 3(Y)\r\n"
                    "0\t0\t\t\t\t\r\n"
                    "0,1\t-12,5\t\t\t\t\r\n"
                    "2,5\t1e-07\t\t\t\t\r\n");
    // A third is written with 15 significant digits.
    EXPECT_EQ(curveNumber(1.0 / 3, '.'), "0.333333333333333");
    EXPECT_EQ(curveNumber(24.5, '.'), "24.5");
}

TEST(CurveText, ReadsBackWithEitherDecimalSeparator) {
    const std::vector<CurvePoint> points{{0.05, 12.34}, {0.1, -0.5}, {1234.5, 2.778251}, {0.000001, 1e20}};
    for (char writtenWith : {'.', ','}) {
        const auto curve = readCurveText(writeCurveText(points, writtenWith));
        // The header always yields three channels, the unused ones empty.
        ASSERT_EQ(curve.size(), 3u);
        ASSERT_EQ(curve[0].size(), points.size()) << writtenWith;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(curve[0][i].x, points[i].x);
            EXPECT_DOUBLE_EQ(curve[0][i].y, points[i].y);
        }
        EXPECT_TRUE(curve[1].empty());
        EXPECT_TRUE(curve[2].empty());
    }
}

TEST(CurveText, ToleratesOtherToolsForms) {
    // Comma-separated, mixed case null words, empty cells, LF line ends.
    const auto commas = readCurveText("Channel 1(X),Channel 1(Y),Channel 2(X),Channel 2(Y)\n"
                                      "1,2,3,4\n"
                                      "5,nUlL,,\n"
                                      ",7,8,EMPTY\n"
                                      "\n");
    // Two header pairs give two channels. In channel 1 the row with an empty x gives no point, and
    // in channel 2 the all-empty row gives none.
    ASSERT_EQ(commas.size(), 2u);
    ASSERT_EQ(commas[0].size(), 2u);
    EXPECT_DOUBLE_EQ(commas[0][0].y, 2);
    EXPECT_TRUE(commas[0][1].null);
    EXPECT_TRUE(std::isnan(commas[0][1].y));
    ASSERT_EQ(commas[1].size(), 2u);
    EXPECT_DOUBLE_EQ(commas[1][0].x, 3);
    EXPECT_TRUE(commas[1][1].null);

    // One shared X column, decimal commas inside TAB cells.
    const auto shared = readCurveText("(X)\tChannel 1\tChannel 2\r\n0,5\t1,25\t\r\n1.5\tEmpty\t-2,5\r\n");
    // With one "(X)" column every channel shares x: in channel 2 the empty first-row cell gives no
    // point, and the second row gives (1.5, -2.5).
    ASSERT_EQ(shared.size(), 2u);
    ASSERT_EQ(shared[0].size(), 2u);
    EXPECT_DOUBLE_EQ(shared[0][0].x, 0.5);
    EXPECT_DOUBLE_EQ(shared[0][0].y, 1.25);
    EXPECT_TRUE(shared[0][1].null);
    ASSERT_EQ(shared[1].size(), 1u);
    EXPECT_DOUBLE_EQ(shared[1][0].x, 1.5);
    EXPECT_DOUBLE_EQ(shared[1][0].y, -2.5);

    EXPECT_TRUE(readCurveText("").empty());
    // The header alone still makes channel 1, so [0] exists but holds no point.
    EXPECT_TRUE(readCurveText("Channel 1(X)\tChannel 1(Y)\r\nabc\t1\r\n")[0].empty())
        << "a bad number is skipped";
    EXPECT_TRUE(readCurveText("Channel 1(X)\tChannel 1(Y)\r\nnan\t1\r\n2\tinf\r\n")[0].empty())
        << "a point the chart cannot place is skipped";
}
