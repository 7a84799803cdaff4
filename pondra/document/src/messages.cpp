#include "pondra/messages.h"

#include "pondra/resource_bundle.h"

namespace pondra {

suite::MessageAnswer ShowMessageId(int id, suite::MessageIcon icon, suite::MessageButtons buttons) {
    return suite::showMessage(LoadString(id), kProgramTitle, icon, buttons);
}

} // namespace pondra
