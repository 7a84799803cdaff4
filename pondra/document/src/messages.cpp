/*
 * Shows texts from the loaded resource bundle under the program title. ShowMessageWithReason adds
 * the reason on its own line only when one is given, and AskToSaveChanges puts the document title
 * into the text's %1 and offers Yes, No and Cancel.
 */
#include "pondra/messages.h"

#include "pondra/resource_bundle.h"

namespace pondra {

suite::MessageAnswer ShowMessageId(int id, suite::MessageIcon icon, suite::MessageButtons buttons) {
    return suite::showMessage(LoadString(id), kProgramTitle, icon, buttons);
}

suite::MessageAnswer ShowMessageWithReason(int id, const std::string& reason, suite::MessageIcon icon) {
    std::string text = LoadString(id);
    if (!reason.empty())
        text += "\n" + reason;
    return suite::showMessage(text, kProgramTitle, icon);
}

suite::MessageAnswer AskToSaveChanges(const QString& title) {
    return suite::showMessage(Resources().String(17222).arg(title).toStdString(), kProgramTitle,
                              suite::MessageIcon::Warning, suite::MessageButtons::YesNoCancel);
}

} // namespace pondra
