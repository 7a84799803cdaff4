#pragma once

#include "suite/message_box.h"

namespace pondra {

// The program's title, used as the caption of its message boxes.
inline constexpr const char* kProgramTitle = "Pondra";

// Shows the string of that number from the language bundle.
suite::MessageAnswer ShowMessageId(int id, suite::MessageIcon icon = suite::MessageIcon::None,
                                   suite::MessageButtons buttons = suite::MessageButtons::Ok);

} // namespace pondra
