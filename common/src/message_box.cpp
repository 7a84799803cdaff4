/*
 * Sends every message box through one replaceable MessageBoxService. showMessage() uses the
 * service of the most recent ScopedMessageBoxService still alive, and otherwise a shared
 * QtMessageBox. RecordingMessageBox stores each request and replies from a queued script, falling
 * back to the default button once the script is empty.
 */
#include "suite/message_box.h"

#include "suite/qt_message_box.h"

#include <array>

namespace suite {
namespace {

std::vector<MessageAnswer> answersOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return {MessageAnswer::Ok};
    case MessageButtons::OkCancel:
        return {MessageAnswer::Ok, MessageAnswer::Cancel};
    case MessageButtons::YesNo:
        return {MessageAnswer::Yes, MessageAnswer::No};
    case MessageButtons::YesNoCancel:
        return {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel};
    case MessageButtons::RetryCancel:
        return {MessageAnswer::Retry, MessageAnswer::Cancel};
    case MessageButtons::AbortRetryIgnore:
        return {MessageAnswer::Abort, MessageAnswer::Retry, MessageAnswer::Ignore};
    }
    // A value outside the listed button sets gives just Ok.
    return {MessageAnswer::Ok};
}

MessageBoxService*& currentService() {
    static MessageBoxService* service = nullptr;
    return service;
}

} // namespace

// An out-of-range index gives the first button's answer; YesNoCancel with index 5 gives Yes.
MessageAnswer answerForButton(MessageButtons buttons, int index) {
    const auto answers = answersOf(buttons);
    if (index < 0 || index >= static_cast<int>(answers.size()))
        return answers.front();
    return answers[static_cast<std::size_t>(index)];
}

MessageAnswer RecordingMessageBox::show(const MessageRequest& request) {
    shown_.push_back(request);
    if (script_.empty())
        return answerForButton(request.buttons, request.defaultButton);
    MessageAnswer answer = script_.front();
    script_.pop_front();
    return answer;
}

MessageBoxService& messageBoxes() {
    // Created on first use and shared by every call that has no scoped service.
    static QtMessageBox qtBoxes;
    MessageBoxService* service = currentService();
    return service ? *service : qtBoxes;
}

// Keeps the previous service so that scopes nest; the destructor puts it back.
ScopedMessageBoxService::ScopedMessageBoxService(MessageBoxService& service) : previous_(currentService()) {
    currentService() = &service;
}

ScopedMessageBoxService::~ScopedMessageBoxService() {
    currentService() = previous_;
}

MessageAnswer showMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons, int defaultButton) {
    return messageBoxes().show({text, caption, icon, buttons, defaultButton});
}

} // namespace suite
