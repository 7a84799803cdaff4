/*
 * Gives the simulated force in newtons at a time, from one of five shapes fixed when the profile
 * is built: a repeating tensile test, a sine, a sawtooth ramp, a constant level, or points read
 * from text. at() dispatches on the kind; the tensile, ramp and table shapes fold time into one
 * period with fmod so they repeat. Tensile readings carry jitter that depends only on time, so
 * equal times give equal forces.
 */
#include "force_profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace gaugesim {
namespace {

// Small, repeatable jitter in [-1, 1] that changes every 20 ms, so readings look alive but tests that
// fix the time see the same values.
double jitter(double seconds) {
    // Index of the 20 ms slot holding this time (50 per second); the shifts and multiply below
    // scatter it so neighbouring slots get unrelated values.
    auto step = static_cast<std::uint64_t>(std::llround(std::floor(seconds * 50.0)));
    step ^= step >> 33;
    step *= 0xff51afd7ed558ccdULL;
    step ^= step >> 33;
    // The remainder 0..2000 maps to -1.000..1.000 in steps of 0.001.
    return static_cast<double>(step % 2001) / 1000.0 - 1.0;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<double> parseNumber(std::string_view text) {
    text = trim(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be one number; trailing characters, empty text, infinities and
    // NaN are refused.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

ForceProfile ForceProfile::tensile(double amplitude, double period) {
    return {Kind::Tensile, amplitude, period};
}
ForceProfile ForceProfile::sine(double amplitude, double period) {
    return {Kind::Sine, amplitude, period};
}
ForceProfile ForceProfile::ramp(double amplitude, double period) {
    return {Kind::Ramp, amplitude, period};
}
ForceProfile ForceProfile::hold(double level) {
    return {Kind::Hold, level, 1.0};
}

std::optional<ForceProfile> ForceProfile::fromTable(std::string_view text, std::string* error) {
    ForceProfile profile(Kind::Table, 0, 0);
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        // The comment is cut before trimming, so "1,5 # note" keeps just "1,5".
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const auto comma = line.find(',');
        std::optional<double> seconds;
        std::optional<double> force;
        if (comma == std::string_view::npos) {
            // A bare force is timed by how many points came before it: the third point lands at
            // 0.2 s.
            seconds = profile.points_.size() * 0.1;
            force = parseNumber(line);
        } else {
            seconds = parseNumber(line.substr(0, comma));
            force = parseNumber(line.substr(comma + 1));
        }
        // The first point is always in order; each later one needs strictly larger seconds, so a
        // repeated time fails, as does a bare value whose slot is not past the last explicit time.
        const bool ascending =
            profile.points_.empty() || (seconds && *seconds > profile.points_.back().first);
        if (!seconds || !force || !ascending) {
            if (error)
                *error =
                    "line " + std::to_string(lineNumber) + ": expected seconds,newtons with rising seconds";
            return std::nullopt;
        }
        profile.points_.emplace_back(*seconds, *force);
    }
    if (profile.points_.empty()) {
        if (error)
            *error = "no data";
        return std::nullopt;
    }
    // The last point is held for 0.1 s before the table repeats, so points at 0, 0.1 and 0.2 s
    // give a 0.3 s period.
    profile.period_ = profile.points_.back().first + 0.1;
    return profile;
}

double ForceProfile::at(double seconds) const {
    switch (kind_) {
    case Kind::Tensile:
        return tensileAt(seconds);
    case Kind::Sine:
        return amplitude_ * std::sin(2 * std::numbers::pi * seconds / period_);
    case Kind::Ramp:
        return amplitude_ * std::fmod(seconds, period_) / period_;
    case Kind::Hold:
        return amplitude_;
    case Kind::Table:
        return tableAt(seconds);
    }
    return 0;
}

double ForceProfile::tensileAt(double seconds) const {
    const double x = std::fmod(seconds, period_) / period_;
    constexpr double loadStart = 0.10;
    constexpr double breakAt = 0.80;
    constexpr double brokenAt = 0.82;
    const double noise = 0.002 * amplitude_ * jitter(seconds);
    // Phase x runs 0..1 over a period: rest below 0.10, load up to 0.80, fall to zero by 0.82,
    // then rest; at rest only a tenth of the noise shows.
    if (x < loadStart || x >= brokenAt)
        return 0.1 * noise;
    if (x < breakAt) {
        // Stiff at first, flattening as the specimen yields; the break comes just past the top.
        const double u = (x - loadStart) / (breakAt - loadStart);
        return amplitude_ * (1.0 - std::pow(1.0 - u, 2.5)) * (1.0 - 0.04 * u * u) + noise;
    }
    const double u = (x - breakAt) / (brokenAt - breakAt);
    // Starts from 0.96 times the amplitude, where the loading curve ends at u = 1, so the force
    // has no step at the break.
    return amplitude_ * 0.96 * (1.0 - u) + noise;
}

double ForceProfile::tableAt(double seconds) const {
    const double t = std::fmod(seconds, period_);
    // Finds the first point strictly later than t; times before the first point hold its force,
    // times after the last hold the last. Between two points the force lies on a straight line: (0
    // s, 0 N) and (1 s, 10 N) give 2.5 N at 0.25 s.
    const auto next = std::upper_bound(points_.begin(), points_.end(), t,
                                       [](double value, const auto& point) { return value < point.first; });
    if (next == points_.begin())
        return points_.front().second;
    if (next == points_.end())
        return points_.back().second;
    const auto previous = std::prev(next);
    const double share = (t - previous->first) / (next->first - previous->first);
    return previous->second + share * (next->second - previous->second);
}

} // namespace gaugesim
