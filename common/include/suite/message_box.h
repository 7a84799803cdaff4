#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace suite {

// The programs report failures and ask questions in modal boxes with fixed texts. They go through this
// service, so tests can read what was shown and answer it without a modal loop.

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    int defaultButton = 0; // 0 = first button, 1 = second, 2 = third
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageAnswer show(const MessageRequest& request) = 0;
};

// The answer that pressing the `index`-th button (0-based) of `buttons` gives.
MessageAnswer answerForButton(MessageButtons buttons, int index);

// Remembers every request and answers from a script; with the script used up it presses the default button.
class RecordingMessageBox final : public MessageBoxService {
public:
    MessageAnswer show(const MessageRequest& request) override;

    void answerNext(MessageAnswer answer) { script_.push_back(answer); }
    const std::vector<MessageRequest>& shown() const { return shown_; }
    const MessageRequest& last() const { return shown_.back(); }
    bool empty() const { return shown_.empty(); }
    void clear() { shown_.clear(); }

private:
    std::deque<MessageAnswer> script_;
    std::vector<MessageRequest> shown_;
};

// The service the program uses. Until one is installed, boxes are real Qt message boxes.
MessageBoxService& messageBoxes();

// Puts a service in place for the lifetime of this object (tests), then restores the previous one.
class ScopedMessageBoxService {
public:
    explicit ScopedMessageBoxService(MessageBoxService& service);
    ~ScopedMessageBoxService();
    ScopedMessageBoxService(const ScopedMessageBoxService&) = delete;
    ScopedMessageBoxService& operator=(const ScopedMessageBoxService&) = delete;

private:
    MessageBoxService* previous_;
};

// Shorthand for the common case.
MessageAnswer showMessage(const std::string& text, const std::string& caption,
                          MessageIcon icon = MessageIcon::None, MessageButtons buttons = MessageButtons::Ok,
                          int defaultButton = 0);

} // namespace suite
