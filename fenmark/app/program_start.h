#pragma once

#include "suite/single_instance_lock.h"

namespace fenmark {

// The name of the lock that keeps the program to one instance.
inline constexpr char kSingleInstanceName[] = "quillkolmarOnlyOne";

// Takes the single-instance lock. When that fails, tells the user why and returns false: the program
// then ends.
bool acquireSingleInstance(suite::SingleInstanceLock& lock);

} // namespace fenmark
