/*
 * Implements the value types a row can hold and their text forms. Decimal is a sign, a 96-bit
 * magnitude split into high and low fields, and a scale. DateTime is days since 1899-12-30, with
 * the time of day as the fraction. Money is a count of ten-thousandths, and Guid is sixteen bytes.
 * Decimal parsing, rescaling and printing work on a 128-bit magnitude read by magnitudeOf and
 * written back by setMagnitude. DateTime conversions go through day counts from 1970-01-01,
 * shifted by kJetEpoch. toText turns any Value into text by visiting whichever alternative it
 * holds.
 */
#include "jet/value.h"

#include "bytes.h"
#include "suite/hex.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace jet {

using detail::u128;

namespace {

// 28 decimal digits is the most the 96-bit magnitude holds for every value.
const u128 kMaxMagnitude = (u128(1) << 96) - 1;

u128 magnitudeOf(const Decimal& d) {
    return (u128(d.high) << 64) | d.low;
}

void setMagnitude(Decimal& d, u128 m) {
    d.high = std::uint32_t(m >> 64);
    d.low = std::uint64_t(m);
}

u128 pow10(int n) {
    u128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Peels off the lowest digit on each pass and inserts it at the front, so 120 yields "1", "2", "0"
// in order.
std::string digitsOf(u128 m) {
    if (m == 0)
        return "0";
    std::string s;
    while (m != 0) {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    }
    return s;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day falls at the end of the year. Eras are 400 years of
    // 146097 days. The final subtraction makes 1970-01-01 come out as 0: year 1969, era 4, yoe
    // 369, doy 306 and doe 135080 sum to 719468.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

// Inverse of daysFromCivil: splits the shifted count into era, year of era and March-based day of
// year, then maps months 10..11 back to January and February of the following year.
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

// 1899-12-30, day 0 of the Jet calendar, counted from 1970-01-01.
const long long kJetEpoch = daysFromCivil(1899, 12, 30);

} // namespace

std::optional<Decimal> Decimal::parse(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        d.negative = text[i] == '-';
        ++i;
    }
    u128 m = 0;
    int digits = 0, scale = 0;
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        // Leading zeros do not count toward the 28 digits, so "007.50" counts three digits, with
        // magnitude 750 and scale 2.
        if (m != 0 || c != '0')
            ++digits;
        if (digits > 28)
            return std::nullopt;
        m = m * 10 + u128(c - '0');
        if (point)
            ++scale;
    }
    // any rejects "", "+" and "."; the magnitude check rejects 28-digit values that still exceed
    // 96 bits.
    if (!any || m > kMaxMagnitude)
        return std::nullopt;
    setMagnitude(d, m);
    d.scale = std::uint8_t(scale);
    // A negative zero such as "-0.00" is stored as positive.
    if (m == 0)
        d.negative = false;
    return d;
}

std::optional<Decimal> Decimal::fromDouble(double value, int scale) {
    if (!std::isfinite(value) || scale < 0 || scale > 28)
        return std::nullopt;
    // Through the shortest decimal text of the double, so 0.1 becomes exactly 0.1 and not its binary
    // neighbour.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc{}) {
        return std::nullopt;
    }
    std::string text(buf, res.ptr);
    auto parsed = parse(text);
    if (!parsed) {
        // Too many digits: round through printf at the wanted scale instead.
        std::snprintf(buf, sizeof buf, "%.*f", scale, value);
        parsed = parse(buf);
        if (!parsed)
            return std::nullopt;
    }
    if (parsed->scale > scale) {
        // Round half away from zero to the wanted scale.
        const u128 div = pow10(parsed->scale - scale);
        u128 m = magnitudeOf(*parsed);
        const u128 rest = m % div;
        m /= div;
        if (rest * 2 >= div)
            ++m;
        setMagnitude(*parsed, m);
        parsed->scale = std::uint8_t(scale);
        if (m == 0)
            parsed->negative = false;
        return parsed;
    }
    // With fewer digits than the wanted scale, zeros are appended; this fails only if the
    // magnitude would exceed 96 bits.
    return parsed->rescaled(scale);
}

std::optional<Decimal> Decimal::rescaled(int newScale) const {
    if (newScale < 0 || newScale > 28)
        return std::nullopt;
    u128 m = magnitudeOf(*this);
    Decimal r = *this;
    if (newScale >= scale) {
        const u128 f = pow10(newScale - scale);
        // Checked by division before multiplying, so the product never has to exceed the 96-bit
        // bound to be detected.
        if (m != 0 && m > kMaxMagnitude / f)
            return std::nullopt;
        m *= f;
    } else {
        const u128 f = pow10(scale - newScale);
        // Lowering the scale succeeds only without loss: 1.50 becomes 1.5, but 1.55 gives nullopt.
        if (m % f != 0)
            return std::nullopt;
        m /= f;
    }
    setMagnitude(r, m);
    r.scale = std::uint8_t(newScale);
    return r;
}

std::string Decimal::toString() const {
    std::string digits = digitsOf(magnitudeOf(*this));
    if (scale > 0) {
        // Zeros are padded so that at least one digit stands before the point: magnitude 5 at
        // scale 3 becomes "0005", then "0.005".
        if (digits.size() <= scale)
            digits.insert(0, std::string(scale + 1 - digits.size(), '0'));
        digits.insert(digits.size() - scale, ".");
    }
    if (negative && !isZero())
        digits.insert(0, "-");
    return digits;
}

double Decimal::toDouble() const {
    double v = 0;
    const std::string s = toString();
    // Parses the text without its sign and negates afterwards, so the magnitude goes through
    // from_chars alone.
    std::from_chars(s.data() + (s[0] == '-' ? 1 : 0), s.data() + s.size(), v);
    return s[0] == '-' ? -v : v;
}

DateTime DateTime::fromCivil(int year, int month, int day, int hour, int minute, double second) {
    const double dayNumber = double(daysFromCivil(year, unsigned(month), unsigned(day)) - kJetEpoch);
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch, the time moves the value further from zero: 1899-12-29 06:00 is day -1 and
    // fraction 0.25, stored as -1.25 rather than -0.75.
    return DateTime{dayNumber >= 0 ? dayNumber + fraction : dayNumber - fraction};
}

DateTime DateTime::nowLocal() {
    timespec ts{};
    // Only whole seconds reach fromCivil, because tm_sec drops the nanoseconds.
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                     local.tm_sec);
}

DateTime::Civil DateTime::toCivil() const {
    // Reads the fraction as a distance from zero, which matches the way fromCivil stores days
    // before the epoch, and rounds it to whole milliseconds.
    double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    long long ms = std::llround(fraction * 86400000.0);
    long long dayNumber = (long long)whole;
    // A fraction that rounds to a full day, such as 0.9999999999, becomes midnight of the next day
    // in the direction of the sign.
    if (ms >= 86400000) {
        ms -= 86400000;
        dayNumber += days < 0 ? -1 : 1;
    }
    Civil c{};
    civilFromDays(dayNumber + kJetEpoch, c.year, c.month, c.day);
    c.hour = int(ms / 3600000);
    c.minute = int(ms / 60000 % 60);
    c.second = double(ms % 60000) / 1000.0;
    return c;
}

std::string DateTime::toIso() const {
    const Civil c = toCivil();
    char buf[64];
    const int wholeSeconds = int(c.second);
    const int millis = int(std::lround((c.second - wholeSeconds) * 1000));
    // The millisecond part is written only when it is nonzero.
    if (millis != 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour,
                      c.minute, wholeSeconds, millis);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                      c.minute, wholeSeconds);
    return buf;
}

std::optional<DateTime> DateTime::parseIso(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    const std::string str(text);
    // %*[T ] accepts either T or a space between date and time. A count of 3 is a bare date at
    // midnight and 6 is a full timestamp; a partial time is rejected.
    int n = std::sscanf(str.c_str(), "%d-%d-%d%*[T ]%d:%d:%lf", &y, &mo, &d, &h, &mi, &s);
    if (n != 3 && n != 6)
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s >= 60)
        return std::nullopt;
    return fromCivil(y, mo, d, h, mi, s);
}

std::string Money::toString() const {
    const bool neg = tenThousandths < 0;
    // Negates through unsigned arithmetic, so even the most negative count prints its magnitude.
    // -12345 prints as "-1.2345" and 5 as "0.0005".
    const std::uint64_t m =
        neg ? std::uint64_t(0) - std::uint64_t(tenThousandths) : std::uint64_t(tenThousandths);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", neg ? "-" : "", (unsigned long long)(m / 10000),
                  (unsigned long long)(m % 10000));
    return buf;
}

std::string Guid::toString() const {
    // The first three groups are stored little-endian.
    char buf[64];
    const auto& b = bytes;
    // Bytes 0..3, 4..5 and 6..7 are printed reversed; bytes 8..15 are printed in stored order.
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return buf;
}

std::string toText(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        // Booleans print as "1" and "0". Floats and doubles use to_chars, which gives the shortest
        // text that reads back to the same value.
        std::string operator()(bool v) const { return v ? "1" : "0"; }
        std::string operator()(std::uint8_t v) const { return std::to_string(v); }
        std::string operator()(std::int16_t v) const { return std::to_string(v); }
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(const Money& v) const { return v.toString(); }
        std::string operator()(float v) const {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            return std::string(buf, r.ptr);
        }
        std::string operator()(double v) const {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            return std::string(buf, r.ptr);
        }
        std::string operator()(const DateTime& v) const { return v.toIso(); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const Bytes& v) const { return suite::hex::text(v); }
        std::string operator()(const Guid& v) const { return v.toString(); }
        std::string operator()(const Decimal& v) const { return v.toString(); }
    };
    return std::visit(Visitor{}, value);
}

} // namespace jet
