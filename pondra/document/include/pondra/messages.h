#pragma once

#include "suite/message_box.h"

#include <string>

#include <QString>

namespace pondra {

// The program's title, used as the caption of its message boxes.
inline constexpr const char* kProgramTitle = "Pondra";

// Shows the string of that number from the language bundle.
suite::MessageAnswer ShowMessageId(int id, suite::MessageIcon icon = suite::MessageIcon::None,
                                   suite::MessageButtons buttons = suite::MessageButtons::Ok);

// The string of that number with the reason on a line of its own below it (nothing added when empty).
suite::MessageAnswer ShowMessageWithReason(int id, const std::string& reason,
                                           suite::MessageIcon icon = suite::MessageIcon::None);

// The question before a modified document is closed: Yes, No or Cancel.
suite::MessageAnswer AskToSaveChanges(const QString& title);

} // namespace pondra
