#pragma once

#include "suite/program_help.h"

#include <span>

namespace fenmark {

// The explanations What's This mode (Shift+F1) gives for the main window's controls and commands.
std::span<const suite::WhatsThisText> whatsThisTexts();

} // namespace fenmark
