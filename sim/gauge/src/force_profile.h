#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gaugesim {

// The force on the simulated sensor, in newtons, over the seconds since the simulator started.
class ForceProfile {
public:
    // A tensile test repeated every `period` seconds: a short rest, the load rising and flattening as the
    // specimen yields, the break near `amplitude`, then a rest at no load. The most useful default.
    static ForceProfile tensile(double amplitude, double period);
    static ForceProfile sine(double amplitude, double period);
    // Rises from 0 to `amplitude` over `period`, then starts again.
    static ForceProfile ramp(double amplitude, double period);
    static ForceProfile hold(double level);
    // Lines "seconds,newtons" (or just "newtons", one every 0.1 s); '#' starts a comment. Played with
    // straight lines between the points and repeated after the last one. Nothing on bad or no data.
    static std::optional<ForceProfile> fromTable(std::string_view text, std::string* error = nullptr);

    double at(double seconds) const;

private:
    enum class Kind { Tensile, Sine, Ramp, Hold, Table };
    ForceProfile(Kind kind, double amplitude, double period)
        : kind_(kind), amplitude_(amplitude), period_(period) {}

    double tensileAt(double seconds) const;
    double tableAt(double seconds) const;

    Kind kind_;
    double amplitude_;
    double period_;
    std::vector<std::pair<double, double>> points_;
};

} // namespace gaugesim
