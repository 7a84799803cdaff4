#pragma once

#include "suite/program_help.h"

#include <span>

// The explanations What's This mode (Shift+F1) gives for the main window's controls; menu and toolbar
// commands explain themselves with their status-bar prompts.
std::span<const suite::WhatsThisText> WhatsThisTexts();
