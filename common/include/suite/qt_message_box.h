#pragma once

#include "suite/message_box.h"

class QWidget;

namespace suite {

// Real modal boxes, parented to the active window. Texts are taken as UTF-8.
class QtMessageBox final : public MessageBoxService {
public:
    MessageAnswer show(const MessageRequest& request) override;
};

} // namespace suite
