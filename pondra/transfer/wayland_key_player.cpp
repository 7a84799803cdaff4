#include "wayland_key_player.h"

namespace pondra {

std::unique_ptr<CWaylandKeyPlayer> CWaylandKeyPlayer::Open(std::string* reason,
                                                           const std::string& displayName) {
    std::unique_ptr<CWaylandKeyPlayer> player(new CWaylandKeyPlayer);
    player->keyboard_ = CWaylandVirtualKeyboard::Connect(player->layout_, reason, displayName);
    if (!player->keyboard_)
        return nullptr;
    player->player_ = std::make_unique<CKeyStringPlayer>(player->layout_, *player->keyboard_);
    return player;
}

} // namespace pondra
