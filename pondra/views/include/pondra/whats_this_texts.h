#pragma once

#include "suite/program_help.h"

#include <span>

namespace pondra {

// The explanations What's This mode (Shift+F1) gives for the controls of the main frame and of the series
// and text log windows; toolbar buttons explain themselves with their status texts.
std::span<const suite::WhatsThisText> WhatsThisTexts();

} // namespace pondra
