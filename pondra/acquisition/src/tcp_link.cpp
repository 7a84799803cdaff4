#include "pondra/tcp_link.h"

#include "pondra/interface_string.h"

#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pondra {

TcpLink::~TcpLink() {
    Close();
}

bool TcpLink::Connect(std::string_view interfaceString) {
    Close();
    TcpAddress target;
    if (!ReadTcpAddress(interfaceString, target))
        return false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(target.port));
    std::uint32_t host = 0;
    for (int part : target.address)
        host = (host << 8) | static_cast<std::uint32_t>(part & 0xFF);
    address.sin_addr.s_addr = htonl(host);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    socket_ = fd;
    return true;
}

std::string TcpLink::Exchange(std::string_view command) {
    if (socket_ < 0)
        return {};
    std::string request(command);
    request += "\r\n";
    if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) < 0)
        return {};
    std::this_thread::sleep_for(settle_);
    pollfd p{socket_, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, static_cast<int>(receiveWait_.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return {};
    char buffer[kReplyCapacity];
    ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

void TcpLink::Close() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

} // namespace pondra
