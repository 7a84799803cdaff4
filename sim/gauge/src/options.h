#pragma once

#include "force_profile.h"
#include "gauge.h"
#include "gauge_server.h"

#include <optional>
#include <string>
#include <vector>

namespace gaugesim {

struct SimulatorOptions {
    GaugeSettings settings;
    ForceProfile profile = ForceProfile::hold(0);
    bool negative = false;
    ServerOptions server;
};

struct ParsedOptions {
    std::optional<SimulatorOptions> options; // empty on --help or an error
    bool help = false;
    std::string error;
};

// The simulator's command line (without the program name).
ParsedOptions parseOptions(const std::vector<std::string>& arguments);
std::string usage();

} // namespace gaugesim
