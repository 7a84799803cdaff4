/*
 * Takes the single-instance lock; on failure tells the user whether another instance holds it or
 * the lock could not be made.
 */
#include "program_start.h"

#include "suite/message_box.h"

namespace fenmark {

bool acquireSingleInstance(suite::SingleInstanceLock& lock) {
    if (lock.tryAcquire())
        return true;
    if (lock.heldByOther())
        suite::showMessage("Test procedures have been in operation, could not repeat run!", "Error",
                           suite::MessageIcon::Information);
    else
        suite::showMessage("Failed to create mutex object!", "Error", suite::MessageIcon::Information);
    return false;
}

} // namespace fenmark
